/*
 * Checks the bitmap helpers against tables of hand-worked values: header fields, gray palettes and
 * the conversion of pixel rows between bit depths. The tests call the functions directly on local
 * buffers and share no state. In the conversion tables 16-bit and 48-bit samples are stored low
 * byte first, and 24-bit pixels start with blue.
 */
#include "CommLib/System/DIBSection.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Rows are padded to 32 bits: 5 pixels of 4 bits are 20 bits, so 4 bytes. Pixels per metre are dpi
// / 0.0254 cut to a whole number: 96 dpi is 3779.5 and gives 3779.
TEST(BitmapHeader, SizesResolutionAndColours) {
    struct Row {
        LONG width, height;
        WORD bits;
        DWORD dpi;
        DWORD imageSize;
        LONG perMetre;
        DWORD colours;
    };
    // 100 x 50 at 1 bit and 203 dpi (worked example: 16 x 50 = 800 bytes, 7992 pixels per metre).
    static const Row rows[] = {
        {100, 50, 1, 203, 800, 7992, 2},
        {3, 2, 24, 96, 24, 3779, 0}, // rows of 9 bytes padded to 12
        {10, 10, 8, 300, 120, 11811, 256},
        {5, 1, 4, 0, 4, 0, 16},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        BITMAPINFOHEADER h;
        InitBitmapInfoHeader(&h, rows[i].width, rows[i].height, rows[i].bits, rows[i].dpi);
        EXPECT_EQ(h.biSize, 40u) << "row " << i;
        EXPECT_EQ(h.biPlanes, 1) << "row " << i;
        EXPECT_EQ(h.biSizeImage, rows[i].imageSize) << "row " << i;
        EXPECT_EQ(h.biXPelsPerMeter, rows[i].perMetre) << "row " << i;
        EXPECT_EQ(h.biYPelsPerMeter, rows[i].perMetre) << "row " << i;
        EXPECT_EQ(h.biClrUsed, rows[i].colours) << "row " << i;
    }
}

// A palette of 16 entries climbs in steps of 17, so entry 15 is 15 x 17 = 255, full white.
TEST(BitmapHeader, GrayPalettes) {
    BitmapInfo256 b;
    b.bmiHeader.biBitCount = 1;
    SetGrayPalette(&b);
    EXPECT_EQ(b.bmiColors[0], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(b.bmiColors[1], (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(b.bmiColors[2], RGBQUAD{});
    b.bmiHeader.biBitCount = 4;
    SetGrayPalette(&b);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(b.bmiColors[i].rgbGreen, 17 * i) << "entry " << i;
    // The structure is reused on purpose: entry 1 still holds 17 from the 4-bit palette, so a zero
    // here shows that the call clears old entries.
    b.bmiHeader.biBitCount = 24;
    SetGrayPalette(&b);
    EXPECT_EQ(b.bmiColors[1], RGBQUAD{}) << "no palette for 24 bits";
}

// One-bit pixels fill a byte from the top bit down. In the second row 129, 255 and 200 are light
// and 128 is dark, giving 10101000 = 0xA8; the ninth pixel opens a second byte, 0x80.
TEST(BitmapRows, ConvertBetweenDepths) {
    struct Row {
        const char* source;
        int to, from;
        std::vector<unsigned char> src;
        DWORD count;
        std::vector<unsigned char> expected;
    };
    const Row rows[] = {
        {"24 to 1: green (luminance 152) is light, blue (25) is dark (worked example)",
         1,
         24,
         {0, 255, 0, 255, 0, 0},
         2,
         {0x80}},
        {"8 to 1 above 128", 1, 8, {129, 128, 255, 0, 200, 0, 0, 0, 255}, 9, {0xA8, 0x80}},
        {"16 to 1 by the high byte", 1, 16, {0xFF, 0x00, 0x00, 0x81}, 2, {0x40}},
        {"48 to 1 by the high bytes", 1, 48, {0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}, 2, {0x80}},
        {"1 to 8: light bit 255", 8, 1, {0xA0}, 3, {255, 0, 255}},
        {"16 to 8: high byte", 8, 16, {0x34, 0x12, 0xFF, 0x80}, 2, {0x12, 0x80}},
        {"24 to 8: luminance", 8, 24, {0, 255, 0, 255, 255, 255}, 2, {152, 255}},
        {"1 to 24", 24, 1, {0x80}, 2, {255, 255, 255, 0, 0, 0}},
        {"8 to 24", 24, 8, {7, 200}, 2, {7, 7, 7, 200, 200, 200}},
        {"16 to 24", 24, 16, {0x34, 0x12}, 1, {0x12, 0x12, 0x12}},
        {"48 to 24", 24, 48, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 1, {0x22, 0x44, 0x66}},
        {"1 to 48", 48, 1, {0x40}, 2, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"8 to 48", 48, 8, {0x12}, 1, {0x12, 0x12, 0x12, 0x12, 0x12, 0x12}},
        {"16 to 48", 48, 16, {0x34, 0x12}, 1, {0x34, 0x12, 0x34, 0x12, 0x34, 0x12}},
        {"24 to 48", 48, 24, {1, 2, 3}, 1, {1, 1, 2, 2, 3, 3}},
        {"same depth copies", 8, 8, {1, 2, 3}, 3, {1, 2, 3}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::vector<unsigned char> dst(rows[i].expected.size(), 0);
        EXPECT_EQ(Convert_Bpp(dst.data(), rows[i].to, rows[i].src.data(), rows[i].from, rows[i].count), 0u)
            << "row " << i;
        EXPECT_EQ(kbxtest::firstDifference(rows[i].expected, dst), "")
            << "row " << i << ": " << rows[i].source;
    }
}

// 8 to 24 bits is a supported pair, so the first refusal comes from the shared buffer: 4 pixels
// grow to 12 bytes and would overwrite source pixels not yet read.
TEST(BitmapRows, UnsupportedPairsAndGrowingInPlaceAreRefused) {
    std::vector<unsigned char> row(12, 0x55);
    EXPECT_EQ(Convert_Bpp(row.data(), 24, row.data(), 8, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(row[11], 0x55) << "nothing converted";
    std::vector<unsigned char> dst(12, 0);
    EXPECT_EQ(Convert_Bpp(dst.data(), 8, row.data(), 4, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Convert_Bpp(dst.data(), 16, row.data(), 8, 4), ERROR_INVALID_PARAMETER);
    // Going forward, pixel i is read from byte 3i and written to byte i, so writing does not
    // overtake reading.
    EXPECT_EQ(Convert_Bpp(row.data(), 8, row.data(), 24, 4), 0u) << "shrinking in place works";
}
