// The gray image operations against small arrays worked out by hand from the formulas.

#include "Models/Common/KbxImageProcessor.h"
#include "Models/Common/KbxModelResult.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The second and third members are exclusive ends, height before width, so extent(4, 3) is {0, 3,
// 4, 0}. Starting at 0, they are also the pixel counts.
ImageRegion extent(std::int32_t width, std::int32_t height) {
    return ImageRegion{0, height, width, 0};
}

// 1-bit results as rows of '#' (0, black) and '.' (255, white); anything else shows as '?'.
std::string picture(const Bytes& pixels, std::size_t width) {
    // Four pixels {0, 255, 0, 7} at width 2 read "#./#?". The '?' makes a gray value that slipped
    // through binarization visible instead of rounding it to a colour. The width must not be 0, as
    // it divides the index.
    std::string out;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        out += pixels[i] == 0 ? '#' : pixels[i] == 255 ? '.' : '?';
        // The slash goes between rows and is left out after the last one, so the expected strings
        // carry no trailing separator.
        if ((i + 1) % width == 0 && i + 1 < pixels.size()) {
            out += '/';
        }
    }
    return out;
}

Bytes adjust(const Bytes& gray, std::int32_t width, std::int16_t brightness, std::int16_t contrast,
             std::int32_t mode) {
    // The height follows from the pixel count, so the input must hold whole rows: six pixels at
    // width 3 make two rows, while a seventh would be dropped by the division.
    Bytes out(gray.size());
    const ImageRegion e = extent(width, static_cast<std::int32_t>(gray.size()) / width);
    const std::int32_t format = KbxImageProcessor::kFormatGray;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns one. After a failure the callers still get a buffer of the full
    // size.
    EXPECT_EQ(kbx::kResultOk, KbxImageProcessor::adjustColor(out.data(), gray.data(), &e, &format,
                                                             &brightness, &contrast, &mode));
    return out;
}

} // namespace

TEST(ImageProcessor, GrayConversionWeighsRedGreenAndBlue) {
    // The weights add up to 256, so equal components survive the shift: 255 x 256 >> 8 = 255. A
    // single component loses its fraction: 77 x 255 = 19635, and 19635 >> 8 = 76.
    static const struct {
        const char* source;
        std::int32_t format;
        Bytes pixel;
        std::uint8_t gray;
    } cases[] = {
        {"red: 77 x 255 >> 8", KbxImageProcessor::kFormatRgb24, {255, 0, 0}, 76},
        {"green: 151 x 255 >> 8", KbxImageProcessor::kFormatRgb24, {0, 255, 0}, 150},
        {"blue: 28 x 255 >> 8", KbxImageProcessor::kFormatRgb24, {0, 0, 255}, 27},
        {"white stays white", KbxImageProcessor::kFormatRgb24, {255, 255, 255}, 255},
        {"mid gray stays", KbxImageProcessor::kFormatRgb24, {128, 128, 128}, 128},
        {"fourth byte ignored", KbxImageProcessor::kFormatRgbx32, {255, 0, 0, 200}, 76},
        {"blue first", KbxImageProcessor::kFormatBgr24, {255, 0, 0}, 27},
        {"gray copied", KbxImageProcessor::kFormatGray, {93}, 93},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Two pixels, so that the stride is exercised.
        Bytes source = cases[i].pixel;
        // With the four-byte format a stride of three would start the second pixel at the ignored
        // byte and read 200, 255, 0, which gives 210 instead of 76.
        source.insert(source.end(), cases[i].pixel.begin(), cases[i].pixel.end());
        // The fill value 1 is not an expected gray in the table, so a pixel that was never written
        // fails the comparison.
        Bytes out(2, 1);
        ASSERT_EQ(kbx::kResultOk,
                  KbxImageProcessor::convertTo8BitGray(out.data(), source.data(), 2, 1, &cases[i].format))
            << "row " << i;
        EXPECT_EQ((Bytes{cases[i].gray, cases[i].gray}), out) << "row " << i << ": " << cases[i].source;
    }
}

