// Draws a grid of 16 by 14 character cells from a one-bit image, with a selected cell, greyed
// cells and a balloon that enlarges the character under the pointer. Mouse and keys move the
// selection in column_ and row_ and report it through Send_CheckMessage; the hovered cell is kept
// apart in hover_. The handlers change this state and call update, and paintEvent draws everything
// anew from it. cellRect and cellAt translate between cells and pixels and must stay in step with
// each other and with the grid lines.
#define KBX_LOG_SOURCE ".\\utility\\printer\\AllCharacterView.cpp"
#include "AllCharacterView.h"

#include "CodePageListFunc.h"
#include "MyUtil.h"
#include "UtlLog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTransform>

#include <algorithm>

namespace {

constexpr int kColumns = 16, kRows = 14;

// Scales a length meant for 96 dpi and does not shrink below it: at 144 dpi 75 becomes 112.
// Without a screen 96 dpi is assumed.
int scaled(const QWidget* w, int n) {
    const QScreen* s = w->screen();
    const int dpi = s ? std::max(96, static_cast<int>(s->logicalDotsPerInchX())) : 96;
    return n * dpi / 96;
}

// The balloon's outline: a rounded rectangle with a tail of height k whose tip points at tipX below it (above
// false: above it). A tail that reaches into a corner takes that corner's place: its side runs straight to
// the edge and the corner stays square.
QPainterPath balloonPath(const QRect& box, int tipX, int k, bool above) {
    const double l = box.left(), t = box.top(), r = box.left() + box.width(), b = box.top() + box.height();
    // k is the corner radius as well as the tail's height, and w is half the tail's base: k = 8
    // gives corners 16 across and a base of 9.6.
    const double d = 2.0 * k, w = k * 6.0 / 5.0 * 0.5, tipY = b + k;
    QPainterPath path;
    path.moveTo(l, t + k);
    // The outline runs clockwise (negative sweep) from the left edge; each branch below has to end
    // on the left edge for closeSubpath to finish it.
    path.arcTo(QRectF(l, t, d, d), 180, -90);
    path.lineTo(r - k, t);
    path.arcTo(QRectF(r - d, t, d, d), 90, -90);
    path.lineTo(r, b - k);
    if (tipX - w < l + k) {
        path.arcTo(QRectF(r - d, b - d, d, d), 0, -90);
        path.lineTo(std::max(l + k, tipX + w), b);
        path.lineTo(tipX, tipY);
        path.lineTo(l, b - k);
    } else if (tipX + w > r - k) {
        path.lineTo(tipX, tipY);
        path.lineTo(std::min(r - k, tipX - w), b);
        path.lineTo(l + k, b);
        path.arcTo(QRectF(l, b - d, d, d), 270, -90);
    } else {
        path.arcTo(QRectF(r - d, b - d, d, d), 0, -90);
        path.lineTo(tipX + w, b);
        path.lineTo(tipX, tipY);
        path.lineTo(tipX - w, b);
        path.lineTo(l + k, b);
        path.arcTo(QRectF(l, b - d, d, d), 270, -90);
    }
    // The mirroring maps y to t + b - y: the box keeps its place and the tip moves from b + k to t
    // - k.
    path.closeSubpath();
    // Below the cell the same shape upside down: the tail rises from the top edge.
    return above ? path : QTransform(1, 0, 0, -1, 0, t + b).map(path);
}

} // namespace

CAllCharacterView::CAllCharacterView(QWidget* parent) : CCodePageGridView(parent) {
    UTL_LOG_IN();
    // Without tracking, moves would arrive just while a button is held, and the balloon would not
    // follow the pointer.
    setMouseTracking(true);
}

void CAllCharacterView::Set_CharType(int type, const std::uint8_t* image, int length) {
    UTL_LOG_IN();
    type_ = type;
    // The pointer is kept and the bytes are not copied, so the caller must keep the image alive
    // while it is shown.
    image_ = image;
    length_ = image ? length : 0;
    update();
}

void CAllCharacterView::Set_DrawImageRect(const QRect& rect) {
    UTL_LOG_IN();
    // Keeps the size alone; the image is drawn from the widget's top left corner.
    imageRect_ = QRect(0, 0, rect.width(), rect.height());
}

void CAllCharacterView::Get_Pos(int& column, int& row) const {
    UTL_LOG_IN();
    column = column_;
    row = row_;
}

int CAllCharacterView::Is_CurrentPos_EnableCel() const {
    UTL_LOG_IN();
    if (!image_)
        return 0;
    if (type_ == 1 && Is_EnableCel(column_, row_) != 1)
        return 0;
    return 1;
}

