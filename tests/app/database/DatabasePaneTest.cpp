// The database pane over an in-memory current database: insert and delete renumbering, the search that
// continues behind its last hit, the enabling rules, the save-needed flag and the rebuilds that fail.

#include "GridFixture.h"

#include "CDatabasePane.h"
#include "DatabaseUiText.h"
#include "ImportDialogHooks.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "TempRoot.h"
#include "app/lang/LanguageLibrary.h"
#include "platform/paths/KnownFolders.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

namespace {

// Runs record commands of a CDatabasePane against the fixture's database and compares record
// numbers, selection, focus, previews and the save-needed flag with tables of expected values. A
// test first fills the database with makeDatabase, then calls showPane, which builds a new pane
// over that data, and then calls the pane's commands directly or sends mouse events to its grid.
// Message boxes never open: the hook from SetUp stores each text in boxes and returns answer as
// the pressed button. The database and its manager are shared between the pane and the test, so
// results are read from there and not only from the grid.
class DatabasePaneTest : public GridFixture {
protected:
    void SetUp() override {
        // Every string id has a text, so that only the pane's own boxes are counted.
        dbui::setTextHook([](int id) { return QStringLiteral("text %1").arg(id); });
        // The lambda reads answer when a box is raised, so a test can change the reply up to the
        // moment it calls the command.
        dbimport::setMessageHook([this](QWidget*, const QString& text, std::uint32_t) {
            boxes.push_back(text);
            return answer;
        });
    }
    // The message hook captures this, and a test's open-file hook may capture its locals, so both
    // are removed before the fixture goes away, even when an ASSERT has ended the test early.
    void TearDown() override {
        dbimport::setMessageHook({});
        dbimport::setOpenFileHook({});
        dbui::setTextHook({});
        GridFixture::TearDown();
    }
    // The pane in a shown window over the fixture's database; previews recorded.
    CDatabasePane& showPane() {
        // A table test calls this once per row. Assigning the new window destroys the previous one
        // together with its child pane, so pane_ and grid_ from an earlier call must not be used
        // afterwards.
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 400);
        pane_ = new CDatabasePane(window_.get());
        pane_->setGeometry(0, 0, 900, 400);
        CDatabasePane::Hooks hooks;
        hooks.previewRecord = [this](int r) { previews.push_back(r); };
        // Set before RebuildGrid, so that a preview requested during the rebuild is recorded as
        // well.
        pane_->setHooks(hooks);
        pane_->RebuildGrid();
        window_->show();
        // Lets the show and layout events arrive, so that cell rectangles and viewport sizes are
        // settled before a test clicks by position.
        QApplication::processEvents();
        grid_ = pane_->grid();
        return *pane_;
    }
    // Reads the numbers in storage order, which is the row order of the grid. In a sorted database
    // they therefore need not ascend.
    std::vector<std::int32_t> numbers() {
        std::vector<std::int32_t> n;
        for (const DatabaseRecord& r : database().records)
            n.push_back(r.index);
        return n;
    }
    // Imitates a sorted database by giving the rows numbers out of order. The list must not be
    // longer than the record list, because the index is not checked.
    void setNumbers(const std::vector<std::int32_t>& n) {
        for (std::size_t i = 0; i < n.size(); ++i)
            database().records[i].index = n[i];
    }
    // One instance serves all tests, so saveNeeded keeps its value between table rows. A test that
    // expects 0 clears it first.
    static DatabaseManager& manager() { return *DatabaseManager::GetInstance(); }

    kbxtest::TempRoot root;
    // Belongs to window_ and is valid until the next showPane.
    CDatabasePane* pane_ = nullptr;
    std::vector<QString> boxes;
    // Rows passed to the preview hook, oldest first; -1 stands for no record.
    std::vector<int> previews;
    // The reply to each box. Deleting goes ahead on 1 only; 2 and 0 leave the records alone.
    int answer = 1;
};

