// The drawing surface: the device-context rules the drawing code relies on.

#include "DrawingSupport.h"

#include "app/render/CDC.h"
#include "app/render/MyFont.h"

#include <gtest/gtest.h>

#include <vector>

using drawtest::InkBox;
using drawtest::inkBox;

namespace {

// The coordinates are logical: the fill passes through the current transform, viewport and clip,
// which is how the tests below observe them.
void fillBlack(CDC& dc, int l, int t, int r, int b) {
    dc.FillSolidRect(RECT{l, t, r, b}, RGB(0, 0, 0));
}

TEST(DrawingSurface, RectanglesExcludeTheirRightAndBottomEdges) {
    CDC dc(20, 20, CDC::Depth::Mono);
    // Without a pen the fill alone must cover columns 2 to 5 and rows 3 to 8, the same pixels that
    // the outlined rectangle below reaches.
    dc.SelectPen(GdiPen{gdi::PS_NULL, 0, 0});
    dc.SelectBrush(GdiBrush{gdi::BS_SOLID, RGB(0, 0, 0)});
    dc.Rectangle(2, 3, 6, 9);
    EXPECT_EQ(inkBox(dc.image()), (InkBox{2, 3, 5, 8}));

    CDC outlined(20, 20, CDC::Depth::Mono);
    // A solid pen of width 0 still draws a line one pixel wide, on the rectangle's last included
    // pixels.
    outlined.SelectPen(GdiPen{gdi::PS_SOLID, 0, RGB(0, 0, 0)});
    outlined.SelectBrush(GdiBrush{gdi::BS_HOLLOW, 0});
    outlined.Rectangle(2, 3, 6, 9);
    EXPECT_EQ(inkBox(outlined.image()), (InkBox{2, 3, 5, 8}));
    EXPECT_EQ(qGray(outlined.image().pixel(3, 5)), 255) << "a hollow brush leaves the inside";
}

TEST(DrawingSurface, WorldTransformViewportAndRestore) {
    CDC dc(40, 40, CDC::Depth::Mono);
    EXPECT_FALSE(dc.SetWorldTransform(XFORM{2, 0, 0, 2, 0, 0})) << "only in the advanced mode";
    dc.SetGraphicsMode(gdi::GM_ADVANCED);
    // Saved after the mode switch but before the transform and origin change, so restoring must
    // bring back the identity and origin 0, 0.
    const int saved = dc.SaveDC();
    ASSERT_TRUE(dc.SetWorldTransform(XFORM{2, 0, 0, 2, 0, 0}));
    dc.SetViewportOrg(10, 0);
    // The transform doubles 1..3 to 2..6, then the viewport origin adds 10 device pixels across,
    // unscaled. With the far edge excluded, ink covers 12 to 15 and 2 to 5.
    fillBlack(dc, 1, 1, 3, 3);
    EXPECT_EQ(inkBox(dc.image()), (InkBox{12, 2, 15, 5}));
    ASSERT_TRUE(dc.RestoreDC(saved));
    XFORM x;
    dc.GetWorldTransform(&x);
    EXPECT_EQ(x.eM11, 1.0f);
    EXPECT_EQ(dc.GetViewportOrg(), (POINT{0, 0}));
    // Restoring by number has used up the saved state, so -1, the most recent one, finds nothing.
    EXPECT_FALSE(dc.RestoreDC(-1)) << "nothing left to restore";
}

TEST(DrawingSurface, LeftMultiplyAppliesTheNewTransformFirst) {
    CDC dc(40, 40, CDC::Depth::Mono);
    dc.SetGraphicsMode(gdi::GM_ADVANCED);
    dc.SetWorldTransform(XFORM{1, 0, 0, 1, 10, 10});
    const XFORM scale{2, 0, 0, 2, 0, 0};
    // The scale acts before the existing shift: 0..2 becomes 0..4, then 10..14. In the other order
    // the shift would be doubled as well and the ink would start at 20.
    dc.ModifyWorldTransform(&scale, gdi::MWT_LEFTMULTIPLY);
    fillBlack(dc, 0, 0, 2, 2);
    EXPECT_EQ(inkBox(dc.image()), (InkBox{10, 10, 13, 13}));
}

TEST(DrawingSurface, ClippingIsTakenInDeviceSpaceAtTheCall) {
    CDC dc(40, 40, CDC::Depth::Mono);
    // Set while no transform is active, so the limits are plain device pixels. Were they scaled
    // afterwards, the ink would run from 10 to 19 and not from 5 to 9.
    dc.IntersectClipRect(5, 5, 10, 10);
    dc.SetGraphicsMode(gdi::GM_ADVANCED);
    dc.SetWorldTransform(XFORM{2, 0, 0, 2, 0, 0}); // the clip stays where it was
    fillBlack(dc, 0, 0, 20, 20);
    EXPECT_EQ(inkBox(dc.image()), (InkBox{5, 5, 9, 9}));
    // A null rectangle removes the clip. The square at 15 then doubles to pixels 30 and 31, far
    // outside the old limits.
    dc.SelectClipRect(nullptr);
    fillBlack(dc, 15, 15, 16, 16);
    EXPECT_EQ(inkBox(dc.image()).right, 31);
}

TEST(DrawingSurface, MonochromeCanvasHoldsOnlyBlackAndWhite) {
    CDC dc(120, 60, CDC::Depth::Mono);
    // Gray pen, brush and text together with curved and slanted edges: each could leave a level
    // between black and white if the canvas smoothed or kept colours.
    dc.SelectPen(GdiPen{gdi::PS_SOLID, 3, RGB(127, 127, 127)});
    dc.SelectBrush(GdiBrush{gdi::BS_SOLID, RGB(200, 200, 200)});
    dc.Ellipse(5, 5, 60, 50);
    LOGFONTW lf{};
    copyFontName(lf.lfFaceName, 32, u"DejaVu Sans");
    // A negative height asks for the character height, a positive one would mean the whole cell.
    lf.lfHeight = -30;
    dc.SelectFont(CreateFontIndirectW(lf));
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SetTextColor(RGB(90, 90, 90));
    dc.SetGraphicsMode(gdi::GM_ADVANCED);
    dc.SetWorldTransform(XFORM{0.7f, 0.7f, -0.7f, 0.7f, 70, 0}); // a turn: glyph edges everywhere
    dc.TextOut(0, 0, u"Ag");
    EXPECT_TRUE(drawtest::onlyBlackAndWhite(dc.image()));
    int stride = 0;
    const auto bits = dc.monoBits(&stride);
    // 120 pixels fill exactly 15 bytes. Rows are padded to whole bytes only, not to a multiple of
    // four, which would give 16.
    EXPECT_EQ(stride, 15);
    EXPECT_EQ(bits.size(), 15u * 60u);
}

// Every pixel's bit, 1 for black, leftmost first: widths below, at and past the sixteen pixels packed at
// once.
TEST(DrawingSurface, MonoBitsFollowThePixels) {
    for (const int width : {5, 16, 37, 64}) {
        CDC dc(width, 7, CDC::Depth::Mono);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < width; ++x)
                if ((x * 7 + y * 3) % 5 < 2)
                    fillBlack(dc, x, y, x + 1, y + 1);
        int stride = 0;
        const auto bits = dc.monoBits(&stride);
        ASSERT_EQ(stride, (width + 7) / 8);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted right
                // by 5. Unused bits at a row's end are not examined.
                const bool bit = (bits[std::size_t(y * stride + x / 8)] >> (7 - x % 8)) & 1;
                EXPECT_EQ(bit, drawtest::isInk(dc.image().pixel(x, y))) << width << " " << x << "," << y;
            }
    }
}

