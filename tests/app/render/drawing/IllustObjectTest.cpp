// The drawing object: lines, rectangles and ellipses stroked inside their box, line slopes, anchors and hits.

#include "DrawingSupport.h"

#include "app/render/CWinIllustLabelObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Scale 1 stands for 96 units to the inch, so a box 120 wide covers 253.75 pixels at this scale.
constexpr float kScale203 = 203.0f / 96.0f;

// lineWidth is a code and not a thickness: 10 gives 4 points and 4 gives 1 point. The anchor
// numbers the corner a line starts from: 1 top left, 2 top right, 3 bottom left, 4 bottom right,
// the line running to the opposite corner.
RefPtr<CWinIllustLabelObject> illust(std::int32_t shape, float x, float y, float w, float h,
                                     int lineWidth = 4, int lineType = 1, int anchor = 1) {
    auto o = RefPtr<CWinIllustLabelObject>::adopt(new CWinIllustLabelObject(&shape));
    auto property = std::make_unique<IllustProperty>();
    property->lineWidth = lineWidth;
    property->lineType = lineType;
    o->property = std::move(property);
    o->anchorCorner = anchor;
    o->SetPosition(x, y, 1);
    o->SetSize(w, h, 1);
    return o;
}

QImage render(CWinIllustLabelObject& o, int w, int h, float s) {
    CDC dc(w, h, CDC::Depth::Mono);
    o.Draw(&dc, s);
    // The canvas ends with this function, so the caller gets an image with its own pixels.
    return dc.image().copy();
}

// Every kind at every rotation on the 203 dpi print canvas: ink only inside the object's frame.
TEST(IllustObject, EachShapeInkStaysInsideItsFrameAtEveryRotation) {
    for (const std::int32_t shape :
         {IllustLabelObject::kLine, IllustLabelObject::kRectangle, IllustLabelObject::kEllipse})
        for (const int lineType : {1, 2, 3, 4})
            for (const int rotation : {0, 90, 180, 270}) {
                auto o = illust(shape, 20, 30, 120, 60, 10, lineType);
                // The frame is read back only after the turn, because a quarter turn swaps its
                // sides: 120 x 60 at (20, 30) becomes 60 x 120 at (50, 0), still well within the
                // 400 pixel canvas.
                o->SetRotation(rotation);
                const QImage image = render(*o, 400, 400, kScale203);
                FloatPair p, z;
                o->GetPosition(p, kScale203);
                o->GetSize(z, kScale203);
                const std::string name = "illust-" + std::to_string(shape) + "-" + std::to_string(lineType) +
                                         "-" + std::to_string(rotation);
                drawtest::saveRender(image, name);
                const drawtest::InkBox ink = drawtest::inkBox(image);
                // With no ink the bounds below would say nothing about the drawing.
                ASSERT_FALSE(ink.empty()) << name;
                EXPECT_TRUE(drawtest::onlyBlackAndWhite(image)) << name;
                // A line ends at the box's corners: its thickness reaches half a pen past them across the
                // line (the parallel strokes of a double line one pen and a half).
                const int pen = int(4 * 96.0 / 72.0 * kScale203);
                // The pen is 5.33 * 2.115, cut to 11 pixels. A single line may therefore reach 6
                // pixels past the box and a double one 17, while rectangles and ellipses get no
                // allowance.
                const int margin = shape != IllustLabelObject::kLine ? 0
                                   : lineType == 3                   ? pen * 3 / 2 + 1
                                                                     : pen / 2 + 1;
                EXPECT_GE(ink.left, int(p.x) - margin) << name;
                EXPECT_GE(ink.top, int(p.y) - margin) << name;
                EXPECT_LE(ink.right, int(p.x + z.x) + margin) << name;
                EXPECT_LE(ink.bottom, int(p.y + z.y) + margin) << name;
            }
}

TEST(IllustObject, ThickRectangleIsStrokedInsideItsBox) {
    auto o = illust(IllustLabelObject::kRectangle, 10, 10, 100, 50, 10); // 4 points: 5 pixels
    const QImage image = render(*o, 130, 80, 1);
    // The ink box includes its last pixel, so a box 100 wide at 10 ends at 109. The 5 pixel stroke
    // takes columns 10 to 14, which is why 14 is ink and 15 is not.
    EXPECT_EQ(drawtest::inkBox(image), (drawtest::InkBox{10, 10, 109, 59}));
    EXPECT_TRUE(drawtest::isInk(image.pixel(14, 30))) << "the stroke fills the inner band";
    EXPECT_FALSE(drawtest::isInk(image.pixel(15, 30)));
}

TEST(IllustObject, WidthZeroStillDrawsOnePixel) {
    auto o = illust(IllustLabelObject::kRectangle, 10, 10, 50, 50, 0);
    const QImage image = render(*o, 80, 80, 1);
    EXPECT_FALSE(drawtest::inkBox(image).empty());
}

