// The import dialog offscreen: a CSV chosen in the file dialog, the TXT add-in hand-off, a workbook written
// by Python's zipfile, an SQLite database through unixODBC (driver list written by the test) with a hostile
// table name, and binary workbooks refused. Message boxes, the file choice and the column menus are scripted.

#include "AppLogLines.h"
#include "CDBCooperationDlg.h"
#include "CDBCooperationGrid.h"
#include "DatabaseUiText.h"
#include "ImportDialogHooks.h"
#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Database/KbxOdbc.h"
#include "Models/core/KbxAppSettingManager.h"
#include "TempRoot.h"
#include "app/frame/AppMessageChannel.h"
#include "platform/paths/KnownFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Used twice: the suite writes this path into its driver list, and the SQLite test skips itself
// when no file is there.
constexpr char kSqliteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Turns a stored value into something EXPECT_EQ can compare and print. A null value becomes
// "(null)", so an absent field shows up as a readable mismatch.
std::string u8(const char16_t* text) {
    return text ? QString::fromUtf16(text).toStdString() : std::string("(null)");
}

// Creates the missing parent folders first, since a stream cannot open a file in a folder that
// does not exist. Binary mode writes the bytes as given, "\r\n" included. The stream is a
// temporary, so the file is closed and complete when the function returns.
void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Runs the real dialog with its surroundings scripted. Hooks supply the texts, answer message
// boxes and column menus and stand in for the file dialog, and they record what they were given in
// the members below. A test sets the answers, drives the dialog through its controls and then
// reads the imported database. Since the hooks hold a pointer to the fixture, they have to be
// removed before it is destroyed.
class ImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops a database manager left by an earlier test, so the records checked later can only
        // come from this test's import.
        DatabaseManager::destroyInstance();
        dbui::setTextHook([](int id) -> QString {
            switch (id) {
            case 10213:
                return QStringLiteral("(None)");
            case 10214:
                return QStringLiteral("CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|");
            case 10215:
                return QStringLiteral("Database error: %s");
            case 10216:
                return QStringLiteral("Field");
            case 10222:
                return QStringLiteral("ANSI");
            case 10223:
                return QStringLiteral("UTF-8");
            case 10203:
                return QStringLiteral("General");
            case 10204:
                return QStringLiteral("Recipients");
            case 11003:
                return QStringLiteral("Too many records");
            case 11004:
                return QStringLiteral("Texts cut");
            case 11020:
                return QStringLiteral("Left out: %d past the limit, %d blank");
            case 15405:
                return QStringLiteral("The file cannot be opened.");
            default:
                // Two runs of 22 field names: ids 10225 to 10246 give Item1 to Item22, and 10247
                // to 10268 give Address1 to Address22. So 10227 is "Item3" and 10250 is
                // "Address4". Ids outside both runs and the cases above give an empty text.
                if (id > 10246 && id <= 10268)
                    return QStringLiteral("Address%1").arg(id - 10246);
                return id > 10224 && id <= 10246 ? QStringLiteral("Item%1").arg(id - 10224) : QString();
            }
        });
        // Each box is answered at once with 1, so nothing waits for a user. Text and style are
        // kept, which lets a test check both how many boxes came and what they said.
        dbimport::setMessageHook([this](QWidget*, const QString& text, std::uint32_t style) {
            messages.push_back({text, style});
            return 1;
        });
        dbimport::setMenuHook([this](QMenu& menu, const QPoint&) {
            lastMenu.clear();
            // The entries are copied as text and enabled state, so a test can still look at them
            // once the menu itself is gone. Their order is kept: lastMenu[3] is the menu's fourth
            // entry.
            for (QAction* action : menu.actions())
                lastMenu.push_back({action->text(), action->isEnabled()});
            return menuAnswer;
        });
    }
    void TearDown() override {
        dbimport::setMessageHook({});
        dbimport::setMenuHook({});
        dbimport::setOpenFileHook({});
        // The remembered folder is shared by all dialogs and outlives each of them. Without this,
        // a later test would start in a folder of this one instead of on the desktop.
        CDBCooperationDlg::lastImportFolder().clear();
        dbui::setTextHook({});
        CDBCooperationDlg::setDestinationSourceHook({});
        DatabaseManager::destroyInstance();
    }
    // The SQLite ODBC driver as the one installed driver, in a folder of the suite's: the driver manager
    // keeps its first reading of the driver list for the process.
    static void SetUpTestSuite() {
        // mkdtemp replaces the X characters in place, so the name has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/kbx-odbc-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        odbcFolder() = name;
        writeFile(odbcFolder() / "odbcinst.ini", "[SQLite3]\nDriver=" + std::string(kSqliteDriver) + "\n");
        // An empty list of data sources, so that the user's own sources play no part in the tests.
        writeFile(odbcFolder() / "odbc.ini", "");
        ::setenv("ODBCSYSINI", odbcFolder().c_str(), 1);
        ::setenv("ODBCINI", (odbcFolder() / "odbc.ini").c_str(), 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("ODBCSYSINI");
        ::unsetenv("ODBCINI");
        // With the error code passed in, a folder that cannot be removed does not throw out of the
        // suite's teardown.
        std::error_code error;
        fs::remove_all(odbcFolder(), error);
    }
    // A function-local static gives the two static suite functions and the tests' setup one shared
    // path without a definition outside the class.
    static fs::path& odbcFolder() {
        static fs::path folder;
        return folder;
    }
    // The file dialog answers with the file under the first filter pair that begins with the text's name
    // (a driver's name without its parentheses, which the dialog shows with the patterns).
    void chooseFile(const fs::path& file, const QString& filter) {
        // Takes the part before the first " (", so "SQLite3 (*.db)" becomes "SQLite3". A text
        // without parentheses is used whole.
        const QString name = filter.section(QStringLiteral(" ("), 0, 0);
        // The hook runs after chooseFile() has returned, so file and name are captured by value.
        // The index is that of the first filter beginning with the name: "CSV" finds "CSV files
        // (*.csv)" at 0. When no filter matches, the index equals the number of filters and so
        // names none of them.
        dbimport::setOpenFileHook([this, file, name](QWidget*, const QStringList& filters, const QString&) {
            offeredFilters = filters;
            int index = 0;
            while (index < filters.size() && !filters[index].startsWith(name))
                ++index;
            return std::optional<dbimport::ChosenFile>(
                dbimport::ChosenFile{QString::fromStdString(file.string()), index});
        });
    }
    // The dialog's controls carry their decimal id as object name. findChild gives null when the
    // id is unknown or the widget is not of class W, so the class asked for has to fit the
    // control.
    template <class W> W* control(CDBCooperationDlg& dialog, int id) {
        return dialog.findChild<W*>(QString::number(id));
    }
    // Looked up anew on each call, because an import may put another database in first place.
    // Needs a current database, so it is for use after an import.
    Database& current() { return *DatabaseManager::GetInstance()->getDatabase()->firstDatabase(); }
    fs::path documents() { return platform::knownFolderPath(platform::KnownFolder::Documents); }

    kbxtest::TempRoot root;
    struct Message {
        QString text;
        std::uint32_t style;
    };
    std::vector<Message> messages;
    std::vector<std::pair<QString, bool>> lastMenu;
    int menuAnswer = -1;
    // The filters the scripted file dialog was last offered, filled only by the hook that
    // chooseFile() sets.
    QStringList offeredFilters;
};

