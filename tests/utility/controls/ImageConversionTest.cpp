// Gray conversion, tone curve, ordered dither, error diffusion and blur on small pictures, each compared with
// a result worked by hand.

#include "DibRows.h"
#include "utility/controls/CMyDibSection2.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dibtest::gray;
using dibtest::Rows;
using dibtest::rowsOf;

Rows uniform(int width, int height, int value) {
    return Rows(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width), value));
}

TEST(ImageConversion, ToneCurve) {
    struct Case {
        int brightness, contrast;
        Rows in, want;
    } const cases[] = {
        {0, 0, {{0, 77, 255}}, {{0, 77, 255}}},             // identity
        {100, 0, {{0, 100, 200}}, {{125, 225, 255}}},       // +125, saturating
        {0, 100, {{0, 125, 130, 255}}, {{0, 0, 255, 255}}}, // C = 125: 255 * (i - 125) / 5
        {0, -40, {{0, 255}}, {{50, 205}}},                  // C = -50: (155 * i / 255) + 50
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CMyDibSection2 dib = gray(cases[i].in);
        ASSERT_EQ(dib.ToneCurve(cases[i].brightness, cases[i].contrast), 0) << "row " << i;
        EXPECT_EQ(rowsOf(dib), cases[i].want) << "row " << i;
    }
    CMyDibSection2 mono;
    ASSERT_EQ(mono.Alloc(8, 1, 1, 0), 0);
    EXPECT_EQ(mono.ToneCurve(0, 0), 107);
}

TEST(ImageConversion, OrderedDither) {
    struct Case {
        int n;
        Rows in, want;
    } const cases[] = {
        // Thresholds 1 128 / 192 64: only the pixel at (0, 1) of each block stays black.
        {2, uniform(4, 2, 128), {{255, 255, 255, 255}, {0, 255, 0, 255}}},
        // n = 3, row 0 thresholds 29 227 114.
        {3, {{28, 226, 114}}, {{0, 0, 255}}},
        // n = 8, row 1 thresholds 192 64 224 96 200 72 232 104.
        {8,
         {{0, 0, 0, 0, 0, 0, 0, 0}, {192, 63, 224, 95, 200, 72, 231, 104}},
         {{0, 0, 0, 0, 0, 0, 0, 0}, {255, 0, 255, 0, 255, 255, 0, 255}}},
        // n = 6: the top-right 3 x 3 block has q = 3, so (3, 0) has threshold (4 * 1 + 3) * 255 / 36 + 1
        // = 50.
        {6, {{0, 0, 0, 50, 49, 0}}, {{0, 0, 0, 255, 0, 0}}},
        // n = 4, row 3: 240 112 208 80.
        {4, {{0}, {0}, {0}, {0}}, {{0}, {0}, {0}, {0}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CMyDibSection2 dib = gray(cases[i].in);
        ASSERT_EQ(dib.Dither(cases[i].n), 0) << "row " << i;
        EXPECT_EQ(rowsOf(dib), cases[i].want) << "row " << i << " n " << cases[i].n;
    }
    CMyDibSection2 odd = gray({{128, 7}});
    EXPECT_EQ(odd.Dither(5), 107);
    EXPECT_EQ(odd.BitCount(), 8);
    EXPECT_EQ(rowsOf(odd), (Rows{{128, 7}})) << "an unknown size leaves the gray picture";
}

TEST(ImageConversion, ErrorDiffusion) {
    struct Case {
        Rows in, want;
    } const cases[] = {
        {{{127}}, {{0}}},
        {{{128}}, {{255}}},
        // 100 -> 0 (e 100: +25 right, +12 two right); 125 -> 0 (e 125: +31 right); 100 + 12 + 31 = 143 ->
        // 255.
        {{{100, 100, 100}}, {{0, 0, 255}}},
        // 200 -> 255 (e -55: below -13, right-below -6); 0 + (-13) -> 0; 100 - 6 = 94 -> 0.
        {{{200, 0}, {0, 100}}, {{255, 0}, {0, 0}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CMyDibSection2 dib = gray(cases[i].in);
        ASSERT_EQ(dib.Dither(0), 0) << "row " << i;
        EXPECT_EQ(rowsOf(dib), cases[i].want) << "row " << i;
    }
}

TEST(ImageConversion, ColourBecomesGrayBeforeDithering) {
    CMyDibSection2 dib;
    ASSERT_EQ(dib.Alloc(2, 1, 24, 0), 0);
    BYTE* row = dib.Get_LinePtr(0, 0);
    row[0] = row[1] = row[2] = 255; // white
    ASSERT_EQ(dib.Dither(2), 0);
    EXPECT_EQ(dib.BitCount(), 8);
    EXPECT_EQ(rowsOf(dib), (Rows{{255, 0}}));
    ASSERT_EQ(dib.Convert_Bpp(1), 0);
    EXPECT_EQ(dib.Get_LinePtr(0, 0)[0] & 0xC0, 0x80) << "a white pixel is a set bit";
}

TEST(ImageConversion, Blur) {
    struct Case {
        int radius;
        Rows in, want;
    } const cases[] = {
        {0, {{0, 90, 0}}, {{0, 90, 0}}},
        {3, uniform(3, 3, 77), uniform(3, 3, 77)},
        // Weights 1 2 1 over 4, edges repeated; the vertical pass of one row changes nothing.
        {1, {{0, 90, 0}}, {{22, 45, 22}}},
        {1, {{0}, {80}, {0}}, {{20}, {40}, {20}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CMyDibSection2 dib = gray(cases[i].in);
        ASSERT_EQ(dib.Blur(dib.Width(), dib.Height(), cases[i].radius), 0) << "row " << i;
        EXPECT_EQ(rowsOf(dib), cases[i].want) << "row " << i;
    }
}

TEST(ImageConversion, PluginDensityGrayAndWhitening) {
    CMyDibSection2 density = gray({{0, 128, 255}}, DibBuild::UiPlugin);
    ASSERT_EQ(density.Density(50), 0);
    EXPECT_EQ(rowsOf(density), (Rows{{128, 192, 255}}));

    CMyDibSection2 colour(DibBuild::UiPlugin);
    ASSERT_EQ(colour.Alloc(2, 1, 24, 0), 0);
    BYTE* row = colour.Get_LinePtr(0, 0);
    row[2] = 0xFF; // pure red
    row[3] = 0xFF; // pure blue
    ASSERT_EQ(colour.Convert_Gray(), 0);
    EXPECT_EQ(rowsOf(colour), (Rows{{28, 28, 28, 76, 76, 76}}));

    ASSERT_EQ(colour.Convert_FillColor(255), 0);
    EXPECT_EQ(rowsOf(colour), (Rows{{255, 255, 255, 255, 255, 255}}));

    CMyDibSection2 empty(DibBuild::UiPlugin);
    EXPECT_EQ(empty.Density(50), 201);
    CMyDibSection2 deep(DibBuild::UiPlugin);
    ASSERT_EQ(deep.Alloc(1, 1, 32, 0), 0);
    EXPECT_EQ(deep.Convert_Gray(), 107);
}

} // namespace