// With the English library loaded, the edit, insert and delete buttons show its pictures, not glyphs.
TEST_F(DatabasePaneTest, ButtonsShowTheLibrarysPictures) {
    LanguageLibrary english;
    ASSERT_EQ(english.load(kbxtest::builtBinFolder() / "libKbxAppENU.so"), DWORD(ERROR_SUCCESS));
    // Set before showPane, so that the library is already there when the pane creates its buttons.
    setResourceLibrary(&english);
    CDatabasePane& pane = showPane();
    for (const int id :
         {int(CDatabasePane::IdEdit), int(CDatabasePane::IdInsert), int(CDatabasePane::IdDelete)}) {
        // The buttons are found by object name, which is the command id in decimal.
        auto* button = pane.findChild<QToolButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->icon().isNull()) << "button " << id;
        EXPECT_TRUE(button->text().isEmpty()) << "button " << id;
    }
    // The library is a local object, so the pointer to it is withdrawn before it is destroyed.
    setResourceLibrary(nullptr);
}

TEST_F(DatabasePaneTest, InsertRenumbers) {
    struct Row {
        std::vector<std::int32_t> before; // record numbers in row order (a sorted grid differs)
        int selected;                     // -1: none
        std::vector<std::int32_t> after;
        int focusRow;
    };
    // The new record takes the selected row, or the end when none is selected, and its number is
    // that row plus one. Numbers equal to or above it go up by one. With 3, 1, 2 and row 2
    // selected the new number is 3: the old 3 becomes 4, while 1 and 2 stay, giving 4, 1, 3, 2.
    const Row rows[] = {
        {{}, -1, {1}, 0},
        {{1, 2, 3}, -1, {1, 2, 3, 4}, 3},
        {{1, 2, 3}, 0, {1, 2, 3, 4}, 0},
        {{1, 2, 3}, 1, {1, 2, 3, 4}, 1},
        {{3, 1, 2}, 0, {1, 4, 2, 3}, 0}, // sorted by another field: numbers behind the new one move up
        {{3, 1, 2}, 2, {4, 1, 3, 2}, 2},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        makeDatabase(static_cast<int>(row.before.size()));
        setNumbers(row.before);
        showPane();
        if (row.selected >= 0)
            grid_->selectRow(row.selected);
        ASSERT_TRUE(pane_->commandEnabled(CDatabasePane::IdInsert)) << "row " << i;
        pane_->OnInsertRecord();
        EXPECT_EQ(numbers(), row.after) << "row " << i;
        EXPECT_EQ(grid_->focusRow(), row.focusRow) << "row " << i;
        // Column 1 shows field 1, so the focus lands on the first field of the new record.
        EXPECT_EQ(grid_->focusColumn(), 1) << "row " << i;
        EXPECT_EQ(grid_->selectedRow(), row.focusRow) << "row " << i;
        EXPECT_EQ(grid_->model()->rowCount(), static_cast<int>(row.after.size())) << "row " << i;
        EXPECT_EQ(manager().saveNeeded, 1) << "row " << i;
        // Stops the test here if nothing was recorded, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(previews.empty()) << "row " << i;
        EXPECT_EQ(previews.back(), row.focusRow) << "row " << i;
        previews.clear();
    }
}