// The open dialog starts on the desktop, then in the folder the last import came from while it is there.
TEST_F(ImportDialogTest, TheOpenDialogStartsWhereTheLastImportCameFrom) {
    const fs::path folder = documents() / "exports";
    const fs::path file = folder / "people.csv";
    writeFile(file, "Taro,Osaka\r\n");
    std::vector<QString> offered;
    bool cancel = false;
    // This hook replaces the one from chooseFile() because the test needs the start folder. It
    // captures the test's locals by reference, which lets the cancel flag change the answer
    // between two dialogs.
    dbimport::setOpenFileHook([&](QWidget*, const QStringList&, const QString& start) {
        offered.push_back(start);
        return cancel ? std::nullopt
                      : std::optional<dbimport::ChosenFile>(
                            dbimport::ChosenFile{QString::fromStdString(file.string()), 0});
    });
    const QString desktop =
        QString::fromStdString(platform::knownFolderPath(platform::KnownFolder::Desktop).string());
    // Each run uses a new dialog, so the folder offered in the second run cannot come from a
    // member of the first dialog.
    for (int run = 0; run < 2; ++run) {
        CDBCooperationDlg dialog;
        ASSERT_TRUE(dialog.OpenImportFile()) << "run " << run;
    }
    cancel = true;
    CDBCooperationDlg cancelled;
    EXPECT_FALSE(cancelled.OpenImportFile());
    // The folder is removed only after the cancelled dialog, so the third start still finds it and
    // the fourth does not.
    fs::remove_all(folder);
    CDBCooperationDlg gone;
    EXPECT_FALSE(gone.OpenImportFile());
    // One entry per opening: two that chose the file, one cancelled, and one after the folder was
    // removed.
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[0], desktop) << "the first import";
    EXPECT_EQ(offered[1], QString::fromStdString(folder.string())) << "where the last import came from";
    EXPECT_EQ(offered[2], QString::fromStdString(folder.string())) << "a cancelled dialog changes nothing";
    EXPECT_EQ(offered[3], desktop) << "that folder is gone";
}

