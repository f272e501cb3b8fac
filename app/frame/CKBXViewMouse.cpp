// CKBXView, mouse editing: the press, the drag with its limits, the release that turns the drag into
// commands, and the pointer's cursor. Every release adds its commands inside the undo group of the event
// being handled, so one drag undoes as one step; selection changes are not recorded.

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxLabelManager.h"
#include "app/commands/CCommandHistory.h"
#include "app/commands/EditCommands.h"
#include "app/frame/AddViewCommand.h"
#include "app/frame/CEditInputWnd.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/ViewSupport.h"
#include "app/render/CWinLabelObject.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

using viewsupport::allObjects;
using viewsupport::currentLabel;
using viewsupport::endInPlaceEditing;

// Turns the pointer's events into selection changes, moves, resizes and new objects. The press
// fixes the gesture through m_nHitCode and m_nAddMode: neither set means a rubber band, a body hit
// a move, edge bits a resize, and an add mode a new object. Moves adjust just the drag point,
// passing it through the limits; the release reads start, current point and hit code, acts on them
// and then resets them. Drag points are label pixels, except for the rubber band's, which are
// document points so that scrolling does not shift its start.
struct FRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// The object's box at zoom; a straight line with no extent counts one pixel in that direction.
FRect boxOf(CWinLabelObject* drawing, float zoom) {
    FloatPair p, s;
    drawing->GetPosition(p, zoom);
    drawing->GetSize(s, zoom);
    FRect r{p.x, p.y, s.x, s.y};
    if (drawing->IsLine()) {
        if (r.w == 0)
            r.w = 1;
        if (r.h == 0)
            r.h = 1;
    }
    return r;
}

// The drag offset applied to a box: moved for the body, changed by the edge bits otherwise.
void applyOffset(FRect& r, int code, QPoint d) {
    // Dragging the left edge by 15 turns x 10, width 100 into x 25, width 85, so the right edge
    // stays at 110. A corner carries two edge bits and passes through two branches. An edge
    // dragged past its opposite gives a negative size, which the release uses to notice that a
    // line has flipped.
    if (code == HitCode::Body) {
        r.x += float(d.x());
        r.y += float(d.y());
        return;
    }
    if (code & HitCode::Top) {
        r.y += float(d.y());
        r.h -= float(d.y());
    }
    if (code & HitCode::Left) {
        r.x += float(d.x());
        r.w -= float(d.x());
    }
    if (code & HitCode::Bottom)
        r.h += float(d.y());
    if (code & HitCode::Right)
        r.w += float(d.x());
}

// The begin corner's point of a line at zoom.
QPoint beginCornerPoint(LabelObject* object, float zoom) {
    CWinLabelObject* drawing = CWinLabelObject::from(object);
    FloatPair p, s;
    drawing->GetPosition(p, zoom);
    drawing->GetSize(s, zoom);
    // Corners count 1 top left, 2 top right, 3 bottom left and 4 bottom right, with top left also
    // for other values. The object needs a drawing, as none is checked for here.
    switch (object->anchorCorner) {
    case 2:
        return QPoint(int(p.x + s.x), int(p.y));
    case 3:
        return QPoint(int(p.x), int(p.y + s.y));
    case 4:
        return QPoint(int(p.x + s.x), int(p.y + s.y));
    default:
        return QPoint(int(p.x), int(p.y));
    }
}

// The single selected straight line, or null.
LabelObject* singleSelectedLine(const std::vector<LabelObject*>& selected) {
    if (selected.size() != 1)
        return nullptr;
    CWinLabelObject* drawing = CWinLabelObject::from(selected.front());
    return drawing && drawing->IsLine() ? selected.front() : nullptr;
}

// Shift snapping against the fixed end b: steep drags become vertical, the others horizontal.
void snapLineEnd(QPoint& p, QPoint b) {
    // An offset of 10 across and 30 down is about 72 degrees, so x is taken from b; 30 across and
    // 10 down is about 18 degrees, so y is.
    const double a = std::atan2(double(p.y() - b.y()), double(p.x() - b.x())) * 180.0 / M_PI;
    if ((a > -135 && a <= -45) || (a > 45 && a < 135))
        p.setX(b.x());
    else
        p.setY(b.y());
}

// The crossing of the edge e1-e2 and the segment s1-s2, when both parameters lie in 0..1.
bool IntersectSegments(QPoint e1, QPoint e2, QPoint s1, QPoint s2, QPoint& out) {
    const double d =
        double(s2.y() - s1.y()) * (e2.x() - e1.x()) - double(s2.x() - s1.x()) * (e2.y() - e1.y());
    // Zero means parallel lines or a segment without length, and it would otherwise be divided by.
    if (d == 0)
        return false;
    // t runs along the edge from e1. For the edge 0,0 to 0,100 and the segment -10,50 to 10,50, d
    // is -2000, both parameters are 0.5, and the crossing is 0,50.
    const double t =
        (double(s2.x() - e1.x()) * (s2.y() - s1.y()) - double(s2.y() - e1.y()) * (s2.x() - s1.x())) / d;
    const double u =
        (double(s2.y() - e1.y()) * (e2.x() - e1.x()) - double(s2.x() - e1.x()) * (e2.y() - e1.y())) / d;
    if (t < 0 || t > 1 || u < 0 || u > 1)
        return false;
    out = QPoint(int(e1.x() + t * (e2.x() - e1.x())), int(e1.y() + t * (e2.y() - e1.y())));
    return true;
}