TEST_F(DatabasePaneTest, DeleteRemovesMarkedRecordsAndRenumbers) {
    struct Row {
        std::vector<std::int32_t> before;
        std::vector<int> marked;
        int selected;
        int answer;
        std::vector<std::int32_t> after;
        int selectedAfter;
    };
    // The marks choose what goes, not the selection. In the first case the records numbered 2 and
    // 4 go, 1 stays and 3 becomes 2; the selected row 3 was one of them, so nothing is selected.
    // In the fourth case the highest number goes, so 2, 3, 1 keep their values and the selection
    // moves from row 1 to row 0.
    const Row rows[] = {
        {{1, 2, 3, 4}, {1, 3}, 3, 1, {1, 2}, -1}, // two marked, the second selected
        {{1, 2, 3, 4}, {1}, 2, 1, {1, 2, 3}, 1},  // the selection follows its record
        {{1, 2, 3, 4}, {0, 1, 2, 3}, -1, 1, {}, -1},
        {{4, 2, 3, 1}, {0}, 1, 1, {2, 3, 1}, 0}, // numbers behind the deleted one close the gap
        {{1, 2, 3}, {1}, 0, 2, {1, 2, 3}, 0},    // Cancel: nothing changes
        {{1, 2, 3}, {1}, 0, 0, {1, 2, 3}, 0},    // a box that failed: nothing changes
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        makeDatabase(static_cast<int>(row.before.size()));
        setNumbers(row.before);
        for (int m : row.marked)
            database().records[std::size_t(m)].printMark = 1;
        showPane();
        // Cleared after the pane is built, so that the flag seen later comes from the delete
        // alone. The cancelled cases rely on this, as they expect 0.
        manager().setSaveNeeded(0);
        if (row.selected >= 0)
            grid_->selectRow(row.selected);
        answer = row.answer;
        // Drops the previews caused by building the pane and selecting a row, leaving those of the
        // delete.
        previews.clear();
        ASSERT_TRUE(pane_->commandEnabled(CDatabasePane::IdDelete)) << "row " << i;
        pane_->OnDeleteRecords();
        EXPECT_EQ(numbers(), row.after) << "row " << i;
        EXPECT_EQ(grid_->selectedRow(), row.selectedAfter) << "row " << i;
        EXPECT_EQ(grid_->model()->rowCount(), static_cast<int>(row.after.size())) << "row " << i;
        const bool deleted = row.answer == 1;
        EXPECT_EQ(manager().saveNeeded, deleted ? 1 : 0) << "row " << i;
        if (deleted && row.selectedAfter < 0) {
            EXPECT_EQ(previews.back(), -1) << "row " << i;
        }
    }
}

TEST_F(DatabasePaneTest, SearchContinuesBehindTheLastHit) {
    // Fields 2 and 5 hidden: column 2 shows field 3, column 4 field 6.
    makeDatabase({
        {u"apple", u"hidden", u"pear", nullptr, u"x", u"Apple pie"},
        {u"", u"", u"apple tree", nullptr, u"", u"apple"},
    });
    hideFieldsTwoAndFive();
    showPane();
    struct Step {
        const char16_t* text;
        int row, column; // -1: the search-ended box
    };
    // The search runs along the visible columns of a row and then into the next row, and finds the
    // text inside a longer value. After the hit at row 0, column 1, it passes "pear", the null
    // value and "Apple pie", whose case differs, and stops at "apple tree" in row 1, column 2.
    const Step steps[] = {
        {u"apple", 0, 1},    {u"apple", 1, 2}, {u"apple", 1, 4},
        {u"apple", -1, -1},  {u"Apple", 0, 4}, // a new text starts over; case counts
        {u"hidden", -1, -1},                   // only in a hidden field
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        boxes.clear();
        pane_->searchBox()->setText(QString::fromStdU16String(step.text));
        pane_->OnSearchRecord();
        // An ended search is checked by its single box only; the table gives no focus for it.
        if (step.row < 0) {
            EXPECT_EQ(boxes.size(), 1u) << "step " << i;
            EXPECT_EQ(boxes.front(), dbui::text(dbui::kSearchEnded)) << "step " << i;
            continue;
        }
        EXPECT_TRUE(boxes.empty()) << "step " << i;
        EXPECT_EQ(grid_->focusRow(), step.row) << "step " << i;
        EXPECT_EQ(grid_->focusColumn(), step.column) << "step " << i;
        EXPECT_EQ(grid_->selectedRow(), step.row) << "step " << i;
        EXPECT_EQ(pane_->lastHitRow(), step.row) << "step " << i;
        EXPECT_EQ(pane_->lastHitColumn(), step.column) << "step " << i;
    }
    // Clicking a cell forgets the text: the next search starts from the top.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, grid_->cellRect(1, 3).center());
    EXPECT_TRUE(pane_->rememberedSearchText().isEmpty());
    pane_->searchBox()->setText(QStringLiteral("apple"));
    pane_->OnSearchRecord();
    EXPECT_EQ(grid_->focusRow(), 0);
    EXPECT_EQ(grid_->focusColumn(), 1);
}