TEST_F(ImportDialogTest, CsvByChosenColumns) {
    const fs::path file = documents() / "people.csv";
    writeFile(file, "Taro,Osaka\r\nHana,Kobe\r\n");
    chooseFile(file, QStringLiteral("CSV"));
    CDBCooperationDlg dialog;
    ASSERT_TRUE(dialog.OpenImportFile());
    EXPECT_EQ(dialog.session().kind, ImportSourceCsv);
    // A lower bound, as driver pairs can stand between the text pair and the workbook pair. That
    // is why the workbook pair is looked up with back() and not by a fixed index.
    ASSERT_GE(offeredFilters.size(), 3);
    // As the dialog shows them: each pair's patterns once, in its last parentheses.
    EXPECT_EQ(offeredFilters[0], QStringLiteral("CSV files (*.csv)"));
    EXPECT_EQ(offeredFilters[1], QStringLiteral("Text files (*.txt)"));
    EXPECT_EQ(offeredFilters.back(), QStringLiteral("Workbook (*.xlsx *.xlsm *.xls *.xlsb)"))
        << "the native reader's pair, under " << u8(kNativeWorkbookDriver);
    ASSERT_TRUE(dialog.OnInitDialog());
    // The streamed part is evaluated only when the expectation fails, that is when there is a
    // message; front() is not called on an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 2);
    EXPECT_EQ(dialog.grid()->model()->columnCount(), 3) << "row header column and two columns";
    // Model column 0 belongs to the row header, so file columns count from 1. Row 1, column 2 is
    // the second line's second value.
    EXPECT_EQ(dialog.grid()->model()->index(1, 2).data().toString(), QStringLiteral("Kobe"));
    EXPECT_FALSE(control<QComboBox>(dialog, CDBCooperationDlg::IdDestination)->isEnabled());

    // Selecting the rows alone does not enable OK; at least one column must also be given a field.
    control<QPushButton>(dialog, CDBCooperationDlg::IdSelectAll)->click();
    EXPECT_FALSE(control<QPushButton>(dialog, CDBCooperationDlg::IdOk)->isEnabled())
        << "every column at none";
    // The answer must be set before the header click, because the menu hook returns it during that
    // call. The menu has 23 entries, "none" at 0 and then the 22 fields, so answer 3 is field 3.
    menuAnswer = 3;
    dialog.OnHeaderItemClick(1);
    ASSERT_EQ(lastMenu.size(), 23u);
    EXPECT_EQ(lastMenu[3].first, QStringLiteral("FLD03:Item3"));
    EXPECT_EQ(dialog.grid()->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("FLD03:Item3"));
    // File column 2 goes to field 1. With column 1 already at field 3, the record of "Hana,Kobe"
    // has Kobe in values[0] and Hana in values[2].
    menuAnswer = 1;
    dialog.OnHeaderItemClick(2);
    EXPECT_FALSE(lastMenu[3].second) << "FLD03 is taken by column 1";
    EXPECT_TRUE(lastMenu[0].second) << "none stays available";
    EXPECT_TRUE(control<QPushButton>(dialog, CDBCooperationDlg::IdOk)->isEnabled());

    control<QPushButton>(dialog, CDBCooperationDlg::IdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(current().records.size(), 2u);
    EXPECT_EQ(u8(current().records[1].values[2].get()), "Hana");
    EXPECT_EQ(u8(current().records[1].values[0].get()), "Kobe");
    EXPECT_EQ(u8(current().table.fieldNames[2].get()), "Item3") << "the built-in general entry's names";
}

// The delivered templates the settings hold are the first two destinations, each naming the fields of a new
// database.
TEST_F(ImportDialogTest, TheGeneralAndAddressTemplatesAreOfferedWhileTheSettingsHoldThem) {
    std::u16string folder;
    ASSERT_TRUE(getAppDataFolder(folder));
    // The templates are saved before this test asks for the settings instance, whose address
    // database must be there for the checks that follow.
    const fs::path templates = platform::toNativePath(folder) / "Database";
    fs::create_directories(templates);
    for (const char* name : {"KXCDefaultGeneral.kxdb", "KXCDefaultAddress.kxdb"}) {
        // A manager of its own, not the shared instance, so writing the templates leaves the
        // current database alone. It is made anew for each file.
        DatabaseManager writer;
        ASSERT_EQ(writer.createDatabaseObject(u"stored"), 0u);
        writer.getDatabase()->setDatabase(Database(), 0);
        ASSERT_EQ(writer.saveDatabase(platform::toWindowsPath(templates / name).c_str(), u"1.0.0",
                                      DatabaseManager::kKindFieldList),
                  0u);
    }
    ASSERT_NE(AppSettingManager::GetInstance(), nullptr);
    ASSERT_NE(AppSettingManager::GetInstance()->addressDatabase, nullptr);
    const fs::path file = documents() / "people.csv";
    writeFile(file, "Taro,Osaka\r\n");
    chooseFile(file, QStringLiteral("CSV"));
    {
        // The inner block ends the dialog's life before the settings instance is destroyed after
        // it.
        CDBCooperationDlg dialog;
        ASSERT_TRUE(dialog.OpenImportFile());
        ASSERT_TRUE(dialog.OnInitDialog());
        auto* destinations = control<QComboBox>(dialog, CDBCooperationDlg::IdDestination);
        ASSERT_GE(destinations->count(), 2);
        EXPECT_EQ(destinations->itemText(0), QStringLiteral("General"));
        EXPECT_EQ(destinations->itemText(1), QStringLiteral("Recipients"));
        ASSERT_GE(dialog.session().destinations.size(), 2u);
        // Index 3 is field 4, and "Address4" is the text the hook gives for id 10250. An "Item4"
        // here would mean that the general names had been used for the address entry.
        EXPECT_EQ(u8(dialog.session().destinations[1].fieldNames[3].c_str()), "Address4");
        EXPECT_EQ(QString::fromStdU16String(dialog.session().destinations[1].filePath)
                      .endsWith(QStringLiteral("KXCDefaultAddress.kxdb")),
                  true);
    }
    // The instance outlives the test unless it is destroyed, and the tests after this one would
    // then meet it with these templates.
    AppSettingManager::DestroyInstance();
}

TEST_F(ImportDialogTest, TxtHandOffWithTheFirstLineAsNames) {
    // In this text form each line is one value and a blank line ends the record. The bytes make
    // three records of two values, Name/Town, Taro/Osaka and Hana/Kobe; the last one has no line
    // end, and its value must still be read.
    writeFile(platform::knownFolderPath(platform::KnownFolder::Temp) / "KbxApp.txt",
              "Name\r\nTown\r\n\r\nTaro\r\nOsaka\r\n\r\nHana\r\nKobe");
    CDBCooperationDlg dialog;
    EXPECT_FALSE(dialog.SetAddinSource(7)) << "a parameter that names no file";
    // The parameter selects the file handed over: 3 stands for KbxApp.txt here, while 0 and 2
    // stand for KbxApp.csv in the other tests. The file must be written before the dialog loads
    // it.
    ASSERT_TRUE(dialog.SetAddinSource(3));
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_TRUE(control<QComboBox>(dialog, CDBCooperationDlg::IdEncoding)->isEnabled());
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 3);

    // Row 0 is the one about to be hidden, so this shows that its selection is remembered while it
    // is gone.
    dialog.grid()->selectRow(0);
    control<QCheckBox>(dialog, CDBCooperationDlg::IdFirstLine)->click();
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 2) << "the first line is hidden";
    EXPECT_EQ(dialog.grid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("FLD02:Town"));
    control<QCheckBox>(dialog, CDBCooperationDlg::IdFirstLine)->click();
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 3) << "and back";
    EXPECT_EQ(dialog.grid()->selectedRows(), std::vector<std::size_t>{0}) << "row 0 selected again";
    // The third click: hidden, put back, hidden again. The import therefore runs with the first
    // line as names, and two of the three records remain to be stored.
    control<QCheckBox>(dialog, CDBCooperationDlg::IdFirstLine)->click();

    // No column menu is used in this test. The header already reads "FLD02:Town", so the columns
    // have their fields in file order and OK can be clicked.
    control<QPushButton>(dialog, CDBCooperationDlg::IdSelectAll)->click();
    control<QPushButton>(dialog, CDBCooperationDlg::IdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(current().records.size(), 2u);
    EXPECT_EQ(u8(current().table.fieldNames[1].get()), "Town");
    EXPECT_EQ(u8(current().records[1].values[1].get()), "Kobe");
}