// The box between two points, its width and height their distance (not counting both end pixels).
QRect spanOf(QPoint a, QPoint b) {
    // QRect::right() is one less than left plus width, so callers add the width themselves. Points
    // at 10 and 30 give width 20, right() 29 and the wanted edge 30.
    return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
                 std::abs(a.y() - b.y()));
}

bool shiftHeld(Qt::KeyboardModifiers keys) {
    return keys.testFlag(Qt::ShiftModifier);
}

} // namespace

// These are the bounds W and H that the clamps and the line cutting work against; they follow the
// drawer's print area.
QSize CKBXView::labelPixels() const {
    const RECT& area = m_pDrawer->printArea();
    return QSize(int(area.right - area.left), int(area.bottom - area.top));
}

void CKBXView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->modifiers(), event->position().toPoint());
}

void CKBXView::mouseMoveEvent(QMouseEvent* event) {
    // capture_ is set between press and release, so the pointer's shape is not reconsidered during
    // a drag.
    if (capture_)
        OnMouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
    else
        OnSetCursor(event->position().toPoint());
}

void CKBXView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->modifiers(), event->position().toPoint());
}

void CKBXView::sendSelectionSync() {
    // The count goes up even when no frame is there to be told.
    ++m_nSelectionSyncs;
    if (m_pFrame)
        m_pFrame->SyncObjectSelection();
}

// Called object by object, last in the list first, with hitFound and changed carried between the
// calls. The first object hit sets the hit code for the whole press; objects tried after it can
// still lose their selection here.
void CKBXView::HitObjectOnPress(LabelObject* object, QPoint point, Qt::KeyboardModifiers keys,
                                int selectedAtPress, bool& hitFound, bool& changed) {
    CWinLabelObject* drawing = CWinLabelObject::from(object);
    if (!drawing)
        return;
    int code = drawing->HitTest(POINT{point.x(), point.y()}, m_fZoom) & 0xFFFF;
    if (drawing->IsLine() && code != HitCode::Miss && code != HitCode::Body) {
        m_nSavedBeginCorner = object->anchorCorner;
        // Holds the handle code lying on each corner; entry 0 is a filler because corners count
        // from 1.
        static constexpr int kBeginHandle[5] = {0, 3, 9, 6, 12};
        const int corner = object->anchorCorner;
        // The begin corner is always the fixed end of a dragged line. The swap is recorded by the
        // release, so that it undoes in one step with the resize.
        if (corner >= 1 && corner <= 4 && code == kBeginHandle[corner]) {
            // Subtracting from 5 gives the opposite corner: 1 and 4 trade places, as do 2 and 3.
            // The old corner was saved above, since the release needs it.
            object->anchorCorner = 5 - corner;
            swappedLine_ = object;
        }
    }
    // With several objects selected a handle hit counts as a body hit, so a group can be moved but
    // not resized.
    if (selectedAtPress > 1 && code != HitCode::Miss)
        code = HitCode::Body;
    if (!hitFound && code != HitCode::Miss) {
        if (shiftHeld(keys) && selectedAtPress == 1 && drawing->IsSelected()) {
            drawing->SetSelected(0);
            // Code 0 keeps the following drag from moving the object just deselected. hitFound is
            // still set below, which stops the second pass from selecting it again.
            m_nHitCode = 0;
        } else {
            if (!drawing->IsSelected()) {
                drawing->SetSelected(1);
                // Remembers the object this very press selected, so that the release of a Shift
                // click does not deselect it at once.
                m_pClickedObject = object;
                changed = true;
            }
            m_nHitCode = code;
        }
        if (m_nHitCode == 0)
            changed = true;
        hitFound = true;
    } else if (!shiftHeld(keys) && drawing->IsSelected() && selectedAtPress <= 1) {
        // A single old selection gives way to the new hit. A group is left alone here because the
        // press may be the start of dragging all of it; the release reduces it if no drag
        // followed.
        drawing->SetSelected(0);
        changed = true;
    }
}

void CKBXView::OnLButtonDown(Qt::KeyboardModifiers keys, QPoint client) {
    kbxlog::info(u"Label Edit View:Mouse Down");
    const QPoint documentPoint = client + QPoint(scrollX(), scrollY());
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    const std::vector<LabelObject*> objects = allObjects();
    // The open edit ends before hit testing, so the press works on objects rather than on a text
    // still being typed.
    endInPlaceEditing();
    m_rcRubberBand = QRect();
    m_nHitCode = 0;
    m_pClickedObject = nullptr;
    swappedLine_ = nullptr;
    capture_ = true;
    QPoint p = client;
    ClientToLabel(p);

    bool changed = false;
    if (m_nAddMode == -1) {
        bool hitFound = false;
        const int atPress = int(selected.size());
        // Selected objects are tried first, so their handles can be grabbed even where another
        // object lies over them.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            HitObjectOnPress(*it, p, keys, atPress, hitFound, changed);
        // Code 0 also follows a Shift press that deselected an object, so this pass can run with
        // hitFound already set; it then selects nothing.
        if (m_nHitCode == 0)
            for (auto it = objects.rbegin(); it != objects.rend(); ++it)
                HitObjectOnPress(*it, p, keys, atPress, hitFound, changed);
        // A press on empty ground clears the selection, with or without Shift.
        if (!hitFound && m_nHitCode == 0)
            for (LabelObject* object : objects)
                if (CWinLabelObject* drawing = CWinLabelObject::from(object);
                    drawing && drawing->IsSelected()) {
                    drawing->SetSelected(0);
                    changed = true;
                }
    } else {
        // A new object starts from an empty selection, which also makes singleSelectedLine()
        // return null while it is being drawn.
        for (LabelObject* object : objects)
            if (CWinLabelObject* drawing = CWinLabelObject::from(object); drawing && drawing->IsSelected()) {
                drawing->SetSelected(0);
                changed = true;
            }
    }
    if (changed) {
        viewport()->update();
        sendSelectionSync();
    }
    if (m_nAddMode == -1 && m_nHitCode == 0) {
        m_ptDragStart = m_ptDragCurrent = documentPoint;
    } else {
        m_ptDragStart = m_ptDragCurrent = p;
        const QSize size = labelPixels();
        // A press outside the label gives up the add mode. Dropping the capture as well makes the
        // moves and the release that follow do nothing.
        if (m_nAddMode != -1 && !QRect(0, 0, size.width(), size.height()).contains(p)) {
            m_nAddMode = -1;
            capture_ = false;
            m_ptDragStart = m_ptDragCurrent = QPoint();
        }
    }
}

