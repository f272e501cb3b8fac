// The decoration frame: bands composed at 300 dpi, shown at any zoom and in four rotations, inside unpainted.

#include "DecorationPackage.h"
#include "DrawingSupport.h"
#include "TempRoot.h"
#include "app/render/CWinFrameLabelObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Object units of 1/96 inch to the dots of a 203 dpi print canvas.
constexpr float k203 = 203.0f / 96.0f;

// What the frame asked its composer for: the package path and the size in pixels at 300 dpi.
struct ComposeCall {
    std::u16string package;
    int width = 0, height = 0;
};
// The composer is a free function, so the tests see its calls and steer its result through these
// globals. SetUp resets both, otherwise counts would carry over from test to test.
std::vector<ComposeCall> calls;
std::size_t bandCount = 4;

// A solid black piece; x and y place it within the composed frame, in 300 dpi pixels.
KBXGrayImagePtr band(int x, int y, int w, int h) {
    auto image = std::make_shared<tagKBXGrayImageData>();
    image->pixels = static_cast<std::uint8_t*>(std::malloc(std::size_t(w) * h));
    std::memset(image->pixels, 0, std::size_t(w) * h);
    image->x = x;
    image->y = y;
    image->width = std::uint32_t(w);
    image->height = std::uint32_t(h);
    return image;
}

// Black bands: the top 30 pixels thick, the others 10, so that the top band can be told apart when turned.
std::vector<KBXGrayImagePtr> compose(const std::u16string& package, int w, int h) {
    calls.push_back({package, w, h});
    std::vector<KBXGrayImagePtr> out{band(0, 0, w, 30), band(0, 0, 10, h), band(w - 10, 0, 10, h),
                                     band(0, h - 10, w, 10)};
    // Only ever shortens the list: with bandCount at 3 the bottom band is lost, which gives the
    // incomplete result one test needs.
    out.resize(std::min(out.size(), bandCount));
    return out;
}

class FrameObject : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        bandCount = 4;
        setFrameBandComposer(&compose);
    }
    // Puts the real composer back, which the package tests further down rely on when they run in
    // the same process.
    void TearDown() override { setFrameBandComposer(&composeDecorationBands); }

    static RefPtr<CWinFrameLabelObject> frame(float x, float y, float w, float h,
                                              const char16_t* name = u"Wave") {
        auto o = RefPtr<CWinFrameLabelObject>::adopt(new CWinFrameLabelObject);
        auto property = std::make_unique<DecoProperty>();
        property->frameName.assign(name);
        o->property = std::move(property);
        o->SetPosition(x, y, 1);
        // Setting the size before the first Refresh composes nothing. The call counts below depend
        // on this: building a frame and refreshing it once makes exactly one call.
        o->SetSize(w, h, 1);
        return o;
    }
};

// Draws on a fresh canvas and returns a copy, since the canvas ends with this function.
QImage render(CWinFrameLabelObject& o, int w, int h, float s) {
    CDC dc(w, h, CDC::Depth::Mono);
    o.Draw(&dc, s);
    return dc.image().copy();
}

TEST_F(FrameObject, BandsAreComposedAtThreeHundredDpiInTheUnturnedOrientation) {
    struct Row {
        float w, h;
        int rotation, keepAspect, composedW, composedH;
    };
    // 96 units are one inch, so 96 by 48 is composed as 300 by 150. A frame stored upright at 90
    // degrees is composed lying down, with the sides swapped back. With the aspect kept, the
    // shorter side sets both: 100 * 300 / 96 = 312.5, cut to 312.
    for (const Row& row :
         {Row{96, 48, 0, 0, 300, 150}, Row{48, 96, 90, 0, 300, 150}, Row{200, 100, 0, 1, 312, 312}}) {
        calls.clear();
        auto o = frame(0, 0, row.w, row.h);
        o->kindProperty()->keepAspect = std::uint8_t(row.keepAspect);
        if (row.rotation) // the stored box is already the turned one
            o->kindProperty()->rotation = row.rotation;
        EXPECT_EQ(o->Refresh(), 1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].width, row.composedW);
        EXPECT_EQ(calls[0].height, row.composedH);
        EXPECT_NE(calls[0].package.find(u"\\DNL Kabrix Didovav\\Decoration\\Wave"), std::u16string::npos);
        EXPECT_EQ(o->bands.size(), 4u);
    }
}

