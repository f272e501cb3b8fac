// Moving the grid's focus cell with the keyboard: the navigation keys, Tab and Shift+Tab.

#include "GridFixture.h"

#include <QTest>

namespace {

using GridKeysTest = GridFixture;

// One key press: the cell it starts from, the key with its modifiers, and the cell expected to
// have the focus afterwards. Row -1 stands for no focus row.
struct KeyCase {
    int startRow, startColumn;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row, column;
};

void runKeyCases(CDatabaseGrid& grid, const KeyCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const KeyCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        grid.setFocusCell(c.startRow, c.startColumn);
        // Focus cell and selection are both put back for each case, so no case depends on where
        // the one before it ended.
        grid.selectRow(c.startRow);
        QTest::keyClick(&grid, c.key, c.modifiers);
        EXPECT_EQ(grid.focusRow(), c.row);
        EXPECT_EQ(grid.focusColumn(), c.column);
        // The row follows the focus cell; Tab keeps the row.
        if (c.row >= 0) {
            // With an expected row of -1 there is no row that could be selected, so only the focus
            // cell is compared.
            EXPECT_EQ(grid.selectedRow(), c.row);
        }
    }
}

TEST_F(GridKeysTest, NavigationKeysMoveTheFocusCellWithinTheGrid) {
    makeDatabase(50); // rows 0..49, columns 1..22 beside the row header's column 0
    CDatabaseGrid& grid = showGrid();
    const Qt::KeyboardModifiers none;
    // Left and Right stop at the row's ends, while Tab and Backtab wrap within the row: from
    // column 22, Right stays at 22 and Tab gives 1. The last case starts without a focus cell;
    // Down then takes row 0 and leaves the column at -1.
    const KeyCase cases[] = {
        {20, 5, Qt::Key_PageUp, none, 0, 5},
        {20, 5, Qt::Key_PageDown, none, 49, 5},
        {20, 5, Qt::Key_End, none, 20, 22},
        {20, 5, Qt::Key_End, Qt::ControlModifier, 49, 22},
        {20, 5, Qt::Key_Home, none, 20, 1},
        {20, 5, Qt::Key_Home, Qt::ControlModifier, 0, 1},
        {20, 5, Qt::Key_Left, none, 20, 4},
        {20, 1, Qt::Key_Left, none, 20, 1},
        {20, 5, Qt::Key_Up, none, 19, 5},
        {0, 5, Qt::Key_Up, none, 0, 5},
        {20, 5, Qt::Key_Right, none, 20, 6},
        {20, 22, Qt::Key_Right, none, 20, 22},
        {20, 5, Qt::Key_Down, none, 21, 5},
        {49, 5, Qt::Key_Down, none, 49, 5},
        {20, 5, Qt::Key_Tab, none, 20, 6},
        {20, 22, Qt::Key_Tab, none, 20, 1},
        {20, 5, Qt::Key_Backtab, Qt::ShiftModifier, 20, 4},
        {20, 1, Qt::Key_Backtab, Qt::ShiftModifier, 20, 22},
        {-1, -1, Qt::Key_Down, none, 0, -1},
    };
    runKeyCases(grid, cases, std::size(cases));
    EXPECT_TRUE(grid.hasFocus()) << "Tab never takes the focus out of the grid";
}

TEST_F(GridKeysTest, TheFocusCellIsScrolledIntoView) {
    makeDatabase(500);
    CDatabaseGrid& grid = showGrid(QSize(500, 300));
    grid.setFocusCell(0, 1);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    const QRect cell = grid.cellRect(499, 22);
    EXPECT_TRUE(grid.viewport()->rect().contains(cell)) << "cell at " << cell.x() << "," << cell.y();
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    const QRect first = grid.cellRect(0, 1);
    EXPECT_TRUE(grid.viewport()->rect().contains(first));
    // Lying inside the viewport is not enough here, since the row header takes up the viewport's
    // left side.
    EXPECT_GE(first.left(), grid.rowHeader()->width()) << "the row header covers no part of the focus cell";
}

TEST_F(GridKeysTest, AnEmptyGridHasNoFocusRow) {
    makeDatabase(0);
    CDatabaseGrid& grid = showGrid();
    // Without records the row stays -1, yet the column still moves: Ctrl+End goes from 3 to 22.
    const KeyCase cases[] = {
        {-1, 3, Qt::Key_PageDown, {}, -1, 3},
        {-1, 3, Qt::Key_End, Qt::ControlModifier, -1, 22},
    };
    runKeyCases(grid, cases, std::size(cases));
}

TEST_F(GridKeysTest, ShiftTabWrapsToTheLastShownField) {
    makeDatabase(4);
    // Positions 5 to 21 are fields 6 to 22, so field 5 is the last one shown. The flags are set
    // before showGrid() builds the columns.
    for (std::size_t position = 5; position < 22; ++position)
        database().table.showFlags[position] = 0;
    CDatabaseGrid& grid = showGrid();
    const KeyCase cases[] = {
        {1, 1, Qt::Key_Backtab, Qt::ShiftModifier, 1, 5},
        {1, 5, Qt::Key_Tab, {}, 1, 1},
        {1, 2, Qt::Key_End, {}, 1, 5},
    };
    runKeyCases(grid, cases, std::size(cases));
}

} // namespace
