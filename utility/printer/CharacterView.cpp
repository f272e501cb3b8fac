// Edits a grid of 0/1 dots by mouse, keys and whole-grid operations, and converts the framed part
// of it to and from packed font bytes. Mouse points pass through cellAt to become cells, and
// paintEvent draws the same cells through cellRect. An undoable edit first calls Memory, then
// changes points_, then calls Send_CheckMessage and update; the order matters because memory_ must
// hold the state before the change. form_ moves the frame through firstRow and firstColumn, while
// dots outside the frame stay in the grid but do not reach the exported bytes.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CharacterView.cpp"
#include "CharacterView.h"

#include "CodePageListFunc.h"
#include "MyUtil.h"
#include "UtlLog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

CCharacterView::CCharacterView(QWidget* parent)
    : CCodePageGridView(parent), points_(kRows, std::vector<int>(kColumns, 0)) {
    UTL_LOG_IN();
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

int CCharacterView::SetDisplayForm(int form) {
    UTL_LOG_IN();
    form_ = form ? 1 : 0;
    update();
    return 0;
}

QRect CCharacterView::gridArea() const {
    return rect().adjusted(2, 2, -2, -2);
}

QRect CCharacterView::cellRect(int row, int column) const {
    const QRect g = gridArea();
    const int w = g.width(), h = g.height();
    // Multiplying before dividing spreads the remainder over the cells and lets neighbours share
    // an edge without gap or overlap. With a width of 100, column 0 covers offsets 0 to 5 and
    // column 3 covers 18 to 24, one pixel more.
    const int left = g.left() + column * w / kColumns, right = g.left() + (column + 1) * w / kColumns;
    const int top = g.top() + row * h / kRows, bottom = g.top() + (row + 1) * h / kRows;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QPoint CCharacterView::cellAt(QPoint p) const {
    const QRect g = gridArea();
    const int w = std::max(g.width(), 2), h = std::max(g.height(), 2);
    const int a = std::clamp(p.x() - g.left(), 0, w - 1), b = std::clamp(p.y() - g.top(), 0, h - 1);
    return QPoint(Calc_ScaleValue(a, w, kColumns * 10) / 10, Calc_ScaleValue(b, h, kRows * 10) / 10);
}

void CCharacterView::Memory() {
    UTL_LOG_IN();
    memory_ = points_;
}

void CCharacterView::Clear() {
    UTL_LOG_IN();
    for (auto& row : points_)
        std::fill(row.begin(), row.end(), 0);
    Send_CheckMessage();
    update();
}

void CCharacterView::OnBtnClear() {
    UTL_LOG_IN();
    Memory();
    Clear();
}

void CCharacterView::Undo() {
    UTL_LOG_IN();
    if (Is_MemoryEmpty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        UTL_ASSERT(0);
        return;
    }
    points_ = std::move(memory_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. Is_MemoryEmpty
    // then reports that there is no further step, before the owner is told of the change.
    memory_.clear();
    Send_CheckMessage();
    update();
}

void CCharacterView::Move(int direction) {
    UTL_LOG_IN();
    Memory();
    // Cells are overwritten while their neighbours are still to be read, so the source must be a
    // copy: moving down in place would carry the emptied row 0 into all the rows.
    const Grid copy = points_;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            int& cell = points_[std::size_t(r)][std::size_t(c)];
            switch (direction) {
            case 0:
                // A dot in row 5 lands in row 4, because row 4 reads the row below it. The row or
                // column that has no source becomes 0, and dots pushed over the edge come back
                // only through Undo.
                cell = r + 1 < kRows ? copy[std::size_t(r + 1)][std::size_t(c)] : 0;
                break;
            case 1:
                cell = r > 0 ? copy[std::size_t(r - 1)][std::size_t(c)] : 0;
                break;
            case 2:
                cell = c + 1 < kColumns ? copy[std::size_t(r)][std::size_t(c + 1)] : 0;
                break;
            case 3:
                cell = c > 0 ? copy[std::size_t(r)][std::size_t(c - 1)] : 0;
                break;
            default:
                break;
            }
        }
    if (direction < 0 || direction > 3)
        UTL_ASSERT(0);
    Send_CheckMessage();
    update();
}

int CCharacterView::Is_Empty() const {
    for (const auto& row : points_)
        if (std::find(row.begin(), row.end(), 1) != row.end())
            return 0;
    return 1;
}

void CCharacterView::Get_CharViewData(std::uint8_t* buffer, int& size) const {
    UTL_LOG_IN();
    if (!buffer) {
        size = dataSize();
        return;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(std::max(size, 0)));
    const int width = form_ == 0 ? 12 : 8, height = form_ == 0 ? 24 : 16, perRow = form_ == 0 ? 2 : 1;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // For 12 x 24, dot r = 3, c = 9 goes to byte 3 * 2 + 1 = 7 as bit 1 (0x02) and is read
            // from grid row 5, column 11. Dots that fall past the caller's size are left out
            // rather than written.
            const int at = r * perRow + c / 8;
            if (at >= std::min(size, dataSize())) {
                UTL_ASSERT(0);
                continue;
            }
            if (points_[std::size_t(firstRow() + r)][std::size_t(firstColumn() + c)] == 1)
                buffer[at] = static_cast<std::uint8_t>(buffer[at] | (1u << (c % 8)));
        }
}

void CCharacterView::Set_Pointarray_FromData(const std::uint8_t* data, int /*length*/, int keep) {
    UTL_LOG_IN();
    // Taken before Clear so that Undo brings back the grid from before the load. Null data with
    // keep 0 thus leaves an empty grid that can still be undone.
    Memory();
    if (!keep)
        Clear();
    if (data) {
        const int width = form_ == 0 ? 12 : 8, height = form_ == 0 ? 24 : 16, perRow = form_ == 0 ? 2 : 1;
        // Only 1 bits are written, so with keep set the loaded character is laid over the old
        // dots. For 8 x 16, a first byte of 0x81 sets columns 4 and 11 of row 6.
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                if ((data[r * perRow + c / 8] >> (c % 8)) & 1)
                    points_[std::size_t(firstRow() + r)][std::size_t(firstColumn() + c)] = 1;
    }
    Send_CheckMessage();
    update();
}

int CCharacterView::SetPrevPointArray(QPoint point, int mode) {
    const QPoint cell = cellAt(point);
    if (cell.y() < 0 || cell.y() >= kRows || cell.x() < 0 || cell.x() >= kColumns) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[h:%d, size:%d, w:%d, element size:%d]",
                LogPrefix(), cell.y(), kRows, cell.x(), kColumns);
        UTL_ASSERT(0);
        Send_CheckMessage();
        return 104;
    }
    if (mode == 0 || mode == 1)
        points_[std::size_t(cell.y())][std::size_t(cell.x())] = mode == 0 ? 1 : 0;
    Send_CheckMessage();
    update();
    return 0;
}

