// Draws a bar with three dots and lets the user drag it between a preview and a tree. A left press
// stores the grip point and grabs the mouse, moves report the wanted position through onMove, and
// release ends the grab. The bar does not move itself while dragging: Move_Position does that and
// fits both neighbours to it.
#define KBX_LOG_SOURCE ".\\MySpriter.cpp"
#include "MySpriter.h"

#include "DocPageHelpers.h"

#include <QMouseEvent>
#include <QPainter>

CMySpriter::CMySpriter(QWidget* parent) : QWidget(parent) {
    KBX_UILOG_IN();
    setCursor(Qt::SizeVerCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMySpriter::~CMySpriter() {
    KBX_UILOG_IN();
}

void CMySpriter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const int side = height();
    QRect square((width() - side) / 2, 0, side, side);
    square.adjust(1, 1, -1, -1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Shadow));
    const int d = square.width() - 1;
    // One dot sits in the centre and the others three bar heights to either side.
    for (int shift : {0, -3 * side, 3 * side})
        painter.drawEllipse(QRect(square.left() + shift, square.top(), d, d));
}

void CMySpriter::mousePressEvent(QMouseEvent* event) {
    KBX_UILOG_IN();
    if (event->button() != Qt::LeftButton)
        return;
    m_ptGrip = event->position().toPoint();
    m_captured = true;
    grabMouse();
}

void CMySpriter::mouseMoveEvent(QMouseEvent* event) {
    if (!m_captured || !parentWidget())
        return;
    // Taking off the grip point keeps the same spot of the bar under the cursor.
    const QPoint topLeft = mapToParent(event->position().toPoint() - m_ptGrip);
    // Each coordinate is cut to 16 bits: x 0 and y 200 give 0x00C80000. A negative value becomes
    // its 16-bit two's complement form.
    if (onMove)
        onMove((static_cast<unsigned>(topLeft.y()) & 0xFFFF) << 16 |
               (static_cast<unsigned>(topLeft.x()) & 0xFFFF));
}

void CMySpriter::mouseReleaseEvent(QMouseEvent*) {
    KBX_UILOG_IN();
    if (m_captured) {
        m_captured = false;
        releaseMouse();
    }
}

// QWidget's own version would call mousePressEvent, so this override keeps a double click from
// starting a drag.
void CMySpriter::mouseDoubleClickEvent(QMouseEvent*) {
    KBX_UILOG_IN();
}

void CMySpriter::Move_Position(QWidget* page, int, int y) {
    KBX_UILOG_IN();
    if (!page)
        return;
    QWidget* preview = page->findChild<QWidget*>(QString::number(kPreviewId), Qt::FindDirectChildrenOnly);
    QWidget* tree = page->findChild<QWidget*>(QString::number(kTreeId), Qt::FindDirectChildrenOnly);
    if (!preview || !tree)
        return;
    const QRect a = preview->geometry(), b = tree->geometry();
    // Qt's bottom() is the last pixel row; the Windows rectangle ends one row below it.
    int top = std::min(y, b.bottom() + 1 - 32);
    // The upper limit is applied last and wins if both cannot hold. With the preview's top at 0
    // and the tree ending at 400, y 390 becomes 368 and y 10 becomes 32.
    top = std::max(top, a.top() + 32);
    if (top != geometry().top())
        move(geometry().left(), top);
    if (a.bottom() + 1 != top)
        preview->resize(a.width(), top - a.top());
    const int barBottom = top + height();
    // The tree's lower edge stays where it is; only its top and height change.
    if (b.top() != barBottom)
        tree->setGeometry(b.left(), barBottom, b.width(), b.bottom() + 1 - barBottom);
}
