// The arrange commands of the label view through the command route: position and align as tables of
// resulting geometry, rotation with its check marks, group and ungroup with the default text, order with its
// enable rules; each choice undoes as one step.

#include "ViewEditSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

using frametest::makeObject;
using frametest::ViewEditTest;

namespace {

// Sends arrange commands by id to objects in a live view and compares the resulting boxes,
// stacking order and undo count. Objects are added to the document and selected, the command acts
// on that selection, and the geometry or order is then read back from the drawing objects or the
// label's root. The position, align and order tests run through tables, and each row undoes its
// change or removes its objects so that the next one starts from a known state.
struct Box {
    float x, y, w, h;
};

class ArrangeTest : public ViewEditTest {
protected:
    void SetUp() override {
        ViewEditTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be asked for
        // here before view is used.
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        W = float(view->labelPixels().width());
        H = float(view->labelPixels().height());
    }
    LabelObject* add(std::int32_t kind, Box b, bool selected = true) {
        RefPtr<LabelObject> object = makeObject(kind, b.x, b.y, b.w, b.h, 2);
        // Index -1 puts the object on top of those already there; OrderTable relies on the stored
        // order being the order of adding.
        EXPECT_EQ(document->InsertObject(object.get(), -1, true), 1);
        CWinLabelObject::from(object.get())->SetSelected(selected);
        return object.get();
    }
    // For a turned object this is the turned box: at 90 degrees a 100 by 20 object reads as 20 by
    // 100.
    static Box boxOf(LabelObject* object) {
        FloatPair p, s;
        CWinLabelObject* drawing = CWinLabelObject::from(object);
        drawing->GetPosition(p, 1.0f);
        drawing->GetSize(s, 1.0f);
        return {p.x, p.y, s.x, s.y};
    }
    // Runs from the bottom to the top: index 0 lies furthest back, so moving to the front means
    // moving to the end of this list.
    std::vector<LabelObject*> order() const {
        std::vector<LabelObject*> out;
        for (const auto& object : currentLabel()->root->objects())
            out.push_back(object.get());
        return out;
    }

    float W = 0, H = 0;
};

void expectBox(const Box& got, const Box& want, const std::string& where) {
    EXPECT_FLOAT_EQ(got.x, want.x) << where;
    EXPECT_FLOAT_EQ(got.y, want.y) << where;
    EXPECT_FLOAT_EQ(got.w, want.w) << where;
    EXPECT_FLOAT_EQ(got.h, want.h) << where;
}

} // namespace

TEST_F(ArrangeTest, PositionAgainstTheLabelTable) {
    // -1: W - w or H - h; -2: the middle by whole pixels.
    struct Row {
        std::uint32_t id;
        float x, y;
        const char* what;
    };
    static const Row rows[] = {
        {33518, 20, 0, "top"},  {33519, 20, -2, "middle"}, {33520, 20, -1, "bottom"},
        {33521, 0, 10, "left"}, {33522, -2, 10, "centre"}, {33523, -1, 10, "right"},
    };
    // The odd height shows the rounding: the vertical middle is H / 2 - 15, not 15.5, while the
    // width of 60 halves exactly to 30.
    LabelObject* object = add(LabelObjectKind::Illust, {20, 10, 60, 31});
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string where = "row " + std::to_string(i) + ": " + r.what;
        EXPECT_TRUE(enabled(r.id)) << where;
        const std::uint32_t before = undoCount();
        ASSERT_TRUE(choose(r.id)) << where;
        const float x = r.x == -1 ? W - 60 : r.x == -2 ? W / 2 - 30 : r.x;
        const float y = r.y == -1 ? H - 31 : r.y == -2 ? H / 2 - 15 : r.y;
        expectBox(boxOf(object), {x, y, 60, 31}, where);
        EXPECT_EQ(undoCount(), before + 1) << where;
        // Each row starts again from 20, 10. The expected values depend on it: a vertical command
        // must leave x at 20 and a horizontal one y at 10.
        document->OnEditUndo();
        expectBox(boxOf(object), {20, 10, 60, 31}, where + " (undone)");
    }
    // The first object is still selected, so this one makes two.
    add(LabelObjectKind::Illust, {120, 50, 40, 40});
    EXPECT_FALSE(enabled(33518)) << "position needs exactly one selected object";
}

