#pragma once
// The rubber-band rectangle of the screen capture: a press starts it, the mouse drags its end, a release
// with area captures; the right button and Escape clear or cancel. Widget-free, in snapshot coordinates.

#include <QPoint>
#include <QRect>

class ScreenCaptureSelection {
public:
    enum class Outcome {
        None,     // nothing for the window to do but repaint what changed
        Cleared,  // the frame went: repaint
        Captured, // capture rect() and close with OK
        Cancel,   // close with cancel
    };

    // Left press: starts a selection when none is in progress (presses are ignored while one is open).
    void leftDown(QPoint point);
    // Mouse move: the end follows while a start exists; true when the frame changed (oldFrame and newFrame
    // are the areas to repaint: the frames inflated by one pixel).
    bool move(QPoint point, QRect* oldFrame = nullptr, QRect* newFrame = nullptr);
    // Left release (only while the window holds the mouse): with no start the selection is cleared; a release
    // on the start's row or column keeps the selection open; otherwise Captured with captureRect().
    Outcome leftUp(QPoint point);
    // Right release: clears a selection in progress, cancels otherwise.
    Outcome rightUp();
    // A key: Escape clears a selection in progress; any other key, and Escape without one, cancels.
    Outcome key(bool escape);

    bool inProgress() const { return start_.x() != -1 || end_.x() != -1; }
    void clear();
    // The frame spanned by start and end (empty when there is none), and the captured area.
    QRect frame() const;
    QRect captureRect() const { return capture_; }
    QPoint start() const { return start_; }
    QPoint end() const { return end_; }

private:
    QPoint start_{-1, -1};
    QPoint end_{-1, -1};
    QRect capture_;
};
