// The drawing interface: geometry at a scale, rotation about the centre, handles, hit tests, frames.

#include "DrawingSupport.h"

#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "app/render/CWinLabelObject.h"

#include <gtest/gtest.h>

namespace {

// A drawable object that fills its box.
class BoxObject : public IllustLabelObject, public CWinLabelObject {
public:
    // The interface base gets a pointer to the label object it works on. IllustLabelObject is
    // listed first among the bases and so is already constructed when that pointer is handed over.
    BoxObject() : CWinLabelObject(this) {
        if (!property)
            property = std::make_unique<IllustProperty>();
    }
    // Position and size are asked for at the drawing scale, so the fill follows both zoom and
    // rotation. Fractions are cut off when converted to whole pixels.
    void DrawSelf(CDC* dc, float s) override {
        FloatPair p, z;
        GetPosition(p, s);
        GetSize(z, s);
        dc->FillSolidRect(RECT{LONG(p.x), LONG(p.y), LONG(p.x + z.x), LONG(p.y + z.y)}, RGB(0, 0, 0));
    }
};

RefPtr<BoxObject> box(float x, float y, float w, float h) {
    auto object = RefPtr<BoxObject>::adopt(new BoxObject);
    object->SetPosition(x, y, 1);
    object->SetSize(w, h, 1);
    return object;
}

TEST(DrawingInterface, GeometryCrossesAtTheScale) {
    auto o = box(10, 20, 100, 40);
    // Stored values do not depend on the scale: 30 / 3 and 60 / 3 put the box back at 10, 20, and
    // the width of 100 reads as 250 at scale 2.5.
    o->SetPosition(30, 60, 3); // device units at scale 3
    FloatPair p, z;
    o->GetPosition(p, 1);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 20);
    o->GetSize(z, 2.5f);
    EXPECT_FLOAT_EQ(z.x, 250);
    EXPECT_EQ(CWinLabelObject::from(o.get()), static_cast<CWinLabelObject*>(o.get()));
}

TEST(DrawingInterface, RotationTurnsTheBoxAboutItsCentre) {
    auto o = box(10, 20, 100, 40);
    // The centre (60, 40) stays put while 100 by 40 becomes 40 by 100: left is 60 - 20 = 40 and
    // top is 40 - 50 = -10.
    o->SetRotation(90);
    FloatPair p, z;
    o->GetPosition(p, 1);
    o->GetSize(z, 1);
    EXPECT_FLOAT_EQ(p.x, 40);
    EXPECT_FLOAT_EQ(p.y, -10);
    EXPECT_FLOAT_EQ(z.x, 40);
    EXPECT_FLOAT_EQ(z.y, 100);
    // The box already stands upright at 90, so going to 270 must not swap its sides again.
    o->SetRotation(270);
    o->GetPosition(p, 1);
    o->GetSize(z, 1);
    EXPECT_FLOAT_EQ(p.x, 40) << "within one family nothing moves";
    EXPECT_FLOAT_EQ(z.y, 100);
    EXPECT_EQ(o->GetRotation(), 270);
}

TEST(DrawingInterface, HitTestsAndHandles) {
    auto o = box(10, 10, 100, 50);
    // The box covers 10 to 109 across and 10 to 59 down, so x = 110 already misses. The same
    // corner point gives the body or a handle depending on selection.
    struct Row {
        bool selected;
        POINT point;
        int code;
    } rows[] = {
        {false, {10, 10}, HitCode::Body}, // no handles when not selected
        {true, {10, 10}, 3},              // top-left handle
        {true, {109, 59}, 12},            // bottom-right handle (right and bottom edges outside the box)
        {true, {56, 33}, 2 * 0 + 16},     // body
        {true, {56, 10}, 1},              // middle of the top edge
        {true, {10, 32}, 2},              // middle of the left edge
        {false, {110, 30}, HitCode::Miss},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        o->SetSelected(rows[i].selected);
        EXPECT_EQ(o->HitTest(rows[i].point, 1), rows[i].code) << "row " << i;
    }
    // Hiding wins over geometry: the point lies well inside the box and still misses.
    o->SetShown(0);
    EXPECT_EQ(o->HitTest(POINT{50, 30}, 1), HitCode::Miss);
    std::array<RECT, 8> handles;
    // Handles are reported even for this hidden, unselected object. At scale 2 the box spans 20,
    // 20 to 220, 120, and the squares of 8 lie inside its corners or centred on its edges. The
    // index is not the hit code: index 0 is the top-left handle, whose code is 3.
    o->GetHandleRects(handles, 2);
    EXPECT_EQ(handles[0], (RECT{20, 20, 28, 28}));
    EXPECT_EQ(handles[4], (RECT{212, 112, 220, 120}));
    EXPECT_EQ(handles[7], (RECT{116, 20, 124, 28}));
}

TEST(DrawingInterface, SelectionFrameOnlyWhileEditing) {
    auto o = box(4, 4, 30, 20);
    o->SetSelected(1);
    {
        CDC dc(60, 40, CDC::Depth::Color);
        o->DrawSelectionFrame(&dc, 1);
        // The frame's green has a gray value of 108, below the ink limit of 128, so inkBox sees
        // it.
        EXPECT_EQ(dc.image().pixel(5, 5) & 0xFFFFFF, qRgb(16, 200, 16) & 0xFFFFFF);
        EXPECT_EQ(drawtest::inkBox(dc.image()), (drawtest::InkBox{4, 4, 33, 23}));
    }
    OutputRenderingFlag = 1;
    CDC dc(60, 40, CDC::Depth::Color);
    o->DrawSelectionFrame(&dc, 1);
    OutputRenderingFlag = 0;
    // With the output flag set, the selected object leaves no frame, so the canvas is still blank
    // for the hidden-object check that follows.
    EXPECT_TRUE(drawtest::inkBox(dc.image()).empty());
    o->SetShown(0);
    o->Draw(&dc, 1);
    EXPECT_TRUE(drawtest::inkBox(dc.image()).empty()) << "a hidden object is not painted";
}

TEST(DrawingInterface, DataSourceWithoutADatabaseIsNull) {
    auto o = box(0, 0, 1, 1);
    EXPECT_EQ(o->GetDataSource(), nullptr);
}

} // namespace