void CKBXView::OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint client) {
    if (!capture_ || !buttons.testFlag(Qt::LeftButton))
        return;
    m_bConstrain = shiftHeld(keys) ? 1 : 0;
    const QPoint documentPoint = client + QPoint(scrollX(), scrollY());
    if (m_nAddMode == -1 && m_nHitCode == 0) {
        // Shift has no meaning for a rubber band or a body move. The flag has to be cleared, since
        // the release replaces its own point by the drag point when it is set.
        m_bConstrain = 0;
        m_ptDragCurrent = documentPoint;
    } else {
        if (m_nHitCode == HitCode::Body)
            m_bConstrain = 0;
        QPoint p = client;
        ClientToLabel(p);
        LabelObject* line = singleSelectedLine(CKBXDoc::GetSelectedObjects());
        KeepOverhangMargin(p);
        // Mode 5 draws a line, whose end is not clamped: it may leave the label, and the release
        // cuts it at the edge.
        if (m_nAddMode == 5 && !line) {
            if (m_bConstrain)
                snapLineEnd(p, m_ptDragStart);
        } else if (!line) {
            ClampSelectionDrag(p);
        } else {
            ClampLineDrag(p);
            // Snapping comes after the clamps, so a later correction cannot tilt the line again.
            if (m_bConstrain)
                snapLineEnd(p, beginCornerPoint(line, m_fZoom));
        }
        m_ptDragCurrent = p;
    }
    viewport()->update();
    // The scroll test uses the raw pointer position, not the limited drag point, so a drag held
    // back at an edge can still scroll.
    AutoScrollToPoint(documentPoint);
}

// Applies to objects whose GetOutOfArea() is set: part of them has to stay on the label. At zoom 1
// the margin is 10 pixels, so a box dragged to y -40 with height 45 shows 5 and the point is moved
// back down by 5.
void CKBXView::KeepOverhangMargin(QPoint& point) {
    if (m_nAddMode != -1)
        return;
    const int m = int(10 * m_fZoom);
    const QSize size = labelPixels();
    const int W = size.width(), H = size.height();
    const QPoint d = point - m_ptDragStart;
    for (LabelObject* object : CKBXDoc::GetSelectedObjects()) {
        CWinLabelObject* drawing = CWinLabelObject::from(object);
        if (!drawing || !drawing->GetOutOfArea())
            continue;
        FRect r = boxOf(drawing, m_fZoom);
        r.x = std::floor(r.x);
        r.y = std::floor(r.y);
        applyOffset(r, m_nHitCode, d);
        int mx = m, my = m;
        if (drawing->IsLine()) {
            // A line dragged by a handle is cut at the label's edges on release instead.
            if (m_nHitCode != HitCode::Body)
                continue;
            // A line thinner than 10 pixels could not show a margin of 10, so its own extent is
            // asked for: a level line one pixel high needs 1.
            if (r.h < 10)
                my = int(r.h);
            if (r.w < 10)
                mx = int(r.w);
        }
        if (r.y + r.h < float(my))
            point.ry() += int(float(my) - (r.y + r.h));
        if (r.x + r.w < float(mx))
            point.rx() += int(float(mx) - (r.x + r.w));
        if (float(H) - r.y < float(my))
            point.ry() -= int(float(my) - (float(H) - r.y));
        if (float(W) - r.x < float(mx))
            point.rx() -= int(float(mx) - (float(W) - r.x));
    }
}