TEST_F(ArrangeTest, AlignToEachOtherTable) {
    struct Row {
        std::uint32_t id;
        Box a, b;
        const char* what;
    };
    // Both objects start as in the add calls below. For bottom the lower edge is 50 + 40 = 90, so
    // a moves to y = 90 - 30 = 60; for right the further edge is 120 + 40 = 160, so a moves to x =
    // 160 - 60 = 100. In every row b already has the wanted edge or a does, so just one of them
    // moves.
    static const Row rows[] = {
        {33524, {20, 10, 60, 30}, {120, 10, 40, 40}, "top: the smaller top"},
        {33525, {20, 60, 60, 30}, {120, 50, 40, 40}, "bottom: the lower bottom"},
        {33526, {20, 10, 60, 30}, {20, 50, 40, 40}, "left: the smaller left"},
        {33527, {100, 10, 60, 30}, {120, 50, 40, 40}, "right: the further right"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string where = "row " + std::to_string(i) + ": " + r.what;
        LabelObject* a = add(LabelObjectKind::Illust, {20, 10, 60, 30});
        LabelObject* b = add(LabelObjectKind::Illust, {120, 50, 40, 40});
        EXPECT_TRUE(enabled(r.id)) << where;
        ASSERT_TRUE(choose(r.id)) << where;
        expectBox(boxOf(a), r.a, where + " (a)");
        expectBox(boxOf(b), r.b, where + " (b)");
        document->OnEditUndo();
        expectBox(boxOf(b), {120, 50, 40, 40}, where + " (undone)");
        // Objects left over would still be selected and would join the next row's alignment.
        document->RemoveObject(a);
        document->RemoveObject(b);
    }
    add(LabelObjectKind::Illust, {20, 10, 60, 30});
    EXPECT_FALSE(enabled(33524)) << "align needs two";
}

TEST_F(ArrangeTest, RotationAndItsCheckMarks) {
    LabelObject* a = add(LabelObjectKind::Illust, {20, 10, 100, 20});
    EXPECT_TRUE(checked(33528));
    ASSERT_TRUE(choose(33529));
    // The centre stays at 70, 20, so the 20 by 100 box starts at 70 - 10 = 60 and 20 - 50 = -30. A
    // box reaching above the label is not pushed back.
    expectBox(boxOf(a), {60, -30, 20, 100}, "turned about the centre");
    EXPECT_TRUE(checked(33529));
    EXPECT_FALSE(checked(33528));
    // The command sets an angle and does not add to it, so a second choice must not turn the
    // object further.
    ASSERT_TRUE(choose(33529));
    expectBox(boxOf(a), {60, -30, 20, 100}, "90 again keeps it");
    // The new object is not turned while a stands at 90, so neither mark fits the whole selection.
    add(LabelObjectKind::Illust, {150, 10, 30, 30});
    EXPECT_FALSE(checked(33529) || checked(33528)) << "a mixed selection shows no mark";
    view->DeselectAll();
    EXPECT_FALSE(enabled(33529));
}

TEST_F(ArrangeTest, GroupUngroupAndTheDefaultText) {
    LabelObject* a = add(LabelObjectKind::Illust, {20, 10, 60, 30});
    LabelObject* text = add(LabelObjectKind::Text, {120, 10, 40, 40});
    currentLabel()->defaultTextObject = text->id;
    const std::size_t count = order().size();
    // A refused grouping still counts as a handled command: choose gives true, one message appears
    // and the order stays as it was.
    ASSERT_TRUE(choose(CKBXView::kGroupCommand));
    EXPECT_EQ(boxes.shown.size(), 1u) << "the default text cannot be grouped";
    EXPECT_EQ(order().size(), count);

    currentLabel()->defaultTextObject = GUID{};
    const std::uint32_t before = undoCount();
    ASSERT_TRUE(choose(CKBXView::kGroupCommand));
    // Two objects leave the root and one group enters it, hence one fewer; the group lies on top
    // and becomes the selection.
    ASSERT_EQ(order().size(), count - 1);
    LabelObject* group = order().back();
    EXPECT_EQ(group->getObjectKind(), LabelObjectKind::Group);
    EXPECT_EQ(CKBXDoc::GetSelectedObjects(), std::vector<LabelObject*>{group});
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_TRUE(enabled(CKBXView::kUngroupCommand));

    ASSERT_TRUE(choose(CKBXView::kUngroupCommand));
    EXPECT_EQ(order().size(), count);
    EXPECT_EQ(currentLabel()->defaultTextObject, text->id) << "the only text becomes the default text";
    // The first undo takes back the ungrouping and the second the grouping, after which a is at
    // the bottom again.
    document->OnEditUndo();
    document->OnEditUndo();
    EXPECT_EQ(order().size(), count);
    EXPECT_EQ(order().front(), a);
}

TEST_F(ArrangeTest, OrderTable) {
    struct Row {
        std::uint32_t id;
        std::vector<int> selected;
        std::vector<int> expected; // the original indexes in the new order
        bool enabledExpected;
        const char* what;
    };
    // For 1 and 2, backward and to back give the same order because only object 0 lies below them.
    // Forward and to front differ: one step passes object 3, while to front passes 3 and 4.
    static const Row rows[] = {
        {33514, {1, 2}, {0, 3, 1, 2, 4}, true, "forward: 1 and 2 go to 2 and 3"},
        {33515, {1, 2}, {1, 2, 0, 3, 4}, true, "backward"},
        {33516, {1, 2}, {0, 3, 4, 1, 2}, true, "to front keeps their order"},
        {33517, {1, 2}, {1, 2, 0, 3, 4}, true, "to back keeps their order"},
        {33516, {3, 4}, {0, 1, 2, 3, 4}, false, "the two topmost: to front disabled"},
        {33515, {0}, {0, 1, 2, 3, 4}, false, "the bottom one cannot go backward"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string where = "row " + std::to_string(i) + ": " + r.what;
        std::vector<LabelObject*> objects;
        for (int k = 0; k < 5; ++k)
            objects.push_back(add(LabelObjectKind::Illust, {float(10 + 30 * k), 10, 20, 20}, false));
        for (int k : r.selected)
            CWinLabelObject::from(objects[std::size_t(k)])->SetSelected(1);
        EXPECT_EQ(enabled(r.id), r.enabledExpected) << where;
        // A disabled command is not sent; its row still checks that the order is untouched.
        if (r.enabledExpected) {
            ASSERT_TRUE(choose(r.id)) << where;
        }
        std::vector<LabelObject*> want;
        for (int k : r.expected)
            want.push_back(objects[std::size_t(k)]);
        EXPECT_EQ(order(), want) << where;
        if (r.enabledExpected) {
            document->OnEditUndo();
            EXPECT_EQ(order(), objects) << where << " (undone)";
        }
        // The whole order is compared, so the next row's five objects must be the only ones on the
        // label.
        for (LabelObject* object : objects)
            document->RemoveObject(object);
    }
}