TEST_F(FrameObject, TooSmallFrameOrUnsafeNameComposesNothing) {
    auto narrow = frame(0, 0, 3, 96); // 9 pixels at 300 dpi
    // Refresh returns 1 even when there is nothing to show; the empty band list is the sign to
    // look for.
    EXPECT_EQ(narrow->Refresh(), 1);
    EXPECT_TRUE(narrow->bands.empty());
    for (const char16_t* name : {u"..\\..\\x.kxdc", u"C:\\x.kxdc", u"a/b", u""}) {
        auto o = frame(0, 0, 96, 48, name);
        EXPECT_EQ(o->Refresh(), 1);
        EXPECT_TRUE(o->bands.empty());
        EXPECT_TRUE(drawtest::inkBox(render(*o, 120, 60, 1)).empty());
    }
    // Size and name are both checked before the composer is asked, so not even one call was
    // recorded.
    EXPECT_TRUE(calls.empty());
}

TEST_F(FrameObject, PartialCompositionDrawsNothing) {
    // Three bands of four are dropped altogether, so a frame never appears with a side missing.
    bandCount = 3;
    auto o = frame(0, 0, 96, 48);
    o->Refresh();
    EXPECT_TRUE(o->bands.empty());
    EXPECT_TRUE(drawtest::inkBox(render(*o, 120, 60, 1)).empty());
}

TEST_F(FrameObject, ShownAtTheZoomWithoutRecomposing) {
    auto o = frame(0, 0, 96, 48);
    o->Refresh();
    EXPECT_EQ(drawtest::inkBox(render(*o, 200, 100, 1)), (drawtest::InkBox{0, 0, 95, 47}));
    // The bands stay as composed at 300 dpi and are only stretched while drawing, so a second zoom
    // adds no call. At scale 2 the 96 by 48 box ends at pixels 191 and 95.
    EXPECT_EQ(drawtest::inkBox(render(*o, 200, 100, 2)), (drawtest::InkBox{0, 0, 191, 95}));
    EXPECT_EQ(calls.size(), 1u);
    // 192 by 96 at scale 2 is the 96 by 48 the frame already has, and it still recomposes.
    o->SetSize(192, 96, 2); // a size change recomposes at once
    EXPECT_EQ(calls.size(), 2u);
}

