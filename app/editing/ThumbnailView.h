#pragma once
// ThumbnailView: the scrolling thumbnail grid of the clip-art browser and the frame picker. It keeps the
// grid's scroll position and the scroll bar in step, handles the mouse, the wheel and the selection keys, and
// paints cell by cell through the kind's paintItem. The area after the last item is painted white.

#include "ThumbnailGrid.h"

#include <QAbstractScrollArea>

class QPainter;

// The translucent selection mark over a thumbnail: the menu-highlight colour with a focus frame, blended at
// alpha 192 of 255, whether or not the view has the focus.
void DrawSelectionHighlight(QPainter& painter, const QRect& rect);

class ThumbnailView : public QAbstractScrollArea {
    Q_OBJECT
public:
    ThumbnailView(int columns, int visibleRows, QWidget* parent = nullptr);

    ThumbnailGrid& grid() { return grid_; }
    const ThumbnailGrid& grid() const { return grid_; }
    // Takes the grid's range, page and position into the scroll bar and repaints.
    void syncScrollBar();

signals:
    // A double click on an item (the command message to the parent).
    void itemActivated(int index);

protected:
    // Paints one item into its cell (the painter's origin is the cell's top-left corner).
    virtual void paintItem(QPainter& painter, int index, QSize cell) = 0;
    // Called on a left press before the selection moves.
    virtual void onMouseDown() {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void scrolled(int value);

    ThumbnailGrid grid_;
    bool syncing_ = false;
};