TEST_F(ImportDialogTest, MergeShowsTheFieldNameRowNeverSelected) {
    // "Item2" is also the name the text hook gives field 2, while "x" is the name of no field.
    // This leaves exactly one column that can be matched by name.
    writeFile(platform::knownFolderPath(platform::KnownFolder::Temp) / "KbxApp.csv", "Item2,x\r\nv,w\r\n");
    CDBCooperationDlg dialog;
    ASSERT_TRUE(dialog.SetAddinSource(0));
    ASSERT_TRUE(dialog.OnInitDialog());
    // Merging needs an existing destination, so its list becomes available; for a new database it
    // stays disabled, as the CSV test checks.
    control<QRadioButton>(dialog, CDBCooperationDlg::IdMerge)->click();
    EXPECT_TRUE(control<QComboBox>(dialog, CDBCooperationDlg::IdDestination)->isEnabled());
    control<QCheckBox>(dialog, CDBCooperationDlg::IdFirstLine)->click();
    EXPECT_EQ(dialog.session().menus[0].chosen, 2) << "matched by name";
    EXPECT_EQ(dialog.grid()->cooperationRowHeader()->label(0), QStringLiteral("Field"));
    control<QPushButton>(dialog, CDBCooperationDlg::IdSelectAll)->click();
    EXPECT_EQ(dialog.grid()->selectedRows(), std::vector<std::size_t>{1}) << "row 0 never selected";
    control<QPushButton>(dialog, CDBCooperationDlg::IdOk)->click();
    // Of the two rows only "v,w" is imported. Column 1 was matched to field 2, so "v" lands in
    // values[1].
    ASSERT_EQ(current().records.size(), 1u);
    EXPECT_EQ(u8(current().records[0].values[1].get()), "v");
}