TEST(DrawingSurface, TextAtTheBaselineAndItsExtents) {
    CDC dc(200, 60, CDC::Depth::Mono);
    LOGFONTW lf{};
    copyFontName(lf.lfFaceName, 32, u"DejaVu Sans");
    lf.lfHeight = -20;
    dc.SelectFont(CreateFontIndirectW(lf));
    TEXTMETRICW tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAscent, 14);
    // With baseline alignment y = 40 names the line beneath the letters, so the lowest ink of a
    // capital is in row 39.
    dc.SetTextAlign(gdi::TA_BASELINE);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.TextOut(10, 40, u"HHH");
    const InkBox box = inkBox(dc.image());
    EXPECT_EQ(box.bottom, 39) << "capitals stand on the baseline";
    EXPECT_GE(box.left, 10);

    int dx[5] = {};
    int fit = -1;
    SIZE size;
    // Each dx entry is the running width up to and including that character. Fit counts the
    // characters within 40, but dx and size cover the whole string, which is why dx[fit] may be
    // read and must exceed 40.
    ASSERT_TRUE(dc.GetTextExtentExPoint(u"HHHHH", 40, &fit, dx, &size));
    EXPECT_GT(fit, 0);
    EXPECT_LT(fit, 5);
    EXPECT_LE(dx[fit - 1], 40);
    EXPECT_GT(dx[fit], 40);
    for (int i = 1; i < 5; ++i)
        EXPECT_GT(dx[i], dx[i - 1]);
    EXPECT_EQ(size.cx, dx[4]);
}

