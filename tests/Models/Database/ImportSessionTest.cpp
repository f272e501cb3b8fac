// The import dialog's state without its widgets: the destination list, text sources in the preview, the
// four modes with their column menus, and what OK writes into the current database (numbers, field names,
// cut values, the record limit).

#include "DatabaseDialogTestSupport.h"
#include "Models/core/Database/KbxImportSession.h"
#include "tests/Models/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <QString>

namespace fs = std::filesystem;
using dbdialogtest::writeDatabaseFile;
using kbxfiletest::win;

namespace {

// Takes an import from a source file to the manager's current database without any widgets.
// loadText() writes the source, builds the destination list, reads the rows and then builds the
// column menus; a test next sets mode, destination and columns, and importRows() writes the chosen
// rows. The session keeps its state between these steps, so their order matters. Texts are turned
// into UTF-8 before they are compared.
std::string u8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

// An absent value gets a text of its own, so a comparison with "" fails for null and passes only
// for a value that is really empty.
std::string u8(const char16_t* text) {
    return text ? u8(std::u16string(text)) : std::string("(null)");
}

class ImportSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        DatabaseManager::destroyInstance();
        settingsFolder = root.folders().settings() / "Database";
        documentsFolder = root.folders().documents() / "Database";
        fs::create_directories(settingsFolder);
        fs::create_directories(documentsFolder);
        sources.settingsDatabaseFolder = win(settingsFolder);
        sources.documentsDatabaseFolder = win(documentsFolder);
        sources.generalName = u"General";
        sources.addressName = u"Address";
        // Each name tells its list and its field number, so G3 in a result can only be the general
        // list's third field.
        for (int f = 0; f < 22; ++f) {
            sources.generalFieldNames[f] = u"G" + QString::number(f + 1).toStdU16String();
            sources.addressFieldNames[f] = u"A" + QString::number(f + 1).toStdU16String();
        }
        session.noneText = u"(none)";
    }
    void TearDown() override { DatabaseManager::destroyInstance(); }

    void writeGeneral() {
        writeDatabaseFile(settingsFolder / "KXCDefaultGeneral.kxdb", u"general", Database(),
                          DatabaseManager::kKindFieldList);
        // The file alone is not enough: the list takes up a default template only when its held
        // flag is set, as the unlisted Address file shows.
        sources.generalHeld = true;
    }
    // A destination database in the documents folder: fields Name, Town, Name (a duplicate), n records.
    fs::path writeShop(int records) {
        Database database;
        // The indexes count from 0 and the menus from 1: Name is fields 2 and 7, Town is field 4.
        database.table.fieldNames[1].assign(u"Name");
        database.table.fieldNames[3].assign(u"Town");
        database.table.fieldNames[6].assign(u"Name");
        for (int r = 0; r < records; ++r) {
            DatabaseRecord record;
            record.values[0].assign(u"old");
            database.records.push_back(record);
        }
        const fs::path file = documentsFolder / "shop.kxdb";
        writeDatabaseFile(file, u"Shop", database);
        return file;
    }
    void loadText(const char* name, const std::string& bytes, ImportSourceKind kind) {
        const fs::path file = root.folders().documents() / name;
        kbxfiletest::writeText(file, bytes);
        session.kind = kind;
        session.path = win(file);
        // The destinations come before the rows and menus, because entry 0 supplies the names for
        // empty first-line cells and for the menu items.
        session.destinations = buildDestinationList(manager(), sources);
        std::uint32_t encoding = 0;
        ASSERT_TRUE(session.loadTextFile(manager(), encoding));
        session.buildMenus();
    }
    DatabaseManager& manager() { return *DatabaseManager::GetInstance(); }
    Database& current() { return *manager().getDatabase()->firstDatabase(); }
    std::u16string generalPath() { return win(settingsFolder / "KXCDefaultGeneral.kxdb"); }

    settingstest::SettingsRoot root;
    fs::path settingsFolder, documentsFolder;
    DestinationSources sources;
    ImportSession session;
};

TEST_F(ImportSessionTest, DestinationList) {
    std::vector<DBMENU_ST> list = buildDestinationList(manager(), sources);
    ASSERT_EQ(list.size(), 1u) << "no template and no file: the built-in general entry";
    // The built-in entry is known by its empty path; its field names come from the sources.
    EXPECT_TRUE(list[0].filePath.empty());
    EXPECT_EQ(u8(list[0].fieldNames[2]), "G3");

    writeGeneral();
    writeDatabaseFile(settingsFolder / "KXCDefaultAddress.kxdb", u"addr", Database()); // not held: not listed
    writeDatabaseFile(settingsFolder / "USER_a.kxdb", u"User A", Database(), DatabaseManager::kKindFieldList);
    kbxfiletest::writeText(settingsFolder / "broken.kxdb", "not a database");
    writeShop(2);
    writeDatabaseFile(documentsFolder / "KXCDefaultAddress.kxdb", u"Mine", Database()); // listed here
    list = buildDestinationList(manager(), sources);
    std::vector<std::string> names;
    for (const DBMENU_ST& entry : list)
        names.push_back(u8(entry.name));
    // Settings entries come before those of the documents folder. The general template appears
    // under the name given in the sources, not under its stored "general", and the broken file is
    // left out.
    EXPECT_EQ(names, (std::vector<std::string>{"General", "User A", "Mine", "Shop"}));
    EXPECT_EQ(list[3].recordCount, 2);
    EXPECT_EQ(u8(list[3].fieldNames[3]), "Town");
}