TEST(ImageProcessor, MissingBuffersSizesAndFormatsAreRefused) {
    // Sixteen bytes hold a 2 x 2 image at up to four bytes a pixel. Source and destination share
    // the buffer, which does not matter here since only the result codes are compared.
    Bytes buffer(16, 0);
    const std::int32_t gray = 1, bad = 5, zero = 0, nearest = 1, three = 3;
    const std::int16_t level = 0;
    const std::int32_t mode = 0;
    const ImageRegion e = extent(2, 2);
    std::uint8_t* d = buffer.data();
    const std::uint8_t* s = buffer.data();
    // The calls run while this table is being initialised, before the loop starts. Each row spoils
    // one argument and keeps the others valid, so a wrong result points at the check for that
    // argument.
    const struct {
        const char* call;
        std::uint32_t result;
    } cases[] = {
        {"convert: no destination", KbxImageProcessor::convertTo8BitGray(nullptr, s, 2, 2, &gray)},
        {"convert: no source", KbxImageProcessor::convertTo8BitGray(d, nullptr, 2, 2, &gray)},
        {"convert: width 0", KbxImageProcessor::convertTo8BitGray(d, s, 0, 2, &gray)},
        {"convert: height 0", KbxImageProcessor::convertTo8BitGray(d, s, 2, 0, &gray)},
        {"convert: format 5", KbxImageProcessor::convertTo8BitGray(d, s, 2, 2, &bad)},
        {"convert: format 0", KbxImageProcessor::convertTo8BitGray(d, s, 2, 2, &zero)},
        {"convert: no format", KbxImageProcessor::convertTo8BitGray(d, s, 2, 2, nullptr)},
        {"brightness: no source", KbxImageProcessor::adjustBrightness(d, nullptr, &e, &gray, &level)},
        {"brightness: format 5", KbxImageProcessor::adjustBrightness(d, s, &e, &bad, &level)},
        {"colour: no destination",
         KbxImageProcessor::adjustColor(nullptr, s, &e, &gray, &level, &level, &mode)},
        {"colour: format 0", KbxImageProcessor::adjustColor(d, s, &e, &zero, &level, &level, &mode)},
        {"resize: no source", KbxImageProcessor::resizeImage(d, &e, nullptr, &e, &nearest)},
        {"resize: mode 3", KbxImageProcessor::resizeImage(d, &e, s, &e, &three)},
        {"resize: mode 0", KbxImageProcessor::resizeImage(d, &e, s, &e, &zero)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(kbx::kResultBadArgument, cases[i].result) << "row " << i << ": " << cases[i].call;
    }
}

TEST(ImageProcessor, BrightnessAddsTheRawOffsetWithinRange) {
    // The offset is wider than a pixel and may exceed its range, so the sum has to be clamped and
    // not wrapped: 1 + 300 = 301 gives 255, and 254 - 300 = -46 gives 0. The pair 154 and 155 with
    // offset 100 sits on either side of the upper limit.
    static const struct {
        std::int16_t offset;
        std::uint8_t in, out;
    } cases[] = {
        {100, 200, 255}, {100, 155, 255}, {100, 154, 254}, {-100, 50, 0},  {-100, 100, 0},
        {-100, 150, 50}, {0, 77, 77},     {300, 1, 255},   {-300, 254, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Braces make one pixel with this value. Parentheses would make a vector of that many zero
        // pixels.
        const Bytes source{cases[i].in};
        Bytes out(1);
        const ImageRegion e = extent(1, 1);
        const std::int32_t format = KbxImageProcessor::kFormatGray;
        ASSERT_EQ(kbx::kResultOk, KbxImageProcessor::adjustBrightness(out.data(), source.data(), &e, &format,
                                                                      &cases[i].offset));
        EXPECT_EQ(cases[i].out, out[0])
            << "row " << i << ": offset " << cases[i].offset << ", pixel " << int(cases[i].in);
    }
}

TEST(ImageProcessor, LevelsGiveBrightnessAndContrast) {
    // Here a level counts as 20 gray steps and is limited to -5..5, unlike the raw offset of
    // adjustBrightness. Contrast +c stretches the range 20c..255-20c to 0..255, and -c squeezes
    // 0..255 into that range. Fractions are cut, not rounded: 129.8 becomes 129. The last row
    // fixes the order of the two steps: brightness first gives 108 + 20 = 128 and then 128, while
    // contrast first would give 104 + 20 = 124.
    static const struct {
        const char* source;
        std::int16_t brightness, contrast;
        std::uint8_t in, out;
    } cases[] = {
        {"contrast +5 (100): below 100 is black", 0, 5, 99, 0},
        {"contrast +5: 100 -> 255/55 x 0", 0, 5, 100, 0},
        {"contrast +5: 128 -> 255/55 x 28 = 129.8", 0, 5, 128, 129},
        {"contrast +5: 155 -> 255/55 x 55", 0, 5, 155, 255},
        {"contrast +5: above 155 is white", 0, 5, 156, 255},
        {"contrast -5: 0 -> 100", 0, -5, 0, 100},
        {"contrast -5: 128 -> 55 x 128 / 255 + 100 = 127.6", 0, -5, 128, 127},
        {"contrast -5: 255 -> 155", 0, -5, 255, 155},
        {"contrast +1 (20): 19 is black", 0, 1, 19, 0},
        {"contrast +1: 128 -> 255/215 x 108 = 128.09", 0, 1, 128, 128},
        {"contrast +1: 236 is white", 0, 1, 236, 255},
        {"contrast level 9 acts as 5", 0, 9, 128, 129},
        {"contrast level -9 acts as -5", 0, -9, 0, 100},
        {"brightness +2 (40)", 2, 0, 100, 140},
        {"brightness -9 acts as -5 (-100)", -9, 0, 150, 50},
        {"brightness +1 then contrast +1: 108 + 20 = 128 -> 128", 1, 1, 108, 128},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A 1 x 1 image without binarization, so the gray level after both adjustments can be read
        // directly.
        const Bytes out = adjust({cases[i].in}, 1, cases[i].brightness, cases[i].contrast,
                                 KbxImageProcessor::kBinarizeNone);
        EXPECT_EQ(cases[i].out, out[0]) << "row " << i << ": " << cases[i].source;
    }
}

TEST(ImageProcessor, BinarizationModes) {
    // Uniform 8 x 8 areas cover one full period of the ordered matrix, so the picture shows which
    // of its 64 cells lie below the pixel's level. At 128 that is half of them, at 64 a quarter.
    const Bytes gray128(64, 128), gray64(64, 64);
    // In the 2x2 Floyd-Steinberg row the first 100 turns black and passes 7/16 of its error to the
    // right: 100 + 43 = 143, white, error -112. Below it stand 100 + 31 - 21 = 110, black, and
    // then 100 + 6 - 35 + 48 = 119, black. Each share is cut towards zero before it is added,
    // which the expected values depend on.
    static const struct {
        const char* source;
        std::int32_t mode;
        Bytes in;
        std::int32_t width;
        std::string expected;
    } cases[] = {
        {"threshold: 127 black, 128 white", 0, {127, 128}, 2, "#."},
        {"ordered, uniform 128 (p>>2 = 32): matrix values below 32 are white", 3, gray128, 8,
         ".#.#.#.#/#.#.#.#./.#.#.#.#/#.#.#.#./.#.#.#.#/#.#.#.#./.#.#.#.#/#.#.#.#."},
        {"ordered, uniform 64 (16): 16 white cells", 3, gray64, 8,
         ".#.#.#.#/########/.#.#.#.#/########/.#.#.#.#/########/.#.#.#.#/########"},
        {"Floyd-Steinberg, 3x2 of 128 (first pixel white, error -127; edge errors dropped)", 1, Bytes(6, 128),
         3, ".#./#.#"},
        {"Floyd-Steinberg, 2x2 of 100 (143 -> white, 110 and 119 black)", 1, Bytes(4, 100), 2, "#./##"},
        {"Floyd-Steinberg, 2x3 of 100 (third row: 156 white, 100 black)", 1, Bytes(6, 100), 2, "#./##/.#"},
        {"Floyd-Steinberg, one column of 100 (5/16 down: 100 black, 131 white, 62 black)", 1, Bytes(3, 100),
         1, "#/./#"},
        {"Burkes, 3x2 of 128", 2, Bytes(6, 128), 3, ".#./#.#"},
        {"Burkes, 2x2 of 100 (125 black; 140 white, 115 black)", 2, Bytes(4, 100), 2, "##/.#"},
        {"Burkes, 2x3 of 100 (third row: 86 black, 135 white)", 2, Bytes(6, 100), 2, "##/.#/#."},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Brightness and contrast of 0 leave the input unchanged, so the pattern comes from the
        // binarization alone.
        const Bytes out = adjust(cases[i].in, cases[i].width, 0, 0, cases[i].mode);
        EXPECT_EQ(cases[i].expected, picture(out, static_cast<std::size_t>(cases[i].width)))
            << "row " << i << ": " << cases[i].source;
    }
}

TEST(ImageProcessor, OtherModesLeaveTheImageGray) {
    // The modes tested above run from 0 to 3, so 4 and -1 are the nearest values outside them. Any
    // binarization would turn 10, 128 and 250 into 0 or 255. An unknown mode is thus not an error:
    // adjust still expects the OK result.
    for (std::int32_t mode : {65535, 7, 4, -1}) {
        EXPECT_EQ((Bytes{10, 128, 250}), adjust({10, 128, 250}, 3, 0, 0, mode)) << "mode " << mode;
    }
}

TEST(ImageProcessor, NearestResizePicksRoundedSourceIndices) {
    // Target index i takes source index i x from / to, rounded with halves going up. For 3 to 5
    // the step is 0.6, so 0, 0.6, 1.2, 1.8, 2.4 become 0, 1, 1, 2, 2. For 2 to 4 the last position
    // is 1.5, which rounds to 2 and must be held at 1 to stay inside the source.
    static const struct {
        const char* source;
        std::int32_t from, to;
        Bytes expected;
    } cases[] = {
        {"3 to 5: 0 1 1 2 2", 3, 5, {0, 1, 1, 2, 2}},
        {"5 to 3: 0 2 3", 5, 3, {0, 2, 3}},
        {"2 to 4: 0 1 1 1 (the last clamped)", 2, 4, {0, 1, 1, 1}},
        {"4 to 2: 0 2", 4, 2, {0, 2}},
    };
    const std::int32_t mode = KbxImageProcessor::kResizeNearest;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Each pixel holds its own index, so the output lists the source positions that were
        // picked.
        Bytes row(static_cast<std::size_t>(c.from));
        for (std::int32_t k = 0; k < c.from; ++k) {
            row[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
        }
        // Across (one row) and down (one column).
        Bytes across(static_cast<std::size_t>(c.to)), down(static_cast<std::size_t>(c.to));
        // The same bytes serve as one row and as one column, so both axes must follow the same
        // rounding and clamping.
        const ImageRegion srcAcross = extent(c.from, 1), dstAcross = extent(c.to, 1);
        const ImageRegion srcDown = extent(1, c.from), dstDown = extent(1, c.to);
        ASSERT_EQ(kbx::kResultOk,
                  KbxImageProcessor::resizeImage(across.data(), &dstAcross, row.data(), &srcAcross, &mode));
        ASSERT_EQ(kbx::kResultOk,
                  KbxImageProcessor::resizeImage(down.data(), &dstDown, row.data(), &srcDown, &mode));
        EXPECT_EQ(c.expected, across) << "row " << i << ": " << c.source;
        EXPECT_EQ(c.expected, down) << "row " << i << ": " << c.source;
    }
}

TEST(ImageProcessor, BilinearResizeInterpolatesAndHoldsTheLastRowAndColumn) {
    // 2x2 to 4x4: scale 2; fx 0, 0.5, then 1 from column 2 on (x1 reaches the edge); the same down.
    const Bytes source{0, 100, 100, 200};
    Bytes out(16);
    const ImageRegion from = extent(2, 2), to = extent(4, 4);
    const std::int32_t mode = KbxImageProcessor::kResizeBilinear;
    ASSERT_EQ(kbx::kResultOk, KbxImageProcessor::resizeImage(out.data(), &to, source.data(), &from, &mode));
    // Row 1, column 1 lies halfway in both directions and averages all four pixels: (0 + 100 + 100
    // + 200) / 4 = 100. Column 2 already stands on the last source column, so column 3 repeats it,
    // and row 3 repeats row 2 in the same way.
    EXPECT_EQ((Bytes{0, 50, 100, 100, 50, 100, 150, 150, 100, 150, 200, 200, 100, 150, 200, 200}), out);
}

TEST(ImageProcessor, RegionsAreCopiedOutAndBackIn) {
    // 4 x 3 image 0..11; the region rows 1-2, columns 1-2.
    Bytes image(12);
    for (std::size_t k = 0; k < image.size(); ++k) {
        image[k] = static_cast<std::uint8_t>(k);
    }
    const ImageRegion whole = extent(4, 3);
    // The ends are exclusive, so 1..3 covers two rows and two columns, four pixels in all. The
    // first lies at 1 x 4 + 1 = 5, and the next row starts four further on at 9.
    const ImageRegion part{1, 3, 3, 1};
    Bytes piece(4);
    ASSERT_EQ(kbx::kResultOk, kbximage::extractRegion(piece.data(), &part, image.data(), &whole));
    EXPECT_EQ((Bytes{5, 6, 9, 10}), piece);
    // 255 does not occur in the 0..11 image, so a write outside the region would show up in the
    // surrounding pixels.
    Bytes target(12, 255);
    ASSERT_EQ(kbx::kResultOk, kbximage::placeRegion(target.data(), &whole, piece.data(), &part));
    EXPECT_EQ((Bytes{255, 255, 255, 255, 255, 5, 6, 255, 255, 9, 10, 255}), target);
    // Its size is still 2 x 2 and would fit the piece, but the end row 4 lies beyond the three
    // rows of the image. Both directions must refuse it instead of shortening it.
    const ImageRegion outside{2, 4, 3, 1};
    EXPECT_EQ(kbx::kResultBadArgument, kbximage::extractRegion(piece.data(), &outside, image.data(), &whole));
    EXPECT_EQ(kbx::kResultBadArgument, kbximage::placeRegion(target.data(), &whole, piece.data(), &outside));
    // The colour converters find the same region with the pixel size folded in.
    Bytes rgb(36);
    // Equal components keep their value through the gray weights, so the results can be checked as
    // plain pixel numbers times ten. Pixel 5 occupies bytes 15 to 17 and comes out as 50.
    for (std::size_t k = 0; k < 12; ++k) {
        rgb[3 * k] = rgb[3 * k + 1] = rgb[3 * k + 2] = static_cast<std::uint8_t>(k * 10);
    }
    // Both regions stay in pixels, the same ones as for the gray copy. The converter itself must
    // multiply columns and row length by three.
    ASSERT_EQ(kbx::kResultOk, kbximage::grayFromRgb24(piece.data(), &part, rgb.data(), &whole));
    EXPECT_EQ((Bytes{50, 60, 90, 100}), piece) << "(77 + 151 + 28) x v >> 8 = v";
}

namespace {

// A 10 x 10 pattern whose columns read 0, 10, ..., 90.
Bytes columnPattern(std::uint32_t width, std::uint32_t height) {
    // Widening before the multiplication keeps the product from wrapping in 32 bits.
    Bytes p(static_cast<std::size_t>(width) * height);
    for (std::size_t k = 0; k < p.size(); ++k) {
        // Column values stay distinct only while they fit a byte: column 25 gives 250, column 26
        // would wrap to 4. Wider patterns need a smaller factor.
        p[k] = static_cast<std::uint8_t>((k % width) * 10);
    }
    return p;
}

// The width is that of the packed output, which may be smaller than the requested area, and the
// image must hold at least that many bytes.
Bytes firstRow(const Bytes& image, std::size_t width) {
    return Bytes(image.begin(), image.begin() + width);
}

} // namespace

TEST(ImageProcessor, TilesAreStretchedOnlyWhenFitIsAsked) {
    const Bytes pattern = columnPattern(10, 10);
    // Sized for the full requested area. Without fit only the front part is used, since the rows
    // are then packed at the smaller width.
    Bytes out(25 * 10);
    std::uint32_t w = 0, h = 0;
    // Fit: two tiles (20 x 10) stretched to 25 by nearest neighbour (source columns
    // 0 1 2 2 3 4 5 6 6 7 8 9 10 10 11 12 13 14 14 15 16 17 18 18 19).
    ASSERT_EQ(kbx::kResultOk,
              kbximage::createTileImage(out.data(), &w, &h, 25, 10, pattern.data(), 10, 10, true));
    EXPECT_EQ(25u, w);
    EXPECT_EQ(10u, h);
    EXPECT_EQ((Bytes{0, 10, 20, 20, 30, 40, 50, 60, 60, 70, 80, 90, 0,
                     0, 10, 20, 30, 40, 40, 50, 60, 70, 80, 80, 90}),
              firstRow(out, 25));
    // No fit: 20 x 10, packed 20 wide, no stretching.
    w = h = 0;
    ASSERT_EQ(kbx::kResultOk,
              kbximage::createTileImage(out.data(), &w, &h, 25, 10, pattern.data(), 10, 10, false));
    EXPECT_EQ(20u, w);
    EXPECT_EQ(10u, h);
    // Only two whole tiles fit into 25 columns, and the remaining 5 are not filled with a partial
    // tile. The reported width is therefore also the row length a reader has to use, not the 25
    // asked for.
    EXPECT_EQ((Bytes{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90}),
              firstRow(out, 20));
}

TEST(ImageProcessor, TilingPatternsThatDoNotFit) {
    // A 4 x 4 pattern (columns 0 10 20 30) into 2 x 2 with fit: shrunk, columns and rows 0 and 2.
    const Bytes pattern = columnPattern(4, 4);
    Bytes out(2 * 2);
    std::uint32_t w = 0, h = 0;
    ASSERT_EQ(kbx::kResultOk,
              kbximage::createTileImage(out.data(), &w, &h, 2, 2, pattern.data(), 4, 4, true));
    // The step from 4 to 2 is 2, which picks columns 0 and 2 with the values 0 and 20.
    EXPECT_EQ((Bytes{0, 20, 0, 20}), out);
    // Without fit nothing is produced and the output keeps the caller's 0 x 0.
    w = h = 0;
    // The result is OK although no tile was placed. A caller learns this from the size alone,
    // which is why it must set both values before the call.
    ASSERT_EQ(kbx::kResultOk,
              kbximage::createTileImage(out.data(), &w, &h, 2, 2, pattern.data(), 4, 4, false));
    EXPECT_EQ(0u, w);
    EXPECT_EQ(0u, h);
    EXPECT_EQ(Bytes(4, 255), out) << "filled with white first";
    // 4 x 2 pattern into 3 x 4: too wide, two fit down; with fit the 4 x 4 strip is stretched to 3 x 4
    // (columns 0, 1, 3: 4 to 3 picks 0 1.83 3.17 rounded).
    const Bytes wide = columnPattern(4, 2);
    Bytes strip(3 * 4);
    ASSERT_EQ(kbx::kResultOk, kbximage::createTileImage(strip.data(), &w, &h, 3, 4, wide.data(), 4, 2, true));
    EXPECT_EQ((Bytes{0, 10, 30, 0, 10, 30, 0, 10, 30, 0, 10, 30}), strip);
    w = h = 0;
    ASSERT_EQ(kbx::kResultOk,
              kbximage::createTileImage(strip.data(), &w, &h, 3, 4, wide.data(), 4, 2, false));
    // The two directions are decided separately: no tile of width 4 fits into 3, while two of
    // height 2 fill the 4 rows.
    EXPECT_EQ(0u, w) << "the direction that does not fit keeps the caller's value";
    EXPECT_EQ(4u, h);
    EXPECT_EQ(kbx::kResultBadArgument,
              kbximage::createTileImage(strip.data(), &w, &h, 3, 4, wide.data(), 0, 2, true))
        << "an empty pattern";
    EXPECT_EQ(Bytes(12, 255), strip);
}

namespace {

// Bitmap headers store the low byte first: a pixel offset of 1078, hex 0436, is written as 36 04.
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}

// A bottom-up bitmap file, rows given top first; 8 bits with a palette that is NOT gray (index i shows as
// 255 - i), or 24 bits.
Bytes bitmapFile(std::uint32_t width, const std::vector<Bytes>& rowsTopFirst, int bits) {
    const auto height = static_cast<std::uint32_t>(rowsTopFirst.size());
    // Bitmap rows are padded to a multiple of four bytes: three 8-bit pixels take 4 bytes, two
    // 24-bit pixels take 8 instead of 6.
    const std::uint32_t stride = (width * (bits / 8) + 3) / 4 * 4;
    const std::uint32_t palette = bits == 8 ? 256 * 4 : 0;
    // The file header takes 14 bytes and the info header 40. With a palette of 1024 bytes the
    // pixels start at 1078, without one at 54.
    const std::uint32_t offset = 14 + 40 + palette;
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + stride * height);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, width);
    // A positive height declares the rows as bottom-up, so it has to go together with the reversed
    // loop at the end.
    put32(b, height);
    put16(b, 1);
    put16(b, static_cast<std::uint16_t>(bits));
    put32(b, 0);
    put32(b, stride * height);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, bits == 8 ? 256 : 0);
    put32(b, 0);
    for (std::uint32_t i = 0; i < palette / 4; ++i) {
        // The inverted palette makes the two ways of reading differ: index 0 would show as 255 if
        // the colours were looked up.
        const auto v = static_cast<std::uint8_t>(255 - i);
        b.insert(b.end(), {v, v, v, 0});
    }
    for (auto row = rowsTopFirst.rbegin(); row != rowsTopFirst.rend(); ++row) {
        Bytes line = *row;
        // Fills the padding with zeros. A row longer than the stride would be cut here, so each
        // row must hold width x bits / 8 bytes.
        line.resize(stride, 0);
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

} // namespace