TEST_F(DatabasePaneTest, EnablingRules) {
    struct Row {
        int records;
        bool marked;
        const char* search;
        bool edit, insert, del, searchOn, box;
    };
    // Editing and the search box need a record, inserting needs room below kMaxRecords, deleting
    // needs a mark and searching needs text. The last case is a full database, where inserting is
    // the command that drops out although records exist.
    const Row rows[] = {
        {0, false, "", false, true, false, false, false},
        {2, false, "", true, true, false, false, true},
        {2, true, "a", true, true, true, true, true},
        {CDatabasePane::kMaxRecords, false, "a", true, false, false, true, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        makeDatabase(row.records);
        if (row.marked)
            database().records[0].printMark = 1;
        showPane();
        // Each pass has a new pane with its own search box, so the text is entered after showPane.
        pane_->searchBox()->setText(QString::fromLatin1(row.search));
        EXPECT_EQ(pane_->commandEnabled(CDatabasePane::IdEdit), row.edit) << "row " << i;
        EXPECT_EQ(pane_->commandEnabled(CDatabasePane::IdInsert), row.insert) << "row " << i;
        EXPECT_EQ(pane_->commandEnabled(CDatabasePane::IdDelete), row.del) << "row " << i;
        EXPECT_EQ(pane_->commandEnabled(CDatabasePane::IdSearch), row.searchOn) << "row " << i;
        EXPECT_EQ(pane_->commandEnabled(CDatabasePane::IdSearchBox), row.box) << "row " << i;
    }
}

TEST_F(DatabasePaneTest, ADoubleClickBelowTheLastRowEditsANewRecord) {
    makeDatabase(2);
    showPane();
    int started = -1;
    std::size_t copied = 0;
    CDatabasePane::Hooks hooks;
    // Stands in for the record dialog. It receives a copy that already holds the appended record,
    // so with two records the copy has three and the index, counted from zero, is 2. Returning
    // true accepts the copy.
    hooks.recordDialog = [&](QWidget*, Database& copy, std::int32_t& index) {
        started = index;
        copied = copy.records.size();
        copy.records[std::size_t(index)].values[0] = OwnedWideString(u"typed");
        return true;
    };
    // Replaces the whole set of hooks from showPane, so previews are no longer recorded in this
    // test.
    pane_->setHooks(hooks);
    manager().setSaveNeeded(0);
    // Five pixels above the lower edge of the viewport is well below two rows in a window 400
    // pixels high.
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(200, grid_->viewport()->height() - 5));
    EXPECT_EQ(started, 2);
    EXPECT_EQ(copied, 3u);
    ASSERT_EQ(database().records.size(), 3u);
    EXPECT_EQ(value(2, 1), u"typed");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(grid_->model()->rowCount(), 3);
    EXPECT_EQ(manager().saveNeeded, 1);
}

TEST_F(DatabasePaneTest, MarksDoNotNeedASaveButEditsDo) {
    makeDatabase(3);
    showPane();
    manager().setSaveNeeded(0);
    database().records[1].printMark = 1;
    grid_->databaseRowHeader()->setAllMarked(true);
    EXPECT_EQ(manager().saveNeeded, 0);
    // Sends the signal of a finished edit directly, so no cell editor has to be opened.
    emit grid_->cellEdited(1, 1);
    EXPECT_EQ(manager().saveNeeded, 1);
}

