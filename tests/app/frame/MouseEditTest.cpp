// Mouse editing in the label view, driven by real mouse events on the viewport: click selection, the rubber
// band, moves with their limits, resizes by handle with the minimum size, line ends, and the add modes.
// Every release that changes the label is one undo step, which restores the geometry before it.

#include "ViewEditSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using frametest::makeObject;
using frametest::ViewEditTest;

namespace {

// Position and size in label pixels at 100 %. It serves both as the geometry to create and as the
// geometry to expect, and a line may have a width or height of 0.
struct Box {
    float x, y, w, h;
};

// Tests state all points in label pixels; drag turns them into viewport points and sends the
// events, and boxOf reads the resulting geometry back in label pixels.
class MouseEditTest : public ViewEditTest {
protected:
    void SetUp() override {
        ViewEditTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be asked for here before view is used.
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        // The drags are the subject here: every new object keeps the contents it was made with.
        CKBXView::setCreateStep([](std::int32_t, const std::vector<LabelObject*>&) { return 1; });
        const QSize size = view->labelPixels();
        W = size.width();
        H = size.height();
        // The tests use fixed coordinates, such as a selection band that ends at (200, 60); on a
        // smaller label they would land outside or run into the edge limits.
        ASSERT_GT(W, 200);
        ASSERT_GT(H, 100);
    }
    // The client point of a point in label pixels.
    QPoint client(QPoint label) const {
        // ClientToLabel changes its argument in place, so zero becomes the label position of the
        // viewport's origin. Subtracting it gives the client point: with an origin at (-30, -20),
        // label point (40, 20) is client point (70, 40). There is no scaling, so this holds only
        // at 100 %.
        QPoint zero(0, 0);
        view->ClientToLabel(zero);
        return label - zero;
    }
    // Returns a plain pointer: the local reference ends with this function, and the object lives
    // on through the document. The tests read undoCount() after calling this, so the insertion
    // does not count among the steps they check.
    LabelObject* add(std::int32_t kind, Box b, std::int32_t shape = 2) {
        RefPtr<LabelObject> object = makeObject(kind, b.x, b.y, b.w, b.h, shape);
        EXPECT_EQ(document->InsertObject(object.get(), -1, true), 1);
        // The size sets a line's slope, as the creating drag does.
        CWinLabelObject::from(object.get())->SetSize(b.w, b.h, 1.0f);
        return object.get();
    }
    // Reads at scale 1.0, the scale add uses for SetSize, so the numbers compare directly with a
    // row's box.
    static Box boxOf(LabelObject* object) {
        FloatPair p, s;
        CWinLabelObject* drawing = CWinLabelObject::from(object);
        drawing->GetPosition(p, 1.0f);
        drawing->GetSize(s, 1.0f);
        return {p.x, p.y, s.x, s.y};
    }
    static bool selected(LabelObject* object) { return CWinLabelObject::from(object)->IsSelected() != 0; }
    // Sets the flag directly, without mouse events, so a test can prepare a selection without
    // depending on the click behaviour that another test checks.
    static void select(LabelObject* object, bool on = true) {
        CWinLabelObject::from(object)->SetSelected(on);
    }

    // A complete gesture: press, moves, release. With from equal to to no move is sent, which
    // makes it a plain click. The keys go with every event, because the view may look at them at
    // any stage of the drag.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QWidget* target = view->viewport();
        QTest::mousePress(target, Qt::LeftButton, keys, client(from));
        // For a drag from (125, 15) to (135, 35) the moves go to (130, 25) and then to the end
        // point.
        if (to != from) {
            // Two steps, as a hand does, so the limits see the whole way; the keys go with each move.
            for (const QPoint at : {(from + to) / 2, to}) {
                // The event is built by hand because QTest::mouseMove takes no modifier keys. A
                // move has no button of its own, so that argument is NoButton, while the held left
                // button goes in the next one and marks the move as a drag.
                const QPointF local(client(at));
                QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton,
                                 Qt::LeftButton, keys);
                QApplication::sendEvent(target, &move);
            }
        }
        QTest::mouseRelease(target, Qt::LeftButton, keys, client(to));
    }

    // The label's size in label pixels, read in SetUp. Tables that expect a box at the far edge
    // work it out from these, so the rows do not depend on the label's exact size.
    int W = 0, H = 0;
};

