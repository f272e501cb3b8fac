/*
 * Shows the label's objects as rows with icon and name, and lets the user reorder them by
 * dragging. The mouse handlers keep the drag state (pressed row, dragged row, drop row), and the
 * row delegate reads it on each paint to draw the drop line. A press only records a candidate, a
 * long enough move starts the drag, and the release hands the new order to the pane. The pane also
 * supplies icons and tooltips and handles the default text and the object menu, while Delete goes
 * through the application's command router.
 */
#include "app/frame/CKbxObjectListCtrl.h"

#include "Models/Common/KbxModelLog.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CObjManagementPane.h"
#include "app/frame/FrameApplication.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kIconLeft = 20, kIconTop = 8, kTextLeft = 76;
const QColor kDropLine(0x60, 0x60, 0x60);

class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(CKbxObjectListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), CKbxObjectListCtrl::kRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect rowRect = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const int row = index.row();
        const QPoint iconAt = rowRect.topLeft() + QPoint(kIconLeft, kIconTop);
        // The row's user data holds the object kind, which selects the icon; whoever fills the
        // list has to set it.
        const QImage& icon = list_->pane()->kindIcon(index.data(Qt::UserRole).toInt());
        painter->save();
        painter->drawImage(iconAt, icon);
        if (selected) {
            QColor tint = option.palette.color(QPalette::Highlight);
            // An alpha of 96 out of 255 lets the icon show through the selection colour.
            tint.setAlpha(96);
            painter->fillRect(QRect(iconAt, icon.size()), tint);
        }
        if (list_->pane()->IsDefaultTextObject(row))
            painter->drawImage(QRect(iconAt, QSize(48, 24)), list_->pane()->defaultMarker());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFontMetrics metrics(option.font);
        // The text rectangle is only as wide as the name, so the highlight and the focus frame hug
        // the text instead of filling the row.
        QRect textRect(rowRect.left() + kTextLeft, rowRect.top(), metrics.horizontalAdvance(text),
                       rowRect.height());
        const QRect highlight = QRect(textRect.left(), rowRect.center().y() - metrics.height() / 2,
                                      textRect.width(), metrics.height())
                                    .adjusted(-2, -2, 2, 2);
        if (selected) {
            painter->fillRect(highlight, option.palette.color(QPalette::Highlight));
            painter->setPen(option.palette.color(QPalette::HighlightedText));
        } else {
            painter->setPen(option.palette.color(QPalette::Text));
        }
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if ((option.state & QStyle::State_HasFocus) && list_->hasFocus()) {
            painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
            painter->drawRect(highlight.adjusted(0, 0, -1, -1));
        }
        // The drop line, except where the drop would leave the row where it is.
        const int drop = list_->dropRow(), drag = list_->dragRow(), count = list_->count();
        // A drop position is the gap above a row, so dragging row 2 to gap 2 or 3 changes nothing
        // and shows no line. Gap count lies below the last row and has no row of its own, so the
        // last row draws it at its bottom edge.
        if (list_->dragging() && drop != drag && drop != drag + 1 &&
            (drop == row || (drop == count && row == count - 1))) {
            const int y = drop == row ? rowRect.top() : rowRect.bottom();
            painter->setPen(QPen(kDropLine, 1, Qt::DotLine));
            painter->drawLine(rowRect.left(), y, rowRect.right(), y);
        }
        painter->restore();
    }

private:
    CKbxObjectListCtrl* list_;
};

} // namespace