// Limits a move or resize in three steps: choose the box that sets the limits, apply the minimum
// size, then hold the four edges. Objects that already reach over an edge are gathered apart from
// those inside, because they may stay out but not be pulled out further.
void CKBXView::ClampSelectionDrag(QPoint& point) {
    const QSize size = labelPixels();
    const int W = size.width(), H = size.height();
    if (m_nAddMode != -1) {
        // A new object's corner may lie on the label's far edge itself, as both bounds are
        // included.
        point.setX(std::clamp(point.x(), 0, W));
        point.setY(std::clamp(point.y(), 0, H));
        return;
    }
    // The smallest size a resize may leave: 28 pixels at zoom 1 and 42 at zoom 1.5.
    const int M = int(28 * m_fZoom);
    QRectF u1, u2;
    bool inside = false, outside = false;
    bool outTop = false, outLeft = false, outBottom = false, outRight = false;
    int topLimit = 0, leftLimit = 0, bottomLimit = 0, rightLimit = 0;
    for (LabelObject* object : CKBXDoc::GetSelectedObjects()) {
        CWinLabelObject* drawing = CWinLabelObject::from(object);
        if (!drawing)
            continue;
        const FRect r = boxOf(drawing, m_fZoom);
        // The half pixel and the cut towards zero leave some tolerance: a top of -1.2 still counts
        // as inside, while -1.5 gives -1 and counts as out.
        const bool top = int(r.y + 0.5f) < 0, left = int(r.x + 0.5f) < 0;
        const bool bottom = int(r.y - 0.5f + r.h) > H, right = int(r.x - 0.5f + r.w) > W;
        const QRectF box(r.x, r.y, r.w, r.h);
        if (!top && !left && !bottom && !right) {
            u1 = inside ? u1.united(box) : box;
            inside = true;
            continue;
        }
        outTop = top, outLeft = left, outBottom = bottom, outRight = right;
        if (top)
            topLimit = int(r.y);
        if (left)
            leftLimit = int(r.x);
        if (bottom)
            bottomLimit = int(r.y + r.h);
        if (right)
            rightLimit = int(r.x + r.w);
        u2 = outside ? u2.united(box) : box;
        outside = true;
        if (bottom && u2.bottom() > bottomLimit)
            bottomLimit = int(u2.bottom());
        else if (right && u2.right() > rightLimit)
            rightLimit = int(u2.right());
    }
    if (!inside && !outside)
        return;
    // If at least one object lies inside, the union of those inside sets the limits alone, and the
    // flags of the overhanging ones are dropped.
    const QRectF chosen = inside ? u1 : u2;
    if (inside)
        outTop = outLeft = outBottom = outRight = false;
    FRect r{float(chosen.x()), float(chosen.y()), float(chosen.width()), float(chosen.height())};
    // From here on r is the box as the drag would leave it, and whatever is wrong with it is taken
    // back from the point.
    applyOffset(r, m_nHitCode, point - m_ptDragStart);
    const int code = m_nHitCode;
    const bool dragTop = code != HitCode::Body && (code & HitCode::Top);
    const bool dragLeft = code != HitCode::Body && (code & HitCode::Left);
    const bool dragBottom = code != HitCode::Body && (code & HitCode::Bottom);
    const bool dragRight = code != HitCode::Body && (code & HitCode::Right);

    // With a minimum of 28, a left edge dragged until the width is 20 goes back by 8, while the
    // right edge stays put. Both drag flags are false for a move, so a box that is already
    // narrower can still be moved.
    if (r.w < float(M)) {
        const int shortfall = int(float(M) - r.w);
        if (dragLeft) {
            point.rx() -= shortfall;
            r.x -= float(shortfall);
            r.w += float(shortfall);
        } else if (dragRight) {
            point.rx() += shortfall;
            r.w += float(shortfall);
        }
    }
    if (r.h < float(M)) {
        const int shortfall = int(float(M) - r.h);
        if (dragTop) {
            point.ry() -= shortfall;
            r.y -= float(shortfall);
            r.h += float(shortfall);
        } else if (dragBottom) {
            point.ry() += shortfall;
            r.h += float(shortfall);
        }
    }

    // Three cases for the top. A box that was inside stays inside: a top of -3.2 moves the point
    // by 4, as floor rounds away from the edge. A top that was already out can be dragged as far
    // as it was, to topLimit. A box out at the bottom alone still has its dragged top held at 0.
    if (r.y < 0 && !outTop && !outBottom)
        point.ry() -= int(std::floor(r.y));
    else if (r.y < float(topLimit) && dragTop && outTop)
        point.ry() += int(float(topLimit) - r.y);
    else if (r.y < 0 && dragTop && !outTop)
        point.ry() -= int(std::floor(r.y));
    if (r.x < 0 && !outLeft && !outRight)
        point.rx() -= int(std::floor(r.x));
    else if (r.x < float(leftLimit) && dragLeft && outLeft)
        point.rx() += int(float(leftLimit) - r.x);
    else if (r.x < 0 && dragLeft && !outLeft)
        point.rx() -= int(std::floor(r.x));

    // The bottom follows the same three cases: with H at 100, a bottom of 107 takes the point back
    // by 7. The fraction is cut off, so 100.7 passes as 100.
    const int b = int(r.y + r.h);
    if (b > H && !outTop && !outBottom)
        point.ry() += H - b;
    else if (b > bottomLimit && dragBottom && outBottom)
        point.ry() += bottomLimit - b;
    else if (b > H && dragBottom && !outBottom)
        point.ry() += H - b;
    const int rr = int(r.x + r.w);
    if (rr > W && !outLeft && !outRight)
        point.rx() += W - rr;
    else if (rr > rightLimit && dragRight && outRight)
        point.rx() += rightLimit - rr;
    else if (rr > W && dragRight && !outRight)
        point.rx() += W - rr;
}

