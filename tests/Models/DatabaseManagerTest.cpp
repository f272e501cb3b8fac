// The database manager: the current set, both load forms, saves of databases, label copies and field-list
// templates, CSV and TXT import, the export and the save-needed flag.

#include "LabelModelTestSupport.h"
#include "Models/core/Database/KbxCsvParserWriter.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kbxfiletest::win;
using kbxfiletest::writeText;

namespace {

// Each test in a fresh root with a fresh manager.
class DatabaseManagerTest : public ::testing::Test {
protected:
    // The manager is one instance for the whole process, so one left by an earlier test would
    // bring its set and its save-needed flag along. It is destroyed before the test as well as
    // after it, and the next GetInstance builds a new one.
    void SetUp() override {
        DatabaseManager::destroyInstance();
        fs::create_directories(root.path() / "C");
    }
    // The root is a member of the fixture, so its folders still exist while both managers are
    // destroyed here. The settings manager goes too, because the next test has a root of its own.
    void TearDown() override {
        DatabaseManager::destroyInstance();
        AppSettingManager::DestroyInstance();
    }
    // Fetches the instance anew on each call, so no test keeps a pointer across destroyInstance.
    DatabaseManager& manager() { return *DatabaseManager::GetInstance(); }
    std::u16string path(const char* name) const { return win(root.path() / "C" / name); }

    // A current set "Shop" (number 5) of one database: field 1 named "Name" and hidden, records a, b, c.
    void fillCurrent() {
        // An ASSERT inside a helper leaves only the helper; the calling test runs on with whatever
        // was set up so far.
        ASSERT_EQ(manager().createDatabaseObject(u"Shop"), 0u);
        DatabaseSet* set = manager().getDatabase();
        set->number = 5;
        // Each inner list is a record of field number and text, with numbers counted from 1: {22,
        // u"a22"} ends up in values[21]. The third record has only field 2, so its first value
        // stays absent.
        Database database =
            labeltest::makeDatabase({{{1, u"a"}, {22, u"a22"}}, {{1, u"b \"q\""}}, {{2, u"c"}}});
        database.table.fieldNames[0].assign(u"Name");
        // Field 2 gets an empty name, while field 3 and the later ones stay absent. The round trip
        // needs both cases, because absent and empty are different states in memory.
        database.table.fieldNames[1].assign(u"");
        database.table.showFlags[0] = 0;
        // Only the first record is marked. The export test relies on this to get exactly one row,
        // and the round trip uses it to show that a mark does not come back from a file.
        database.records[0].printMark = 1;
        set->setDatabase(database, 0);
    }

    settingstest::SettingsRoot root;
};

TEST_F(DatabaseManagerTest, FreshManagerGivesAnEmptySet) {
    DatabaseSet* set = manager().getDatabase();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->databases.empty());
    // A new set's name is present but empty, while its file path is absent: isNull tells the two
    // apart, view alone does not.
    EXPECT_FALSE(set->name.isNull());
    EXPECT_EQ(set->name.view(), u"");
    EXPECT_EQ(set->number, 1);
    EXPECT_TRUE(set->filePath.isNull());
    // A second call returns the same pointer, so the empty set is kept and not rebuilt on each
    // call.
    EXPECT_EQ(manager().getDatabase(), set);
    EXPECT_EQ(manager().saveNeeded, 0);
}

