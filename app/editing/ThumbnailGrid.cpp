/*
 * Works out which row of a thumbnail grid is shown first and which item is selected. Clicks and
 * keys change selection and then call ensureVisible, which moves position no further than needed.
 * wheel and scroll change position alone, so the selection may leave the view.
 */
#include "ThumbnailGrid.h"

#include <algorithm>

int ThumbnailGrid::maximum() const {
    return std::max(rows() - 1, 0);
}

int ThumbnailGrid::page() const {
    return std::min(maximum() + 1, visibleRows_);
}

int ThumbnailGrid::lastPosition() const {
    // With 23 items in 5 columns and 4 visible rows there are 5 rows, so maximum is 4, page 4 and
    // the result 1. An empty list gives 0.
    return std::max(maximum() - (page() - 1), 0);
}

int ThumbnailGrid::clampPosition(int value) const {
    return std::clamp(value, 0, lastPosition());
}

void ThumbnailGrid::setupScroll() {
    position = std::max(std::min(selection / columns_, lastPosition()), 0);
}

int ThumbnailGrid::itemAt(QPoint point, QSize client) const {
    const int width = cellWidth(client);
    const int height = cellHeight(client);
    if (width <= 0 || height <= 0 || point.x() < 0 || point.y() < 0)
        return -1;
    // Integer division can leave spare pixels at the edge: 203 pixels in 5 columns make cells of
    // 40, and x 202 would give column 5 without the clamp.
    const int row = std::clamp(point.y() / height, 0, visibleRows_ - 1);
    const int column = std::clamp(point.x() / width, 0, columns_ - 1);
    const int index = itemAtCell(row, column);
    return index < itemCount_ ? index : -1;
}

bool ThumbnailGrid::click(QPoint point, QSize client) {
    const int index = itemAt(point, client);
    if (index < 0)
        return false;
    selection = index;
    ensureVisible();
    return true;
}

void ThumbnailGrid::key(Key pressed) {
    switch (pressed) {
    case kLeft:
        --selection;
        break;
    case kRight:
        ++selection;
        break;
    case kUp:
        if (selection >= columns_)
            selection -= columns_;
        break;
    case kDown:
        if (selection + columns_ <= itemCount_ - 1)
            selection += columns_;
        break;
    case kHome:
        selection = 0;
        break;
    case kEnd:
        selection = itemCount_ - 1;
        break;
    case kPageUp:
    case kPageDown: {
        int scrolled = position;
        // Goes row by row so that the selection keeps its column and stops where no item follows.
        // With 23 items in 5 columns, page down from item 3 passes 8 and 13 and stops at 18.
        for (int step = 0; step < visibleRows_; ++step) {
            if (pressed == kPageUp && selection >= columns_) {
                selection -= columns_;
                --scrolled;
            } else if (pressed == kPageDown && selection + columns_ <= itemCount_ - 1) {
                selection += columns_;
                ++scrolled;
            }
        }
        position = clampPosition(scrolled);
        break;
    }
    }
    // Left on the first item and Right on the last step out by one and are brought back here. An
    // empty list is handled apart because std::clamp needs an upper bound not below the lower.
    selection = itemCount_ > 0 ? std::clamp(selection, 0, itemCount_ - 1) : 0;
    ensureVisible();
}

void ThumbnailGrid::wheel(int delta) {
    position = clampPosition(position - delta / 120);
}

void ThumbnailGrid::scroll(ScrollAction action, int trackPosition) {
    int next = position;
    switch (action) {
    case kLineUp:
        next -= 1;
        break;
    case kLineDown:
        next += 1;
        break;
    case kPageUpAction:
        next -= page();
        break;
    case kPageDownAction:
        next += page();
        break;
    case kTrack:
        next = trackPosition;
        break;
    case kTop:
        next = 0;
        break;
    case kBottom:
        next = lastPosition();
        break;
    }
    position = clampPosition(next);
}

void ThumbnailGrid::ensureVisible() {
    const int row = selection / columns_;
    if (row < position)
        position = row;
    else if (row > position + visibleRows_ - 1)
        position = row - (visibleRows_ - 1);
}