TEST_F(DatabasePaneTest, ReloadSelectsTheFoundCell) {
    // The file: three records, fields 2 and 5 hidden; field 6 is shown in column 4.
    makeDatabase(3);
    hideFieldsTwoAndFive();
    const std::filesystem::path file =
        platform::knownFolderPath(platform::KnownFolder::Documents) / "found.kxdb";
    std::filesystem::create_directories(file.parent_path());
    const std::u16string path = platform::toWindowsPath(file);
    ASSERT_EQ(manager().saveDatabase(path.c_str(), u"1.2.2", DatabaseManager::kKindDatabase), 0u);
    struct Row {
        int row, field;
        int focusRow, focusColumn, selected;
    };
    // The visible columns 1 to 4 show fields 1, 3, 4 and 6, so field 6 is focused in column 4 and
    // field 3 in column 2. A focus column of -1 means the focus is not checked, only the selected
    // row.
    const Row rows[] = {
        {1, 6, 1, 4, 1},
        {2, 3, 2, 2, 2},
        {2, 5, -1, -1, 2}, // a hidden field: the row only
        {-1, -1, -1, -1, -1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Puts a single record in memory, so the three rows counted after the reload can only come
        // from the file.
        makeDatabase(1);
        showPane();
        // The found row and field must be set before ReloadDatabase, which picks the cell to
        // select from them.
        pane_->m_nFoundRow = rows[i].row;
        pane_->m_nFoundField = rows[i].field;
        ASSERT_TRUE(pane_->ReloadDatabase(path)) << "row " << i;
        EXPECT_EQ(pane_->m_strFilePath, path) << "row " << i;
        EXPECT_EQ(grid_->model()->rowCount(), 3) << "row " << i;
        EXPECT_EQ(grid_->selectedRow(), rows[i].selected) << "row " << i;
        if (rows[i].focusColumn >= 0) {
            EXPECT_EQ(grid_->focusRow(), rows[i].focusRow) << "row " << i;
            EXPECT_EQ(grid_->focusColumn(), rows[i].focusColumn) << "row " << i;
        }
    }
}

TEST_F(DatabasePaneTest, AFailedLoadKeepsTheGridOnTheDataItShowsAndItsFile) {
    makeDatabase(4);
    showPane();
    // A recognisable path that a successful load would overwrite.
    pane_->m_strFilePath = u"C:\\kept.kxdb";
    const std::filesystem::path bad =
        platform::knownFolderPath(platform::KnownFolder::Documents) / "bad.kxdb";
    std::filesystem::create_directories(bad.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load reads it.
    std::ofstream(bad) << "not a database";
    const std::u16string badPath = platform::toWindowsPath(bad);

    EXPECT_FALSE(pane_->ReloadDatabase(badPath));
    ASSERT_EQ(boxes.size(), 1u) << "the failure is said";
    // The text hook turns an id into "text" and the number, so this identifies the message by its
    // id.
    EXPECT_EQ(boxes.front(), QStringLiteral("text 15405"));
    EXPECT_EQ(grid_->model()->rowCount(), 4);
    EXPECT_GT(grid_->model()->columnCount(), 1);
    EXPECT_EQ(pane_->m_strFilePath, u"C:\\kept.kxdb");

    QStringList offered;
    // Answers the file dialog with the bad file and keeps the filters it was offered, so
    // OpenDatabase runs to its load without a window.
    dbimport::setOpenFileHook([&](QWidget*, const QStringList& filters, const QString&) {
        offered = filters;
        return std::optional<dbimport::ChosenFile>(
            dbimport::ChosenFile{QString::fromStdString(bad.string()), 0});
    });
    boxes.clear();
    manager().setSaveNeeded(0);
    EXPECT_FALSE(pane_->OpenDatabase());
    EXPECT_TRUE(offered.join(u'|').contains(QStringLiteral("text 10212"))) << "the database file filter";
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(grid_->model()->rowCount(), 4);
    EXPECT_EQ(pane_->m_strFilePath, u"C:\\kept.kxdb");
    // The flag was cleared just before, so the failed open itself has set it: the four records
    // still shown count as unsaved.
    EXPECT_EQ(manager().saveNeeded, 1);
}

} // namespace
