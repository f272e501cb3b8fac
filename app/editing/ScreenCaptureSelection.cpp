/*
 * Turns mouse and key events into a rectangle held as two corners, where an x of -1 marks a corner
 * as unset. leftDown sets both corners, move and leftUp shift the second, and frame orders them
 * whichever way the drag went.
 */
#include "ScreenCaptureSelection.h"

#include <algorithm>

void ScreenCaptureSelection::clear() {
    start_ = QPoint(-1, -1);
    end_ = QPoint(-1, -1);
}

void ScreenCaptureSelection::leftDown(QPoint point) {
    if (start_.x() == -1 && end_.x() == -1) {
        start_ = point;
        end_ = point;
    }
}

QRect ScreenCaptureSelection::frame() const {
    if (start_.x() == -1 || end_.x() == -1)
        return {};
    const int left = std::min(start_.x(), end_.x());
    const int top = std::min(start_.y(), end_.y());
    const int right = std::max(start_.x(), end_.x());
    const int bottom = std::max(start_.y(), end_.y());
    // Sizes are plain differences: corners at x 10 and 30 give width 20, covering columns 10 to
    // 29.
    return QRect(left, top, right - left, bottom - top);
}

bool ScreenCaptureSelection::move(QPoint point, QRect* oldFrame, QRect* newFrame) {
    if (start_.x() == -1 || start_.y() == -1)
        return false;
    // Taken before end_ moves, or the old area to repaint would be lost.
    const QRect before = frame();
    end_ = point;
    if (oldFrame)
        *oldFrame = before.adjusted(-1, -1, 2, 2);
    if (newFrame)
        *newFrame = frame().adjusted(-1, -1, 2, 2);
    return true;
}

ScreenCaptureSelection::Outcome ScreenCaptureSelection::leftUp(QPoint point) {
    if (start_.x() == -1 || end_.x() == -1) {
        clear();
        return Outcome::Cleared;
    }
    end_ = point;
    // Without width or height there is nothing to capture; both corners stay set, so later moves
    // go on resizing.
    if (point.x() == start_.x() || point.y() == start_.y())
        return Outcome::None;
    capture_ = frame();
    return Outcome::Captured;
}

ScreenCaptureSelection::Outcome ScreenCaptureSelection::rightUp() {
    if (!inProgress())
        return Outcome::Cancel;
    clear();
    return Outcome::Cleared;
}

ScreenCaptureSelection::Outcome ScreenCaptureSelection::key(bool escape) {
    if (escape && inProgress()) {
        clear();
        return Outcome::Cleared;
    }
    clear();
    return Outcome::Cancel;
}
