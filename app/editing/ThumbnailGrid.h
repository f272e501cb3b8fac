#pragma once
// ThumbnailGrid: the arithmetic of a scrolling grid of thumbnails (clip art: 5 columns by 4 visible rows;
// frames: 3 by 3): cells, hit tests, the selection's keys, the scroll range and making the selection visible.
// Widget-free so that it can be tested as tables.

#include <QPoint>
#include <QSize>

class ThumbnailGrid {
public:
    enum Key { kLeft, kRight, kUp, kDown, kHome, kEnd, kPageUp, kPageDown };
    enum ScrollAction { kLineUp, kLineDown, kPageUpAction, kPageDownAction, kTrack, kTop, kBottom };

    ThumbnailGrid(int columns, int visibleRows) : columns_(columns), visibleRows_(visibleRows) {}

    int columns() const { return columns_; }
    int visibleRows() const { return visibleRows_; }
    int itemCount() const { return itemCount_; }
    void setItemCount(int count) { itemCount_ = count < 0 ? 0 : count; }

    // Rows of the whole list, the scroll bar's maximum, page and the last first-visible row.
    int rows() const { return (itemCount_ + columns_ - 1) / columns_; }
    int maximum() const;
    int page() const;
    int lastPosition() const;
    bool scrollEnabled() const { return rows() > visibleRows_; }

    // Scroll position from the selection, as when the view is set up.
    void setupScroll();

    int cellWidth(QSize client) const { return client.width() / columns_; }
    int cellHeight(QSize client) const { return client.height() / visibleRows_; }
    // The item of a visible cell (may be past the last item).
    int itemAtCell(int row, int column) const { return (position + row) * columns_ + column; }
    // The item under a point: a point right of the last column or below the last row counts as that column or
    // row; -1 when no item lies there.
    int itemAt(QPoint point, QSize client) const;

    // A click: selects the item under the point; false when there is none.
    bool click(QPoint point, QSize client);
    // The selection keys; the selection ends within the list and visible.
    void key(Key pressed);
    // Wheel delta in eighths of a degree (120 a notch, positive upwards); the selection stays.
    void wheel(int delta);
    void scroll(ScrollAction action, int trackPosition = 0);
    void ensureVisible();

    int selection = 0;
    int position = 0; // the first visible row

private:
    int clampPosition(int value) const;

    int columns_;
    int visibleRows_;
    int itemCount_ = 0;
};