// Holds a single line inside the label while it is moved as a whole. Handle drags pass freely,
// since the release cuts the line.
void CKBXView::ClampLineDrag(QPoint& point) {
    if (m_nHitCode != HitCode::Body)
        return;
    LabelObject* line = singleSelectedLine(CKBXDoc::GetSelectedObjects());
    if (!line)
        return;
    const QSize size = labelPixels();
    const int W = size.width(), H = size.height();
    FRect r = boxOf(CWinLabelObject::from(line), m_fZoom);
    // Measured before the offset is applied: a line that already overhangs the top or bottom is
    // not limited vertically, and likewise for the sides.
    const bool top = int(r.y + 0.5f) < 0, left = int(r.x + 0.5f) < 0;
    const bool bottom = int(r.y - 0.5f + r.h) > H, right = int(r.x - 0.5f + r.w) > W;
    applyOffset(r, HitCode::Body, point - m_ptDragStart);
    if (r.y < 0 && !top && !bottom)
        point.ry() -= int(std::floor(r.y));
    if (r.x < 0 && !left && !right)
        point.rx() -= int(std::floor(r.x));
    if (r.y + r.h > float(H) && !top && !bottom)
        point.ry() += H - int(r.y + r.h);
    if (r.x + r.w > float(W) && !left && !right)
        point.rx() += W - int(r.x + r.w);
}

void CKBXView::FitAddRect() {
    const float M = 28 * m_fZoom;
    // These are references, so the corrections change the drag points themselves, which the
    // release goes on to use.
    QPoint& s = m_ptDragStart;
    QPoint& c = m_ptDragCurrent;
    // The box grows in the direction of the drag. At zoom 1 a drag from 100 to 95 lacks 23 and
    // ends at 72; a plain click grows right and down.
    if (float(std::abs(c.x() - s.x())) < M) {
        const int shortfall = int(M - float(std::abs(c.x() - s.x())));
        c.rx() += c.x() < s.x() ? -shortfall : shortfall;
    }
    if (float(std::abs(c.y() - s.y())) < M) {
        const int shortfall = int(M - float(std::abs(c.y() - s.y())));
        c.ry() += c.y() < s.y() ? -shortfall : shortfall;
    }
    const QSize size = labelPixels();
    const int right = std::max(s.x(), c.x()), left = std::min(s.x(), c.x());
    // Both points shift by the same amount, so the size is kept. On a label 200 wide, a click at
    // 190 first spans 190 to 218 and then 172 to 200.
    if (right > size.width()) {
        const int excess = right - size.width();
        s.rx() -= excess;
        c.rx() -= excess;
    } else if (left < 0) {
        s.rx() -= left;
        c.rx() -= left;
    }
    const int bottom = std::max(s.y(), c.y()), top = std::min(s.y(), c.y());
    if (bottom > size.height()) {
        const int excess = bottom - size.height();
        s.ry() -= excess;
        c.ry() -= excess;
    } else if (top < 0) {
        s.ry() -= top;
        c.ry() -= top;
    }
}

// Cuts the line at the label's edges and shrinks rect to the part inside. The result has one bit
// per edge crossed: 1 left, 2 top, 4 right, 8 bottom. The first point is the fixed end, and corner
// tells which corner of the box it takes. In cuts, an edge not crossed holds the second point.
int CKBXView::ClipLineToLabel(int x1, int y1, int x2, int y2, QRect& rect, int corner,
                              std::array<QPoint, 4>* cuts) {
    const QSize size = labelPixels();
    const int W = size.width(), H = size.height();
    const QPoint s1(x1, y1), s2(x2, y2);
    struct Edge {
        bool skip;
        QPoint e1, e2;
    };
    // An edge the first point lies on is skipped, or the start itself would be reported as a
    // crossing.
    const Edge edges[4] = {{x1 == 0, {0, 0}, {0, H}},
                           {y1 == 0, {0, 0}, {W, 0}},
                           {x1 == W, {W, 0}, {W, H}},
                           {y1 == H, {0, H}, {W, H}}};
    std::array<QPoint, 4> at;
    int found = 0;
    for (int i = 0; i < 4; ++i) {
        at[std::size_t(i)] = s2;
        QPoint point;
        if (!edges[i].skip && IntersectSegments(edges[i].e1, edges[i].e2, s1, s2, point)) {
            // A cut on the far edge moves to the last pixel inside, such as 199 for a width of
            // 200, when the box reaches that edge.
            if (i == 2 && rect.left() + rect.width() >= W)
                point.setX(W - 1);
            if (i == 3 && rect.top() + rect.height() >= H)
                point.setY(H - 1);
            at[std::size_t(i)] = point;
            found |= 1 << i;
        }
    }
    const QPoint l = at[0], t = at[1], r = at[2], b = at[3];
    int left = rect.left(), top = rect.top(), right = rect.left() + rect.width(),
        bottom = rect.top() + rect.height();
    // Two bits mean the line passes right through, and the two cuts span the box. One bit means
    // one end is outside. No bits, or more than two, leave the box as it came.
    switch (found) {
    case 1 | 2:
        left = l.x(), top = t.y(), right = t.x(), bottom = l.y();
        break;
    case 1 | 8:
        left = l.x(), top = l.y(), right = b.x(), bottom = b.y();
        break;
    case 1 | 4:
        // Between opposite edges the line may rise or fall, so the smaller and larger y are sorted
        // out here; the case of top and bottom does the same with x.
        left = l.x(), top = std::min(l.y(), r.y()), right = r.x(), bottom = std::max(l.y(), r.y());
        break;
    case 2 | 8:
        left = std::min(t.x(), b.x()), top = t.y(), right = std::max(t.x(), b.x()), bottom = b.y();
        break;
    case 2 | 4:
        left = t.x(), top = t.y(), right = r.x(), bottom = r.y();
        break;
    case 4 | 8:
        left = b.x(), top = r.y(), right = r.x(), bottom = b.y();
        break;
    case 1:
        // A line from 50,50 to -50,100 crosses the left edge at 0,75. Its start is corner 2 and y
        // grows, so the bottom becomes 75 and the box runs from 0,50 to 50,75.
        left = l.x();
        if (corner == 3)
            top = y2, bottom = l.y();
        else if (y1 <= y2 && corner != 1)
            bottom = l.y();
        else
            top = l.y();
        break;
    case 2:
        top = t.y();
        if (corner == 2)
            left = x2, right = t.x();
        else if (x1 <= x2 && corner != 1)
            right = t.x();
        else
            left = t.x();
        break;
    case 4:
        right = r.x();
        if (corner == 4)
            top = y2, bottom = r.y();
        else if (y1 <= y2 && corner != 2)
            bottom = r.y();
        else
            top = r.y();
        break;
    case 8:
        bottom = b.y();
        if (corner == 4)
            left = x2, right = b.x();
        else if (x1 <= x2 && corner != 3)
            right = b.x();
        else
            left = b.x();
        break;
    default:
        break;
    }
    rect = QRect(left, top, right - left, bottom - top);
    if (cuts)
        *cuts = at;
    return found;
}