// Hiding the first line deletes the preview's row 0 and putting it back inserts it again; the
// other rows keep their selection and move with their data, as the list's rows do, so that no other row is
// imported.
TEST_F(ImportDialogTest, TheSelectionStaysWithItsRowsWhenTheFirstLineIsHiddenOrPutBack) {
    writeFile(platform::knownFolderPath(platform::KnownFolder::Temp) / "KbxApp.csv",
              "Name,Town\r\nTaro,Osaka\r\nHana,Kobe\r\nJiro,Nara\r\n");
    CDBCooperationDlg dialog;
    ASSERT_TRUE(dialog.SetAddinSource(0));
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 4);
    // Each call replaces the selection: it is cleared first, and then every row is added to it.
    // The Rows flag extends the one index in column 0 to the whole row.
    const auto select = [&](std::vector<int> rows) {
        dialog.grid()->clearSelection();
        for (int row : rows)
            dialog.grid()->selectionModel()->select(dialog.grid()->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    using Rows = std::vector<std::size_t>;
    QCheckBox* firstLine = control<QCheckBox>(dialog, CDBCooperationDlg::IdFirstLine);

    // The rows are 0 Name, 1 Taro, 2 Hana and 3 Jiro. Hiding row 0 moves each other row up by one,
    // so {1, 2} becomes {0, 1}, and putting it back gives {1, 2} again.
    select({1, 2});
    firstLine->click();
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 3) << "the first line is hidden";
    EXPECT_EQ(dialog.grid()->selectedRows(), (Rows{0, 1})) << "Taro and Hana stay selected";
    firstLine->click();
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 4) << "and put back";
    EXPECT_EQ(dialog.grid()->selectedRows(), (Rows{1, 2})) << "Taro and Hana still";

    // Now the first line itself is selected. Hidden, it drops out and Hana moves from 2 to 1; put
    // back, it is selected again at 0 and Hana returns to 2.
    select({0, 2});
    firstLine->click();
    EXPECT_EQ(dialog.grid()->selectedRows(), (Rows{1})) << "Hana; the first line went with its row";
    firstLine->click();
    EXPECT_EQ(dialog.grid()->selectedRows(), (Rows{0, 2})) << "the first line selected again, Hana still";

    // Merge with the first line as field names, then back to a new database: row 0 goes.
    control<QRadioButton>(dialog, CDBCooperationDlg::IdMerge)->click();
    // Four clicks have left the box unchecked, so this one checks it. While merging, the line
    // stays in the preview as the field-name row, so there are still four rows and {2, 3} are Hana
    // and Jiro. Changing to a new database removes row 0 and makes them {1, 2}.
    firstLine->click();
    select({2, 3});
    control<QRadioButton>(dialog, CDBCooperationDlg::IdNewDatabase)->click();
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 3);
    EXPECT_EQ(dialog.grid()->selectedRows(), (Rows{1, 2})) << "Hana and Jiro stay selected";
    control<QRadioButton>(dialog, CDBCooperationDlg::IdMerge)->click();
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 4) << "the field-name row is back";
    EXPECT_EQ(dialog.grid()->selectedRows(), (Rows{2, 3}));
    control<QRadioButton>(dialog, CDBCooperationDlg::IdNewDatabase)->click();
    // Taro, at row 0 by now, is not selected. If the selection had kept its row numbers instead of
    // following the data, other people would be stored than the two expected below.
    control<QPushButton>(dialog, CDBCooperationDlg::IdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(current().records.size(), 2u);
    EXPECT_EQ(u8(current().records[0].values[0].get()), "Hana");
    EXPECT_EQ(u8(current().records[1].values[0].get()), "Jiro");
}

// A one-sheet workbook written by Python's zipfile; sheetData is the sheet's rows as XML.
void writeWorkbook(const fs::path& file, const fs::path& work, const std::string& sheetData) {
    // The script writes three parts: the workbook naming sheet "S" by rId1, the relationships
    // leading from rId1 to the sheet's part, and the sheet itself. The sheet data is placed inside
    // a single-quoted Python literal, so it must hold no single quote, backslash or line break.
    fs::create_directories(file.parent_path());
    const std::string script =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w')\n"
        "z.writestr('xl/workbook.xml','<workbook><sheets><sheet name=\"S\" r:id=\"rId1\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/></sheets></"
        "workbook>')\n"
        "z.writestr('xl/_rels/workbook.xml.rels','<Relationships><Relationship Id=\"rId1\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
        "z.writestr('xl/worksheets/sheet1.xml','<worksheet><sheetData>" +
        sheetData +
        "</sheetData></worksheet>')\n"
        "z.close()\n";
    writeFile(work / "book.py", script);
    // Needs python3 on the path. A missing interpreter or a script that fails gives a status other
    // than 0 and is reported here.
    ASSERT_EQ(std::system(("python3 '" + (work / "book.py").string() + "' '" + file.string() + "'").c_str()),
              0);
}

