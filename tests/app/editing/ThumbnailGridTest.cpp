// The thumbnail grids' arithmetic (clip art 5 x 4, frames 3 x 3) as tables: scroll set-up, keys, clicks,
// the wheel, and where a clip-art image lands in its cell.

#include "app/editing/ThumbnailGrid.h"
#include "app/editing/CClipArtDlg.h"

#include <gtest/gtest.h>

namespace {

// The visible cells; items beyond columns x rows are reached by scrolling.
struct Shape {
    int columns, rows;
};
constexpr Shape kClipArt{5, 4};
constexpr Shape kFrames{3, 3};

// Positions count rows. The last one is the rows needed less the rows shown, at least 0: 21 items
// in 5 columns need 5 rows, 5 - 4 = 1. The page is the rows in use, held between 1 and the rows
// shown, so an empty folder still gives 1. The position is the selection's row, capped at the last
// position.
TEST(ThumbnailGrid, ScrollRangeFollowsTheRowCount) {
    struct Row {
        Shape shape;
        int items, selection;
        int lastPosition, page, position;
        bool enabled;
        const char* why;
    };
    const Row rows[] = {
        {kClipArt, 20, 19, 0, 4, 0, false, "20 clip arts fit in 4 rows"},
        {kClipArt, 21, 20, 1, 4, 1, true, "21 clip arts: a fifth row, reachable"},
        {kClipArt, 25, 0, 1, 4, 0, true, "25 clip arts, first selected"},
        {kClipArt, 0, 0, 0, 1, 0, false, "empty folder"},
        {kFrames, 9, 8, 0, 3, 0, false, "nine frames fit"},
        {kFrames, 10, 9, 1, 3, 1, true, "ten frames: a fourth row"},
        {kFrames, 12, 4, 1, 3, 1, true, "twelve frames, selection in row 1"},
        {kFrames, 2, 1, 0, 1, 0, false, "one row"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        ThumbnailGrid grid(r.shape.columns, r.shape.rows);
        grid.setItemCount(r.items);
        // The selection must be in place before setupScroll, which derives the position from it.
        grid.selection = r.selection;
        grid.setupScroll();
        EXPECT_EQ(grid.lastPosition(), r.lastPosition) << "row " << i << ": " << r.why;
        EXPECT_EQ(grid.page(), r.page) << "row " << i << ": " << r.why;
        EXPECT_EQ(grid.position, r.position) << "row " << i << ": " << r.why;
        EXPECT_EQ(grid.scrollEnabled(), r.enabled) << "row " << i << ": " << r.why;
    }
}

// Down drops a move that would leave the list, while Page Down shortens it. With 23 clip arts,
// Down from 18 would give 23, one past the last index, so it stays; Page Down from 12 in row 2 has
// two rows left and gives 12 + 2 * 5 = 22.
TEST(ThumbnailGrid, KeysMoveTheSelectionWithinTheList) {
    using K = ThumbnailGrid::Key;
    struct Row {
        Shape shape;
        int items, selection, position;
        K key;
        int wantSelection, wantPosition;
        const char* why;
    };
    const Row rows[] = {
        {kFrames, 12, 10, 1, K::kDown, 10, 1, "Down on the last row does nothing"},
        {kFrames, 12, 11, 1, K::kRight, 11, 1, "Right on the last item keeps it"},
        {kFrames, 12, 0, 0, K::kLeft, 0, 0, "Left on the first item keeps it"},
        {kFrames, 12, 7, 0, K::kDown, 10, 1, "Down into the fourth row scrolls it into view"},
        {kFrames, 12, 2, 0, K::kUp, 2, 0, "Up in the first row does nothing"},
        {kFrames, 12, 0, 0, K::kPageDown, 9, 1, "Page Down moves only as far as rows exist"},
        {kFrames, 12, 0, 0, K::kEnd, 11, 1, "End selects and shows the last item"},
        {kFrames, 12, 11, 1, K::kHome, 0, 0, "Home goes back to the top"},
        {kClipArt, 23, 2, 0, K::kPageDown, 22, 1, "clip art: Page Down moves four rows while items follow"},
        {kClipArt, 23, 12, 0, K::kPageDown, 22, 1,
         "clip art: Page Down near the end moves only the rows that exist"},
        {kClipArt, 23, 22, 1, K::kPageUp, 2, 0, "clip art: Page Up steps back four rows"},
        {kClipArt, 23, 17, 0, K::kDown, 22, 1, "clip art: Down when five items follow"},
        {kClipArt, 23, 18, 0, K::kDown, 18, 0, "clip art: Down when fewer than five follow"},
        {kClipArt, 0, 0, 0, K::kEnd, 0, 0, "an empty list keeps selection 0"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        ThumbnailGrid grid(r.shape.columns, r.shape.rows);
        grid.setItemCount(r.items);
        grid.selection = r.selection;
        grid.position = r.position;
        grid.key(r.key);
        EXPECT_EQ(grid.selection, r.wantSelection) << "row " << i << ": " << r.why;
        EXPECT_EQ(grid.position, r.wantPosition) << "row " << i << ": " << r.why;
    }
}

// The client size is divided into whole-pixel cells, and the leftover strip belongs to the last
// column or row: 302 / 3 = 100, 301 / 100 = 3, held at column 2. The position is added to the row
// before the index is formed: (150, 150) at position 1 is column 1, row 2, so 2 * 3 + 1 = 7. An
// index at or past the item count gives -1.
TEST(ThumbnailGrid, ClicksHitTheCellUnderThePoint) {
    struct Row {
        Shape shape;
        int items, position;
        QSize client;
        QPoint point;
        int wantIndex;
        const char* why;
    };
    const Row rows[] = {
        {kFrames, 12, 0, {302, 300}, {301, 10}, 2, "the strip right of the third column is the third column"},
        {kFrames, 12, 0, {300, 302}, {10, 301}, 6, "the strip below the third row is the third row"},
        {kFrames, 12, 1, {300, 300}, {150, 150}, 7, "scrolled by a row"},
        {kFrames, 5, 0, {300, 300}, {250, 150}, -1, "an empty cell after the last item"},
        {kClipArt, 22, 0, {500, 400}, {450, 350}, 19, "clip art: last visible cell"},
        {kClipArt, 22, 1, {500, 400}, {250, 350}, -1, "clip art: below the last thumbnail"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        ThumbnailGrid grid(r.shape.columns, r.shape.rows);
        grid.setItemCount(r.items);
        grid.position = r.position;
        // No row's point hits index 3, so finding 3 afterwards proves that a miss left the
        // selection alone.
        grid.selection = 3;
        EXPECT_EQ(grid.itemAt(r.point, r.client), r.wantIndex) << "row " << i << ": " << r.why;
        EXPECT_EQ(grid.click(r.point, r.client), r.wantIndex >= 0) << "row " << i;
        EXPECT_EQ(grid.selection, r.wantIndex >= 0 ? r.wantIndex : 3) << "row " << i << ": a miss keeps it";
    }
}

// The steps share one grid, so each starts from the position the one before it left. A wheel notch
// is 120 units; negative values scroll towards the end.
TEST(ThumbnailGrid, WheelAndScrollActionsStayInRange) {
    ThumbnailGrid grid(3, 3);
    grid.setItemCount(12); // four rows: positions 0 and 1
    grid.wheel(-120);
    EXPECT_EQ(grid.position, 1);
    grid.wheel(-360);
    EXPECT_EQ(grid.position, 1) << "clamped at the last position";
    grid.wheel(119);
    EXPECT_EQ(grid.position, 1) << "less than a notch does nothing";
    grid.wheel(240);
    EXPECT_EQ(grid.position, 0);
    EXPECT_EQ(grid.selection, 0) << "the wheel leaves the selection";
    grid.scroll(ThumbnailGrid::kBottom);
    EXPECT_EQ(grid.position, 1);
    grid.scroll(ThumbnailGrid::kPageUpAction);
    EXPECT_EQ(grid.position, 0);
    // A tracked position is capped like a step: 7 becomes the last position, 1.
    grid.scroll(ThumbnailGrid::kTrack, 7);
    EXPECT_EQ(grid.position, 1);
}

// The image gets the cell less 2 pixels in width and height, is scaled by the smaller of the two
// ratios and centred. A cell of {102, 102} leaves 100 x 100; the ratios are 100 / 10 = 10 and 100
// / 5 = 20, so 10 applies and gives 100 x 50 with (100 - 50) / 2 = 25 above it.
TEST(ClipArtView, ImagesScaleToTheCellKeepingTheirAspect) {
    struct Row {
        QSize image, cell;
        QRect want;
        const char* why;
    };
    const Row rows[] = {
        {{10, 5}, {102, 102}, {0, 25, 100, 50}, "a small picture is enlarged"},
        {{400, 400}, {82, 62}, {10, 0, 60, 60}, "a large one is reduced to the cell's height"},
        {{30, 90}, {52, 92}, {10, 0, 30, 90}, "one that fits exactly stays"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(CMyClipartView::imageRect(rows[i].image, rows[i].cell), rows[i].want)
            << "row " << i << ": " << rows[i].why;
}

} // namespace