TEST(DrawingSurface, BlitsCombineByTheirRasterOperation) {
    CDC a(8, 1, CDC::Depth::Mono), b(8, 1, CDC::Depth::Mono);
    fillBlack(a, 0, 0, 4, 1); // ####....
    fillBlack(b, 2, 0, 6, 1); // ..####..
    struct Case {
        DWORD rop;
        const char* expected;
    } cases[] = {{gdi::SRCCOPY, "..####.."},
                 {gdi::SRCAND, "######.."},
                 {gdi::SRCPAINT, "..##...."},
                 {gdi::SRCINVERT, "..##..##"},
                 {gdi::NOTSRCCOPY, "##....##"}};
    for (const Case& c : cases) {
        // Each case starts on a fresh canvas: a is copied in as the destination, then b is
        // combined with it. They overlap on pixels 2 and 3 only, so all four pairings of black and
        // white occur.
        CDC target(8, 1, CDC::Depth::Mono);
        target.BitBlt(0, 0, 8, 1, &a, 0, 0, gdi::SRCCOPY);
        target.BitBlt(0, 0, 8, 1, &b, 0, 0, c.rop);
        std::string row;
        for (int x = 0; x < 8; ++x)
            row += drawtest::isInk(target.image().pixel(x, 0)) ? '#' : '.';
        // Black is 0: AND keeps black from either side, OR keeps it only where both are black, XOR makes
        // black where both sides agree.
        EXPECT_EQ(row, c.expected) << std::hex << c.rop;
    }
}

// The halftone stretch averages what each target pixel covers; the other modes take the nearest pixel.
TEST(DrawingSurface, HalftoneStretchAveragesTheCoveredPixels) {
    struct Row {
        const char* name;
        std::vector<int> source; // one row of gray levels
        int width;
        int mode;
        std::vector<int> expected;
    };
    // In the second row each target pixel covers one and a half source pixels: the first gets (0 *
    // 1 + 255 * 0.5) / 1.5 = 85, the second lies wholly on white. The comb averages to 127.5,
    // which rounds up to 128.
    const Row rows[] = {
        {"halving a black and white comb gives mid gray", {0, 255, 0, 255}, 2, gdi::HALFTONE, {128, 128}},
        {"a third of the way: weights by coverage", {0, 255, 255}, 2, gdi::HALFTONE, {85, 255}},
        {"widening keeps the levels", {0, 255}, 4, gdi::HALFTONE, {0, 0, 255, 255}},
        {"nearest pixel without halftone", {0, 255, 0, 255}, 2, gdi::COLORONCOLOR, {0, 0}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const int sw = int(r.source.size());
        // A gray canvas is needed on both sides, as a monochrome one could not hold the averaged
        // levels.
        CDC source(sw, 1, CDC::Depth::Gray);
        for (int x = 0; x < sw; ++x)
            source.painter().fillRect(
                QRect(x, 0, 1, 1),
                QColor(r.source[std::size_t(x)], r.source[std::size_t(x)], r.source[std::size_t(x)]));
        CDC target(r.width, 1, CDC::Depth::Gray);
        // The call returns the previous mode, so this also checks the mode a new canvas starts in.
        EXPECT_EQ(target.SetStretchBltMode(r.mode), gdi::BLACKONWHITE) << "row " << i;
        ASSERT_TRUE(target.StretchBlt(0, 0, r.width, 1, &source, 0, 0, sw, 1, gdi::SRCCOPY)) << "row " << i;
        std::vector<int> got;
        for (int x = 0; x < r.width; ++x)
            got.push_back(qGray(target.image().pixel(x, 0)));
        // Which neighbour the nearest-pixel mode picks is left open; what matters is that no mixed
        // level appears.
        if (r.mode == gdi::COLORONCOLOR) {
            for (int v : got)
                EXPECT_TRUE(v == 0 || v == 255) << "row " << i << ": " << r.name;
        } else {
            EXPECT_EQ(got, r.expected) << "row " << i << ": " << r.name;
        }
    }
}

} // namespace