// The print canvas at 203 dpi in every rotation: ink inside the frame, the middle left unpainted, and the
// thick top band along the edge the rotation turns it to.
TEST_F(FrameObject, EachRotationKeepsInkInsideAndTheInsideUnpainted) {
    for (const int rotation : {0, 90, 180, 270}) {
        auto o = frame(20, 20, 144, 96);
        o->SetRotation(rotation);
        o->Refresh();
        CDC dc(500, 500, CDC::Depth::Mono);
        FloatPair p, z;
        // Read back after the turn, because turning moves the box: 144 by 96 at 20, 20 becomes 96
        // by 144 at 44, -4. Its top then lies above the canvas, and at 90 and 270 the probes run
        // sideways along the middle row.
        o->GetPosition(p, k203);
        o->GetSize(z, k203);
        const int cx = int(p.x + z.x / 2), cy = int(p.y + z.y / 2);
        dc.FillSolidRect(RECT{cx - 5, cy - 5, cx + 5, cy + 5}, RGB(0, 0, 0)); // an object beneath the frame
        o->Draw(&dc, k203);
        const QImage image = dc.image().copy();
        drawtest::saveRender(image, "frame-" + std::to_string(rotation));
        EXPECT_TRUE(drawtest::onlyBlackAndWhite(image));
        const drawtest::InkBox ink = drawtest::inkBox(image);
        EXPECT_GE(ink.left, int(p.x)) << rotation;
        EXPECT_GE(ink.top, int(p.y)) << rotation;
        EXPECT_LT(ink.right, int(p.x + z.x)) << rotation;
        EXPECT_LT(ink.bottom, int(p.y + z.y)) << rotation;
        EXPECT_TRUE(drawtest::isInk(image.pixel(cx, cy))) << "the inside is not painted";
        // 30 pixels at 300 dpi are about 20 at 203 dpi; the other bands about 6.
        const auto inkRun = [&](int x, int y, int dx, int dy) {
            // Counts ink pixels from an edge inwards up to the first white one, which is the
            // band's thickness there.
            int n = 0;
            while (drawtest::isInk(image.pixel(x + n * dx, y + n * dy)))
                ++n;
            return n;
        };
        const int l = int(p.x), t = int(p.y), r = int(p.x + z.x) - 1, b = int(p.y + z.y) - 1;
        // The top band turns counterclockwise: to the left edge at 90, the bottom at 180 and the
        // right at 270.
        const int thick = rotation == 0     ? inkRun(cx, t, 0, 1)
                          : rotation == 90  ? inkRun(l, cy, 1, 0)
                          : rotation == 180 ? inkRun(cx, b, 0, -1)
                                            : inkRun(r, cy, -1, 0);
        // Measured on the side opposite the thick band, where the composed bottom band has gone.
        const int thin = rotation == 0     ? inkRun(cx, b, 0, -1)
                         : rotation == 90  ? inkRun(r, cy, -1, 0)
                         : rotation == 180 ? inkRun(cx, t, 0, 1)
                                           : inkRun(l, cy, 1, 0);
        EXPECT_NEAR(thick, 20, 1) << rotation;
        EXPECT_NEAR(thin, 6, 1) << rotation;
    }
}

TEST_F(FrameObject, WithoutAComposerTheFrameDrawsNothing) {
    // Affects this test only, as TearDown sets a composer again.
    setFrameBandComposer(nullptr);
    auto o = frame(0, 0, 96, 48);
    EXPECT_EQ(o->Refresh(), 1);
    EXPECT_TRUE(drawtest::inkBox(render(*o, 120, 60, 1)).empty());
}

// A decoration package in the user's Decoration folder: its eight pieces by position, drawn by the frame.
class FramePackage : public ::testing::Test {
protected:
    // Must stay declared before the folder path, whose initializer uses it; members are
    // initialized in the order of declaration.
    kbxtest::TempRoot root;
    std::filesystem::path decoration = drawtest::decorationFolder(root.path());

    void writePackage(const std::string& name) {
        ASSERT_TRUE(drawtest::writeDecorationPackage(root.path(), name));
    }
};

