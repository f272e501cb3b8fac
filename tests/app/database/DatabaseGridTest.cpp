// The database grid over the current database: cells read in place, edits into the records, print marks and
// select all, sorting the records, the row header kept level.

#include "CDatabaseColumnHeader.h"
#include "CMiniGridColumnHeader.h"
#include "DBGridRowHeaderModel.h"
#include "DatabaseGridModel.h"
#include "DatabaseUiText.h"
#include "GridCellEdit.h"
#include "GridFixture.h"

#include "Models/core/Database/KbxDatabaseManager.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>

namespace {

using DatabaseGridTest = GridFixture;

// Grid column n shows field n, which the record stores at index n - 1; column 0 holds no field.
// The model hands out the pointer owned by the record, so the comparison is one of addresses and
// not of text.
TEST_F(DatabaseGridTest, CellsAreReadInPlaceFromTenThousandRecords) {
    Database& db = makeDatabase(10000);
    CDatabaseGrid& grid = showGrid();
    DatabaseGridModel* model = grid.databaseModel();
    ASSERT_EQ(model->rowCount(), 10000);
    ASSERT_EQ(model->columnCount(), 23);
    // The address of the record array is compared again after painting and scrolling: if it is the
    // same, the grid has not caused the records to be moved.
    const DatabaseRecord* before = db.records.data();
    for (int row : {0, 1, 4999, 9999}) {
        for (int column : {1, 7, 22}) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            // The very block the record owns: nothing was copied for the grid.
            EXPECT_EQ(
                model->cellValue(row, column),
                db.records[static_cast<std::size_t>(row)].values[static_cast<std::size_t>(column - 1)].get());
        }
    }
    // A change made to a record behind the grid's back is what the grid shows next.
    db.records[9999].values[2] = OwnedWideString(u"changed");
    // Column 3 is values[2]. The model is asked again without any signal, so a stored copy of the
    // text would show up here as the old value.
    EXPECT_EQ(model->index(9999, 3).data().toString(), QStringLiteral("changed"));
    grid.scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(db.records.data(), before);
    // Column 0, rows past the records and an absent value give the empty text.
    db.records[5].values[0].reset();
    EXPECT_EQ(model->index(5, 1).data().toString(), QString());
    EXPECT_EQ(model->cellValue(5, 0), nullptr);
    EXPECT_EQ(model->cellValue(10000, 1), nullptr);
    // The field number is padded to two digits and the colon stays even without a name: 3 gives
    // "FLD03:" and 12 gives "FLD12:Name".
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("FLD03:"));
    EXPECT_EQ(DatabaseGridModel::fieldHeading(3, u"Address"), QStringLiteral("FLD03:Address"));
    EXPECT_EQ(DatabaseGridModel::fieldHeading(12, u"Name"), QStringLiteral("FLD12:Name"));
}

TEST_F(DatabaseGridTest, ACountLargerThanTheRecordsShowsEmptyRows) {
    // A reload that lost records while the grid still counts the old rows must not read past them.
    makeDatabase(3);
    CDatabaseGrid& grid = showGrid();
    // Shrinks the records without telling the grid: the model still counts three rows while only
    // row 0 has a record behind it.
    database().records.resize(1);
    // repaint paints at once, inside this call, so the rows without a record are really drawn
    // before the checks.
    grid.viewport()->repaint();
    EXPECT_EQ(grid.databaseModel()->index(2, 1).data().toString(), QString());
    EXPECT_EQ(grid.databaseRowHeader()->rowModel()->index(2, 0).data(Qt::CheckStateRole).toInt(),
              Qt::Unchecked);
    // An edit for row 2 has to be dropped; it must not make the records grow to fit it.
    grid.SetCellText(2, 1, QStringLiteral("x"));
    EXPECT_EQ(database().records.size(), 1u);
}

TEST_F(DatabaseGridTest, AnEditLandsInTheRecordAndTellsThePane) {
    makeDatabase(5);
    CDatabaseGrid& grid = showGrid();
    QSignalSpy edited(&grid, &CMiniGridCtrl::cellEdited);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(2, 3));
    ASSERT_NE(grid.editor(), nullptr);
    ASSERT_TRUE(grid.editor()->isVisible());
    EXPECT_EQ(grid.editor()->objectName(), QStringLiteral("9898"));
    EXPECT_EQ(grid.editor()->text(), QStringLiteral("r2f3"));
    // The whole old text is selected when the editor opens, which is why the typed text below
    // replaces it and is not added to it.
    EXPECT_EQ(grid.editor()->selectedText(), QStringLiteral("r2f3"));
    QTest::keyClicks(grid.editor(), QStringLiteral("new text"));
    QTest::keyClick(grid.editor(), Qt::Key_Return);
    EXPECT_FALSE(grid.editor()->isVisible());
    EXPECT_EQ(value(2, 3), u"new text");
    ASSERT_EQ(edited.count(), 1);
    // The notification carries the row and then the grid column of the edited cell.
    EXPECT_EQ(edited[0][0].toInt(), 2);
    EXPECT_EQ(edited[0][1].toInt(), 3);
    EXPECT_TRUE(grid.hasFocus());
    // The grid never marks the database itself; the pane does on the notification.
    EXPECT_EQ(DatabaseManager::GetInstance()->saveNeeded, 0);
}