// Ends the gesture the press began; a release without a capture, such as after a press that was
// given up, does nothing. Which branch runs follows from the add mode, the hit code and whether
// the drag point moved.
void CKBXView::OnLButtonUp(Qt::KeyboardModifiers keys, QPoint client) {
    if (!capture_)
        return;
    capture_ = false;
    QPoint p = client;
    ClientToLabel(p);
    // While Shift constrains the drag, the last snapped point counts, not the raw position of the
    // release.
    if (m_bConstrain)
        p = m_ptDragCurrent;
    const QSize size = labelPixels();
    const int W = size.width(), H = size.height();
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    if (swappedLine_ && history) {
        const std::int32_t swapped = swappedLine_->anchorCorner;
        // The corner swapped by the press is put back first, so that the command starts from the
        // value before the press. This comes ahead of the resize below, which reads the corner
        // again.
        swappedLine_->anchorCorner = m_nSavedBeginCorner;
        addViewCommand(history, new CCmdChangeBeginPos(document_, swappedLine_, swapped));
    }
    swappedLine_ = nullptr;

    if (m_nAddMode == -1 && m_nHitCode == 0) {
        // The band's start is a document point; the label's corner stands still in document points.
        QPoint start = m_ptDragStart - QPoint(scrollX(), scrollY());
        ClientToLabel(start);
        const QRect band = spanOf(start, p);
        bool changed = false;
        for (LabelObject* object : allObjects()) {
            CWinLabelObject* drawing = CWinLabelObject::from(object);
            if (!drawing)
                continue;
            FloatPair pos, sz;
            drawing->GetPosition(pos, m_fZoom);
            drawing->GetSize(sz, m_fZoom);
            int l = int(pos.x), t = int(pos.y), r = int(pos.x + sz.x), b = int(pos.y + sz.y);
            if (drawing->IsLine()) {
                // A line without extent is widened by one pixel, so a vertical line at 40 spans 40
                // to 41.
                if (l == r)
                    ++r;
                if (t == b)
                    ++b;
            }
            // An object has to lie wholly in the band, edges included; touching it is not enough.
            const bool within = l >= band.left() && t >= band.top() && r <= band.left() + band.width() &&
                                b <= band.top() + band.height();
            // Objects outside lose their selection too, so the band replaces the selection. Only
            // differences are applied, and the frame is told just when something changed.
            if ((drawing->IsSelected() != 0) != within) {
                drawing->SetSelected(within ? 1 : 0);
                changed = true;
            }
        }
        if (changed)
            sendSelectionSync();
    } else if (m_nAddMode == -1 && m_ptDragCurrent == m_ptDragStart) {
        // A click that did not become a drag. The press kept the group in case it was going to be
        // moved, so reducing it was left until now.
        if (selected.size() > 1) {
            LabelObject* hit = nullptr;
            for (auto it = selected.rbegin(); it != selected.rend() && !hit; ++it)
                if (CWinLabelObject* drawing = CWinLabelObject::from(*it);
                    drawing && drawing->HitTest(POINT{p.x(), p.y()}, m_fZoom) != HitCode::Miss)
                    hit = *it;
            bool changed = false;
            // A plain click leaves the hit object as the sole selection. With Shift the hit object
            // leaves the group, unless this very press has just added it.
            if (hit && !shiftHeld(keys)) {
                for (LabelObject* object : selected)
                    if (object != hit) {
                        CWinLabelObject::from(object)->SetSelected(0);
                        changed = true;
                    }
            } else if (hit && hit != m_pClickedObject) {
                CWinLabelObject::from(hit)->SetSelected(0);
                changed = true;
            }
            if (changed) {
                sendSelectionSync();
                viewport()->update();
            }
        }
    } else if (m_nAddMode == -1 && m_nHitCode == HitCode::Body) {
        // The offset comes from the limited drag point, so the objects end where the limits
        // allowed: 40 plus an offset of 15 gives 55.
        const QPoint d = m_ptDragCurrent - m_ptDragStart;
        for (LabelObject* object : selected) {
            CWinLabelObject* drawing = CWinLabelObject::from(object);
            if (!drawing || !history)
                continue;
            FloatPair pos;
            drawing->GetPosition(pos, m_fZoom);
            addViewCommand(history, new CCmdMove(document_, object, pos.x + float(d.x()),
                                                 pos.y + float(d.y()), m_fZoom, 1));
        }
    } else if (m_nAddMode == -1 && history) {
        const QPoint d = m_ptDragCurrent - m_ptDragStart;
        for (LabelObject* object : selected) {
            CWinLabelObject* drawing = CWinLabelObject::from(object);
            if (!drawing)
                continue;
            FloatPair pos, sz;
            drawing->GetPosition(pos, m_fZoom);
            drawing->GetSize(sz, m_fZoom);
            // The far edges are noted before the resize command, because they are what a drag at
            // the top or left has to keep in place.
            const float oldRight = pos.x + sz.x, oldBottom = pos.y + sz.y;
            FRect r{pos.x, pos.y, sz.x, sz.y};
            if (drawing->IsLine()) {
                FRect changedBox = r;
                applyOffset(changedBox, m_nHitCode, d);
                const int before = object->anchorCorner;
                int corner = before;
                // A negative size means the dragged end passed the fixed one, so the begin corner
                // is mirrored. A width of 30 dragged by -50 at the right becomes -20, and corner 1
                // turns into 2. The height test mirrors 1 with 3 and 2 with 4 in the same way.
                if (changedBox.w < 0)
                    corner = corner == 1 ? 2 : corner == 2 ? 1 : corner == 3 ? 4 : 3;
                if (changedBox.h < 0)
                    corner = corner == 1 ? 3 : corner == 3 ? 1 : corner == 2 ? 4 : 2;
                // The fixed end is read before the command below changes the corner it is derived
                // from.
                const QPoint fixed = beginCornerPoint(object, m_fZoom);
                if (corner != before)
                    addViewCommand(history, new CCmdChangeBeginPos(document_, object, corner));
                QRect cut = spanOf(fixed, p);
                ClipLineToLabel(fixed.x(), fixed.y(), p.x(), p.y(), cut, corner, nullptr);
                const int cl = cut.left(), ct = cut.top(), cr = cut.left() + cut.width(),
                          cb = cut.top() + cut.height();
                // If the box still reaches outside after the cut, r keeps the line's old box and
                // the corner change is taken back.
                if (ct < 0 || cb > H || cl < 0 || cr > W) {
                    if (corner != before)
                        addViewCommand(history,
                                       new CCmdChangeBeginPos(document_, object, m_nSavedBeginCorner));
                } else {
                    r = FRect{float(cl), float(ct), float(std::abs(cr - cl)), float(std::abs(cb - ct))};
                }
            } else {
                applyOffset(r, m_nHitCode, d);
                if (object->getObjectKind() == LabelObjectKind::Text)
                    m_bCheckTextFit = 1;
            }
            // Whole pixels here and in the size read back, so that the comparisons below do not
            // trip over fractions.
            r.w = std::floor(r.w);
            r.h = std::floor(r.h);
            addViewCommand(history, new CCmdResize(document_, object, r.w, r.h, m_fZoom));
            FloatPair taken;
            // The size is read back because the object may not take what was asked. With the old
            // bottom at 100, a requested height of 60 and a height of 70 taken, y becomes 30 and
            // the bottom stays at 100.
            drawing->GetSize(taken, m_fZoom);
            taken.x = std::floor(taken.x);
            taken.y = std::floor(taken.y);
            if (!drawing->IsLine()) {
                // An object that keeps its own size stays against the fixed edges.
                if (taken.y != r.h && (m_nHitCode & HitCode::Top))
                    r.y = oldBottom - taken.y;
                if (taken.x != r.w && (m_nHitCode & HitCode::Left))
                    r.x = oldRight - taken.x;
            }
            addViewCommand(history, new CCmdMove(document_, object, r.x, r.y, m_fZoom, 1));
        }
    } else if (m_nAddMode != -1) {
        if (m_nAddMode == 5 || singleSelectedLine(selected)) {
            QRect box = spanOf(m_ptDragStart, m_ptDragCurrent);
            std::array<QPoint, 4> cuts;
            const int found = ClipLineToLabel(m_ptDragStart.x(), m_ptDragStart.y(), m_ptDragCurrent.x(),
                                              m_ptDragCurrent.y(), box, 1, &cuts);
            // The press had to start inside the label, so just the far end needs cutting, and it
            // moves to the crossing.
            QPoint end = m_ptDragCurrent;
            for (int i = 0; i < 4; ++i)
                if (found & (1 << i))
                    end = cuts[std::size_t(i)];
            m_ptDragCurrent = end;
        } else {
            FitAddRect();
        }
        // The object is made from the drag points after they were cut or fitted, and before they
        // are reset below.
        CreateObjectFromDrag();
        sendSelectionSync();
        viewport()->update();
    }

    m_nHitCode = 0;
    m_nAddMode = -1;
    // A null start is also how OnSetCursor() knows that no drag is going on.
    m_ptDragStart = m_ptDragCurrent = QPoint();
    if (!m_rcRubberBand.isEmpty()) {
        m_rcRubberBand = QRect();
    }
    viewport()->update();
    // Comes last, when selection and formats are final.
    UpdateFormatToolBar();
}

