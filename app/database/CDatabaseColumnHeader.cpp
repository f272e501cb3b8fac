/*
 * Tells a click on a column from the start of a field drag and from a column resize. A left press
 * away from a divider remembers its section in pressed_; the move handler turns it into a drag
 * once the pointer is far enough away, and the release handler into a click if it is still pending
 * over the same section. The base class sees every event first, so resizing keeps working.
 */
#include "CDatabaseColumnHeader.h"

#include <QMouseEvent>

#include <cstdlib>

CDatabaseColumnHeader::CDatabaseColumnHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Clicks and drags are this header's own; the base only resizes columns.
    setSectionsClickable(false);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// A divider belongs to the two columns beside it, so both edges are tested. With a margin of 4, a
// column from 160 to 319 has its divider zones at x >= 316 and x < 164. The left edge counts by
// the resize mode of its visual neighbour, as dragging it resizes that one.
bool CDatabaseColumnHeader::onDivider(const QPoint& at) const {
    const int section = logicalIndexAt(at);
    if (section < 0)
        return false;
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int left = sectionViewportPosition(section);
    const int right = left + sectionSize(section);
    const bool nearRight = at.x() >= right - margin && sectionResizeMode(section) == QHeaderView::Interactive;
    const bool nearLeft =
        at.x() < left + margin && section > 0 &&
        sectionResizeMode(logicalIndex(visualIndex(section) - 1)) == QHeaderView::Interactive;
    return nearRight || nearLeft;
}

void CDatabaseColumnHeader::mousePressEvent(QMouseEvent* event) {
    QHeaderView::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    pressPoint_ = at;
    dragged_ = false;
    // -1 means that no click or drag can follow: another button, a divider, or no section under
    // the pointer.
    pressed_ = event->button() == Qt::LeftButton && !onDivider(at) ? logicalIndexAt(at) : -1;
}

void CDatabaseColumnHeader::mouseMoveEvent(QMouseEvent* event) {
    QHeaderView::mouseMoveEvent(event);
    if (pressed_ < 0 || dragged_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    // Either direction is enough: a move of 2 pixels both ways still counts as a click, 3 pixels
    // in one of them begins the drag.
    if (std::abs(at.x() - pressPoint_.x()) < kDragDistance &&
        std::abs(at.y() - pressPoint_.y()) < kDragDistance)
        return;
    dragged_ = true;
    const int column = pressed_;
    // Cleared before the signal because the receiver may run the whole drag inside it, and this
    // header may then never see the release.
    pressed_ = -1;
    emit fieldDragBegin(column);
}

void CDatabaseColumnHeader::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    const int section = logicalIndexAt(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && !dragged_ && pressed_ >= 0 && section == pressed_;
    // The state is reset before the signal, so a receiver that runs its own event loop finds no
    // pending press.
    pressed_ = -1;
    dragged_ = false;
    if (click)
        emit columnClicked(section);
}