TEST_F(DatabaseGridTest, ClickingAnotherCellCommitsTheFirstCellFirst) {
    makeDatabase(5);
    CDatabaseGrid& grid = showGrid();
    // The editor belongs to cell (1, 1) and is still open when the next click arrives. The commit
    // has to happen before the focus cell moves, or "first" would be written to (3, 2).
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
    QTest::keyClicks(grid.editor(), QStringLiteral("first"));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(3, 2));
    EXPECT_EQ(value(1, 1), u"first");
    EXPECT_EQ(value(3, 2), u"r3f2");
    EXPECT_EQ(grid.focusRow(), 3);
    EXPECT_EQ(grid.focusColumn(), 2);
    EXPECT_EQ(grid.selectedRow(), 3);
}

// Every way to paste (Ctrl+V, Shift+Insert, the editor's own menu) drops line breaks and turns tabs into
// spaces: a tab or line break in a record would split it in the saved file.
TEST_F(DatabaseGridTest, TheEditorTurnsTabsIntoAnEndOrASpaceAndKeepsEightyCharacters) {
    makeDatabase(2);
    CDatabaseGrid& grid = showGrid();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(0, 1));
    // Holds one tab and one CR LF pair. The tab becomes a space and the pair disappears without a
    // replacement, so "a", "b" and "c" come out as "a bc".
    QApplication::clipboard()->setText(QStringLiteral("a\tb\r\nc"));
    const std::pair<const char*, std::function<void()>> pastes[] = {
        {"Ctrl+V", [&] { QTest::keyClick(grid.editor(), Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [&] { QTest::keyClick(grid.editor(), Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the context menu's Paste", [&] { grid.editor()->paste(); }},
    };
    for (const auto& [way, paste] : pastes) {
        // Emptied before each paste, since the editor stays open through all three and the texts
        // would otherwise add up.
        grid.editor()->clear();
        paste();
        EXPECT_EQ(grid.editor()->text(), QStringLiteral("a bc")) << way;
    }
    // The Tab key is not entered as a character: it ends the edit and commits the text.
    QTest::keyClick(grid.editor(), Qt::Key_Tab);
    EXPECT_EQ(value(0, 1), u"a bc");
    EXPECT_FALSE(grid.editor()->isVisible());

    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
    grid.editor()->clear();
    // 100 characters are typed and the record receives the first 80; the rest is cut off by the
    // editor.
    QTest::keyClicks(grid.editor(), QString(100, QLatin1Char('x')));
    QTest::keyClick(grid.editor(), Qt::Key_Enter);
    EXPECT_EQ(value(1, 1), std::u16string(80, u'x'));
}

TEST_F(DatabaseGridTest, ScrollingOrResizingAColumnEndsTheEdit) {
    // Enough rows to give the vertical scroll bar room for the move by 50.
    makeDatabase(200);
    CDatabaseGrid& grid = showGrid();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(testing::Message() << (way == 0 ? "scroll" : "column resize"));
        // The second round edits column 2, so its check cannot be met by the text the first round
        // left in column 1.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(1, 1 + way));
        ASSERT_TRUE(grid.editor()->isVisible());
        grid.editor()->setText(QStringLiteral("typed"));
        if (way == 0)
            grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->value() + 50);
        else
            grid.horizontalHeader()->resizeSection(3, 200);
        EXPECT_FALSE(grid.editor()->isVisible());
        EXPECT_EQ(value(1, 1 + way), u"typed") << "every end of an edit commits";
        // Back to the top, so that row 1 is in view again for the double click of the next round.
        grid.verticalScrollBar()->setValue(0);
    }
    // Typing into the grid itself moves nothing.
    grid.setFocusCell(2, 3);
    grid.selectRow(2);
    // Row 1's texts begin with "r1", so the keyboard search that Qt's item views offer by default
    // would jump from row 2 to row 1.
    QTest::keyClicks(&grid, QStringLiteral("r1"));
    EXPECT_EQ(grid.selectedRow(), 2);
    EXPECT_EQ(grid.focusRow(), 2);
}

// Whether the cell's text is drawn light (highlighted text) rather than black, from a grab of the window.
bool lightText(QWidget& window, CDatabaseGrid& grid, int row, int column) {
    const QImage image = window.grab().toImage();
    // cellRect is relative to the viewport, but the grabbed image covers the window, so the
    // rectangle is moved into window coordinates before pixels are read.
    const QRect cell = grid.cellRect(row, column).translated(grid.viewport()->mapTo(&window, QPoint(0, 0)));
    int dark = 0;
    // The outermost pixels are left out, so lines drawn along the cell border do not count as
    // text.
    for (int x = cell.left() + 1; x < cell.right(); ++x) {
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            dark += image.pixelColor(x, y).lightness() < 60 ? 1 : 0;
    }
    // A single dark pixel is enough for false. The cell must contain text for the answer to mean
    // anything, as an empty light cell also gives true.
    return dark == 0;
}

TEST_F(DatabaseGridTest, TheFocusCellAloneIsDrawnHighlightedWhileTheGridHasTheKeyboard) {
    makeDatabase(5);
    CDatabaseGrid& grid = showGrid();
    // The click does two things the test relies on: it makes (2, 2) the focus cell and gives the
    // grid the keyboard.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(2, 2));
    EXPECT_TRUE(lightText(*window_, grid, 2, 2));
    EXPECT_FALSE(lightText(*window_, grid, 2, 1)) << "other cells of the selected row keep black text";
    EXPECT_FALSE(lightText(*window_, grid, 3, 2));
    grid.clearFocus();
    EXPECT_FALSE(lightText(*window_, grid, 2, 2))
        << "without the keyboard the focus cell is black on highlight";
}

TEST_F(DatabaseGridTest, EditsOutsideTheRecordsOrInColumnZeroChangeNothing) {
    makeDatabase(2);
    CDatabaseGrid& grid = showGrid();
    // Three targets without a field behind them: column 0, row 2 of a two-record database, and row
    // -1. None may reach a neighbouring cell, which the two values below confirm.
    grid.SetCellText(0, 0, QStringLiteral("x"));
    grid.SetCellText(2, 1, QStringLiteral("x"));
    grid.SetCellText(-1, 1, QStringLiteral("x"));
    EXPECT_EQ(value(0, 1), u"r0f1");
    EXPECT_EQ(value(1, 1), u"r1f1");
    // A double click below the last row starts no edit, and the pane hears of it.
    QSignalSpy doubleClicks(&grid, &CMiniGridCtrl::gridDoubleClicked);
    // A height of 300 lies below the two rows but still inside the viewport, so the click reaches
    // the grid without hitting a cell.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cellCenter(0, 2).x(), 300));
    // The editor may not have been created yet or may be hidden; either way no edit is running.
    EXPECT_TRUE(grid.editor() == nullptr || !grid.editor()->isVisible());
    ASSERT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(doubleClicks[0][0].toInt(), -1);
}

TEST_F(DatabaseGridTest, HiddenFieldsShiftTheColumns) {
    makeDatabase(3);
    hideFieldsTwoAndFive();
    // Names are stored from index 0, so index 5 is field 6.
    database().table.fieldNames[5] = OwnedWideString(u"Phone");
    CDatabaseGrid& grid = showGrid();
    // With fields 2 and 5 hidden, 23 columns become 21, and columns 1, 2, 3 and 4 show fields 1,
    // 3, 4 and 6.
    EXPECT_EQ(grid.databaseModel()->columnCount(), 21);
    EXPECT_EQ(grid.databaseModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("FLD03:"));
    EXPECT_EQ(grid.databaseModel()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("FLD06:Phone"));
    EXPECT_EQ(grid.databaseModel()->index(1, 4).data().toString(), QStringLiteral("r1f6"));
    // Edits have to take the same mapping as reads: without it, column 4 would write into field 4.
    grid.SetCellText(1, 4, QStringLiteral("edited"));
    EXPECT_EQ(value(1, 6), u"edited");
    EXPECT_EQ(grid.fieldOfColumn(4), 6);
}

TEST_F(DatabaseGridTest, PrintMarksToggleAndFollowTheSelectAllBox) {
    makeDatabase(3);
    CDatabaseGrid& grid = showGrid();
    CDBGridRowHeader* header = grid.databaseRowHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->objectName(), QStringLiteral("34104"));
    // The row header has a column header of its own: section 0 carries the select-all box, section
    // 1 the record numbers.
    CMiniGridColumnHeader* columns = header->GetHeaderCtrl();
    auto clickBox = [&](int row) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect(row).center());
    };
    // One digit for each record from the top, 1 for marked: "010" means that only the second
    // record is marked.
    auto marks = [&] {
        std::string m;
        for (const DatabaseRecord& r : database().records)
            m += r.printMark ? '1' : '0';
        return m;
    };

    clickBox(1);
    EXPECT_EQ(marks(), "010");
    EXPECT_EQ(header->rowModel()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(grid.hasFocus()) << "a click in the row header gives the keyboard to the grid";
    // A click on the row number is no click on the box.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      header->visualRect(header->rowModel()->index(0, 1)).center());
    EXPECT_EQ(marks(), "010");
    clickBox(0);
    // Two of three records are marked here, which must not yet check the select-all box.
    EXPECT_FALSE(columns->isChecked(0));
    clickBox(2);
    EXPECT_EQ(marks(), "111");
    EXPECT_TRUE(columns->isChecked(0)) << "marking the last unmarked record checks select all";
    EXPECT_TRUE(header->allMarked());
    clickBox(1);
    EXPECT_EQ(marks(), "101");
    EXPECT_FALSE(columns->isChecked(0));
    EXPECT_FALSE(header->allMarked());

    // The select-all box marks every record, and clears them all on the next click.
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
                      QPoint(columns->sectionPosition(0) + 12, columns->height() / 2));
    EXPECT_EQ(marks(), "111");
    EXPECT_TRUE(header->allMarked());
    // All records are marked at this point, so a click on the box clears them; from any other
    // state it would mark them all.
    columns->clickItem(0);
    EXPECT_EQ(marks(), "000");
    EXPECT_FALSE(header->allMarked());
    // Disabled (the pane does so for an empty database), it does nothing.
    header->setSelectAllEnabled(false);
    // The marks are all off, so an enabled box would give "111" here; "000" shows that the click
    // was ignored.
    columns->clickItem(0);
    EXPECT_EQ(marks(), "000");
    EXPECT_EQ(DatabaseManager::GetInstance()->saveNeeded, 0) << "print marks are not saved";
}