// Four non-fatal checks, so a wrong box reports each wrong number at once; where carries the row
// into the message.
void expectBox(const Box& got, const Box& want, const std::string& where) {
    EXPECT_FLOAT_EQ(got.x, want.x) << where;
    EXPECT_FLOAT_EQ(got.y, want.y) << where;
    EXPECT_FLOAT_EQ(got.w, want.w) << where;
    EXPECT_FLOAT_EQ(got.h, want.h) << where;
}

} // namespace

// The steps build on each other: each gesture starts from the selection the one before it left, so
// they cannot be reordered. Object a covers x 20 to 80 and y 10 to 40, object b x 120 to 160 and y
// 10 to 50.
TEST_F(MouseEditTest, ClicksAndTheRubberBandSelectWithoutAnUndoStep) {
    LabelObject* a = add(LabelObjectKind::Illust, {20, 10, 60, 30});
    LabelObject* b = add(LabelObjectKind::Illust, {120, 10, 40, 40});
    const std::uint32_t before = undoCount();
    // Only growth is checked later, so the view may synchronise more than once for one click.
    const int syncs = view->m_nSelectionSyncs;

    drag({40, 20}, {40, 20});
    EXPECT_TRUE(selected(a));
    EXPECT_FALSE(selected(b));
    EXPECT_GT(view->m_nSelectionSyncs, syncs) << "the object pane hears of the change";

    drag({140, 30}, {140, 30}, Qt::ShiftModifier);
    EXPECT_TRUE(selected(a) && selected(b)) << "Shift-click adds";
    drag({40, 20}, {40, 20});
    EXPECT_TRUE(selected(a));
    EXPECT_FALSE(selected(b)) << "a click on one of two selected keeps only it";
    drag({40, 20}, {40, 20}, Qt::ShiftModifier);
    EXPECT_FALSE(selected(a)) << "Shift-click on the single selected object removes it";

    // The band reaches (100, 45), past a's far corner at (80, 40) but short of b's left edge at
    // 120.
    drag({5, 5}, {100, 45});
    EXPECT_TRUE(selected(a)) << "the band covers a wholly";
    EXPECT_FALSE(selected(b));
    // The band ends at (150, 30): it cuts a at y 30 of 40 and b at x 150 of 160, so it holds
    // neither wholly. The earlier selection of a goes too, since a band without Shift replaces the
    // selection.
    drag({5, 5}, {150, 30});
    EXPECT_FALSE(selected(a)) << "a band over part of an object leaves it";
    EXPECT_FALSE(selected(b));
    drag({5, 5}, {200, 60});
    EXPECT_TRUE(selected(a) && selected(b));
    // The point (190, 60) lies to the right of b and below both objects.
    drag({190, 60}, {190, 60});
    EXPECT_FALSE(selected(a) || selected(b)) << "a press on empty label deselects everything";
    EXPECT_EQ(undoCount(), before) << "selection is not recorded";
}

