// Dragging a field from a column header: the 3-pixel start, the field and its badge, the payload that a
// drop receiver takes, and payloads that are no field.

#include "CDatabaseColumnHeader.h"
#include "DatabaseUiText.h"
#include "FieldDragPayload.h"
#include "GridFixture.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>

#include <optional>

namespace {

using FieldDragTest = GridFixture;

struct Drag {
    std::unique_ptr<QMimeData> payload;
    QSize image;
    QPoint hotSpot;
};

// A label view with one selected object that takes fields the way the view does: only onto a text or
// barcode object, and only when the cursor lies inside it.
class FakeLabelView : public QWidget {
public:
    FakeLabelView() { setAcceptDrops(true); }
    bool selectedIsText = true;
    QRect objectRect{10, 10, 100, 40};
    int linkedField = -1;
    bool highlighted = false;

protected:
    bool accepts(const QMimeData* data, QPoint at) const {
        return dbui::fieldOfPayload(data) > 0 && selectedIsText && objectRect.contains(at);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { dragMoveEvent(event); }
    void dragMoveEvent(QDragMoveEvent* event) override {
        highlighted = accepts(event->mimeData(), event->position().toPoint());
        if (highlighted)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { highlighted = false; }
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
    QDragEnterEvent enter(at, Qt::LinkAction | Qt::CopyAction, &payload, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::LinkAction | Qt::CopyAction, &payload, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    return drop.isAccepted();
}

class DragCapture {
public:
    explicit DragCapture(CDatabaseGrid& grid) {
        grid.setDragStarter([this, &grid](QMimeData* payload, const QPixmap& image, QPoint hotSpot) {
            draggingDuring = grid.isDragging();
            fieldDuring = grid.draggedField();
            drag = Drag{std::unique_ptr<QMimeData>(payload), image.size(), hotSpot};
        });
    }
    std::optional<Drag> drag;
    bool draggingDuring = false;
    int fieldDuring = -1;
};

// Presses on the column's header, moves by (dx, dy) with the button held, releases.
void pressMoveRelease(CDatabaseGrid& grid, int column, QPoint delta) {
    CDatabaseColumnHeader* header = grid.GetHeaderCtrl();
    const QPoint at(header->sectionViewportPosition(column) + 50, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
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
    pressMoveRelease(grid, 4, QPoint(3, 0));
    ASSERT_TRUE(capture.drag.has_value());
    EXPECT_TRUE(capture.draggingDuring);
    EXPECT_EQ(capture.fieldDuring, 4);
    EXPECT_EQ(capture.drag->image, QSize(42, 32)) << "the field's badge";
    EXPECT_EQ(capture.drag->hotSpot, QPoint(16, 28));
    EXPECT_FALSE(grid.isDragging());
    EXPECT_EQ(grid.draggedField(), -1);
    EXPECT_EQ(dbui::fieldOfPayload(capture.drag->payload.get()), 4);
    EXPECT_EQ(grid.sortColumn(), -1) << "the drag was no click: nothing was sorted";

    FakeLabelView view;
    view.resize(200, 100);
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
    pressMoveRelease(grid, 4, QPoint(5, 5));
    ASSERT_TRUE(capture.drag.has_value());
    EXPECT_EQ(dbui::fieldOfPayload(capture.drag->payload.get()), 6);
}

TEST_F(FieldDragTest, TheBadgeComesFromTheLanguageLibraryWhenItHasOne) {
    makeDatabase(2);
    CDatabaseGrid& grid = showGrid();
    DragCapture capture(grid);
    QPixmap fromLibrary(40, 30);
    dbui::setImageHook([&](int id) { return id == dbui::kFieldImageFirst + 2 ? fromLibrary : QPixmap(); });
    pressMoveRelease(grid, 3, QPoint(4, 0));
    ASSERT_TRUE(capture.drag.has_value());
    EXPECT_EQ(capture.drag->image, QSize(40, 30)) << "image 562 is field 3's badge";
    capture.drag.reset();
    pressMoveRelease(grid, 4, QPoint(4, 0));
    ASSERT_TRUE(capture.drag.has_value());
    EXPECT_EQ(capture.drag->image, QSize(42, 32)) << "an image the library lacks is drawn";
    dbui::setImageHook({});
}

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
    std::unique_ptr<QMimeData> made(dbui::makeFieldPayload(17));
    EXPECT_EQ(dbui::fieldOfPayload(made.get()), 17);
}

} // namespace