void CAllCharacterView::resetHover() {
    if (hover_ != QPoint(-1, -1)) {
        hover_ = {-1, -1};
        update();
    }
}

// Both edges come from the full width, so the rounding is spread and neighbours meet without a
// gap: at width 100 the cells start at 0, 6, 12, 18 and 25.
QRect CAllCharacterView::cellRect(int c, int r) const {
    const QRect g = rect();
    const int w = g.width(), h = g.height();
    const int x0 = g.left() + c * w * 10 / (16 * 10), x1 = g.left() + (c + 1) * w * 10 / (16 * 10);
    const int y0 = g.top() + r * h * 10 / (14 * 10), y1 = g.top() + (r + 1) * h * 10 / (14 * 10);
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// The point is clamped into the widget first, and the extent is kept at 2 or more so that a
// collapsed widget does not pass a zero size on. Positions are taken in tenths of a cell, 160
// across and 140 down.
QPoint CAllCharacterView::cellAt(QPoint p) const {
    const int w = std::max(width(), 2), h = std::max(height(), 2);
    const int a = std::clamp(p.x(), 0, w - 1), b = std::clamp(p.y(), 0, h - 1);
    return QPoint(Calc_ScaleValue(a, w, kColumns * 10) / 10, Calc_ScaleValue(b, h, kRows * 10) / 10);
}

QRect CAllCharacterView::balloonRect(bool* aboveOut) const {
    const QRect inner = rect().adjusted(1, 1, -2, -1);
    const QRect cell = cellRect(hover_.x(), hover_.y());
    const int size = scaled(this, 75), gap = scaled(this, 8);
    int t = cell.top() - size - gap;
    bool above = true;
    // At 96 dpi a cell whose top is at 60 would put the balloon at 60 - 75 - 8 = -23, so it goes
    // below the cell.
    if (t < inner.top()) {
        t = cell.bottom() + 1 + gap;
        above = false;
    }
    const int cx = cell.left() + cell.width() / 2;
    // Near the sides the box is pushed inwards and is no longer centred on the cell, which is why
    // the tail's tip is passed to balloonPath separately. The outer max lets the left edge win in
    // a widget narrower than the balloon.
    const int x = std::max(inner.left(), std::min(inner.right() - size, cx - size / 2));
    const int y = std::max(inner.top(), std::min(inner.bottom() - size, t));
    if (aboveOut)
        *aboveOut = above;
    return QRect(x, y, size, size);
}

void CAllCharacterView::paintEvent(QPaintEvent*) {
    QImage buffer(size(), QImage::Format_RGB32);
    QPainter p(&buffer);
    const QRect r = rect();
    // The new buffer's pixels are undefined, so this fill has to come first.
    p.fillRect(r, Qt::white);
    p.setPen(QColor(210, 211, 213));
    for (int j = 1; j < kRows; ++j) {
        const int y = r.top() + j * r.height() * 10 / (14 * 10);
        p.drawLine(r.left(), y, r.right(), y);
    }
    for (int i = 1; i < kColumns; ++i) {
        const int x = r.left() + i * r.width() * 10 / (16 * 10);
        p.drawLine(x, r.top(), x, r.bottom());
    }
    if (image_ && length_ > 0) {
        const int iw = imageRect_.width(), ih = imageRect_.height();
        for (int at = 0; at < length_ && at < kCodePageImageSize; ++at) {
            if (!image_[at])
                continue;
            const int py = at / kCodePageImageRow;
            for (int bit = 0; bit < 8; ++bit) {
                if (!((image_[at] >> bit) & 1))
                    continue;
                // Bit 0 is the leftmost dot of its byte: bit 3 of a row's second byte is dot 11.
                // The image measures 192 by 336 dots, which makes 12 by 24 for a cell.
                const int px = (at % kCodePageImageRow) * 8 + bit;
                const int x0 = imageRect_.left() + px * iw / 192,
                          x1 = imageRect_.left() + (px + 1) * iw / 192;
                const int y0 = imageRect_.top() + py * ih / 336, y1 = imageRect_.top() + (py + 1) * ih / 336;
                // When the image is shrunk, a dot can round to no width or height; it still gets
                // one pixel, so that thin strokes do not vanish.
                if (x0 == x1 || y0 == y1)
                    p.fillRect(x0, y0, 1, 1, Qt::black);
                else
                    p.fillRect(QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)), Qt::black);
            }
        }
    }
    // Grey goes over the dots and grid lines already drawn, and before the selection frame, which
    // therefore stays visible on a disabled cell.
    if (!image_) {
        p.fillRect(r, Qt::lightGray);
    } else if (type_ == 1) {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                if (!Is_EnableCel(x, y))
                    p.fillRect(cellRect(x, y), Qt::lightGray);
    }
    p.setPen(focus_ ? palette().color(QPalette::Highlight) : palette().color(QPalette::PlaceholderText));
    p.setBrush(Qt::NoBrush);
    const QRect sel = cellRect(column_, row_);
    // The first frame lies on the cell's own border pixels, the second one pixel outside them;
    // together they make a line two pixels thick.
    p.drawRect(sel.adjusted(0, 0, -1, -1));
    p.drawRect(sel.adjusted(-1, -1, 0, 0));
    // The balloon of the cell under the pointer.
    if (hover_.x() >= 0 && hover_.y() >= 0 && image_ &&
        (type_ != 1 || Is_EnableCel(hover_.x(), hover_.y()))) {
        bool above = true;
        const QRect b = balloonRect(&above);
        const QRect cell = cellRect(hover_.x(), hover_.y());
        const QPainterPath path = balloonPath(b, cell.left() + cell.width() / 2, scaled(this, 8), above);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(palette().color(QPalette::Light));
        p.setPen(QPen(QColor(77, 77, 77), 1.0));
        p.drawPath(path);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Room for 24 rows of two bytes.
        std::uint8_t font[48] = {};
        int w = 0, h = 0;
        if (zoomCharacter && zoomCharacter(hover_.x(), hover_.y(), font, w, h) && w > 0 && h > 0) {
            QImage glyph(w, h, QImage::Format_RGB32);
            glyph.fill(palette().color(QPalette::Light));
            // A width of 12 takes two bytes a row, a width of 8 takes one.
            const int perRow = w % 8 ? 2 : 1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((font[y * perRow + x / 8] >> (x % 8)) & 1)
                        glyph.setPixel(x, y, qRgb(0, 0, 0));
            const int cw = scaled(this, 3 * w), ch = scaled(this, 3 * h), size = scaled(this, 75);
            // Keeps at least 2 pixels above the glyph: at 96 dpi a height of 24 is drawn 72 high,
            // (75 - 72) / 2 is 1, and so m becomes 2.
            const int m = (size - ch) / 2 > 1 ? (size - ch) / 2 : 2;
            p.drawImage(QRect(b.left() + (size - cw) / 2, b.top() + m, cw, ch), glyph);
        }
    }
    // Finishes painting on the buffer before it is copied to the widget in one step, which avoids
    // flicker.
    p.end();
    QPainter(this).drawImage(0, 0, buffer);
}