void CCharacterView::SetForcusPointArray(QPoint point) {
    const QPoint cell = cellAt(point);
    focusColumn_ = cell.x();
    focusRow_ = cell.y();
    update();
}

// Draws the dots the pointer skipped between two move events, working in pixels and letting
// SetPrevPointArray map each pixel to its cell. Returns 10 when there is no earlier point or the
// pointer has not moved, which mouseMoveEvent treats as success.
int CCharacterView::FillInTheGaps(QPoint cur, int mode) {
    const QPoint prev = previous_;
    if (prev == QPoint(-1, -1) || prev == cur)
        return 10;
    const int dx = std::max(std::abs(cur.x() - prev.x()), 1), dy = std::max(std::abs(cur.y() - prev.y()), 1);
    // The line between the two corners of a (dx + 1) x (dy + 1) box, without its end pixel, from the
    // previous point toward the current one where both coordinates change.
    QPoint from(0, 0), to(dx, dy);
    if (prev.x() > cur.x() && prev.y() > cur.y()) {
        from = {dx, dy};
        to = {0, 0};
    } else if (prev.x() > cur.x() && prev.y() < cur.y()) {
        from = {dx, 0};
        to = {0, dy};
    } else if (prev.x() < cur.x() && prev.y() > cur.y()) {
        from = {0, dy};
        to = {dx, 0};
    }
    std::vector<std::vector<bool>> box(std::size_t(dy + 1), std::vector<bool>(std::size_t(dx + 1), false));
    // From (10, 20) to (13, 18) the box is 4 x 3 and the line runs from (0, 2) to (3, 0). It marks
    // (0, 2), (1, 1) and (2, 1), which are the view points (10, 20), (11, 19) and (12, 19); the
    // end point is left to the caller.
    int x = from.x(), y = from.y();
    const int sx = to.x() > x ? 1 : -1, sy = to.y() > y ? 1 : -1;
    const int ax = std::abs(to.x() - x), ay = -std::abs(to.y() - y);
    int err = ax + ay;
    while (x != to.x() || y != to.y()) {
        box[std::size_t(y)][std::size_t(x)] = true;
        const int e2 = 2 * err;
        if (e2 >= ay) {
            err += ay;
            x += sx;
        }
        if (e2 <= ax) {
            err += ax;
            y += sy;
        }
    }
    int result = 0;
    const int left = std::min(prev.x(), cur.x()), top = std::min(prev.y(), cur.y());
    for (int row = 0; row <= dy; ++row)
        for (int col = 0; col <= dx; ++col)
            if (box[std::size_t(row)][std::size_t(col)])
                result = SetPrevPointArray(QPoint(left + col, top + row), mode);
    return result;
}

