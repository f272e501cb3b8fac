// Decoding of .bmp files of every supported depth and orientation, of JPEG files, and the refusal of
// damaged, unsupported and oversized ones.

#include "platform/image/ImageFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low n bytes of v lowest byte first, the order bitmap headers use: put(b, 14, 40, 4)
// writes 28 00 00 00 in hex. The buffer does not grow, so at + n must lie within its size.
void put(Bytes& b, std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// A 4 x 2 image: top row black, white, red, blue; bottom row all white.
constexpr std::uint8_t kExpected[2][4][3] = {
    {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {255, 0, 0}}, // blue-green-red
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
};

// Lays out a 54-byte header, the colour masks if there are any, the palette for depths up to 8 and
// then the pixel rows. The compression value only goes into the header and, for 3, adds the masks;
// the pixels are written uncompressed whatever it is.
Bytes bmp(int bpp, bool topDown, std::uint32_t compression = 0) {
    const int width = 4, height = 2;
    // Rows are padded to whole groups of 4 bytes: 4 pixels of 1 bit need 35 / 32 = 1 group, 4
    // bytes, and 4 pixels of 24 bits need 127 / 32 = 3 groups, 12 bytes.
    const int stride = ((width * bpp + 31) / 32) * 4;
    const std::size_t palette = bpp <= 8 ? (std::size_t(1) << bpp) * 4 : 0;
    const std::size_t masks = compression == 3 ? 12 : 0;
    const std::size_t bitsAt = 54 + masks + palette;
    Bytes b(bitsAt + std::size_t(stride) * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    put(b, 2, std::uint32_t(b.size()), 4);
    put(b, 10, std::uint32_t(bitsAt), 4);
    put(b, 14, 40, 4);
    put(b, 18, width, 4);
    // A negative height marks rows stored from the top down: -2 is written as FE FF FF FF. The row
    // offset in the pixel loop has to follow the same flag.
    put(b, 22, std::uint32_t(topDown ? -height : height), 4);
    put(b, 26, 1, 2);
    put(b, 28, std::uint32_t(bpp), 2);
    put(b, 30, compression, 4);
    if (compression == 3) {
        put(b, 54, 0x00FF0000, 4);
        put(b, 58, 0x0000FF00, 4);
        put(b, 62, 0x000000FF, 4);
    }
    // Palette: 0 black, 1 white, 2 red, 3 blue.
    const std::uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF};
    // A one-bit palette has room for 8 / 4 = 2 entries, so the limit keeps red and blue from
    // running into the pixel rows behind it.
    for (std::size_t i = 0; palette && i < std::min<std::size_t>(4, palette / 4); ++i)
        put(b, 54 + masks + i * 4, colours[i], 4);
    const int index[2][4] = {{0, 1, 2, 3}, {1, 1, 1, 1}};
    for (int y = 0; y < height; ++y) {
        const std::size_t row = bitsAt + std::size_t(topDown ? y : height - 1 - y) * std::size_t(stride);
        for (int x = 0; x < width; ++x) {
            const int i = bpp == 1 ? (index[y][x] == 0 ? 0 : 1) : index[y][x];
            const std::uint32_t rgb = bpp == 1 && index[y][x] >= 2 ? 0 : colours[i];
            if (bpp <= 8) {
                const std::size_t bit = std::size_t(x) * std::size_t(bpp);
                // The leftmost pixel takes the highest bits. At 4 bits, x = 1 gives bit = 4 and a
                // shift of 8 - 4 - 4 = 0, the low half of byte 0. The OR keeps the neighbour
                // stored there and relies on the zero-filled buffer.
                b[row + bit / 8] |= std::uint8_t(i << (8 - bpp - bit % 8));
            } else if (bpp == 16) {
                // Five bits per channel with red on top: 0xFF0000 becomes 0x1F << 10 = 0x7C00.
                const std::uint32_t v =
                    ((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F);
                put(b, row + std::size_t(x) * 2, v, 2);
            } else {
                put(b, row + std::size_t(x) * std::size_t(bpp / 8), rgb, bpp / 8);
            }
        }
    }
    return b;
}

Bytes jpeg(int width, int height, bool grey) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null pointer and size 0 the library allocates the buffer itself, and the caller has
    // to free it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row(std::size_t(width) * std::size_t(info.input_components));
    while (info.next_scanline < info.image_height) {
        // Left half black, right half white.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < info.input_components; ++c)
                row[std::size_t(x * info.input_components + c)] = x < width / 2 ? 0 : 255;
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The pointer and size are final only after jpeg_finish_compress. Destroying the compressor
    // does not release the buffer, hence the separate free.
    Bytes b(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return b;
}

TEST(DecodeImage, BitmapsOfEveryDepthAndOrientation) {
    struct Row {
        int bpp;
        bool topDown;
        std::uint32_t compression;
    } rows[] = {{1, false, 0},  {4, false, 0}, {8, false, 0},  {8, true, 0},  {16, false, 0},
                {24, false, 0}, {24, true, 0}, {32, false, 0}, {32, false, 3}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        platform::DecodedImage image;
        ASSERT_EQ(platform::decodeImage(bmp(rows[i].bpp, rows[i].topDown, rows[i].compression), image), 0u)
            << "row " << i;
        ASSERT_EQ(image.width, 4) << "row " << i;
        ASSERT_EQ(image.height, 2) << "row " << i;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // One bit per pixel has only black and white: red and blue were written as white.
                const bool mono = rows[i].bpp == 1 && y == 0 && x >= 2;
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(image.pixels[std::size_t((y * 4 + x) * 3 + c)], mono ? 255 : kExpected[y][x][c])
                        << "row " << i << " pixel " << x << "," << y;
            }
    }
}

TEST(DecodeImage, JpegColourAndGrey) {
    // The grey file has one component per pixel but is checked with the same three-byte index, so
    // decoding has to widen it.
    for (bool grey : {false, true}) {
        platform::DecodedImage image;
        ASSERT_EQ(platform::decodeImage(jpeg(32, 8, grey), image), 0u) << grey;
        ASSERT_EQ(image.width, 32);
        ASSERT_EQ(image.height, 8);
        // First channel of column 2 in row 4: 3 * (128 + 2) = 390. The bounds are loose because
        // JPEG is lossy, and both columns stay away from the edge at column 16.
        EXPECT_LT(image.pixels[3 * (4 * 32 + 2)], 40) << "left half dark";
        EXPECT_GT(image.pixels[3 * (4 * 32 + 29)], 215) << "right half light";
    }
}

TEST(DecodeImage, DamagedUnsupportedAndOversizedFilesAreRefused) {
    Bytes truncated = bmp(24, false);
    // A row of 4 pixels at 24 bits fills 12 bytes without padding, so the 3 bytes cut off are a
    // real pixel.
    truncated.resize(truncated.size() - 3);
    Bytes rle = bmp(8, false, 1);
    Bytes depth = bmp(24, false);
    put(depth, 28, 2, 2);
    Bytes huge = bmp(24, false);
    // The file still has only 78 bytes, yet a different error is expected than for a truncated
    // one: the size limit must be checked before the amount of data.
    put(huge, 18, 100000, 4);
    put(huge, 22, 100000, 4);
    Bytes zeroWidth = bmp(24, false);
    put(zeroWidth, 18, 0, 4);
    Bytes shortJpeg = jpeg(32, 8, false);
    shortJpeg.resize(shortJpeg.size() / 2);
    const struct {
        Bytes bytes;
        DWORD error;
    } rows[] = {
        {truncated, 13}, {rle, 13},       {depth, 13},      {huge, 24},
        {zeroWidth, 13}, {shortJpeg, 13}, {{'B', 'M'}, 13}, {{0x89, 'P', 'N', 'G'}, 13},
        {{}, 13},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        platform::DecodedImage image;
        // A stale width shows that a refusal resets the result instead of leaving what the caller
        // passed in.
        image.width = 7;
        EXPECT_EQ(platform::decodeImage(rows[i].bytes, image), rows[i].error) << "row " << i;
        EXPECT_EQ(image.width, 0) << "row " << i << ": nothing half-decoded is left";
        EXPECT_TRUE(image.pixels.empty()) << "row " << i;
    }
    platform::DecodedImage image;
    EXPECT_EQ(platform::decodeImageFile("/nonexistent/logo.bmp", image), 2u);
}

} // namespace
