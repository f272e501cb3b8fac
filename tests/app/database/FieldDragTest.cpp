// Dragging a field from a column header: the 3-pixel start, the field and its badge, the payload that a
// drop receiver takes, and payloads that are no field.

#include "CDatabaseColumnHeader.h"
#include "DatabaseUiText.h"
#include "FieldDragPayload.h"
#include "GridFixture.h"
#include "TempRoot.h"

#include "app/lang/LanguageLibrary.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>

#include <optional>

namespace {

// The badges come from the English library, as the application loads it.
class FieldDragTest : public GridFixture {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without the
    // badges.
    void SetUp() override {
        GridFixture::SetUp();
        ASSERT_EQ(english_.load(kbxtest::builtBinFolder() / "libKbxAppENU.so"), DWORD(ERROR_SUCCESS));
        setResourceLibrary(&english_);
    }
    void TearDown() override {
        // Withdrawn while english_ still exists, since members are destroyed only after TearDown.
        setResourceLibrary(nullptr);
        GridFixture::TearDown();
    }

private:
    LanguageLibrary english_;
};

// What the grid handed over when a drag began. The payload is owned here, and the picture is kept
// as a QImage so that its pixels can be compared; it is null for a field without a badge.
struct Drag {
    std::unique_ptr<QMimeData> payload;
    QImage image;
    QPoint hotSpot;
};

// A label view with one selected object that takes fields the way the view does: only onto a text or
// barcode object, and only when the cursor lies inside it.
class FakeLabelView : public QWidget {
public:
    // Qt passes drag and drop events only to widgets that accept drops.
    FakeLabelView() { setAcceptDrops(true); }
    bool selectedIsText = true;
    QRect objectRect{10, 10, 100, 40};
    // The field of the last accepted drop, or -1 while there is none.
    int linkedField = -1;
    bool highlighted = false;

protected:
    // fieldOfPayload gives -1 for anything that is no field, so the test for a positive number
    // rejects foreign data before the object is considered.
    bool accepts(const QMimeData* data, QPoint at) const {
        return dbui::fieldOfPayload(data) > 0 && selectedIsText && objectRect.contains(at);
    }
    // An enter event is also a move event, so entering applies the same rule as moving.
    void dragEnterEvent(QDragEnterEvent* event) override { dragMoveEvent(event); }
    void dragMoveEvent(QDragMoveEvent* event) override {
        highlighted = accepts(event->mimeData(), event->position().toPoint());
        if (highlighted)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { highlighted = false; }
    // Applies the rule again at the drop point instead of relying on highlighted. The highlight
    // ends whether the drop is taken or not.
    void dropEvent(QDropEvent* event) override {
        highlighted = false;
        if (!accepts(event->mimeData(), event->position().toPoint()))
            return event->ignore();
        linkedField = dbui::fieldOfPayload(event->mimeData());
        event->acceptProposedAction();
    }
};

// Sends the payload onto the view at the point, as a drop there does; whether the view took it.
bool dropOnto(QWidget& view, const QMimeData& payload, QPoint at) {
    // The event only borrows the payload, so the caller keeps it and can drop it again.
    QDragEnterEvent enter(at, Qt::LinkAction | Qt::CopyAction, &payload, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    // A refused enter ends the attempt. The view then gets no drop event and linkedField stays as
    // it was.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::LinkAction | Qt::CopyAction, &payload, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    return drop.isAccepted();
}

// Takes the place of the grid's drag start, so no real drag loop runs and the test keeps control.
// The grid's callback points into this object, which must therefore live as long as the test sends
// mouse events to the header.
class DragCapture {
public:
    explicit DragCapture(CDatabaseGrid& grid) {
        grid.setDragStarter([this, &grid](QMimeData* payload, const QPixmap& image, QPoint hotSpot) {
            // The drag state is read inside the callback because it is gone once the callback
            // returns: isDragging is false again and draggedField is -1.
            draggingDuring = grid.isDragging();
            fieldDuring = grid.draggedField();
            // Takes over the payload. A later drag replaces this one and frees its payload.
            drag = Drag{std::unique_ptr<QMimeData>(payload), image.toImage(), hotSpot};
        });
    }
    // Empty as long as no drag has begun.
    std::optional<Drag> drag;
    bool draggingDuring = false;
    int fieldDuring = -1;
};

// Presses on the column's header, moves by (dx, dy) with the button held, releases.
void pressMoveRelease(CDatabaseGrid& grid, int column, QPoint delta) {
    CDatabaseColumnHeader* header = grid.GetHeaderCtrl();
    // Fifty pixels into the section keeps the press away from its left edge, where a header would
    // start resizing.
    const QPoint at(header->sectionViewportPosition(column) + 50, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
    // Built by hand so that the move reports the left button as held. The changed button is
    // NoButton, as in a real move.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + delta),
                     header->viewport()->mapToGlobal(QPointF(at + delta)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at + delta);
}

TEST_F(FieldDragTest, AHeaderDragCarriesItsFieldOntoATextObject) {
    makeDatabase(3);
    CDatabaseGrid& grid = showGrid();
    DragCapture capture(grid);
    // Three pixels is the shortest move that starts a drag. No field is hidden here, so column 4
    // carries field 4.
    pressMoveRelease(grid, 4, QPoint(3, 0));
    ASSERT_TRUE(capture.drag.has_value());
    EXPECT_TRUE(capture.draggingDuring);
    EXPECT_EQ(capture.fieldDuring, 4);
    EXPECT_EQ(capture.drag->image.size(), QSize(42, 32)) << "the field's badge";
    EXPECT_EQ(capture.drag->hotSpot, QPoint(16, 28));
    EXPECT_FALSE(grid.isDragging());
    EXPECT_EQ(grid.draggedField(), -1);
    EXPECT_EQ(dbui::fieldOfPayload(capture.drag->payload.get()), 4);
    // The release after a drag must not count as a header click, which would sort by that column.
    EXPECT_EQ(grid.sortColumn(), -1) << "the drag was no click: nothing was sorted";

    FakeLabelView view;
    view.resize(200, 100);
    // The object covers x 10 to 109 and y 10 to 49, so (150, 80) misses it and (30, 20) lies
    // inside.
    EXPECT_FALSE(dropOnto(view, *capture.drag->payload, QPoint(150, 80))) << "outside the object";
    EXPECT_EQ(view.linkedField, -1);
    EXPECT_TRUE(dropOnto(view, *capture.drag->payload, QPoint(30, 20)));
    EXPECT_EQ(view.linkedField, 4);
    view.selectedIsText = false;
    view.linkedField = -1;
    EXPECT_FALSE(dropOnto(view, *capture.drag->payload, QPoint(30, 20))) << "not a text or barcode object";
}

TEST_F(FieldDragTest, MovesOfLessThanThreePixelsStartNoDrag) {
    makeDatabase(3);
    CDatabaseGrid& grid = showGrid();
    DragCapture capture(grid);
    // Each axis is measured on its own: (-2, 2) adds up to four pixels and still starts nothing.
    // The upward move of three at the end does start a drag, so the direction does not matter.
    const QPoint moves[] = {{2, 0}, {0, 2}, {-2, 2}};
    for (std::size_t i = 0; i < std::size(moves); ++i) {
        SCOPED_TRACE(testing::Message() << "move " << i);
        pressMoveRelease(grid, 2, moves[i]);
        EXPECT_FALSE(capture.drag.has_value());
    }
    pressMoveRelease(grid, 2, QPoint(0, -3));
    ASSERT_TRUE(capture.drag.has_value());
    EXPECT_EQ(dbui::fieldOfPayload(capture.drag->payload.get()), 2);
}

TEST_F(FieldDragTest, AColumnDragsTheFieldItShows) {
    makeDatabase(3);
    hideFieldsTwoAndFive();
    CDatabaseGrid& grid = showGrid();
    DragCapture capture(grid);
    // With fields 2 and 5 hidden, columns 1 to 4 show fields 1, 3, 4 and 6. The payload must name
    // field 6, not the column number 4.
    pressMoveRelease(grid, 4, QPoint(5, 5));
    ASSERT_TRUE(capture.drag.has_value());
    EXPECT_EQ(dbui::fieldOfPayload(capture.drag->payload.get()), 6);
}

TEST_F(FieldDragTest, TheBadgeComesFromTheLanguageLibraryWhenItHasOne) {
    makeDatabase(2);
    CDatabaseGrid& grid = showGrid();
    DragCapture capture(grid);
    // The size differs from the library's 42 by 32 badges, so it tells which source supplied the
    // picture.
    QPixmap fromHook(40, 30);
    dbui::setImageHook([&](int id) { return id == dbui::kFieldImageFirst + 2 ? fromHook : QPixmap(); });
    pressMoveRelease(grid, 3, QPoint(4, 0));
    ASSERT_TRUE(capture.drag.has_value());
    EXPECT_EQ(capture.drag->image.size(), QSize(40, 30)) << "image 562 is field 3's badge";
    // The hook refers to the local fromHook and is removed before the drag without any picture is
    // tried.
    dbui::setImageHook({});
    // Emptied so that the next check can only be met by the second drag.
    capture.drag.reset();
    setResourceLibrary(nullptr);
    pressMoveRelease(grid, 4, QPoint(4, 0));
    ASSERT_TRUE(capture.drag.has_value()) << "a field without a badge still drags";
    EXPECT_TRUE(capture.drag->image.isNull());
}

// Each badge is its own field's, and its mask colour is see-through while the chip is not.
TEST_F(FieldDragTest, EveryFieldHasItsOwnMaskedBadge) {
    makeDatabase(3);
    CDatabaseGrid& grid = showGrid();
    DragCapture capture(grid);
    std::vector<QImage> badges;
    for (int field = 1; field <= 22; ++field) {
        // Image ids follow the fields from kFieldImageFirst on: field 1 has the first id and field
        // 22 the first plus 21.
        const QImage badge = dbui::image(dbui::kFieldImageFirst + field - 1).toImage();
        // Must hold before pixels are read, since the point (21, 16) has to lie inside the
        // picture.
        ASSERT_EQ(badge.size(), QSize(42, 32)) << "field " << field;
        EXPECT_EQ(qAlpha(badge.pixel(0, 0)), 0) << "field " << field << ": the corner is the mask colour";
        EXPECT_EQ(qAlpha(badge.pixel(21, 16)), 255) << "field " << field << ": the chip is opaque";
        for (int y = 0; y < badge.height(); ++y) {
            for (int x = 0; x < badge.width(); ++x) {
                // See-through pixels may keep the mask colour underneath. A visible one in that
                // colour would be a spot the mask missed; the alpha byte is stripped before
                // comparing.
                if (qAlpha(badge.pixel(x, y)) != 0) {
                    ASSERT_NE(badge.pixel(x, y) & 0xFFFFFFu, 0xFF00FFu) << "field " << field;
                }
            }
        }
        // Comparing with the earlier badges is enough, because each pair is met once, when the
        // later field is reached.
        for (std::size_t other = 0; other < badges.size(); ++other)
            EXPECT_NE(badges[other], badge) << "fields " << other + 1 << " and " << field;
        badges.push_back(badge);
    }
    pressMoveRelease(grid, 1, QPoint(4, 0));
    ASSERT_TRUE(capture.drag.has_value());
    EXPECT_EQ(capture.drag->image, badges[0]) << "the drag shows field 1's badge";
}

// The accepted range is 1 to 22, tested at both ends and just beyond. The text must be the plain
// decimal form: "0005" is refused although its value would be 5, and so is "5" under another
// format.
TEST(FieldPayloadTest, OnlyAPlainFieldNumberInRangeIsAField) {
    struct Case {
        const char* format;
        QByteArray bytes;
        int field;
    } const cases[] = {
        {"application/x-kbx-database-field", "1", 1},
        {"application/x-kbx-database-field", "22", 22},
        {"application/x-kbx-database-field", "0", -1},
        {"application/x-kbx-database-field", "23", -1},
        {"application/x-kbx-database-field", "-1", -1},
        {"application/x-kbx-database-field", "", -1},
        {"application/x-kbx-database-field", "5x", -1},
        {"application/x-kbx-database-field", "0005", -1},
        {"text/plain", "5", -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        QMimeData data;
        data.setData(QString::fromLatin1(cases[i].format), cases[i].bytes);
        EXPECT_EQ(dbui::fieldOfPayload(&data), cases[i].field);
    }
    EXPECT_EQ(dbui::fieldOfPayload(nullptr), -1);
    // The caller owns the new payload. Reading it back shows that writer and reader agree on
    // format and text.
    std::unique_ptr<QMimeData> made(dbui::makeFieldPayload(17));
    EXPECT_EQ(dbui::fieldOfPayload(made.get()), 17);
}

} // namespace