TEST_F(ImportDialogTest, WorkbookWrittenByPython) {
    const fs::path file = documents() / "book.xlsx";
    // Three cells are inline strings, while B2 is a plain number. The import stores both kinds as
    // text, so the quantity is compared with "3" at the end.
    writeWorkbook(
        file, root.path(),
        "<row><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c><c r=\"B1\" "
        "t=\"inlineStr\"><is><t>Qty</t></is></c></row><row><c r=\"A2\" t=\"inlineStr\"><is><t>Tee</t>"
        "</is></c><c r=\"B2\"><v>3</v></c></row>");
    chooseFile(file, QString::fromUtf16(kNativeWorkbookDriver));
    CDBCooperationDlg dialog;
    ASSERT_TRUE(dialog.OpenImportFile());
    EXPECT_EQ(dialog.session().kind, ImportSourceXlsx);
    ASSERT_TRUE(dialog.OnInitDialog());
    // The dialog is not shown in this test, so isVisible() would be false for every control.
    // isVisibleTo() asks whether the control would appear if the dialog were shown.
    EXPECT_FALSE(control<QComboBox>(dialog, CDBCooperationDlg::IdEncoding)->isVisibleTo(&dialog));
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 2) << "the column names, then the data row";
    control<QCheckBox>(dialog, CDBCooperationDlg::IdFirstLine)->click();
    control<QPushButton>(dialog, CDBCooperationDlg::IdSelectAll)->click();
    control<QPushButton>(dialog, CDBCooperationDlg::IdOk)->click();
    ASSERT_EQ(current().records.size(), 1u);
    EXPECT_EQ(u8(current().table.fieldNames[1].get()), "Qty");
    EXPECT_EQ(u8(current().records[0].values[1].get()), "3");
}

TEST_F(ImportDialogTest, BlankSheetRowsLeftOutAreReported) {
    const fs::path file = documents() / "gaps.xlsx";
    // The sheet has rows 1, 2 and 5. Rows 3 and 4 are missing between them, which is where the "2
    // blank" in the message comes from.
    writeWorkbook(file, root.path(),
                  "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Phone</t></is></c></row><row r=\"2\"><c "
                  "r=\"A2\"><v>4915112345678</v></c></row><row r=\"5\"><c r=\"A5\"><v>1234567</v></c></row>");
    chooseFile(file, QString::fromUtf16(kNativeWorkbookDriver));
    CDBCooperationDlg dialog;
    ASSERT_TRUE(dialog.OpenImportFile());
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Left out: 0 past the limit, 2 blank"));
    EXPECT_EQ(messages[0].style, dbimport::kIconInformation);
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 3) << "the column name, then the two rows with values";
    // The first row supplies the field name, so two of the three preview rows become records.
    control<QCheckBox>(dialog, CDBCooperationDlg::IdFirstLine)->click();
    control<QPushButton>(dialog, CDBCooperationDlg::IdSelectAll)->click();
    control<QPushButton>(dialog, CDBCooperationDlg::IdOk)->click();
    ASSERT_EQ(current().records.size(), 2u);
    // All 13 digits must survive the way from number to text; a shortened or exponent form would
    // spoil a phone number.
    EXPECT_EQ(u8(current().records[0].values[0].get()), "4915112345678");
    EXPECT_EQ(u8(current().records[1].values[0].get()), "1234567");
}

TEST_F(ImportDialogTest, BinaryWorkbooksAreRefused) {
    for (const char* name : {"old.xls", "big.xlsb"}) {
        const fs::path file = documents() / name;
        // The content is no workbook of either kind, and it need not be: both names must be
        // refused when the file is opened, before a preview is made.
        writeFile(file, "binary");
        chooseFile(file, QString::fromUtf16(kNativeWorkbookDriver));
        // Messages add up over the test, so they are cleared before each file; a size of 1 then
        // means exactly one box for this one.
        messages.clear();
        CDBCooperationDlg dialog;
        EXPECT_FALSE(dialog.OpenImportFile()) << name;
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("not supported"))) << name;
    }
    // The other way a file can fail to fit the pair: the workbook filter is chosen, but the file
    // is a CSV. This gives the general text of id 15405 and not the "not supported" one.
    const fs::path csv = documents() / "data.csv";
    writeFile(csv, "a\r\n");
    chooseFile(csv, QString::fromUtf16(kNativeWorkbookDriver));
    messages.clear();
    CDBCooperationDlg dialog;
    EXPECT_FALSE(dialog.OpenImportFile()) << "a CSV file under the workbook pair";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("The file cannot be opened."));
}

