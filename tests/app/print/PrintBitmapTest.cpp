// The engine's steps on the 1-bit image: turns checked against the bitmap utilities' dot-by-dot turn, the
// two fold layouts, and the rows sent to the current series (width mask, continuous-paper trimming).

#include "app/print/PrintBitmap.h"
#include "PrintTestSupport.h"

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

TEST(PrintBitmap, CanvasBitsAgreeWithTheCanvas) {
    for (const int w : {1, 7, 8, 77, 575}) {
        CDC canvas(w, 21, CDC::Depth::Mono);
        canvas.SelectBrush(GdiBrush{gdi::BS_SOLID, 0});
        canvas.Ellipse(0, 0, w, 21);
        canvas.TextOut(2, 2, u"VQ");
        int stride = 0;
        const auto expected = canvas.monoBits(&stride);
        PrintBitmap got;
        ASSERT_TRUE(bitsOfMonoCanvas(canvas.image(), got)) << "width " << w;
        EXPECT_EQ(
            kbxfixture::firstDifference(Bitmap::fromPacked(w, 21, stride, expected.data()), toBitmap(got)),
            "")
            << "width " << w;
    }
}

TEST(PrintBitmap, TurnsAgreeWithTheBitmapUtilities) {
    const struct { int w, h; } sizes[] = {{1, 1}, {8, 8}, {9, 3}, {3, 17}, {64, 5}, {575, 23}, {13, 799}};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const PrintBitmap in = pattern(sizes[i].w, sizes[i].h, unsigned(i));
        PrintBitmap clockwise, half;
        ASSERT_TRUE(turnClockwise(in, clockwise)) << "row " << i;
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
    }

    // Dots beyond the width are never sent, whatever the canvas held there.
    PrintBitmap wide;
    ASSERT_TRUE(wide.allocate(12, 2));
    wide.bits = {0xFF, 0xFF, 0x00, 0x0F};
    CurrentSeriesRows out;
    ASSERT_TRUE(currentSeriesRows(wide, false, 163, out));
    EXPECT_EQ(out.bits, (std::vector<std::uint8_t>{0xFF, 0xF0, 0x00, 0x00}));
}

} // namespace
