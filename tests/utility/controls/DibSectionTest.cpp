// The picture buffer: allocation, row addressing, fills, reshaping and blending, with expectations from
// the worked examples of the buffer's design and from hand computation.

#include "DibRows.h"
#include "utility/controls/CMyDibSection2.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dibtest::gray;
using dibtest::pixel;
using dibtest::Rows;
using dibtest::rowsOf;

TEST(DibSection, AllocKeepsPixelsOfTheSameGeometryAndStartsANewBitmapZeroed) {
    CMyDibSection2 dib;
    ASSERT_EQ(dib.Alloc(3, 2, 24, 0), 0);
    EXPECT_EQ(dib.Resolution(), 96);
    EXPECT_EQ(dib.Header().bmiHeader.biSizeImage, 24u);
    dib.Fill(0x00332211);
    ASSERT_EQ(dib.Alloc(3, 2, 24, 96), 0);
    EXPECT_EQ(pixel(dib, 2, 1), (std::vector<int>{0x33, 0x22, 0x11}));
    ASSERT_EQ(dib.Alloc(3, 2, 24, 300), 0);
    EXPECT_EQ(pixel(dib, 2, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_NE(dib.Alloc(0, 2, 24, 0), 0);
    EXPECT_FALSE(dib.HasBitmap());
}

TEST(DibSection, RowsAreStoredBottomUp) {
    CMyDibSection2 dib;
    ASSERT_EQ(dib.Alloc(3, 2, 24, 0), 0);
    EXPECT_EQ(dib.Get_LinePtr(0, 0), dib.Bits() + 12);
    EXPECT_EQ(dib.Get_LinePtr(0, -1), dib.Bits());
    EXPECT_EQ(dib.Get_LinePtr(2, 1), dib.Bits() + 6);
}

TEST(DibSection, FillByDepth) {
    struct Case {
        int bits;
        std::uint32_t colour;
        std::vector<int> first;
    } const cases[] = {
        {32, 0x00FFFFFF, {255, 255, 255, 0}},       // white with alpha 0
        {32, 0x80112233, {0x11, 0x22, 0x33, 0x80}}, // blue, green, red, alpha
        {24, 0x00112233, {0x11, 0x22, 0x33}},
        {8, 0x00FFFFFF, {255}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CMyDibSection2 dib;
        ASSERT_EQ(dib.Alloc(2, 2, cases[i].bits, 0), 0);
        dib.Fill(cases[i].colour);
        EXPECT_EQ(pixel(dib, 1, 1), cases[i].first) << "row " << i;
    }
    CMyDibSection2 mono;
    ASSERT_EQ(mono.Alloc(8, 1, 1, 0), 0);
    mono.Fill(0xFFFFFF);
    EXPECT_EQ(mono.Get_LinePtr(0, 0)[0], 0);
}

TEST(DibSection, ResizeKeepsProportionsInModeZero) {
    struct Case {
        int width, height, wantWidth, wantHeight;
    } const cases[] = {{200, 200, 200, 50}, {10, 0, 10, 2}, {1, 1, 1, 1}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CMyDibSection2 dib;
        ASSERT_EQ(dib.Alloc(400, 100, 24, 0), 0);
        int size[2] = {};
        ASSERT_EQ(dib.Resize(cases[i].width, cases[i].height, 0, size), 0);
        EXPECT_EQ(size[0], cases[i].wantWidth) << "row " << i;
        EXPECT_EQ(size[1], cases[i].wantHeight) << "row " << i;
        EXPECT_EQ(dib.Width(), 400) << "row " << i << ": a size out changes nothing";
        ASSERT_EQ(dib.Resize(cases[i].width, cases[i].height, 0, nullptr), 0);
        EXPECT_EQ(dib.Width(), cases[i].wantWidth) << "row " << i;
        EXPECT_EQ(dib.Height(), cases[i].wantHeight) << "row " << i;
    }
    CMyDibSection2 empty;
    EXPECT_EQ(empty.Resize(1, 1, 0, nullptr), 107);
    EXPECT_EQ(empty.Clip(0, 0, 1, 1), 107);
}

TEST(DibSection, RotationTurnsAndMirrors) {
    // A 4 x 2 picture whose values name their place: 10 * row + column.
    const std::vector<std::vector<int>> source = {{0, 1, 2, 3}, {10, 11, 12, 13}};
    struct Case {
        int code;
        std::vector<std::vector<int>> want;
    } const cases[] = {
        {0, source},
        {90, {{10, 0}, {11, 1}, {12, 2}, {13, 3}}},
        {270, {{3, 13}, {2, 12}, {1, 11}, {0, 10}}},
        {180, {{13, 12, 11, 10}, {3, 2, 1, 0}}},
        {1, {{3, 2, 1, 0}, {13, 12, 11, 10}}},
        {181, {{10, 11, 12, 13}, {0, 1, 2, 3}}},
        {271, {{0, 10}, {1, 11}, {2, 12}, {3, 13}}},
        {91, {{13, 3}, {12, 2}, {11, 1}, {10, 0}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CMyDibSection2 dib = gray(source);
        ASSERT_EQ(dib.Rotation(cases[i].code), 0) << "row " << i;
        EXPECT_EQ(rowsOf(dib), cases[i].want) << "row " << i << " code " << cases[i].code;
    }
    CMyDibSection2 mono;
    ASSERT_EQ(mono.Alloc(4, 2, 1, 0), 0);
    mono.Get_LinePtr(0, 0)[0] = 0xF0;
    ASSERT_EQ(mono.Rotation(90), 0);
    EXPECT_EQ(mono.Width(), 2);
    EXPECT_EQ(mono.Height(), 4);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(mono.Get_LinePtr(0, y)[0], 0) << "a turned 1-bit picture is black";
}

TEST(DibSection, ClipKeepsTheTopLeftInTheUtilityAndTheRectangleInThePlugin) {
    const std::vector<std::vector<int>> source = {{0, 1, 2}, {10, 11, 12}};
    CMyDibSection2 utility = gray(source);
    ASSERT_EQ(utility.Clip(1, 1, 2, 1), 0);
    EXPECT_EQ(rowsOf(utility), (std::vector<std::vector<int>>{{0, 1}}));
    CMyDibSection2 plugin(DibBuild::UiPlugin);
    plugin = gray(source);
    ASSERT_EQ(plugin.Clip(1, 1, 2, 1), 0);
    EXPECT_EQ(rowsOf(plugin), (std::vector<std::vector<int>>{{11, 12}}));
}

TEST(DibSection, BlendByAlphaAndClipping) {
    CMyDibSection2 source;
    ASSERT_EQ(source.Alloc(2, 2, 24, 0), 0);
    source.Get_LinePtr(0, 0)[0] = 200; // blue of the top-left pixel
    source.Get_LinePtr(1, 1)[0] = 100; // blue of the bottom-right pixel
    struct Case {
        int x, y, alpha;
        int wantTopLeftBlue;
    } const cases[] = {
        {0, 0, 0, 50},    // nothing changes
        {0, 0, 256, 200}, // a copy
        {0, 0, 128, (50 * 127 + 200 * 128) >> 8},
        {-1, -1, 256, 100}, // the region over the top-left edge starts inside the source
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CMyDibSection2 target;
        ASSERT_EQ(target.Alloc(2, 2, 24, 0), 0);
        target.Fill(0x00000000 | (50 << 16));
        ASSERT_EQ(target.Blend(cases[i].x, cases[i].y, 2, 2, &source, cases[i].alpha), 0);
        EXPECT_EQ(target.Get_LinePtr(0, 0)[0], cases[i].wantTopLeftBlue) << "row " << i;
    }
    // An opaque 32-bit source at full alpha makes a 32-bit destination opaque.
    CMyDibSection2 layer, canvas;
    ASSERT_EQ(layer.Alloc(1, 1, 32, 0), 0);
    layer.Fill(0xFF0000FF);
    ASSERT_EQ(canvas.Alloc(1, 1, 32, 0), 0);
    ASSERT_EQ(canvas.Blend(0, 0, 1, 1, &layer, 256), 0);
    EXPECT_EQ(pixel(canvas, 0, 0), (std::vector<int>{0, 0, 255, 255}));
}

TEST(DibSection, CopiesAreDeep) {
    CMyDibSection2 a;
    ASSERT_EQ(a.Alloc(1, 1, 8, 0), 0);
    a.Fill(7);
    CMyDibSection2 b;
    b = a;
    a.Fill(9);
    EXPECT_EQ(b.Get_LinePtr(0, 0)[0], 7);
    CMyDibSection2 empty;
    b = empty;
    EXPECT_FALSE(b.HasBitmap());
}

} // namespace