// The reader's start and end lines frame the reading of a workbook, the report of one that cannot be read
// included, inside the dialog's own lines.
TEST_F(ImportDialogTest, TheWorkbookReadersLinesFrameItsWork) {
    if (kbxtest::startLogFolder().empty())
        GTEST_SKIP() << "no test root: the log is the user's own";
    const fs::path good = documents() / "lines.xlsx";
    writeWorkbook(good, root.path(), "<row><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c></row>");
    const fs::path damaged = documents() / "damaged.xlsx";
    writeFile(damaged, "not a workbook");
    // The switch is global to the process, so its value is kept and put back after the loop.
    const std::int32_t before = OutputLogSwitch;
    OutputLogSwitch = 1;
    for (const fs::path& file : {good, damaged}) {
        SCOPED_TRACE(file.filename().string());
        chooseFile(file, QString::fromUtf16(kNativeWorkbookDriver));
        CDBCooperationDlg dialog;
        if (!dialog.OpenImportFile())
            continue;     // refused before the dialog opens: no reading
        messages.clear(); // the catalog's own report, for the damaged one
        const kbxtest::AppLogLock logLock;
        // The mark separates this file's lines from those before it. It is set after the file was
        // chosen, so that only the lines of the loading itself are compared.
        kbxtest::markAppLog(u"Import Dialog Test:Workbook");
        // Initialisation succeeds for the damaged file too; an empty preview and one message are
        // what tell it from the good one.
        ASSERT_TRUE(dialog.OnInitDialog());
        const bool loaded = dialog.grid()->model()->rowCount() > 0;
        EXPECT_EQ(loaded, file == good);
        // Both files must produce these three lines. The closing line of the outer load is added
        // only for the good file, as a failed reading ends without it.
        std::vector<std::string> expected{"Import Database Dialog:Load Import File:Start",
                                          "Import Database Dialog:Load Excel File:Start",
                                          "Import Database Dialog:Load Excel File:End"};
        if (loaded)
            expected.push_back("Import Database Dialog:Load Import File:End");
        else
            EXPECT_EQ(messages.size(), 1u) << "the reader's report";
        EXPECT_EQ(kbxtest::appLogSince(u"Import Dialog Test:Workbook", "Import Database Dialog:Load"),
                  expected);
    }
    OutputLogSwitch = before;
}

TEST_F(ImportDialogTest, SqliteThroughOdbcWithAHostileTableName) {
    if (!fs::exists(kSqliteDriver))
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    const fs::path file = documents() / "shop.db";
    fs::create_directories(file.parent_path());
    {
        // The block closes the statements, the connection and the environment before the dialog
        // opens the same file through a connection of its own.
        odbc::Environment environment;
        odbc::Connection connection(environment);
        odbc::Failure failure;
        // No file exists yet: SQLite creates the database on first use, but not its folder, which
        // is why the folder is made above.
        ASSERT_TRUE(connection.driverConnect(
            odbcConnectionString(u"SQLite3", u"Database",
                                 QString::fromStdString(file.string()).toStdU16String()),
            failure));
        // The name holds a closing bracket, a semicolon and words that read as SQL. Only when it
        // is quoted as a whole does it stay one identifier; in bracket quotes without escaping, it
        // would end after the "x".
        const std::u16string table = quoteSqlIdentifier(u"x]; DROP TABLE y", IdentifierQuote::DoubleQuote);
        // The order matters, as the table has to exist before rows go in. Each text runs in a
        // statement of its own, and a failure prints the driver's message.
        for (const std::u16string& text : {u"CREATE TABLE " + table + u" (name TEXT, qty INTEGER)",
                                           u"INSERT INTO " + table + u" VALUES ('Tee', 3), ('Reis', 12)"}) {
            odbc::Statement statement(connection);
            ASSERT_TRUE(statement.execDirect(text, failure))
                << QString::fromStdU16String(failure.message).toStdString();
        }
    }
    chooseFile(file, QStringLiteral("SQLite3"));
    CDBCooperationDlg dialog;
    ASSERT_TRUE(dialog.OpenImportFile()) << offeredFilters.join(u'|').toStdString() << " "
                                         << (messages.empty() ? "" : messages.front().text.toStdString());
    // At least four pairs: CSV, text, the installed SQLite driver at index 2, and the workbook
    // pair at the end.
    ASSERT_GE(offeredFilters.size(), 4);
    EXPECT_TRUE(offeredFilters[2].startsWith(QStringLiteral("SQLite3 (*.db")));
    EXPECT_EQ(dialog.session().kind, ImportSourceSqlite);
    // The session keeps the bare name without quotes, so quoting is left to the place where a
    // query is built.
    EXPECT_EQ(dialog.session().tableName, u"x]; DROP TABLE y");
    const kbxtest::AppLogLock logLock;
    const std::int32_t before = OutputLogSwitch;
    // Logging is on only while the preview loads, so the later steps of the import add no lines
    // because of this test.
    OutputLogSwitch = 1;
    kbxtest::markAppLog(u"Import Dialog Test:Database File");
    ASSERT_TRUE(dialog.OnInitDialog());
    OutputLogSwitch = before;
    if (!kbxtest::startLogFolder().empty()) {
        // The SQLite file is logged with the "Load Access File" lines, nested inside the pair for
        // the whole load. The comparison is made only when the tests have a log folder of their
        // own.
        EXPECT_EQ(kbxtest::appLogSince(u"Import Dialog Test:Database File", "Import Database Dialog:Load"),
                  (std::vector<std::string>{"Import Database Dialog:Load Import File:Start",
                                            "Import Database Dialog:Load Access File:Start",
                                            "Import Database Dialog:Load Access File:End",
                                            "Import Database Dialog:Load Import File:End"}));
    }
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    // The column names come first, then the two inserted rows. Using the first line as names takes
    // one away and leaves two records; the integer 12 is stored as text.
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 3);
    control<QCheckBox>(dialog, CDBCooperationDlg::IdFirstLine)->click();
    control<QPushButton>(dialog, CDBCooperationDlg::IdSelectAll)->click();
    control<QPushButton>(dialog, CDBCooperationDlg::IdOk)->click();
    ASSERT_EQ(current().records.size(), 2u);
    EXPECT_EQ(u8(current().table.fieldNames[0].get()), "name");
    EXPECT_EQ(u8(current().records[1].values[1].get()), "12");
}

} // namespace