TEST_F(DatabaseManagerTest, DatabaseRoundTrip) {
    fillCurrent();
    ASSERT_EQ(manager().saveDatabase(path("shop.kxdb").c_str(), u"2.3.4.5.6", 16), 0u);
    const auto bytes = kbxtest::readFileBytes(root.path() / "C" / "shop.kxdb");
    // Guards the iterator range below: with fewer than 16 bytes, begin() + 16 would point past the
    // end.
    ASSERT_GE(bytes.size(), 16u);
    // Bytes 4 to 7 hold the kind as a little-endian 32-bit number, so 16 reads 16, 0, 0, 0. One
    // byte for each of the first four version parts follows, then four zero bytes. The fifth part,
    // 6, is not in this range, yet the full version text comes back after the load.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 4, bytes.begin() + 16),
              (std::vector<unsigned char>{16, 0, 0, 0, 2, 3, 4, 5, 0, 0, 0, 0}))
        << "kind and the first four version parts";

    // The current set is replaced before the load, so the values checked below can only come from
    // the file. The flag is raised again after the creation call, so the 0 found later is the work
    // of the load, whatever the creation does to the flag.
    manager().setSaveNeeded(1);
    ASSERT_EQ(manager().createDatabaseObject(nullptr), 0u);
    manager().setSaveNeeded(1);
    ASSERT_EQ(manager().loadDatabase(path("shop.kxdb").c_str()), 0u);
    EXPECT_EQ(manager().saveNeeded, 0) << "a load clears the flag";
    const DatabaseSet* set = manager().getDatabase();
    EXPECT_EQ(set->name.view(), u"Shop");
    EXPECT_EQ(set->version.view(), u"2.3.4.5.6");
    EXPECT_EQ(set->number, 5);
    EXPECT_EQ(set->filePath.view(), path("shop.kxdb"));
    ASSERT_EQ(set->databases.size(), 1u);
    const Database& database = set->databases[0];
    EXPECT_EQ(database.name.view(), u"Shop");
    EXPECT_EQ(database.table.fieldIds[21].view(), u"FLD22");
    EXPECT_EQ(database.table.fieldNames[0].view(), u"Name");
    EXPECT_FALSE(database.table.fieldNames[1].isNull()) << "an empty name reads back empty";
    EXPECT_FALSE(database.table.fieldNames[2].isNull()) << "the writer turns absent into empty";
    EXPECT_EQ(database.table.showFlags[0], 0);
    EXPECT_EQ(database.table.showFlags[21], 1);
    ASSERT_EQ(database.records.size(), 3u);
    const char16_t* firsts[] = {u"a", u"b \"q\"", u""};
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(database.records[r].values[0].view(), firsts[r]) << "record " << r;
        // Records are numbered from 1 in file order, so the record at position 0 has index 1.
        EXPECT_EQ(database.records[r].index, static_cast<std::int32_t>(r + 1)) << "record " << r;
        EXPECT_EQ(database.records[r].printMark, 0) << "record " << r << ": loads clear the marks";
    }
    EXPECT_EQ(database.records[0].values[21].view(), u"a22");
    EXPECT_EQ(database.records[2].values[1].view(), u"c");
}

TEST_F(DatabaseManagerTest, FieldListFilesAndTheSecondForm) {
    fillCurrent();
    // Kind 17 saves the same set as kind 16 does, but without its records: three go in and none
    // come back.
    ASSERT_EQ(manager().saveDatabase(path("list.kxdb").c_str(), u"1.0.0", 17), 0u);
    // An unknown kind is refused before the output file is created, so a wrong argument leaves
    // nothing on disk.
    EXPECT_EQ(manager().saveDatabase(path("bad.kxdb").c_str(), u"1.0.0", 18), 0x1100u);
    EXPECT_FALSE(fs::exists(root.path() / "C" / "bad.kxdb"));

    ASSERT_EQ(manager().loadDatabase(path("list.kxdb").c_str()), 0u);
    const DatabaseSet* current = manager().getDatabase();
    ASSERT_EQ(current->databases.size(), 1u);
    EXPECT_TRUE(current->databases[0].records.empty());
    EXPECT_TRUE(current->filePath.isNull()) << "a field list is no file of the current set";
    EXPECT_EQ(current->databases[0].table.fieldNames[0].view(), u"Name");

    // With a second argument the new set goes to the caller, and the manager's current set stays
    // in place.
    std::unique_ptr<DatabaseSet> own;
    ASSERT_EQ(manager().createDatabaseObject(u"Mine", &own), 0u);
    // Three databases, the second one named, make a load that rebuilt the whole list visible in
    // the checks below.
    own->databases.resize(3);
    own->databases[1].name.assign(u"second");
    ASSERT_EQ(manager().loadDatabaseFile(path("list.kxdb").c_str(), own.get()), 0u);
    // A set of the caller records the path even for a field list; only the load into the current
    // set leaves it absent.
    EXPECT_EQ(own->filePath.view(), path("list.kxdb"));
    EXPECT_EQ(own->name.view(), u"Shop");
    ASSERT_EQ(own->databases.size(), 3u) << "the load replaces only the first database";
    EXPECT_EQ(own->databases[0].name.view(), u"Shop");
    EXPECT_EQ(own->databases[1].name.view(), u"second");
    EXPECT_EQ(manager().getDatabase(), current) << "the current set is untouched";
    EXPECT_EQ(manager().loadDatabaseFile(path("list.kxdb").c_str(), nullptr), 0x1100u);
}