// Each row adds one object, drags it once, checks the box and the single undo step, then undoes
// and removes it.
TEST_F(MouseEditTest, MovesAndResizesAreOneUndoStepEachTable) {
    struct Row {
        Box start;
        QPoint from, to; // label pixels at 100 %
        int shift;
        Box expected; // -1 in x/y: from the label's far edge (W - w, H - h)
        const char* what;
    };
    // In the top-left handle row the offset (-10, -10) moves the corner to (10, 0), and the size
    // grows to 70 x 40 so that the far corner stays at (80, 40). In the right handle row an offset
    // of -50 would leave a width of 10, so it stops at 28. The left handle stops at x 0 while the
    // right edge stays at 80, which gives a width of 80.
    static const Row rows[] = {
        {{20, 10, 60, 30}, {40, 20}, {50, 35}, 0, {30, 25, 60, 30}, "move by the drag offset"},
        {{20, 10, 60, 30}, {40, 20}, {41, 20}, 0, {21, 10, 60, 30}, "no threshold: one pixel moves"},
        {{20, 10, 60, 30}, {40, 20}, {0, 0}, 0, {0, 0, 60, 30}, "a move stops at the top-left edges"},
        {{20, 10, 60, 30}, {40, 20}, {4000, 3000}, 0, {-1, -1, 60, 30}, "and at the far edges"},
        {{20, 10, 60, 30}, {77, 37}, {97, 47}, 0, {20, 10, 80, 40}, "bottom-right handle"},
        {{20, 10, 60, 30}, {22, 12}, {12, 2}, 0, {10, 0, 70, 40}, "top-left handle keeps the far corner"},
        {{20, 10, 60, 30},
         {77, 22},
         {27, 22},
         0,
         {20, 10, 28, 30},
         "right handle stops at the minimum width"},
        {{20, 10, 60, 30}, {50, 37}, {50, -10}, 0, {20, 10, 60, 28}, "bottom handle: the minimum height"},
        {{20, 10, 60, 30}, {22, 22}, {-50, 22}, 0, {0, 10, 80, 30}, "left handle stops at the label edge"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string where = "row " + std::to_string(i) + ": " + r.what;
        LabelObject* object = add(LabelObjectKind::Illust, r.start);
        select(object);
        // Taken after the object is added and selected, so the difference counts the drag alone.
        const std::uint32_t before = undoCount();
        drag(r.from, r.to, r.shift ? Qt::ShiftModifier : Qt::NoModifier);
        // A copy, because a negative x or y is replaced below by the real far-edge position: for
        // the 60 x 30 box that is W - 60 and H - 30.
        Box want = r.expected;
        if (want.x < 0)
            want.x = float(W) - want.w;
        if (want.y < 0)
            want.y = float(H) - want.h;
        expectBox(boxOf(object), want, where);
        EXPECT_EQ(undoCount(), before + 1) << where;
        document->OnEditUndo();
        // The undo must bring back position and size together, also where the drag was cut short
        // by a limit.
        expectBox(boxOf(object), r.start, where + " (undone)");
        // The undo took back the drag and left the object on the label; it is removed so that the
        // next row's press cannot hit it.
        document->RemoveObject(object);
    }
}

TEST_F(MouseEditTest, TwoSelectedObjectsMoveTogether) {
    LabelObject* a = add(LabelObjectKind::Illust, {20, 10, 60, 30});
    LabelObject* b = add(LabelObjectKind::Illust, {120, 10, 40, 40});
    select(a);
    select(b);
    const std::uint32_t before = undoCount();
    // The offset is (10, 20), and it is added to both positions while both sizes stay as they
    // were.
    drag({125, 15}, {135, 35}); // a corner handle of b counts as the body with two selected
    expectBox(boxOf(a), {30, 30, 60, 30}, "a");
    expectBox(boxOf(b), {130, 30, 40, 40}, "b");
    // One step covers both objects, so the single undo below has to restore a and b together.
    EXPECT_EQ(undoCount(), before + 1);
    document->OnEditUndo();
    expectBox(boxOf(a), {20, 10, 60, 30}, "a undone");
    expectBox(boxOf(b), {120, 10, 40, 40}, "b undone");
}

// A line is stored as a box and the corner it begins at. A dragged end goes to the pointer itself,
// not by the drag offset: from (61, 41) to (80, 50) the far end becomes (80, 50), so the box from
// (10, 10) measures 70 x 40.
TEST_F(MouseEditTest, LineEndsTable) {
    struct Row {
        QPoint from, to;
        Box expected;
        std::int32_t corner;
        const char* what;
    };
    // The line runs from (10, 10) to (60, 40), begin corner 1; its end handles lie inside the box's corners.
    static const Row rows[] = {
        {{61, 41}, {80, 50}, {10, 10, 70, 40}, 1, "the far end moves, the begin stays"},
        {{12, 12},
         {70, 50},
         {60, 40, 10, 10},
         1,
         "grabbing the begin end swaps the corner; across mirrors it"},
        {{61, 41}, {0, 60}, {0, 10, 10, 50}, 2, "dragged left of the fixed end: mirrored left-right"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string where = "row " + std::to_string(i) + ": " + r.what;
        LabelObject* line = add(LabelObjectKind::Illust, {10, 10, 50, 30}, 1);
        select(line);
        const std::uint32_t before = undoCount();
        drag(r.from, r.to);
        expectBox(boxOf(line), r.expected, where);
        // The box alone does not tell which of its diagonals the line follows, so the corner is
        // checked separately, and again after the undo.
        EXPECT_EQ(line->anchorCorner, r.corner) << where;
        EXPECT_EQ(undoCount(), before + 1) << where;
        document->OnEditUndo();
        expectBox(boxOf(line), {10, 10, 50, 30}, where + " (undone)");
        EXPECT_EQ(line->anchorCorner, 1) << where << " (undone)";
        document->RemoveObject(line);
    }
}

// Each row arms a tool through its command and clicks once. The undo at the end takes the object
// away again, so that every row begins with the same label.
TEST_F(MouseEditTest, EveryAddModeCreatesItsKindAsOneStep) {
    struct Row {
        std::uint32_t command;
        std::int32_t kind;
        const char* what;
    };
    static const Row rows[] = {
        {33400, LabelObjectKind::Text, "text"},
        {33401, LabelObjectKind::Picture, "image"},
        {33402, LabelObjectKind::Barcode, "barcode"},
        {33404, LabelObjectKind::Illust, "rectangle"},
        {33405, LabelObjectKind::Illust, "ellipse"},
        {33408, LabelObjectKind::DateTime, "date and time"},
        {33409, LabelObjectKind::Address, "return address"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string where = "row " + std::to_string(i) + ": " + r.what;
        const std::size_t count = currentLabel()->root->objects().size();
        // Read before the command, so the check below also shows that arming the tool records
        // nothing of its own.
        const std::uint32_t before = undoCount();
        ASSERT_TRUE(frametest::app().router().execute(r.command)) << where;
        EXPECT_NE(view->m_nAddMode, -1) << where;
        // The status bar says what the armed tool does and that a click will do.
        EXPECT_TRUE(frame->statusBar()->currentMessage().contains(QStringLiteral("click on the label")))
            << where << ": " << frame->statusBar()->currentMessage().toStdString();
        drag({100, 50}, {100, 50}); // a click: 28 x 28 at the point
        EXPECT_EQ(view->m_nAddMode, -1) << where << ": the mode is one-shot";
        ASSERT_EQ(currentLabel()->root->objects().size(), count + 1) << where;
        // A new object is appended, so it is the last of the root's objects. The pointer is used
        // only up to the undo, which takes the object off the label.
        LabelObject* made = currentLabel()->root->objects().back().get();
        EXPECT_EQ(made->getObjectKind(), r.kind) << where;
        expectBox(boxOf(made), {100, 50, 28, 28}, where);
        EXPECT_TRUE(selected(made)) << where;
        EXPECT_EQ(undoCount(), before + 1) << where;
        document->OnEditUndo();
        EXPECT_EQ(currentLabel()->root->objects().size(), count) << where << " (undone)";
    }
}

// Unlike the clicks above, these drags set the size and the begin corner. Boxes keep a minimum of
// 28 x 28, lines do not, and Shift makes a line horizontal or vertical.
TEST_F(MouseEditTest, AddDragsTable) {
    struct Row {
        std::uint32_t command;
        QPoint from, to;
        int shift;
        Box expected; // -1 in x/y: from the far edge
        std::int32_t corner;
        const char* what;
    };
    // The first drag runs from (60, 50) back to (20, 10), so the box starts at the release point
    // and corner 4 records the direction. The short drag covers 5 x 2 and grows to 28 x 28. With
    // Shift, an offset of (50, 10) drops the height and (10, 50) drops the width.
    static const Row rows[] = {
        {33404, {60, 50}, {20, 10}, 0, {20, 10, 40, 40}, 4, "a drag up and left: the same box, corner 4"},
        {33404, {60, 50}, {65, 52}, 0, {60, 50, 28, 28}, 1, "a short drag grows to the minimum"},
        {33404, {-1, -1}, {-1, -1}, 0, {-1, -1, 28, 28}, 1, "a click at the far corner moves inside"},
        {33406, {10, 10}, {60, 40}, 0, {10, 10, 50, 30}, 1, "a line"},
        {33406, {10, 10}, {60, 20}, 1, {10, 10, 50, 0}, 1, "Shift at a shallow angle: horizontal"},
        {33406, {10, 10}, {20, 60}, 1, {10, 10, 0, 50}, 1, "Shift at a steep angle: vertical"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string where = "row " + std::to_string(i) + ": " + r.what;
        // Two pixels inside the far edges, so the press still lands on the label; a box of 28 from
        // there would stick out, and therefore it is moved back to W - 28 and H - 28.
        const QPoint corner(W - 2, H - 2);
        // A negative x stands for the whole point, so y is not looked at.
        const QPoint from = r.from.x() < 0 ? corner : r.from, to = r.to.x() < 0 ? corner : r.to;
        ASSERT_TRUE(frametest::app().router().execute(r.command)) << where;
        // Read after the tool is armed, so only the drag itself is counted.
        const std::uint32_t before = undoCount();
        drag(from, to, r.shift ? Qt::ShiftModifier : Qt::NoModifier);
        LabelObject* made = currentLabel()->root->objects().back().get();
        Box want = r.expected;
        if (want.x < 0)
            want.x = float(W) - want.w;
        if (want.y < 0)
            want.y = float(H) - want.h;
        expectBox(boxOf(made), want, where);
        EXPECT_EQ(made->anchorCorner, r.corner) << where;
        EXPECT_EQ(undoCount(), before + 1) << where;
        // Takes the new object away, so that back() in the next row finds that row's object.
        document->OnEditUndo();
    }
}

TEST_F(MouseEditTest, FrameCoversTheLabelAndAPressOutsideCancelsTheMode) {
    const std::size_t count = currentLabel()->root->objects().size();
    ASSERT_TRUE(frametest::app().router().execute(33400));
    // The press falls outside the label; it uses up the armed mode all the same, so a later click
    // on the label would not create anything.
    drag({-20, -20}, {-20, -20});
    EXPECT_EQ(view->m_nAddMode, -1);
    EXPECT_EQ(currentLabel()->root->objects().size(), count) << "nothing is made outside the label";

    // This command needs no drag: the object is there and the mode is back to -1 as soon as
    // execute returns.
    ASSERT_TRUE(frametest::app().router().execute(33407));
    EXPECT_EQ(view->m_nAddMode, -1);
    ASSERT_EQ(currentLabel()->root->objects().size(), count + 1);
    LabelObject* frameObject = currentLabel()->root->objects().back().get();
    EXPECT_EQ(frameObject->getObjectKind(), LabelObjectKind::Frame);
}

namespace {

// The pointer over an object shows the move cursor; while a text is edited in place, hovering another object
// shows the default pointer.
TEST_F(MouseEditTest, WhileATextIsEditedInPlaceOtherObjectsOfferNoHandles) {
    LabelObject* rectangle = add(LabelObjectKind::Illust, {150, 40, 60, 40});
    // Held by this test as well as by the document, so the object outlives the editing that is
    // started on it below.
    RefPtr<LabelObject> text = makeObject(LabelObjectKind::Text, 10, 10, 100, 40);
    ASSERT_EQ(document->InsertObject(text.get(), -1, true), 1);
    QWidget* target = view->viewport();
    // Sends a move with no button held, so that it counts as hovering and not as a drag, and
    // returns the cursor the view has set on its viewport.
    const auto hover = [&](QPoint label) {
        const QPointF local(client(label));
        QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         {});
        QApplication::sendEvent(target, &move);
        return target->cursor().shape();
    };
    // The centre of the rectangle, which covers x 150 to 210 and y 40 to 80, well away from its
    // handles.
    const QPoint body(180, 60);
    select(rectangle);
    EXPECT_EQ(hover(body), Qt::SizeAllCursor) << "over the object's body";
    // Deselected before the editor opens. The last check runs with the rectangle still deselected,
    // so it shows that the move cursor does not depend on the selection.
    select(rectangle, false);
    ASSERT_EQ(view->EditTextObject(text.get()), 1);
    EXPECT_EQ(hover(body), Qt::ArrowCursor) << "the editor is open";
    EXPECT_EQ(hover(QPoint(150, 40)), Qt::ArrowCursor) << "a corner handle";
    // A null object ends the editing; without this the view would keep showing the arrow over
    // other objects.
    view->EditTextObject(nullptr);
    EXPECT_EQ(hover(body), Qt::SizeAllCursor) << "the editing ended";
}

} // namespace