namespace {

// The add-in hand-off over the user's socket: the sender is answered at once, the import runs afterwards and
// the pane's rebuild follows it.
TEST_F(ImportDialogTest, AddinHandOffOverTheUserSocket) {
    writeFile(platform::knownFolderPath(platform::KnownFolder::Temp) / "KbxApp.csv", "Taro\r\nHana\r\n");
    AppMessageServer server;
    ASSERT_EQ(server.listen(), DWORD(ERROR_SUCCESS));
    bool rebuilt = false;
    // The handler's return value is what the sender receives as its result. Messages with another
    // name get 0, so the 1 checked below can only come from the posted import.
    server.setHandler([&](const AppMessage& message) -> std::int64_t {
        if (message.name != CDBCooperationDlg::kAddinMessage)
            return 0;
        return PostImportAddinData(message.wParam, nullptr, [&] { rebuilt = true; });
    });
    // The sender thread sets this flag while the main thread polls it, hence atomic. The result
    // and the error are plain variables and are read only after join().
    std::atomic<bool> sent{false};
    std::int64_t result = -1;
    DWORD error = 0;
    // Sending waits for an answer, up to 2000 ms, and the answer needs the main thread's event
    // loop. Sent from the main thread, the message would block the loop that has to handle it.
    std::thread sender([&] {
        error = sendAppMessage({CDBCooperationDlg::kAddinMessage, 2, 0}, &result, 2000);
        sent = true;
    });
    // The posted dialog: choose field 1 for column 1, select all rows, OK.
    menuAnswer = 1;
    QTimer closer;
    // The dialog runs modally, so the test cannot go on to click in it; the timer does so from
    // inside the dialog's own event loop. Until the dialog is up, and again after it has closed,
    // the cast gives null and the tick does nothing.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CDBCooperationDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The same order as by hand: with menuAnswer 1, file column 1 goes to field 1, then all
        // rows are selected. Only after both is OK enabled and the click accepted.
        dialog->OnHeaderItemClick(1);
        dialog->OnSelectAllClicked();
        dialog->findChild<QPushButton*>(QString::number(CDBCooperationDlg::IdOk))->click();
    });
    closer.start(10);
    QElapsedTimer clock;
    clock.start();
    // Runs until the answer has arrived and the rebuild was called, in whichever order they come.
    // The 5 seconds keep a failed hand-off from looping forever; the expectations below then
    // report it.
    while ((!sent || !rebuilt) && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The thread must be joined before its std::thread object is destroyed, or the process is
    // terminated. From here on its results can be read.
    sender.join();
    EXPECT_EQ(error, DWORD(ERROR_SUCCESS));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(rebuilt);
    ASSERT_EQ(current().records.size(), 2u);
    EXPECT_EQ(u8(current().records[1].values[0].get()), "Hana");
    // A refused parameter gives 0 where an accepted one gave 1, so the sender can tell the two
    // apart.
    EXPECT_EQ(PostImportAddinData(9, nullptr, {}), 0) << "a parameter that names no file";
}

} // namespace