TEST_F(DatabaseManagerTest, AFailedLoadKeepsTheCurrentSetAndFlag) {
    fillCurrent();
    manager().setSaveNeeded(1);
    DatabaseSet* before = manager().getDatabase();
    // The foreign file has 44 bytes of other content and is answered with 0x1200. The empty file
    // gives 0x1006, the same code as a missing one, so callers cannot tell those two apart.
    writeText(root.path() / "C" / "foreign.kxdb", std::string("KBXX") + std::string(40, 'x'));
    writeText(root.path() / "C" / "empty.kxdb", "");
    struct Row {
        const char* file;
        std::uint32_t expected;
    } rows[] = {{"foreign.kxdb", 0x1200}, {"empty.kxdb", 0x1006}, {"missing.kxdb", 0x1006}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(manager().loadDatabase(path(rows[i].file).c_str()), rows[i].expected) << "row " << i;
        EXPECT_EQ(manager().getDatabase(), before) << "row " << i;
        EXPECT_EQ(manager().saveNeeded, 1) << "row " << i;
        // A new target for each row, named beforehand: had a failed load cleared or half filled
        // it, the name would be gone.
        DatabaseSet own;
        own.name.assign(u"own");
        EXPECT_EQ(manager().loadDatabaseFile(path(rows[i].file).c_str(), &own), rows[i].expected)
            << "row " << i;
        EXPECT_EQ(own.name.view(), u"own") << "row " << i;
    }
    // The same pointer alone would not reveal a set that was emptied in place, so its records are
    // counted too.
    EXPECT_EQ(before->databases.at(0).records.size(), 3u);
}

TEST_F(DatabaseManagerTest, LabelCopyHoldsAtMostTheSelectedRecord) {
    fillCurrent();
    // Positions count from 0 and the set has three records, so -1 and 3 lie just outside either
    // end, and 1 picks the second record. The last row points at nothing although its position 0
    // would be valid, which shows that a null pointer selects no record. None of these cases is an
    // error: each save returns 0 and writes a file that loads.
    struct Row {
        std::int32_t position;
        bool given;
        const char16_t* row; // null: no row
    } rows[] = {{-1, true, nullptr}, {1, true, u"b \"q\""}, {3, true, nullptr}, {0, false, nullptr}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::uint32_t flag = 1;
        ASSERT_EQ(manager().saveDatabaseToLabel(path("Database.kxdb").c_str(), u"1.0.0",
                                                rows[i].given ? &rows[i].position : nullptr, &flag),
                  0u)
            << "row " << i;
        DatabaseSet copy;
        ASSERT_EQ(manager().loadDatabaseFile(path("Database.kxdb").c_str(), &copy), 0u) << "row " << i;
        const auto& records = copy.databases.at(0).records;
        ASSERT_EQ(records.size(), rows[i].row ? 1u : 0u) << "row " << i;
        if (rows[i].row) {
            EXPECT_EQ(records[0].values[0].view(), rows[i].row) << "row " << i;
        }
        EXPECT_EQ(copy.version.view(), u"1.0.0");
    }
}