CKbxObjectListCtrl::CKbxObjectListCtrl(CObjManagementPane* pane, QWidget* parent)
    : QListWidget(parent), pane_(pane) {
    setObjectName(QStringLiteral("ObjectList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // Without tracking, move events arrive only while a button is held, and the tooltip could not
    // follow the pointer.
    setMouseTracking(true);
    // The list is the delegate's parent and deletes it, so the delegate's pointer to the list does
    // not outlive the list.
    setItemDelegate(new RowDelegate(this));
    kbxlog::debug(u"Object List:Construct");
}

CKbxObjectListCtrl::~CKbxObjectListCtrl() {
    kbxlog::debug(u"Object List:Destroy");
}

// Turns a pointer position into a gap from 0 to count. For row 3 from 40 to 80 the middle is 60: y
// 60 gives gap 3 and y 61 gives gap 4. With no row under the pointer the gap is at the end.
int CKbxObjectListCtrl::dropRowAt(int under, int top, int bottom, int y, int count) {
    if (under < 0)
        return count;
    return y > (top + bottom) / 2 ? under + 1 : under;
}

void CKbxObjectListCtrl::invalidateRow(int row) {
    // item returns null for a row out of range, so callers may pass -1 or count without a check.
    if (QListWidgetItem* it = item(row))
        viewport()->update(visualItemRect(it));
}

void CKbxObjectListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Cleared first, so a press on empty space or with another button cannot start a drag from an
    // older row.
    pressRow_ = -1;
    if (QListWidgetItem* it = itemAt(at)) {
        kbxlog::info(u"Object Pane:Object Icon:Mouse Down");
        if (event->button() == Qt::LeftButton) {
            pressRow_ = row(it);
            pressPoint_ = at;
        }
    }
    QListWidget::mousePressEvent(event);
}

void CKbxObjectListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The drag starts only after the pointer has moved the system's drag distance, so a slightly
    // shaky click still just selects.
    if (!m_bDragging && pressRow_ >= 0 && (event->buttons() & Qt::LeftButton) &&
        (at - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        m_nDropRow = -1;
        m_nDragRow = pressRow_;
        m_bDragging = 1;
    }
    if (m_bDragging) {
        // Outside the viewport the last drop row is kept, and a release there still drops at that
        // place.
        if (viewport()->rect().contains(at)) {
            QListWidgetItem* under = itemAt(at);
            const QRect r = under ? visualItemRect(under) : QRect();
            // QRect::bottom is the last pixel inside the row, one less than top plus height, hence
            // the + 1.
            const int drop = dropRowAt(under ? row(under) : -1, r.top(), r.bottom() + 1, at.y(), count());
            if (drop != m_nDropRow) {
                // The row above the gap is repainted too, because for the gap at the end it is the
                // last row that draws the line. The old gap is invalidated before the new one is
                // stored, or its line would stay on screen.
                invalidateRow(m_nDropRow);
                invalidateRow(m_nDropRow - 1);
                m_nDropRow = drop;
                invalidateRow(m_nDropRow);
                invalidateRow(m_nDropRow - 1);
            }
        }
        // The base class does not see moves during a drag, so it cannot change the selection under
        // the pointer.
        return;
    }
    // The tooltip follows the row, and an object moved while the pointer rests on its row.
    QListWidgetItem* under = itemAt(at);
    const int r = under ? row(under) : -1;
    QString text;
    const int changed = r >= 0 ? pane_->GetObjectToolTip(r, text) : 0;
    // A result of 1 from the pane renews the tooltip even on the same row. Off the rows the text
    // is empty, which removes the tooltip.
    if (r != m_nLastToolTipRow || changed == 1) {
        m_nLastToolTipRow = r;
        viewport()->setToolTip(text);
    }
    QListWidget::mouseMoveEvent(event);
}

void CKbxObjectListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    pressRow_ = -1;
    if (m_bDragging) {
        m_bDragging = 0;
        if (m_nDropRow != -1) {
            const int drop = m_nDropRow;
            // The drag flag and the drop row are reset before the pane is called, so a repaint
            // during the reordering draws no drop line. The dragged row is still needed as an
            // argument and is cleared last.
            m_nDropRow = -1;
            const int target = targetRowOf(drop, m_nDragRow);
            // The pane is told only of a real move; a drop back in place changes nothing.
            if (target != m_nDragRow)
                pane_->OnChangeObjectOrder(target, m_nDragRow);
            viewport()->update();
        }
        m_nDragRow = -1;
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void CKbxObjectListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    kbxlog::info(u"Object Pane:Object Icon:Mouse Double Click");
    // The row has to be selected already; then its object is passed to the pane as the default
    // text.
    if (QListWidgetItem* it = itemAt(event->position().toPoint()); it && it->isSelected())
        pane_->SetDefaultTextObject(row(it));
    QListWidget::mouseDoubleClickEvent(event);
}

void CKbxObjectListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    kbxlog::info(u"Object Pane:Object Icon:Right Click");
    // The event's global position is mapped to the viewport because itemAt expects viewport
    // coordinates, while the pane's menu gets the screen position.
    if (QListWidgetItem* it = itemAt(viewport()->mapFromGlobal(event->globalPos())); it && it->isSelected())
        pane_->ShowObjectMenu(row(it), event->globalPos().x(), event->globalPos().y());
}

void CKbxObjectListCtrl::keyPressEvent(QKeyEvent* event) {
    // Shift+Delete is left to the base class. Plain Delete runs the view's delete command through
    // the router, so the pane needs no deletion code of its own.
    if (event->key() == Qt::Key_Delete && !event->modifiers().testFlag(Qt::ShiftModifier) &&
        !selectedItems().isEmpty()) {
        if (FrameApplication* app = FrameApplication::instance())
            app->router().execute(CKBXView::kDeleteCommand);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
