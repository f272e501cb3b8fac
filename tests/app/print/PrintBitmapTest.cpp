// The engine's steps on the 1-bit image: turns checked against the bitmap utilities' dot-by-dot turn, the
// two fold layouts, the rows sent to the current series (width mask, continuous-paper trimming), and the
// one-pass packing of the canvas (every kernel and the whole pass against the dots of the canvas).

#include "app/print/PrintBitmap.h"
#include "PrintTestSupport.h"
#include "app/render/DNLQHProcessBitmap.h"
#include "app/render/DotBlocks.h"
#include "app/render/MonoDots.h"

#include <gtest/gtest.h>

using kbxfixture::Bitmap;

namespace {

// A pattern without symmetry, so that every wrong turn shows.
PrintBitmap pattern(int w, int h, unsigned seed) {
    PrintBitmap b;
    EXPECT_TRUE(b.allocate(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (((x * 7 + y * 13 + seed) % 5) == 0 || x == y || (x == 0 && y < h / 3))
                b.setDot(x, y);
    return b;
}

Bitmap toBitmap(const PrintBitmap& b) {
    return Bitmap::fromPacked(b.width, b.height, b.stride, b.bits.data());
}

PrintBitmap toPacked(const Bitmap& b) {
    PrintBitmap p;
    EXPECT_TRUE(p.allocate(b.width, b.height));
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.black(x, y))
                p.setDot(x, y);
    return p;
}

QImage toMono(const PrintBitmap& b) {
    QImage mono(b.width, b.height, QImage::Format_Mono);
    for (int y = 0; y < b.height; ++y)
        std::memcpy(mono.scanLine(y), b.bits.data() + std::size_t(y) * b.stride, std::size_t(b.stride));
    return mono;
}

// A gray canvas of black and white pixels of every level the top bit tells apart (0x00 and 0x7F black,
// 0x80 and 0xFF white), in no regular pattern.
QImage grayCanvas(int w, int h, unsigned seed) {
    QImage gray(w, h, QImage::Format_Grayscale8);
    const std::uint8_t levels[] = {0x00, 0x7F, 0x80, 0xFF, 0xFF, 0xFF};
    unsigned v = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v = v * 1103515245u + 12345u;
            gray.scanLine(y)[x] = levels[(v >> 16) % std::size(levels)];
        }
    return gray;
}

bool grayBlack(const QImage& gray, int x, int y) {
    return gray.constScanLine(y)[x] < 0x80;
}

// The placing and the turn worked out a dot at a time: canvas dot (x, y) lands at (left + x, top + y) of the
// placed image of W x H, and the clockwise turn takes placed dot (x, y) to (H - 1 - y, x).
PrintBitmap placedDotByDot(const QImage& gray, int left, int top, int right, int bottom, bool turn) {
    const int w = gray.width() + left + right, h = gray.height() + top + bottom;
    PrintBitmap out;
    EXPECT_TRUE(turn ? out.allocate(h, w) : out.allocate(w, h));
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            if (grayBlack(gray, x, y)) {
                const int px = left + x, py = top + y;
                if (turn)
                    out.setDot(h - 1 - py, px);
                else
                    out.setDot(px, py);
            }
    return out;
}

std::vector<kbxrender::DotKernel> kernelsOfThisMachine() {
    std::vector<kbxrender::DotKernel> kernels;
    for (const auto k : {kbxrender::DotKernel::Plain, kbxrender::DotKernel::Sse2, kbxrender::DotKernel::Avx2})
        if (kbxrender::dotKernelRuns(k))
            kernels.push_back(k);
    return kernels;
}

TEST(PrintBitmap, EveryDotKernelPacksTheCanvasDots) {
    // Sizes at the edges of the kernels' steps: 8 dots a byte, 16 and 32 pixels a vector, 8 rows a turned
    // byte, 64 rows a band of eight turned bytes; firstColumn moves the rows off the byte grid, extra bytes
    // leave turned columns beyond the image.
    const struct {
        int w, h, firstColumn, extraBytes;
        const char* source;
    } rows[] = {
        {1, 1, 0, 0, "one pixel"},
        {7, 9, 0, 0, "less than a byte wide, a row more than a turned byte"},
        {8, 8, 0, 0, "one whole block"},
        {15, 17, 3, 0, "one short of a vector, rows off the byte grid"},
        {16, 16, 0, 1, "one vector, a white byte after the turned rows"},
        {17, 63, 5, 0, "a vector and a pixel, a band short of a row"},
        {31, 64, 0, 0, "one short of a wide vector, one whole band"},
        {32, 65, 7, 0, "one wide vector, a band and a row"},
        {33, 71, 8, 2, "a wide vector and a pixel, a turned byte of margin in front, two after"},
        {64, 128, 1, 0, "two wide vectors, two bands, one dot of margin"},
        {100, 3, 13, 1, "wide and short"},
        {3, 200, 0, 0, "narrow and tall"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        const QImage gray = grayCanvas(r.w, r.h, unsigned(i));
        const int turnedBytes = (r.firstColumn + r.h + 7) / 8 + r.extraBytes;
        for (const auto kernel : kernelsOfThisMachine()) {
            const std::string where =
                "row " + std::to_string(i) + " (" + r.source + "), kernel " + std::to_string(int(kernel));
            // Room filled with ink, so that a byte the kernel leaves out shows.
            std::vector<std::uint8_t> straight(std::size_t((r.w + 7) / 8), 0xFF);
            kbxrender::packGrayRow(gray.constScanLine(r.h - 1), r.w, straight.data(), kernel);
            Bitmap expected(r.w, 1);
            for (int x = 0; x < r.w; ++x)
                expected.set(x, 0, grayBlack(gray, x, r.h - 1));
            EXPECT_EQ(kbxfixture::firstDifference(
                          expected, Bitmap::fromPacked(r.w, 1, int(straight.size()), straight.data())),
                      "")
                << where << ": the last row straight";
            if (r.w % 8 != 0) {
                EXPECT_EQ(straight.back() & (0xFF >> (r.w % 8)), 0) << where << ": dots beyond the width";
            }

            std::vector<std::uint8_t> turned(std::size_t(turnedBytes) * std::size_t(r.w), 0xFF);
            kbxrender::packGrayTurnedClockwise(gray.constScanLine(0), std::size_t(gray.bytesPerLine()), r.w,
                                               r.h, r.firstColumn, turned.data(), std::size_t(turnedBytes),
                                               kernel);
            Bitmap expectedTurned(turnedBytes * 8, r.w);
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x)
                    expectedTurned.set(r.firstColumn + r.h - 1 - y, x, grayBlack(gray, x, y));
            EXPECT_EQ(
                kbxfixture::firstDifference(
                    expectedTurned, Bitmap::fromPacked(turnedBytes * 8, r.w, turnedBytes, turned.data())),
                "")
                << where << ": turned";
        }
    }
}

TEST(PrintBitmap, OnePassPlacingPutsEveryDotWhereItBelongs) {
    const struct {
        int w, h, left, top, right, bottom;
        const char* source;
    } rows[] = {
        {1, 1, 0, 0, 0, 0, "one pixel, no margins"},
        {77, 21, 0, 0, 0, 0, "no margins"},
        {33, 65, 1, 2, 3, 5, "odd margins on every side"},
        {64, 40, 8, 16, 24, 8, "margins of whole bytes"},
        {15, 9, 13, 0, 7, 0, "across the head only"},
        {40, 17, 0, 11, 0, 3, "along the feed only"},
        {799, 575, 12, 24, 12, 0, "the size of a 72 x 100 mm label at 203 dpi, landscape"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        QImage gray = grayCanvas(r.w, r.h, unsigned(i) + 50);
        for (const bool turn : {false, true}) {
            const PrintBitmap expected = placedDotByDot(gray, r.left, r.top, r.right, r.bottom, turn);
            // A bitmap that held a black image of the same size before: nothing of it may be left.
            PrintBitmap got;
            QImage black(r.w, r.h, QImage::Format_Grayscale8);
            black.fill(0);
            ASSERT_TRUE(placedBitsOfMonoCanvas(black, r.left, r.top, r.right, r.bottom, turn, got))
                << "row " << i;
            ASSERT_TRUE(placedBitsOfMonoCanvas(gray, r.left, r.top, r.right, r.bottom, turn, got))
                << "row " << i;
            ASSERT_EQ(got.width, expected.width) << "row " << i << " turned " << turn;
            ASSERT_EQ(got.height, expected.height) << "row " << i << " turned " << turn;
            EXPECT_EQ(got.bits, expected.bits) << "row " << i << " (" << r.source << ") turned " << turn;
        }
    }
    PrintBitmap none;
    EXPECT_FALSE(placedBitsOfMonoCanvas(QImage(4, 4, QImage::Format_RGB32), 0, 0, 0, 0, false, none))
        << "only a monochrome canvas";
    EXPECT_FALSE(placedBitsOfMonoCanvas(QImage(), 0, 0, 0, 0, true, none)) << "no canvas";
}

TEST(PrintBitmap, CanvasBitsAgreeWithTheCanvas) {
    for (const int w : {1, 7, 8, 77, 575}) {
        CDC canvas(w, 21, CDC::Depth::Mono);
        canvas.SelectBrush(GdiBrush{gdi::BS_SOLID, 0});
        canvas.Ellipse(0, 0, w, 21);
        canvas.TextOut(2, 2, u"VQ");
        PrintBitmap got;
        ASSERT_TRUE(placedBitsOfMonoCanvas(canvas.image(), 0, 0, 0, 0, false, got)) << "width " << w;
        EXPECT_EQ(got.bits, placedDotByDot(canvas.image(), 0, 0, 0, 0, false).bits) << "width " << w;
    }
}

TEST(PrintBitmap, TurnsAgreeWithTheBitmapUtilities) {
    const struct { int w, h; } sizes[] = {{1, 1}, {8, 8}, {9, 3}, {3, 17}, {64, 5}, {575, 23}, {13, 799}};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const PrintBitmap in = pattern(sizes[i].w, sizes[i].h, unsigned(i));
        PrintBitmap clockwise, half;
        ASSERT_TRUE(clockwise.allocate(in.height, in.width)) << "row " << i;
        kbxrender::turnDotsClockwise(in.bits.data(), std::size_t(in.stride), in.width, in.height,
                                     clockwise.bits.data(), std::size_t(clockwise.stride));
        ASSERT_TRUE(turnHalf(in, half)) << "row " << i;
        EXPECT_EQ(kbxfixture::firstDifference(printtest::bitmapOf(UImage::turnMono(toMono(in), 270)),
                                              toBitmap(clockwise)),
                  "")
            << "row " << i << ": 90 degrees clockwise is 270 counter-clockwise";
        EXPECT_EQ(kbxfixture::firstDifference(printtest::bitmapOf(UImage::turnMono(toMono(in), 180)),
                                              toBitmap(half)),
                  "")
            << "row " << i;
    }
}

TEST(PrintBitmap, FoldLayouts) {
    const PrintBitmap in = toPacked(Bitmap::fromRows({"##....", "#....."}));
    struct Row {
        bool sideBySide;
        std::vector<std::string> expected;
        const char* source;
    };
    const Row rows[] = {
        {false,
         {".....#", "....##", "##....", "#....."},
         "not turned: the turned copy above, the image below"},
        {true, {"##.........#", "#.........##"}, "turned: the image left, the turned copy right"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        PrintBitmap out;
        ASSERT_TRUE(foldLabel(in, rows[i].sideBySide, out)) << "row " << i;
        EXPECT_EQ(toBitmap(out).rows(), rows[i].expected) << "row " << i << ": " << rows[i].source;
    }
}

TEST(PrintBitmap, CurrentSeriesRowsAndContinuousTrimming) {
    struct Row {
        int width, height;
        int lastInkRow; // -1: no ink
        int inkX;
        bool continuous;
        int expectedHeight;
        const char* source;
    };
    const Row rows[] = {
        {576, 300, 99, 10, true, 163, "nothing below row 100: 163 rows"},
        {576, 500, 400, 10, true, 401, "drawn down to row 400: 401 rows"},
        {576, 500, 400, 10, false, 500, "separate labels keep their height"},
        {576, 100, 50, 10, true, 163, "shorter than 163 rows: white rows added"},
        {576, 300, -1, 0, true, 163, "no ink at all"},
        {573, 300, 250, 572, true, 251, "ink only in the last, partial byte counts (the row is printed)"},
        {568, 300, 250, 567, true, 251, "ink in the last whole byte counts"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        PrintBitmap in;
        ASSERT_TRUE(in.allocate(r.width, r.height));
        if (r.lastInkRow >= 0) {
            in.setDot(r.inkX, r.lastInkRow);
            in.setDot(r.inkX, r.lastInkRow / 2);
        }
        CurrentSeriesRows out;
        ASSERT_TRUE(currentSeriesRows(in, r.continuous, 163, out)) << "row " << i;
        EXPECT_EQ(out.height, r.expectedHeight) << "row " << i << ": " << r.source;
        EXPECT_EQ(out.rowBytes, (r.width + 7) / 8) << "row " << i;
        ASSERT_EQ(out.bits.size(), std::size_t(out.rowBytes) * out.height) << "row " << i;
        const Bitmap got = Bitmap::fromPacked(r.width, out.height, out.rowBytes, out.bits.data());
        EXPECT_EQ(printtest::inkCount(got), r.lastInkRow >= 0 ? 2 : 0) << "row " << i;

        // What the encoder is handed: the same rows, the image itself unless white rows are added.
        CurrentSeriesRows spare;
        RasterImage raster;
        ASSERT_TRUE(currentSeriesRaster(in, r.continuous, 163, spare, raster)) << "row " << i;
        EXPECT_EQ(raster.height, r.expectedHeight) << "row " << i;
        EXPECT_EQ(raster.bits == in.bits.data(), r.expectedHeight <= r.height) << "row " << i;
        EXPECT_EQ(kbxfixture::firstDifference(
                      got, Bitmap::fromPacked(raster.width, raster.height, raster.stride, raster.bits)),
                  "")
            << "row " << i;
    }

    // Dots beyond the width are never sent, whatever the canvas held there.
    PrintBitmap wide;
    ASSERT_TRUE(wide.allocate(12, 2));
    wide.bits = {0xFF, 0xFF, 0x00, 0x0F};
    CurrentSeriesRows out;
    ASSERT_TRUE(currentSeriesRows(wide, false, 163, out));
    EXPECT_EQ(out.bits, (std::vector<std::uint8_t>{0xFF, 0xF0, 0x00, 0x00}));
    // Handed unmasked, the encoder leaves those dots out itself: the same job as from the masked rows.
    RasterImage raster;
    ASSERT_TRUE(currentSeriesRaster(wide, false, 163, out, raster));
    ASSERT_EQ(raster.bits, wide.bits.data());
    PrintSettingRecord settings;
    settings.density = 100;
    CEscByteArray fromImage, fromRows;
    ASSERT_EQ(DNLQHProcessBitmap::Encode(0, settings, raster, fromImage), RasterResult::Ok);
    ASSERT_EQ(DNLQHProcessBitmap::Encode(0, settings, RasterImage{12, 2, 2, out.bits.data()}, fromRows),
              RasterResult::Ok);
    EXPECT_EQ(fromImage, fromRows);
}

} // namespace