// Returns a pointer into the application's table, which the caller does not own, or null when the
// mode has no cursor.
const QCursor* CKBXView::GetAddModeCursor() const {
    const CKBXApp* app = CKBXApp::instance();
    if (!app || m_nAddMode < 0 || m_nAddMode == 6)
        return nullptr;
    // The frame mode has no cursor of its own: modes after it use the row before their number.
    const std::size_t row = std::size_t(m_nAddMode > 6 ? m_nAddMode - 1 : m_nAddMode);
    if (row >= app->AddModeCursors.size() || !app->AddModeCursors[row])
        return nullptr;
    return &*app->AddModeCursors[row];
}

// Returns false when the point misses the object, so that the caller goes on with the next one.
bool CKBXView::GetObjectCursor(CWinLabelObject* drawing, QPoint point, int selectedCount,
                               Qt::CursorShape& shape) {
    const int code = drawing->HitTest(POINT{point.x(), point.y()}, m_fZoom) & 0xFFFF;
    if (code == HitCode::Miss)
        return false;
    // Matches the press, which treats a hit on a group as a move whatever handle is under the
    // pointer.
    if (selectedCount > 1) {
        shape = Qt::SizeAllCursor;
        return true;
    }
    switch (code) {
    case 1:
    case 4:
        shape = Qt::SizeVerCursor;
        break;
    case 2:
    case 8:
        shape = Qt::SizeHorCursor;
        break;
    // Codes 3 and 12 are the top left and bottom right handles, which share a diagonal; 6 and 9
    // share the other.
    case 3:
    case 12:
        shape = Qt::SizeFDiagCursor;
        break;
    case 6:
    case 9:
        shape = Qt::SizeBDiagCursor;
        break;
    default:
        shape = Qt::SizeAllCursor;
        return true;
    }
    if (drawing->IsLine() && (shape == Qt::SizeFDiagCursor || shape == Qt::SizeBDiagCursor)) {
        FloatPair s;
        drawing->GetSize(s, 1.0f);
        const int degrees = std::abs(int(std::atan2(double(s.y), double(s.x)) * 180.0 / M_PI));
        if (degrees >= 89 && degrees <= 91)
            shape = Qt::SizeVerCursor;
        else if (degrees <= 1 || degrees >= 179)
            shape = Qt::SizeHorCursor;
    }
    return true;
}

