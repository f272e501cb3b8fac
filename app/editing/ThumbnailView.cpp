/*
 * Draws a ThumbnailGrid in a scroll area and turns Qt input events into calls on it. The grid
 * holds selection and position; the mouse, wheel and key handlers change it and then call
 * syncScrollBar, which copies its state to the bar and schedules a repaint. Movements of the bar
 * come back through scrolled. Code that changes the grid through grid() has to call syncScrollBar
 * itself.
 */
#include "ThumbnailView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

void DrawSelectionHighlight(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setOpacity(192.0 / 255.0);
    painter.fillRect(rect, QColor(51, 153, 255)); // the menu-highlight colour
    QPen focus(Qt::black, 1, Qt::DotLine);
    painter.setPen(focus);
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, where
    // the cell's clip would cut the right and bottom lines off.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

ThumbnailView::ThumbnailView(int columns, int visibleRows, QWidget* parent)
    : QAbstractScrollArea(parent), grid_(columns, visibleRows) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // An always visible bar keeps the viewport width, and with it the cell width, the same whether
    // or not the list scrolls.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
    // viewport.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ThumbnailView::scrolled);
}

void ThumbnailView::syncScrollBar() {
    // setRange may clamp the bar's value and emit valueChanged at once. If the bar stood at 6 and
    // the range shrinks to 2, scrolled would write 2 into the grid before its own position is read
    // below.
    syncing_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, grid_.lastPosition());
    bar->setPageStep(grid_.page());
    bar->setSingleStep(1);
    bar->setValue(grid_.position);
    bar->setEnabled(grid_.scrollEnabled());
    syncing_ = false;
    viewport()->update();
}

void ThumbnailView::scrolled(int value) {
    if (syncing_)
        return;
    grid_.scroll(ThumbnailGrid::kTrack, value);
    viewport()->update();
}

void ThumbnailView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QSize client = viewport()->size();
    const QSize cell(grid_.cellWidth(client), grid_.cellHeight(client));
    painter.fillRect(viewport()->rect(), Qt::white);
    if (cell.isEmpty())
        return;
    for (int row = 0; row < grid_.visibleRows(); ++row) {
        for (int column = 0; column < grid_.columns(); ++column) {
            const int index = grid_.itemAtCell(row, column);
            // Indexes rise from cell to cell, so the first one past the end finishes the painting;
            // the rest is already white.
            if (index >= grid_.itemCount())
                return;
            // The save and restore around each cell undo the translation, the clip and whatever
            // paintItem leaves set.
            painter.save();
            painter.translate(column * cell.width(), row * cell.height());
            painter.setClipRect(QRect(QPoint(0, 0), cell));
            painter.fillRect(QRect(QPoint(0, 0), cell), Qt::white);
            paintItem(painter, index, cell);
            if (index == grid_.selection)
                DrawSelectionHighlight(painter, QRect(QPoint(0, 0), cell));
            painter.restore();
        }
    }
}

void ThumbnailView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Runs on each left press that arrives here, even one that hits no item.
    onMouseDown();
    setFocus(Qt::MouseFocusReason);
    if (grid_.click(event->position().toPoint(), viewport()->size()))
        syncScrollBar();
}

void ThumbnailView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    if (grid_.click(event->position().toPoint(), viewport()->size())) {
        syncScrollBar();
        // repaint draws at once, where update would only queue it, so the new selection is on
        // screen before the slots of itemActivated run.
        viewport()->repaint();
        emit itemActivated(grid_.selection);
    }
}

void ThumbnailView::wheelEvent(QWheelEvent* event) {
    grid_.wheel(event->angleDelta().y());
    syncScrollBar();
    event->accept();
}

void ThumbnailView::keyPressEvent(QKeyEvent* event) {
    ThumbnailGrid::Key pressed;
    switch (event->key()) {
    case Qt::Key_Left:
        pressed = ThumbnailGrid::kLeft;
        break;
    case Qt::Key_Right:
        pressed = ThumbnailGrid::kRight;
        break;
    case Qt::Key_Up:
        pressed = ThumbnailGrid::kUp;
        break;
    case Qt::Key_Down:
        pressed = ThumbnailGrid::kDown;
        break;
    case Qt::Key_Home:
        pressed = ThumbnailGrid::kHome;
        break;
    case Qt::Key_End:
        pressed = ThumbnailGrid::kEnd;
        break;
    case Qt::Key_PageUp:
        pressed = ThumbnailGrid::kPageUp;
        break;
    case Qt::Key_PageDown:
        pressed = ThumbnailGrid::kPageDown;
        break;
    // Keys the grid has no use for go to the base class, so that keys such as Escape can travel on
    // to the parent.
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    grid_.key(pressed);
    syncScrollBar();
    event->accept();
}

void ThumbnailView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ThumbnailView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