TEST(IllustObject, KeptAspectEllipseIsACircleAtTheRotationsEdge) {
    for (const int rotation : {0, 180}) {
        // The circle takes the shorter side, 60, as its diameter, which leaves 40 free columns in
        // the 100 wide box. At rotation 0 it lies against the left edge and at 180 against the
        // right one, so the free space turns with the object although the box stays the same.
        auto o = illust(IllustLabelObject::kEllipse, 0, 0, 100, 60, 1);
        o->kindProperty()->keepAspect = 1;
        o->SetRotation(rotation);
        const drawtest::InkBox ink = drawtest::inkBox(render(*o, 120, 80, 1));
        EXPECT_NEAR(ink.right - ink.left, ink.bottom - ink.top, 1) << rotation;
        EXPECT_LE(ink.right - ink.left, 61) << rotation;
        if (rotation == 0)
            EXPECT_LE(ink.left, 1);
        else
            EXPECT_GE(ink.right, 98);
    }
}

TEST(IllustObject, TurningALineMovesItsAnchorCorner) {
    struct Row {
        int anchor, rotation, expected;
    };
    // The corner moves anticlockwise with the turn: top left (1) goes to bottom left (3) at 90, to
    // bottom right (4) at 180 and to top right (2) at 270.
    for (const Row& row :
         {Row{1, 90, 3}, Row{1, 180, 4}, Row{1, 270, 2}, Row{1, 0, 1}, Row{2, 90, 1}, Row{3, 180, 2}}) {
        auto o = illust(IllustLabelObject::kLine, 0, 0, 100, 40, 4, 1, row.anchor);
        o->SetRotation(row.rotation);
        EXPECT_EQ(o->anchorCorner, row.expected) << row.anchor << " " << row.rotation;
    }
    // Through several turns the anchor follows the absolute rotation.
    auto o = illust(IllustLabelObject::kLine, 0, 0, 100, 40);
    o->SetRotation(90);
    // SetRotation takes the angle to end at, not one to add. Adding 180 to the 90 already set
    // would give 270 and corner 2 instead of 4.
    o->SetRotation(180);
    EXPECT_EQ(o->anchorCorner, 4);
    o->SetRotation(0);
    EXPECT_EQ(o->anchorCorner, 1);
}

TEST(IllustObject, TurnedLineStartsAtItsNewAnchor) {
    // A square box keeps its place when turned, so the same corner pixels can be used to tell the
    // two diagonals apart.
    auto o = illust(IllustLabelObject::kLine, 0, 0, 100, 100, 1);
    o->SetRotation(90); // now from bottom-left to top-right
    const QImage image = render(*o, 110, 110, 1);
    drawtest::saveRender(image, "illust-line-turned");
    EXPECT_EQ(o->anchorCorner, 3);
    EXPECT_TRUE(drawtest::isInk(image.pixel(2, 98)));
    EXPECT_TRUE(drawtest::isInk(image.pixel(98, 2)));
    EXPECT_FALSE(drawtest::isInk(image.pixel(2, 2)));
}

TEST(IllustObject, LineHitsAlongItsSegmentOnly) {
    auto line = illust(IllustLabelObject::kLine, 0, 0, 100, 100, 1);
    EXPECT_EQ(line->IsLine(), 1);
    // The point is off the thin line but within the distance that still counts as a hit, about 2.1
    // units when measured square to the line.
    EXPECT_EQ(line->HitTest(POINT{53, 50}, 1), HitCode::Body) << "3 pixels off the diagonal";
    EXPECT_EQ(line->HitTest(POINT{90, 10}, 1), HitCode::Miss) << "an empty corner of the box";
    EXPECT_EQ(line->HitTest(POINT{106, 106}, 1), HitCode::Miss) << "past the end, unselected";
    // The end handles answer only on a selected object. (102, 102) lies past the end of the
    // segment and is hit only through its handle.
    line->SetSelected(1);
    EXPECT_EQ(line->HitTest(POINT{0, 0}, 1), 3);
    EXPECT_EQ(line->HitTest(POINT{102, 102}, 1), 12);

    // Anchor 2 runs from top right to bottom left. The handle codes belong to corners: 3 top left,
    // 12 bottom right, 9 top right, 6 bottom left. The point (10, 10) is on the other diagonal and
    // so misses.
    auto rising = illust(IllustLabelObject::kLine, 0, 0, 100, 100, 1, 1, 2);
    rising->SetSelected(1);
    EXPECT_EQ(rising->HitTest(POINT{102, -2}, 1), 9);
    EXPECT_EQ(rising->HitTest(POINT{-2, 102}, 1), 6);
    EXPECT_EQ(rising->HitTest(POINT{51, 50}, 1), HitCode::Body);
    EXPECT_EQ(rising->HitTest(POINT{10, 10}, 1), HitCode::Miss);

    auto rectangle = illust(IllustLabelObject::kRectangle, 0, 0, 100, 100);
    EXPECT_EQ(rectangle->IsLine(), 0);
    EXPECT_EQ(rectangle->HitTest(POINT{90, 10}, 1), HitCode::Body) << "a shape is hit over its box";
}