TEST(ImageProcessor, EightBitBitmapsLoadTheirIndicesTopRowFirst) {
    kbxtest::TempRoot root;
    const auto file = root.path() / "logo.bmp";
    kbxtest::writeFileBytes(file, bitmapFile(3, {{0, 128, 255}, {10, 20, 30}}, 8));
    const std::u16string path = file.u16string();
    // The loader takes the address of a text pointer, and the pointer refers into path, which must
    // therefore stay alive and unchanged during the call.
    const char16_t* text = path.c_str();
    auto record = std::make_shared<tagKBXGrayImageData>();
    ASSERT_EQ(kbx::kResultOk, KbxImageProcessor::getImageBMP(&text, &record));
    // These stop the test on a wrong size, since the comparison below reads six bytes through a
    // raw pointer.
    ASSERT_EQ(3u, record->width);
    ASSERT_EQ(2u, record->height);
    EXPECT_EQ(0, record->x);
    EXPECT_EQ(0, record->y);
    // The file's rows are four bytes long with their padding, while the loaded pixels are packed
    // at three, so 10 follows 255 directly.
    EXPECT_EQ((Bytes{0, 128, 255, 10, 20, 30}), Bytes(record->pixels, record->pixels + 6))
        << "indices as gray levels, palette not consulted, the file's top row first";
}