TEST_F(DatabaseManagerTest, ImportCsvAndTxt) {
    std::string csv;
    // Builds one line of 30 fields, c1 to c30, with a comma before each but the first. That is
    // eight more than a record can hold.
    for (int f = 1; f <= 30; ++f)
        csv.append(f > 1 ? ",c" : "c").append(std::to_string(f));
    csv += "\r\nx,y,z\r\n";
    writeText(root.path() / "C" / "in.csv", csv);
    // In a TXT file each line is one value and an empty line ends the record. These lines
    // therefore give two records, {a, b} and {c}.
    writeText(root.path() / "C" / "in.txt", "a\r\nb\r\n\r\nc");

    DatabaseSet set;
    std::uint32_t word = 0;
    // Type 1 reads the file as CSV and type 2 as TXT; other types are refused.
    ASSERT_EQ(manager().importCsvOrTxt(path("in.csv").c_str(), 1, &word, &set), 0u);
    EXPECT_EQ(word, 11u);
    const Database& database = set.databases.at(0);
    ASSERT_EQ(database.records.size(), 2u) << "the first line is a record like the others";
    EXPECT_EQ(database.records[0].values[21].view(), u"c22") << "fields after the 22nd are dropped";
    EXPECT_EQ(database.records[1].values[2].view(), u"z");
    // A short line leaves the remaining values absent, not empty: x,y,z fills positions 0 to 2
    // only.
    EXPECT_TRUE(database.records[1].values[3].isNull());
    EXPECT_TRUE(database.records[1].values[21].isNull());
    EXPECT_EQ(database.records[1].index, 2);
    EXPECT_EQ(database.records[1].printMark, 0);
    EXPECT_TRUE(database.table.fieldNames[0].isNull()) << "the default table";
    EXPECT_EQ(database.table.showFlags[5], 1);

    // The second import goes into the same set and replaces its first database, so the count stays
    // at 1. It also shows that the word may be left out by passing null.
    ASSERT_EQ(manager().importCsvOrTxt(path("in.txt").c_str(), 2, nullptr, &set), 0u);
    ASSERT_EQ(set.databases.size(), 1u);
    ASSERT_EQ(set.databases[0].records.size(), 2u);
    EXPECT_EQ(set.databases[0].records[0].values[1].view(), u"b");
    EXPECT_EQ(set.databases[0].records[1].values[0].view(), u"c");

    // The test never writes x.csv, so 0x1100 instead of 0x1006 in those rows shows that the
    // arguments are checked before the file is opened. The set still holds the two TXT records,
    // which each refused call must leave alone.
    struct Row {
        const char16_t* path;
        std::uint32_t type;
        DatabaseSet* set;
        std::uint32_t expected;
        const char* source;
    } rows[] = {
        {nullptr, 1, &set, 0x1100, "no path"},
        {u"C:\\x.csv", 3, &set, 0x1100, "type above 2"},
        {u"C:\\x.csv", 0, &set, 0x1100, "type 0"},
        {u"C:\\x.csv", 1, nullptr, 0x1100, "no set"},
        {u"C:\\missing.csv", 1, &set, 0x1006, "a missing file"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        word = 0;
        EXPECT_EQ(manager().importCsvOrTxt(rows[i].path, rows[i].type, &word, rows[i].set), rows[i].expected)
            << "row " << i << " (" << rows[i].source << ")";
        EXPECT_EQ(set.databases.at(0).records.size(), 2u) << "row " << i << ": the set is unchanged";
    }
}

TEST_F(DatabaseManagerTest, ExportWritesMarkedRecords) {
    EXPECT_NE(manager().exportCsvUtf8(path("none.csv").c_str(), 1), 0u) << "no database yet";
    fillCurrent();
    // The second argument 0 leaves out the line of field names. With 1 the file would have two
    // rows here, not one.
    ASSERT_EQ(manager().exportCsvUtf8(path("out.csv").c_str(), 0), 0u);
    std::uint32_t word = 0;
    CsvRecords records;
    ASSERT_EQ(CsvParserWriter().ReadCsvFile(path("out.csv").c_str(), word, records), 0u);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.field(0, 0), u"a");
    // The last field keeps its column: the absent fields between a and a22 are still written as
    // empty ones, otherwise a22 would move to the left.
    EXPECT_EQ(records.field(0, 21), u"a22");
}