void CCharacterView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const bool left = event->button() == Qt::LeftButton;
    // Copied at the press and not during the move, so one whole stroke is one undo step.
    Memory();
    const QPoint cell = cellAt(p);
    focusColumn_ = cell.x();
    focusRow_ = cell.y();
    previous_ = p;
    (left ? leftDrag_ : rightDrag_) = 1;
    SetPrevPointArray(p, left ? 0 : 1);
    setFocus(Qt::MouseFocusReason);
}

void CCharacterView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (!rect().contains(p)) {
        // The point is kept although nothing is drawn, so a drag that re-enters the view continues
        // from where the pointer was last seen outside.
        previous_ = p;
        return;
    }
    if (!leftDrag_ && !rightDrag_)
        return;
    const int mode = leftDrag_ ? 0 : 1;
    SetForcusPointArray(p);
    const int r = FillInTheGaps(p, mode);
    if (r == 0 || r == 10) {
        SetPrevPointArray(p, mode);
        previous_ = p;
    }
}

void CCharacterView::mouseReleaseEvent(QMouseEvent* event) {
    int& drag = event->button() == Qt::LeftButton ? leftDrag_ : rightDrag_;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    if (drag) {
        drag = 0;
        // Forgetting the point keeps a later fill from joining two strokes. If the other button is
        // still down, its next move finds no earlier point and draws just its own dot.
        previous_ = {-1, -1};
    }
}

void CCharacterView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (swallowed(event)) {
        event->accept();
        return;
    }
    const bool inside = focusRow_ >= 0 && focusRow_ < kRows && focusColumn_ >= 0 && focusColumn_ < kColumns;
    if (!inside) {
        UTL_ASSERT(0);
    } else {
        switch (key) {
        case Qt::Key_Space:
            Memory();
            points_[std::size_t(focusRow_)][std::size_t(focusColumn_)] = 1;
            break;
        case Qt::Key_Delete:
            Memory();
            points_[std::size_t(focusRow_)][std::size_t(focusColumn_)] = 0;
            break;
        case Qt::Key_Left:
            --focusColumn_;
            break;
        case Qt::Key_Right:
            ++focusColumn_;
            break;
        case Qt::Key_Up:
            --focusRow_;
            break;
        case Qt::Key_Down:
            ++focusRow_;
            break;
        default:
            break;
        }
    }
    // An arrow key can step one cell out, to -1 or 16 for the column; clamping stops it at the
    // edge and keeps the focus valid as an index for the next key.
    focusColumn_ = std::clamp(focusColumn_, 0, kColumns - 1);
    focusRow_ = std::clamp(focusRow_, 0, kRows - 1);
    Send_CheckMessage();
    update();
    // Tab and the rest go on to the sheet.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        QWidget::keyPressEvent(event);
    else
        event->accept();
}

void CCharacterView::paintEvent(QPaintEvent*) {
    QImage buffer(size(), QImage::Format_RGB32);
    QPainter p(&buffer);
    const QRect r = rect();
    const QColor green(73, 176, 59), red(255, 0, 0);
    p.fillRect(r, Qt::white);
    // Sunken border, then the green frame inside it.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(green);
    p.drawRect(r.adjusted(1, 1, -2, -2));
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col)
            if (points_[std::size_t(row)][std::size_t(col)] == 1)
                p.fillRect(cellRect(row, col), Qt::black);
    const QRect g = gridArea();
    // For 12 x 24 the red lines fall on rows 2 and 26 and columns 2 and 14; for 8 x 16 on rows 6
    // and 22 and columns 4 and 12. The lines below use the same rounding as cellRect, so they meet
    // the cell edges.
    const int hLines[2] = {firstRow(), kRows - firstRow()},
              vLines[2] = {firstColumn(), kColumns - firstColumn()};
    for (int j = 1; j < kRows; ++j) {
        const int y = g.top() + j * g.height() / kRows;
        p.setPen(j == hLines[0] || j == hLines[1] ? red : green);
        p.drawLine(r.left() + 2, y, r.left() + r.width() - 3, y);
    }
    for (int j = 1; j < kColumns; ++j) {
        const int x = g.left() + j * g.width() / kColumns;
        p.setPen(j == vLines[0] || j == vLines[1] ? red : green);
        p.drawLine(x, r.top() + 2, x, r.top() + r.height() - 3);
    }
    const QColor frame =
        focus_ ? palette().color(QPalette::Highlight) : palette().color(QPalette::PlaceholderText);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    const QRect cell = cellRect(focusRow_, focusColumn_).adjusted(0, 0, 1, 1);
    p.drawRect(cell.adjusted(0, 0, -1, -1));
    p.drawRect(cell.adjusted(-1, -1, 0, 0));
    p.end();
    QPainter(this).drawImage(0, 0, buffer);
}