namespace {

// The same picture run-length coded (8 bits): one encoded run per row, ended by an end-of-bitmap mark.
Bytes runLengthBitmapFile(std::uint32_t width, std::uint8_t index, std::uint32_t height) {
    // Reuses the headers and the palette of the plain bitmap. The cut at the pixel offset then
    // removes its rows, to make room for the coded ones.
    Bytes b = bitmapFile(width, std::vector<Bytes>(height, Bytes(width, index)), 8);
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    b.resize(offset);
    // The compression field follows the 14-byte file header and 16 bytes of the info header. Its
    // three upper bytes are already 0.
    b[30] = 1; // compression: 8-bit runs
    // Each row is a count and an index followed by the end-of-line mark 0 0, so width 3 and index
    // 7 give 3 7 0 0. The count is one byte, which limits the width to 255.
    for (std::uint32_t y = 0; y < height; ++y)
        b.insert(b.end(), {static_cast<std::uint8_t>(width), index, 0, 0});
    b.insert(b.end(), {0, 1});
    return b;
}

} // namespace

TEST(ImageProcessor, RunLengthCodedBitmapsLoadWhole) {
    kbxtest::TempRoot root;
    const auto file = root.path() / "runs.bmp";
    kbxtest::writeFileBytes(file, runLengthBitmapFile(3, 7, 2));
    const std::u16string path = file.u16string();
    const char16_t* text = path.c_str();
    auto record = std::make_shared<tagKBXGrayImageData>();
    ASSERT_EQ(kbx::kResultOk, KbxImageProcessor::getImageBMP(&text, &record));
    // Parentheses make six pixels of value 7, both rows in full.
    EXPECT_EQ((Bytes(6, 7)), Bytes(record->pixels, record->pixels + 6));
}