TEST_F(ImportSessionTest, CsvIntoANewDatabaseByChosenFields) {
    writeGeneral();
    loadText("in.csv", "Name,Town\r\nTaro,Osaka\r\nHana,Kobe\r\n", ImportSourceCsv);
    EXPECT_EQ(session.columnCount, 2) << "only the used columns";
    ASSERT_EQ(session.rows.size(), 3u);
    EXPECT_TRUE(session.menusOpen);
    // Item 0 is "none", so an item's index is also its field number.
    EXPECT_EQ(u8(session.menus[0].items[4]), "FLD04:G4");
    EXPECT_FALSE(session.okEnabled(2)) << "every column at none";

    // The arguments are the column, counted from 0, and the field, counted from 1.
    session.choose(0, 4);
    EXPECT_TRUE(session.takenItems(1)[4]) << "FLD04 is grey in the other menus";
    EXPECT_FALSE(session.takenItems(1)[0]) << "none is never grey";
    session.choose(1, 4);
    EXPECT_EQ(session.menus[1].chosen, 0) << "a field takes one column";
    session.choose(1, 1);
    EXPECT_EQ(u8(session.menus[1].title()), "FLD01:G1");
    // The argument is the number of selected rows: assigned columns are not enough when no row is
    // selected.
    EXPECT_TRUE(session.okEnabled(2));
    EXPECT_FALSE(session.okEnabled(0));

    // The numbers are row indexes, given here out of order. The records still follow the file:
    // Taro from row 1, then Hana from row 2. Row 0, the heading line, is not selected and so not
    // imported.
    ASSERT_EQ(session.importRows(manager(), {2, 1}, generalPath()), ImportSession::ImportResult::Imported);
    ASSERT_EQ(current().records.size(), 2u);
    EXPECT_EQ(current().records[0].index, 1);
    // Column 0 was given field 4, which is values[3]; column 1 was given field 1, which is
    // values[0].
    EXPECT_EQ(u8(current().records[0].values[3].get()), "Taro");
    EXPECT_EQ(u8(current().records[0].values[0].get()), "Osaka");
    EXPECT_EQ(u8(current().records[1].values[3].get()), "Hana");
    EXPECT_EQ(u8(current().records[1].values[5].get()), "") << "unassigned fields are empty, not absent";
    EXPECT_EQ(u8(current().table.fieldNames[3].get()), "G4") << "named by destination entry 0";
    EXPECT_TRUE(manager().getDatabase()->filePath.isNull()) << "never the template's path";
}

TEST_F(ImportSessionTest, TxtWithTheFirstLineAsFieldNames) {
    writeGeneral();
    // The first line sets three lines per record, so the nine lines after it make three rows of
    // three cells. The third line of the first record is left empty on purpose.
    loadText("in.txt", "[fixed=3]\r\nName\r\nTown\r\n\r\nTaro\r\nOsaka\r\nx\r\nHana\r\nKobe\r\ny",
             ImportSourceTxt);
    EXPECT_EQ(session.columnCount, 3);
    ASSERT_EQ(session.rows.size(), 3u);
    EXPECT_EQ(u8(session.columnNames[2]), "G3") << "an empty first-line cell takes entry 0's name";

    session.setFirstLineAsNames(true);
    EXPECT_TRUE(session.firstLineHidden);
    // The first line leaves the rows, the menus close, and each column goes to the field of its
    // own position: column 1 to FLD02.
    ASSERT_EQ(session.rows.size(), 2u);
    EXPECT_FALSE(session.menusOpen);
    EXPECT_EQ(u8(session.menus[1].title()), "FLD02:Town");
    EXPECT_TRUE(session.okEnabled(1));

    session.setFirstLineAsNames(false);
    ASSERT_EQ(session.rows.size(), 3u) << "the first line is put back";
    // The original empty cell returns, not the name G3 that stood in for it.
    EXPECT_EQ(u8(session.rows[0][2]), "");
    session.setFirstLineAsNames(true);

    // With the first line hidden, the indexes count from the first data row: 0 is Taro and 1 is
    // Hana, whose second cell is Kobe.
    ASSERT_EQ(session.importRows(manager(), {0, 1}, generalPath()), ImportSession::ImportResult::Imported);
    ASSERT_EQ(current().records.size(), 2u);
    EXPECT_EQ(u8(current().table.fieldNames[0].get()), "Name");
    EXPECT_EQ(u8(current().table.fieldNames[2].get()), "G3");
    EXPECT_EQ(u8(current().records[1].values[1].get()), "Kobe");
}