void CAllCharacterView::Set_PosFromPoint(QPoint point) {
    const QPoint c = cellAt(point);
    column_ = c.x();
    row_ = c.y();
    Send_CheckMessage();
    update();
}

void CAllCharacterView::mousePressEvent(QMouseEvent* event) {
    UTL_LOG_IN();
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    Set_PosFromPoint(event->position().toPoint());
    (event->button() == Qt::LeftButton ? leftDrag_ : rightDrag_) = 1;
    setFocus(Qt::MouseFocusReason);
    update();
}

void CAllCharacterView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Outside the widget the selection stays put, but the drag flags remain set, so a drag goes on
    // when the pointer returns with the button held.
    if (!rect().contains(p)) {
        resetHover();
        return;
    }
    if (leftDrag_ || rightDrag_)
        Set_PosFromPoint(p);
    const QPoint cell = cellAt(p);
    // Repaints for the balloon when the cell changes, not at each pixel of movement.
    if (cell != hover_) {
        hover_ = cell;
        update();
    }
}

void CAllCharacterView::mouseReleaseEvent(QMouseEvent* event) {
    UTL_LOG_IN();
    if (event->button() == Qt::LeftButton)
        leftDrag_ = 0;
    else if (event->button() == Qt::RightButton)
        rightDrag_ = 0;
}

void CAllCharacterView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    resetHover();
}

void CAllCharacterView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (swallowed(event)) {
        event->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Left:
        --column_;
        break;
    case Qt::Key_Right:
        ++column_;
        break;
    case Qt::Key_Up:
        --row_;
        break;
    case Qt::Key_Down:
        ++row_;
        break;
    default:
        break;
    }
    // A step past the edge is taken back here, without wrapping: Right in column 15 stays in 15.
    // Other keys that were not swallowed also pass through, so they report the unchanged position
    // again.
    column_ = std::clamp(column_, 0, kColumns - 1);
    row_ = std::clamp(row_, 0, kRows - 1);
    Send_CheckMessage();
    update();
    QWidget::keyPressEvent(event);
}