TEST(ImageProcessor, BitmapFilesThatCannotBeUsedAreRefused) {
    kbxtest::TempRoot root;
    const auto colour = root.path() / "colour.bmp";
    kbxtest::writeFileBytes(colour, bitmapFile(2, {{1, 2, 3, 4, 5, 6}}, 24));
    const auto broken = root.path() / "broken.bmp";
    kbxtest::writeFileBytes(broken, {'B', 'M', 1, 2, 3});
    // Cut-off copies of whole 8-bit files: the decoder alone would fill in the missing rows.
    Bytes whole = bitmapFile(3, {{0, 128, 255}, {10, 20, 30}, {40, 50, 60}}, 8);
    // Rows are stored bottom-up, so this byte belongs to the top row and is only its padding. The
    // file is refused even though no visible pixel is missing.
    kbxtest::writeFileBytes(root.path() / "lastbyte.bmp", Bytes(whole.begin(), whole.end() - 1));
    // Three pixels and one padding byte make a stored row of four, so this removes exactly the top
    // row, and 12 bytes remove all three.
    kbxtest::writeFileBytes(root.path() / "onerow.bmp", Bytes(whole.begin(), whole.end() - 4));
    kbxtest::writeFileBytes(root.path() / "norows.bmp", Bytes(whole.begin(), whole.end() - 12));
    const Bytes runs = runLengthBitmapFile(3, 7, 3);
    // The six bytes are the last row's run with its end-of-line mark and the end-of-bitmap mark.
    // Two complete rows remain.
    kbxtest::writeFileBytes(root.path() / "runscut.bmp", Bytes(runs.begin(), runs.end() - 6));
    // A JPEG start whose header the reader cannot parse: it announces a format it never set.
    kbxtest::writeFileBytes(root.path() / "header.bmp",
                            {0xff, 0xd8, 0xff, 0xff, 0x6e, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x0a, 0xc8,
                             0x0a, 0xff, 0x0a, 'G', 'I', 'F', '8', '9', 'a', 0xc8, 0x0a, 0x0a, 0xc8, 0x3f});
    // The path exists but is not a file, which is reported as missing and not as a bad file.
    std::filesystem::create_directories(root.path() / "folder.bmp");
    static const struct {
        const char* source;
        const char* name;
        std::uint32_t expected;
    } cases[] = {
        {"24 bits per pixel", "colour.bmp", kbx::kResultBadFile},
        {"not decodable", "broken.bmp", kbx::kResultBadFile},
        {"8 bits, the last byte cut off", "lastbyte.bmp", kbx::kResultBadFile},
        {"8 bits, the last row cut off", "onerow.bmp", kbx::kResultBadFile},
        {"8 bits, palette only", "norows.bmp", kbx::kResultBadFile},
        {"8-bit runs without their end", "runscut.bmp", kbx::kResultBadFile},
        {"a damaged JPEG header", "header.bmp", kbx::kResultBadFile},
        {"a folder", "folder.bmp", kbx::kResultFileMissing},
        {"no such file", "missing.bmp", kbx::kResultFileMissing},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::u16string path = (root.path() / cases[i].name).u16string();
        const char16_t* text = path.c_str();
        auto record = std::make_shared<tagKBXGrayImageData>();
        EXPECT_EQ(cases[i].expected, KbxImageProcessor::getImageBMP(&text, &record))
            << "row " << i << ": " << cases[i].source;
        // A refused file must leave the record without pixels, so that a caller cannot take a
        // partly decoded image for a result.
        EXPECT_EQ(nullptr, record->pixels) << "row " << i;
    }
    // The address passed is valid while the text it leads to is null, so both levels of the
    // pointer have to be checked.
    const char16_t* none = nullptr;
    auto record = std::make_shared<tagKBXGrayImageData>();
    EXPECT_EQ(kbx::kResultBadArgument, KbxImageProcessor::getImageBMP(&none, &record));
}