TEST_F(ImportSessionTest, MergeMatchesNamesExactly) {
    writeGeneral();
    const fs::path shop = writeShop(3);
    // The heading has a doubled name and one that differs only in case, to try both against the
    // fields of the Shop database.
    loadText("in.csv", "Name,town,Name,Town\r\nTaro,a,b,Osaka\r\n", ImportSourceCsv);
    session.selectedDestination = 1;
    session.setMode(ImportSession::Mode::Merge);
    session.setFirstLineAsNames(true);
    EXPECT_TRUE(session.row0IsFieldNames());
    // There are 22 menus though the source has four columns. The index is the column and chosen is
    // the field number, so column 3, Town, goes to field 4.
    ASSERT_EQ(session.menus.size(), 22u);
    EXPECT_EQ(session.menus[0].chosen, 2) << "the first field named Name";
    EXPECT_EQ(session.menus[1].chosen, 0) << "letter case differs";
    // The second Name column stays at none; it does not move on to field 7, which is also called
    // Name.
    EXPECT_EQ(session.menus[2].chosen, 0) << "Name is taken by column 1";
    EXPECT_EQ(session.menus[3].chosen, 4);

    ASSERT_EQ(session.importRows(manager(), {0, 1}, generalPath()), ImportSession::ImportResult::Imported);
    // Both rows are passed, but only one is added to the three existing records. The new record's
    // number goes on from theirs, which gives 4.
    ASSERT_EQ(current().records.size(), 4u) << "row 0 is the field-name row, never data";
    EXPECT_EQ(current().records[3].index, 4);
    EXPECT_EQ(u8(current().records[3].values[1].get()), "Taro");
    EXPECT_EQ(u8(current().records[3].values[3].get()), "Osaka");
    EXPECT_EQ(u8(current().records[0].values[0].get()), "old");
}

TEST_F(ImportSessionTest, LimitsOfRecordsAndTexts) {
    writeGeneral();
    // Ten below 10000, so that ten rows hit the limit and nine do not.
    writeShop(9990);
    // One character over the 80 a value may hold, in the first of eleven rows.
    std::string csv = std::string(81, 'x') + "\r\n";
    for (int r = 0; r < 10; ++r)
        csv += "v\r\n";
    loadText("in.csv", csv, ImportSourceCsv);
    session.choose(0, 1);

    // A marker in the current database: it must survive the refused import, which shows that the
    // limit is checked before the merge replaces anything.
    manager().getDatabase()->name.assign(u"untouched");
    session.selectedDestination = 1;
    session.setMode(ImportSession::Mode::Merge);
    session.choose(0, 1);
    std::vector<std::size_t> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(session.importRows(manager(), ten, generalPath()), ImportSession::ImportResult::TooManyRecords)
        << "9990 + 10 reaches 10000";
    EXPECT_EQ(u8(manager().getDatabase()->name.get()), "untouched") << "nothing written";

    // Nine rows make 9999 records, the highest count accepted.
    ten.pop_back();
    ASSERT_EQ(session.importRows(manager(), ten, generalPath()), ImportSession::ImportResult::Imported);
    EXPECT_EQ(current().records.size(), 9999u);
    EXPECT_TRUE(session.valueCut);
    // The first added record follows the 9990 old ones and comes from row 0, the row with 81
    // characters.
    EXPECT_EQ(current().records[9990].values[0].length(), 80u) << "cut to 80";

    session.setMode(ImportSession::Mode::NewDatabase);
    session.setFirstLineAsNames(true);
    // Set after the first line has been taken as names, since that step fills the column names
    // from the file. Of the 40 characters 32 are kept.
    session.columnNames[0] = std::u16string(40, u'n');
    ASSERT_EQ(session.importRows(manager(), {0}, generalPath()), ImportSession::ImportResult::Imported);
    EXPECT_TRUE(session.nameCut);
    EXPECT_EQ(current().table.fieldNames[0].length(), 32u);
}

TEST_F(ImportSessionTest, WithoutTemplatesTheBuiltInEntryTakesTheImport) {
    // writeGeneral() is not called, so the path given to importRows() names no existing file; the
    // import must work from the built-in entry alone.
    loadText("in.csv", "a\r\nb\r\n", ImportSourceCsv);
    ASSERT_EQ(session.destinations.size(), 1u);
    session.choose(0, 2);
    ASSERT_EQ(session.importRows(manager(), {0, 1}, generalPath()), ImportSession::ImportResult::Imported);
    ASSERT_EQ(current().records.size(), 2u);
    EXPECT_EQ(u8(current().records[1].values[1].get()), "b");
    // The field name comes from the general names in the sources, as there is no template to read
    // it from.
    EXPECT_EQ(u8(current().table.fieldNames[1].get()), "G2");

    const fs::path missing = root.folders().documents() / "missing.csv";
    session.path = win(missing);
    std::uint32_t encoding = 0;
    // A failed load also clears the rows and the column count of the earlier source, so nothing of
    // it can be imported under the new path.
    EXPECT_FALSE(session.loadTextFile(manager(), encoding));
    EXPECT_TRUE(session.rows.empty());
    EXPECT_EQ(session.columnCount, 0);
}

} // namespace