TEST(IllustObject, LineHasOnlyItsTwoEndHandles) {
    auto horizontal = illust(IllustLabelObject::kLine, 0, 50, 100, 0, 1);
    std::array<RECT, 8> handles;
    horizontal->GetHandleRects(handles, 1);
    EXPECT_EQ(handles[0].top, handles[1].top) << "a level line keeps its handles level";
    // A handle reaches 4 units past its end of the line, so ends at 0 and 100 give -4 and 104. The
    // six entries a line does not use come back empty instead of keeping old values.
    EXPECT_EQ(handles[0].left, -4);
    EXPECT_EQ(handles[1].right, 104);
    for (int i = 2; i < 8; ++i)
        EXPECT_TRUE(rectIsEmpty(handles[i])) << i;

    horizontal->SetSelected(1);
    CDC dc(120, 70, CDC::Depth::Color);
    horizontal->DrawSelectionFrame(&dc, 1);
    EXPECT_EQ(dc.image().pixel(0, 50) & 0xFFFFFF, 0x10C810u);
    EXPECT_EQ(dc.image().pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu) << "no dotted frame";
    // The flag is global and stays set until it is cleared, so it goes back to 0 before the check.
    // While it is set, the selection marks must not reach the canvas.
    OutputRenderingFlag = 1;
    CDC print(120, 70, CDC::Depth::Color);
    horizontal->DrawSelectionFrame(&print, 1);
    OutputRenderingFlag = 0;
    EXPECT_TRUE(drawtest::inkBox(print.image()).empty());
}

TEST(IllustObject, DoubleLevelLineHasTwoStrokesTwoPenWidthsApart) {
    auto o = illust(IllustLabelObject::kLine, 10, 50, 100, 0, 4, 3); // 1 point: 4 pixels at scale 3
    const QImage image = render(*o, 400, 300, 3);
    drawtest::saveRender(image, "illust-double-level");
    // Column 150 crosses the line, which spans 30 to 330 at scale 3. Two strokes of 4 rows give
    // the 8 entries: indexes 0 to 3 are the upper stroke, 4 to 7 the lower one, with 4 blank rows
    // between.
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (drawtest::isInk(image.pixel(150, y)))
            rows.push_back(y);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[4] - rows[0], 8) << "2 x p between the strokes";
    EXPECT_EQ(rows[3] + 1, rows[4] - 4) << "a gap between them";
}

TEST(IllustObject, LineBoxOutOfSlopeIsMadeToFitItsAngle) {
    auto o = illust(IllustLabelObject::kLine, 100, 100, 100, 100, 4);
    o->width = 200; // changed without SetSize, as a loaded or edited model may be
    // The return value 1 reports that the box was changed. The 45 degree line needs a height of
    // 200 to match the new width; with the centre kept at y 150 the top moves from 100 to 50.
    EXPECT_EQ(o->UpdateContents(), 1);
    FloatPair p, z;
    o->GetSize(z, 1);
    o->GetPosition(p, 1);
    EXPECT_NEAR(z.x, 200, 1e-3);
    EXPECT_NEAR(z.y, 200, 1e-3) << "45 degrees kept";
    EXPECT_NEAR(p.y, 50, 1e-3) << "the box keeps its centre";
}

TEST(IllustObject, RotatePointAndSegmentsCross) {
    // The angle is in radians, and a positive one turns clockwise on the screen, where y grows
    // downwards: (10, 0) goes to (0, 10). That is opposite to the direction SetRotation turns an
    // object.
    const POINT turned = CWinIllustLabelObject::RotatePoint(POINT{10, 0}, POINT{0, 0}, 3.14159265358979 / 2);
    EXPECT_EQ(turned.x, 0);
    EXPECT_EQ(turned.y, 10);
    EXPECT_TRUE(CWinIllustLabelObject::SegmentsCross({0, 0}, {10, 10}, {0, 10}, {10, 0}));
    // Only a true crossing counts. Sharing the end point (10, 10) does not, and neither does
    // overlapping on the same straight line.
    EXPECT_FALSE(CWinIllustLabelObject::SegmentsCross({0, 0}, {10, 10}, {10, 10}, {20, 0})) << "touching";
    EXPECT_FALSE(CWinIllustLabelObject::SegmentsCross({0, 0}, {10, 0}, {5, 0}, {20, 0})) << "collinear";
}

} // namespace