// Returns true when a cursor was set, and false when a drag is under way or the default applies.
bool CKBXView::OnSetCursor(QPoint client) {
    if (!m_ptDragStart.isNull())
        return false;
    // While the in-place editor is open, no object offers a handle: the pointer shows the default.
    if (m_pEditor && m_pEditor->isVisible()) {
        viewport()->unsetCursor();
        return false;
    }
    QPoint p = client;
    ClientToLabel(p);
    if (m_nAddMode == -1) {
        const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
        const std::vector<LabelObject*> objects = allObjects();
        Qt::CursorShape shape = Qt::ArrowCursor;
        bool found = false;
        // The same search order as in the press, so the pointer announces the object a press would
        // take.
        for (auto it = selected.rbegin(); it != selected.rend() && !found; ++it)
            if (CWinLabelObject* drawing = CWinLabelObject::from(*it))
                found = GetObjectCursor(drawing, p, int(selected.size()), shape);
        for (auto it = objects.rbegin(); it != objects.rend() && !found; ++it)
            if (CWinLabelObject* drawing = CWinLabelObject::from(*it))
                found = GetObjectCursor(drawing, p, int(selected.size()), shape);
        if (found) {
            viewport()->setCursor(shape);
            return true;
        }
    } else {
        const QSize size = labelPixels();
        const QCursor* cursor = GetAddModeCursor();
        // Outside the label the default shows, just where a press would give up the add mode.
        if (cursor && QRect(0, 0, size.width(), size.height()).contains(p)) {
            viewport()->setCursor(*cursor);
            return true;
        }
    }
    viewport()->unsetCursor();
    return false;
}

// Brings a document point into view during a drag, moving each axis by just as much as needed.
void CKBXView::AutoScrollToPoint(QPoint document) {
    const QSize client = viewport()->size();
    const QRect visible =
        QRect(QPoint(scrollX(), scrollY()), client) & QRect(0, 0, scrollWidth_, scrollHeight_);
    const QRect reach = QRect(QPoint(0, 0), client) | QRect(0, 0, scrollWidth_, scrollHeight_);
    // Nothing happens for a point already visible, or for one outside both the scrollable area and
    // the viewport's size.
    if (visible.contains(document) || !reach.contains(document))
        return;
    bool scrolled = false;
    if (scrollHeight_ > client.height()) {
        if (document.y() < visible.top()) {
            verticalScrollBar()->setValue(document.y());
            scrolled = true;
        } else if (document.y() > visible.bottom()) {
            // Puts the point on the last visible row: with a height of 300 and y at 350, the bar
            // goes to 51 and rows 51 to 350 show.
            verticalScrollBar()->setValue(document.y() - client.height() + 1);
            scrolled = true;
        }
    }
    if (scrollWidth_ > client.width()) {
        if (document.x() < visible.left()) {
            horizontalScrollBar()->setValue(document.x());
            scrolled = true;
        } else if (document.x() > visible.right()) {
            horizontalScrollBar()->setValue(document.x() - client.width() + 1);
            scrolled = true;
        }
    }
    if (scrolled) {
        // The stored band rectangle belongs to the old scroll position, so it is dropped and the
        // view is painted anew.
        m_rcRubberBand = QRect();
        viewport()->update();
    }
}