TEST_F(DatabaseGridTest, ColumnClicksSortTheRecords) {
    // Keys of field 1 (ordinal, absent as empty) and field 2 (record tags).
    const std::vector<std::vector<const char16_t*>> rows = {
        {u"b", u"1"}, {u"A", u"2"}, {nullptr, u"3"}, {u"a", u"4"}, {u"B", u"5"},
    };
    // Field 2 numbers the records 1 to 5 in their first order, so the expected string reads off
    // directly where each record went.
    struct Case {
        const char* what;
        std::vector<int> clicks; // grid column clicks; -1 is the row header's number column
        const char* order;       // field 2 of the records from the top
    };
    // By code unit, capitals come before small letters and an absent value counts as empty: absent
    // (3), A (2), B (5), a (4), b (1) gives "32541", and descending is its reverse, "14523". A
    // comparison without case could not tell "A" from "a".
    const Case cases[] = {
        {"field ascending: code unit order, absent first", {1}, "32541"},
        {"second click descends", {1, 1}, "14523"},
        {"third click ascends again", {1, 1, 1}, "32541"},
        {"another column starts ascending", {1, 2}, "12345"},
        {"column 0 is record number order", {1, 1, 0}, "12345"},
        {"column 0 stays ascending on a second click", {1, 0, 0}, "12345"},
        {"the number column sorts by record number", {1, 1, -1}, "12345"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.what);
        // Sorting moves the records themselves, so each case needs them back in the order 12345.
        makeDatabase(rows);
        CDatabaseGrid& grid = showGrid();
        for (int column : c.clicks) {
            if (column < 0) {
                // The number column is section 1 of the row header's own header, a different
                // widget from the grid's header, yet its clicks must sort the same records.
                CMiniGridColumnHeader* numbers = grid.databaseRowHeader()->GetHeaderCtrl();
                QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {},
                                  QPoint(numbers->sectionPosition(1) + 20, numbers->height() / 2));
            } else {
                CDatabaseColumnHeader* header = grid.GetHeaderCtrl();
                // 40 pixels into the section keeps clear of its edges, where a press would take
                // hold of the column for resizing.
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(column) + 40, header->height() / 2));
            }
        }
        std::string order;
        for (const DatabaseRecord& r : database().records)
            order += static_cast<char>(r.values[1].view().front());
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(DatabaseManager::GetInstance()->saveNeeded, 0) << "sorting is not saved";
        // The row numbers still count from the top.
        EXPECT_EQ(grid.databaseRowHeader()->rowModel()->index(0, 1).data().toString(), QStringLiteral("1"));
    }
}