// A CSV file converted a row at a time gives the very bytes that an import and a save (or an export of every
// record) give: more than 22 fields, fewer, empty lines, quotes, a zero unit, UTF-8 with its mark.
TEST_F(DatabaseManagerTest, StreamedConversionsWriteWhatImportAndSaveWrite) {
    std::string csv = "\xEF\xBB\xBF";
    for (int f = 1; f <= 30; ++f)
        csv.append(f > 1 ? ",c" : "c").append(std::to_string(f));
    // The first quoted field reads as say "é", since a doubled quote stands for one. After it come
    // an empty field, an empty line and a quoted field with a lone carriage return inside.
    csv += "\r\n\"say \"\"\xC3\xA9\"\"\",,z\r\n\r\n\"cut\rskipped\",x";
    static constexpr char withZero[] = "\nzero\0after,y\n";
    // The length is given because the text has a zero inside: built from the pointer alone, the
    // string would stop after "zero". Subtracting 1 drops only the closing zero of the literal,
    // which leaves 14 characters.
    csv += std::string(withZero, sizeof withZero - 1);
    writeText(root.path() / "C" / "in.csv", csv);
    const std::u16string in = path("in.csv");

    DatabaseSet* set = manager().getDatabase();
    std::uint32_t word = 0;
    ASSERT_EQ(manager().importCsvOrTxt(in.c_str(), 1, &word, set), 0u);
    // The name is stored in the database file, so it must equal the one passed to the streamed
    // conversion or the bytes would differ.
    set->name.assign(u"Streamed");
    // An import leaves the marks at 0 and the export writes marked records only, whereas the
    // streamed conversion writes every row. Without these marks the two CSV files could not match.
    for (DatabaseRecord& record : set->firstDatabase()->records)
        record.printMark = 1;
    struct Row {
        const char* made; // by import and save or export
        const char* streamed;
        std::uint32_t kind; // 16, 17, or 0: CSV export with (1) or without names
        std::uint32_t names;
    } rows[] = {
        {"saved.kxdb", "streamed.kxdb", 16, 0},
        {"list.kxdb", "streamed-list.kxdb", 17, 0},
        {"export.csv", "streamed.csv", 0, 0},
        {"export-names.csv", "streamed-names.csv", 0, 1},
    };
    for (const Row& row : rows) {
        std::uint32_t streamWord = 0;
        if (row.kind) {
            ASSERT_EQ(manager().saveDatabase(path(row.made).c_str(), u"1.0.0", row.kind), 0u);
            ASSERT_EQ(manager().convertCsvToDatabaseFile(in.c_str(), &streamWord, path(row.streamed).c_str(),
                                                         u"1.0.0", row.kind, u"Streamed"),
                      0u);
        } else {
            ASSERT_EQ(manager().exportCsvUtf8(path(row.made).c_str(), row.names), 0u);
            ASSERT_EQ(
                manager().convertCsvToCsvUtf8(in.c_str(), &streamWord, path(row.streamed).c_str(), row.names),
                0u);
        }
        EXPECT_EQ(streamWord, 1u);
        EXPECT_EQ(kbxtest::readFileBytes(root.path() / "C" / row.streamed),
                  kbxtest::readFileBytes(root.path() / "C" / row.made))
            << row.streamed;
    }
}

// A CSV file that cannot be read leaves the output as it was, and creates none where there was none; an
// output that cannot be created is reported as the save reports it.
TEST_F(DatabaseManagerTest, AFailedStreamedConversionKeepsTheFormerFile) {
    writeText(root.path() / "C" / "old.kxdb", "former");
    writeText(root.path() / "C" / "empty.csv", "");
    writeText(root.path() / "C" / "in.csv", "a,b\r\n");
    struct Row {
        const char* csv;
        const char* out;
        std::uint32_t expected;
    } rows[] = {
        {"missing.csv", "old.kxdb", 0x1006},
        {"empty.csv", "old.kxdb", 0x1006},
        {"empty.csv", "new.kxdb", 0x1006},
        {"in.csv", "no folder/x.kxdb", 0x1002},
    };
    // Both conversions run against the same output, so they must agree on the code for a bad input
    // and for a folder that does not exist.
    for (const Row& row : rows) {
        std::uint32_t word = 0;
        EXPECT_EQ(manager().convertCsvToDatabaseFile(path(row.csv).c_str(), &word, path(row.out).c_str(),
                                                     u"1.0.0", 16, u"n"),
                  row.expected)
            << row.csv;
        EXPECT_EQ(manager().convertCsvToCsvUtf8(path(row.csv).c_str(), &word, path(row.out).c_str(), 1),
                  row.expected)
            << row.csv;
    }
    const auto former = kbxtest::readFileBytes(root.path() / "C" / "old.kxdb");
    EXPECT_EQ(std::string(former.begin(), former.end()), "former");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root.path() / "C"))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so the names are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"empty.csv", "in.csv", "old.kxdb"}))
        << "no new or temporary file";
}