TEST_F(FramePackage, EightPiecesDrawnByPositionInEveryRotation) {
    // The package has to be on disk before Refresh, which reads the pieces through the real
    // composer.
    writePackage("Boxp.kxdc");
    for (const int rotation : {0, 90, 180, 270}) {
        auto o = RefPtr<CWinFrameLabelObject>::adopt(new CWinFrameLabelObject);
        auto property = std::make_unique<DecoProperty>();
        property->frameName.assign(u"Boxp.kxdc");
        o->property = std::move(property);
        o->SetSize(144, 96, 1);
        o->SetRotation(rotation); // turns the box about its centre, so it is placed afterwards
        o->SetPosition(20, 20, 1);
        ASSERT_EQ(o->Refresh(), 1);
        ASSERT_EQ(o->bands.size(), 4u) << rotation;
        CDC dc(500, 500, CDC::Depth::Mono);
        dc.FillSolidRect(RECT{0, 0, 500, 500}, RGB(255, 255, 255));
        OutputRenderingFlag = 1;
        o->Draw(&dc, k203);
        OutputRenderingFlag = 0;
        const QImage image = dc.image().copy();
        drawtest::saveRender(image, "frame-package-" + std::to_string(rotation));
        FloatPair p, z;
        o->GetPosition(p, k203);
        o->GetSize(z, k203);
        // The last pixel inside the box on each side, as the right and bottom edges themselves are
        // excluded.
        const int l = int(p.x), t = int(p.y), r = int(p.x + z.x) - 1, b = int(p.y + z.y) - 1;
        const int cx = (l + r) / 2, cy = (t + b) / 2;
        const drawtest::InkBox ink = drawtest::inkBox(image);
        // The box is filled to its limits although the middle of the bottom edge is white, because
        // the black corner pieces still reach all four sides.
        EXPECT_EQ(ink, (drawtest::InkBox{l, t, r, b})) << rotation;
        EXPECT_FALSE(drawtest::isInk(image.pixel(cx, cy))) << rotation;
        // The bounds check ends a run at the edge of the canvas, beyond which no pixel may be
        // read.
        const auto inkRun = [&](int x, int y, int dx, int dy) {
            int n = 0;
            while (image.valid(x + n * dx, y + n * dy) &&
                   drawtest::isInk(image.pixel(x + n * dx, y + n * dy)))
                ++n;
            return n;
        };
        // Where the top row and the white bottom edge went, and the corner of the bottom row along that edge.
        struct Sides {
            int thick, bottomMiddle, bottomCorner;
        };
        // The probes follow the turn. The corner run starts at the frame's bottom left corner and
        // goes along the bottom edge; at 90 degrees that is from the lower right corner upwards.
        const Sides sides =
            rotation == 0     ? Sides{inkRun(cx, t, 0, 1), inkRun(cx, b, 0, -1), inkRun(l, b, 1, 0)}
            : rotation == 90  ? Sides{inkRun(l, cy, 1, 0), inkRun(r, cy, -1, 0), inkRun(r, b, 0, -1)}
            : rotation == 180 ? Sides{inkRun(cx, b, 0, -1), inkRun(cx, t, 0, 1), inkRun(r, t, -1, 0)}
                              : Sides{inkRun(r, cy, -1, 0), inkRun(l, cy, 1, 0), inkRun(l, t, 0, 1)};
        // 30 pixels at 300 dpi shrink to 30 * 203 / 300 = 20.3, and a corner 12 wide to 8.1. The
        // bottom middle gives 0 because its piece is white, so a run there would mean a misplaced
        // piece.
        EXPECT_NEAR(sides.thick, 20, 1) << rotation;
        EXPECT_EQ(sides.bottomMiddle, 0) << rotation;
        EXPECT_NEAR(sides.bottomCorner, 8, 1) << rotation;
    }
}

TEST_F(FramePackage, MissingOrDamagedPackageDrawsNothing) {
    std::filesystem::create_directories(decoration);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the frame reads it.
    std::ofstream(decoration / "Junkp.kxdc") << "not a zip archive";
    // The first name has no file behind it, the second a file that is no archive. Both must end
    // like a frame without a package: Refresh returns 1, the band list is empty and the canvas
    // stays blank.
    for (const char16_t* name : {u"Nonep.kxdc", u"Junkp.kxdc"}) {
        auto o = RefPtr<CWinFrameLabelObject>::adopt(new CWinFrameLabelObject);
        auto property = std::make_unique<DecoProperty>();
        property->frameName.assign(name);
        o->property = std::move(property);
        o->SetSize(96, 48, 1);
        EXPECT_EQ(o->Refresh(), 1);
        EXPECT_TRUE(o->bands.empty());
        EXPECT_TRUE(drawtest::inkBox(render(*o, 120, 60, 1)).empty());
    }
}

} // namespace