TEST_F(DatabaseGridTest, TheSelectedRecordStaysSelectedThroughASort) {
    makeDatabase({{u"c"}, {u"a"}, {u"b"}});
    CDatabaseGrid& grid = showGrid();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(0, 1));
    // Ascending on field 1 gives a, b, c, so the selected record moves from row 0 to row 2.
    // Selection and focus have to follow the record and not stay at row 0.
    grid.Sort(1, true, false);
    EXPECT_EQ(value(2, 1), u"c");
    EXPECT_EQ(grid.selectedRow(), 2);
    EXPECT_EQ(grid.focusRow(), 2);
    // Record numbers count from 1 and stay with the record: the first one is still number 1
    // although it now stands in row 2.
    EXPECT_EQ(DatabaseGridData().recordNumber(2), 1) << "numbers travel with their records";
}

TEST_F(DatabaseGridTest, TheRowHeaderCoversColumnZeroAndScrollsWithTheGrid) {
    makeDatabase(500);
    CDatabaseGrid& grid = showGrid();
    CDBGridRowHeader* header = grid.databaseRowHeader();
    EXPECT_EQ(grid.objectName(), QStringLiteral("34103"));
    EXPECT_EQ(header->parentWidget(), grid.parentWidget());
    EXPECT_EQ(header->width(), 84);
    // Column 0 is as wide as the row header that lies over it, and fixed, so that dragging cannot
    // uncover it or push field 1 beneath the header.
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 84);
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 160);
    // The row header shows no scroll bars because its position follows the grid's vertical bar.
    EXPECT_EQ(header->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(header->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Step 0 checks the position on opening, step 1 a move by 137 and step 2 the end of the range,
    // where a difference in the two ranges would show.
    for (int step : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        if (step == 1)
            grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->value() + 137);
        if (step == 2)
            grid.scrollToBottom();
        QApplication::processEvents();
        EXPECT_EQ(header->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
        // A row's cells and its row header entry lie on one line on screen.
        const int row = grid.rowAt(grid.viewport()->height() / 2);
        // The two viewports have different origins, so both points are converted to window
        // coordinates before their heights are compared.
        const QPoint gridTop =
            grid.viewport()->mapTo(window_.get(), grid.visualRect(grid.model()->index(row, 1)).topLeft());
        const QPoint headerTop = header->viewport()->mapTo(
            window_.get(), header->visualRect(header->rowModel()->index(row, 1)).topLeft());
        EXPECT_EQ(gridTop.y(), headerTop.y());
    }
    // Still at the bottom after step 2: the last of the 500 records, row 499, is fully reachable.
    EXPECT_EQ(grid.rowAt(grid.viewport()->height() - 2), 499);
}

TEST(DatabaseUiTextTest, TheLanguageLibraryGoesFirstAndTheTableFillsItsGaps) {
    EXPECT_FALSE(dbui::text(dbui::kDeleteRecordsQuestion).isEmpty());
    EXPECT_TRUE(dbui::text(dbui::kProductName).isEmpty()) << "the product name is the library's alone";
    // The hook answers for one id and returns an empty string for the others, so a text found for
    // the ended search must come from the built-in table.
    dbui::setTextHook(
        [](int id) { return id == dbui::kProductName ? QStringLiteral("Product") : QString(); });
    EXPECT_EQ(dbui::text(dbui::kProductName), QStringLiteral("Product"));
    EXPECT_FALSE(dbui::text(dbui::kSearchEnded).isEmpty());
    // The hook is global; leaving it set would change the texts seen by tests that run later.
    dbui::setTextHook({});
}

// Column 0 compares as numbers, so 9 comes before 10. In other columns "9" comes after "10",
// because the character 9 is greater than 1, and "a" comes before "B" because case is ignored. The
// function is called without a grid, so no window is needed.
TEST(MiniGridCompareTest, TextListsCompareNumbersInColumnZeroAndTextWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        int column;
        int expected;
    } const cases[] = {
        {"9", "10", 0, -1}, {"10", "9", 0, 1},    {"7", "7", 0, 0},
        {"9", "10", 1, 1},  {"abc", "ABC", 2, 0}, {"a", "B", 1, -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(CMiniGridCtrl::OnCompareItems(QString::fromLatin1(cases[i].a),
                                                QString::fromLatin1(cases[i].b), cases[i].column),
                  cases[i].expected);
    }
}

} // namespace