TEST_F(DatabaseManagerTest, TemplateSaves) {
    const fs::path folder = root.folders().settings() / "Database";
    fillCurrent();
    // A delivered default database named "Shop" in the template folder.
    fs::create_directories(folder);
    const std::u16string general = win(folder / "KXCDefaultGeneral.kxdb");
    // The current set is still named "Shop" here, so this file becomes the default database whose
    // name the first template save meets.
    ASSERT_EQ(manager().saveDatabase(general.c_str(), u"1.0.0", 17), 0u);
    const auto generalBytes = kbxtest::readFileBytes(folder / "KXCDefaultGeneral.kxdb");

    // Lists the folder anew on each call, so it always reflects the latest save. rfind with
    // position 0 matches only at the start of the name, which leaves out the default database.
    auto userFiles = [&] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("USER_", 0) == 0)
                files.push_back(entry.path());
        return files;
    };
    ASSERT_EQ(manager().saveDatabaseTemplate(u"Shop"), 0u);
    EXPECT_EQ(kbxtest::readFileBytes(folder / "KXCDefaultGeneral.kxdb"), generalBytes)
        << "a default database is never written over";
    ASSERT_EQ(userFiles().size(), 1u);
    const std::string name = userFiles()[0].filename().string();
    // The 36 characters are 32 hexadecimal digits and four hyphens, without braces; with prefix
    // and extension the name has 5 + 36 + 5 = 46.
    EXPECT_EQ(name.size(), std::string("USER_").size() + 36 + std::string(".kxdb").size()) << name;
    // The search starts at position 5 because the prefix USER_ itself contains a capital E.
    EXPECT_EQ(name.find_first_of("ABCDEF", 5), std::string::npos) << "lower-case GUID text: " << name;

    ASSERT_EQ(manager().saveDatabaseTemplate(u"Other"), 0u);
    ASSERT_EQ(userFiles().size(), 2u) << "a new name makes a new file";
    // Changes the current set between two saves under one name, so the loop below can tell a
    // rewritten file from one left as it was.
    manager().getDatabase()->databases[0].table.fieldNames[0].assign(u"Changed");
    ASSERT_EQ(manager().saveDatabaseTemplate(u"Other"), 0u);
    ASSERT_EQ(userFiles().size(), 2u) << "the same name writes over its file, found in the list read again";
    // Saving a template also gives the current set the template's name.
    EXPECT_EQ(manager().getDatabase()->name.view(), u"Other");

    int changed = 0;
    for (const fs::path& file : userFiles()) {
        DatabaseSet set;
        ASSERT_EQ(manager().loadDatabaseFile(win(file).c_str(), &set), 0u);
        EXPECT_TRUE(set.databases.at(0).records.empty()) << "a template holds no records";
        // The condition adds 1 only for a file with both the new name and the changed field. Of
        // the two files, the one named "Shop" adds 0, so the sum must be 1.
        changed += set.name.view() == u"Other" && set.databases[0].table.fieldNames[0].view() == u"Changed";
    }
    EXPECT_EQ(changed, 1);
    // A null name is refused, while the empty name saved below is accepted.
    EXPECT_EQ(manager().saveDatabaseTemplate(nullptr), 0x1100u);

    // A damaged template is listed without a name; a template saved under the empty name does not replace it.
    writeText(folder / "USER_damaged.kxdb", "damaged");
    ASSERT_EQ(manager().saveDatabaseTemplate(u""), 0u);
    EXPECT_EQ(kbxfiletest::readText(folder / "USER_damaged.kxdb"), "damaged");
    // The four are the templates "Shop" and "Other", the damaged file and the one saved under the
    // empty name.
    EXPECT_EQ(userFiles().size(), 4u);
}

// 300 is 256 + 44, so its byte is 44. A part without digits, as in "a.2", counts as 0 and the call
// still succeeds; only empty or null text gives false.
TEST(ParseVersionBytesTest, Cases) {
    struct Row {
        const char16_t* text;
        bool ok;
        std::uint8_t bytes[4];
    } rows[] = {
        {u"1.0.0", true, {1, 0, 0, 0}},     // worked example
        {u"2.3.4.5.6", true, {2, 3, 4, 5}}, // parts beyond four are ignored
        {u"300.1", true, {44, 1, 0, 0}},    // lowest 8 bits
        {u"7", true, {7, 0, 0, 0}},         {u"a.2", true, {0, 2, 0, 0}},
        {u"", false, {0, 0, 0, 0}},         {nullptr, false, {0, 0, 0, 0}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Filled with 9 so that the zeros expected for missing parts, and for the failing rows,
        // must have been written by the call.
        std::uint8_t bytes[4] = {9, 9, 9, 9};
        EXPECT_EQ(ParseVersionBytes(rows[i].text, bytes), rows[i].ok) << "row " << i;
        EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), std::begin(rows[i].bytes))) << "row " << i;
    }
}

} // namespace
