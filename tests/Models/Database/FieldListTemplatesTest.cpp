// The field-list template folder: the choose list (defaults by file, user templates by stored name), what a
// choice loads, registration (names, the file limit, the overwrite target) and deletion by name. Defaults
// are never listed with the user templates, deleted or written over.

#include "DatabaseDialogTestSupport.h"
#include "Models/core/Database/KbxFieldListTemplates.h"
#include "Models/core/KbxAppSettingManager.h"
#include "tests/Models/SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using dbdialogtest::writeDatabaseFile;
using kbxfiletest::win;

namespace {

// Checks the field-list templates against real files in the Database folder under a temporary
// settings root. The tests write files directly with writeTemplate(), call the fieldlist functions
// with the shared manager and the folder's text, and read the outcome from the manager's current
// database or from disk. A file's name decides whether it is a default or a user template, while
// the name stored inside is what user templates are listed, found and deleted by. The manager is a
// singleton, so it is destroyed before and after each test to keep one test's database out of the
// next.
class FieldListTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        DatabaseManager::destroyInstance();
        folder = root.folders().settings() / "Database";
        fs::create_directories(folder);
        // The functions must look in the same folder the tests write to; if the two differed,
        // every later expectation would be about the wrong files.
        ASSERT_TRUE(fieldlist::templateFolder(folderText));
        EXPECT_EQ(folderText, win(folder));
    }
    void TearDown() override {
        DatabaseManager::destroyInstance();
        AppSettingManager::DestroyInstance();
    }

    // A field list whose field 1 is named first and hidden.
    void writeTemplate(const char* file, const char16_t* storedName, const char16_t* first = u"F1") {
        Database database;
        database.table.fieldNames[0].assign(first);
        // The cleared flag is a marker: the choice test looks for it to tell that the flags came
        // from the file even where the names did not.
        database.table.showFlags[0] = 0;
        writeDatabaseFile(folder / file, storedName, database, DatabaseManager::kKindFieldList);
    }
    std::vector<std::u16string> choiceTexts() {
        std::vector<std::u16string> out;
        for (const auto& entry : fieldlist::chooseList(manager(), folderText, u"General", u"Address"))
            out.push_back(entry.text);
        return out;
    }
    DatabaseManager& manager() { return *DatabaseManager::GetInstance(); }
    // Looked up again at each call, so no test holds a table reference across a change of the
    // current database.
    const DatabaseTable& currentTable() { return manager().getDatabase()->firstDatabase()->table; }

    settingstest::SettingsRoot root;
    fs::path folder;
    std::u16string folderText;
};

TEST_F(FieldListTemplatesTest, ChooseListAndWhatAChoiceLoads) {
    EXPECT_TRUE(choiceTexts().empty()) << "an empty folder";
    // The stored name differs from the display name passed to chooseList(), which shows that a
    // default is listed under the latter.
    writeTemplate("KXCDefaultAddress.kxdb", u"stored address name", u"Stored");
    EXPECT_EQ(choiceTexts(), std::vector<std::u16string>({u"Address"})) << "only the Address default";
    writeTemplate("KXCDefaultGeneral.kxdb", u"stored general name");
    // Shares its text with the General default, so the two entries can be told apart only by what
    // they load.
    writeTemplate("USER_b.kxdb", u"General");
    writeTemplate("USER_a.kxdb", u"Shop", u"first");
    writeTemplate("USER_c.kxdb", u"Shop", u"second");
    // Neither a file that does not load nor a folder with the right ending may appear in the list.
    kbxfiletest::writeText(folder / "USER_d.kxdb", "damaged");
    fs::create_directories(folder / "sub.kxdb");
    // Defaults come first, then the user templates in file-name order: USER_a is Shop, USER_b is
    // General, USER_c is Shop. Equal stored names are not merged.
    EXPECT_EQ(choiceTexts(),
              std::vector<std::u16string>({u"General", u"Address", u"Shop", u"General", u"Shop"}));

    std::vector<std::u16string> names;
    // One name for each of the 22 fields, itemA to itemV.
    for (int i = 1; i <= 22; ++i)
        names.push_back(u"item" + std::u16string(1, char16_t(u'A' + i - 1)));
    // The cases below index this list: 0 and 1 are the defaults, 2 to 4 are USER_a, USER_b and
    // USER_c.
    const auto list = fieldlist::chooseList(manager(), folderText, u"General", u"Address");
    struct Case {
        std::size_t entry;
        const char16_t* field1;
        std::uint8_t shown1;
    };
    const Case cases[] = {
        {1, u"itemA", 0}, // the Address default: the language's names, the file's flags
        {2, u"first", 0}, // the first file of that stored name
        {4, u"first", 0}, // either entry of a doubled name applies the first file
        {3, u"F1", 0},    // a user template named like a default is the user template
        {0, u"itemA", 0}, // the General default
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each case starts from another database with the save flag set, so a cleared flag or a
        // new name must come from this choice and not from the case before.
        ASSERT_TRUE(manager().createDatabaseObject(u"before") == 0u);
        manager().setSaveNeeded(1);
        ASSERT_TRUE(fieldlist::applyChoice(manager(), folderText, list[cases[i].entry], names))
            << "case " << i;
        EXPECT_EQ(currentTable().fieldNames[0].view(), cases[i].field1) << "case " << i;
        EXPECT_EQ(currentTable().showFlags[0], cases[i].shown1) << "case " << i;
        // With no path held, the loaded field list is not tied to the template file it came from.
        EXPECT_TRUE(manager().getDatabase()->filePath.isNull()) << "case " << i;
        EXPECT_EQ(manager().saveNeeded, 0) << "case " << i;
        EXPECT_TRUE(manager().getDatabase()->firstDatabase()->records.empty()) << "case " << i;
    }
    // A default that does not read changes nothing.
    kbxfiletest::writeText(folder / "KXCDefaultGeneral.kxdb", "damaged");
    // The name serves as a marker: if the failed load had replaced the current database, "kept"
    // would be gone.
    ASSERT_EQ(manager().createDatabaseObject(u"kept"), 0u);
    EXPECT_FALSE(fieldlist::applyChoice(manager(), folderText, list[0], names));
    EXPECT_EQ(manager().getDatabase()->name.view(), u"kept");
}

TEST_F(FieldListTemplatesTest, NamesAndTheFileLimit) {
    struct Case {
        std::u16string name;
        std::int32_t files;
        bool enabled;
    };
    // 98 files still allow one more, which makes 99 the highest count. A name may have 64
    // characters but not 65. U+007F and U+0085 lie above the space character, so a test for codes
    // below it would not catch them.
    const std::vector<Case> cases = {
        {u"Shop", 0, true},
        {u"", 0, false},
        {u"Shop", 98, true},
        {u"Shop", 99, false}, // 99 files, not 100
        {u"a\\b", 0, false},  // path separators
        {u"a/b", 0, false},
        {u"a\tb", 0, false}, // control characters (pasted)
        {std::u16string(u"a\u0085b"), 0, false},
        {std::u16string(u"a\u007Fb"), 0, false},
        {u" spaced ", 0, true}, // taken as typed
        {u"名前", 0, true},
        {std::u16string(64, u'x'), 0, true},
        {std::u16string(65, u'x'), 0, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(fieldlist::registerEnabled(cases[i].name, cases[i].files), cases[i].enabled)
            << "case " << i;
    // Registration checks the name itself and returns an error code, so it does not depend on the
    // caller having asked registerEnabled() first.
    EXPECT_EQ(fieldlist::registerTemplate(manager(), u"../x"), 0x1100u);
}

TEST_F(FieldListTemplatesTest, RegisterCountsFindsAndNeverTouchesDefaults) {
    // The default and the user template share a stored name, so only the file name can keep the
    // default out of the lookup.
    writeTemplate("KXCDefaultGeneral.kxdb", u"Shop");
    const auto defaultBytes = kbxtest::readFileBytes(folder / "KXCDefaultGeneral.kxdb");
    writeTemplate("USER_a.kxdb", u"Shop");
    kbxfiletest::writeText(folder / "notes.txt", "x");
    // The default counts as a file too; notes.txt does not.
    EXPECT_EQ(fieldlist::countTemplateFiles(folderText), 2);

    std::vector<std::u16string> examined;
    const std::u16string found = fieldlist::findUserTemplate(
        manager(), folderText, u"Shop", [&](const std::u16string& path) { examined.push_back(path); });
    EXPECT_EQ(found, win(folder / "USER_a.kxdb")) << "the default of the same stored name is not examined";
    EXPECT_EQ(examined, std::vector<std::u16string>({win(folder / "USER_a.kxdb")}));
    // The stored name is compared with its letter case.
    EXPECT_TRUE(fieldlist::findUserTemplate(manager(), folderText, u"shop").empty());

    // The current field list written under a new name: a new user template, the default untouched.
    Database current;
    // A marker in field 5, looked for again in the file that registration writes.
    current.table.fieldNames[4].assign(u"Mine");
    ASSERT_EQ(manager().createDatabaseObject(u"db"), 0u);
    manager().getDatabase()->setDatabase(current, 0);
    ASSERT_EQ(fieldlist::registerTemplate(manager(), u"General"), 0u);
    // Registration also renames the current database and clears its save flag.
    EXPECT_EQ(manager().getDatabase()->name.view(), u"General");
    EXPECT_EQ(manager().saveNeeded, 0);
    EXPECT_TRUE(fs::exists(folder / "USER_a.kxdb"));
    EXPECT_EQ(kbxtest::readFileBytes(folder / "KXCDefaultGeneral.kxdb"), defaultBytes);
    // registerTemplate() returns only a code, so the new file is found through its stored name. It
    // must be neither of the two files already there.
    const std::u16string written = fieldlist::findUserTemplate(manager(), folderText, u"General");
    ASSERT_FALSE(written.empty());
    EXPECT_NE(written, win(folder / "KXCDefaultGeneral.kxdb"));
    EXPECT_NE(written, win(folder / "USER_a.kxdb"));
    // Read into a separate set, so the check sees what is on disk and not the manager's current
    // database.
    DatabaseSet readBack;
    ASSERT_EQ(manager().loadDatabaseFile(written.c_str(), &readBack), 0u);
    EXPECT_EQ(readBack.firstDatabase()->table.fieldNames[4].view(), u"Mine");

    // The result is false for a default inside the folder and for a path outside it, even one with
    // a user template's file name.
    EXPECT_FALSE(fieldlist::removeUserTemplate(folderText, win(folder / "KXCDefaultGeneral.kxdb")));
    EXPECT_FALSE(fieldlist::removeUserTemplate(folderText, win(root.path() / "C" / "USER_a.kxdb")));
    EXPECT_TRUE(fs::exists(folder / "KXCDefaultGeneral.kxdb"));
}

TEST_F(FieldListTemplatesTest, DeleteRemovesEveryFileOfTheName) {
    writeTemplate("KXCDefaultAddress.kxdb", u"Shop");
    writeTemplate("USER_a.kxdb", u"Shop");
    writeTemplate("USER_b.kxdb", u"Other");
    writeTemplate("USER_c.kxdb", u"Shop");
    std::vector<std::u16string> listed;
    for (const auto& entry : fieldlist::scanUserTemplates(manager(), folderText))
        listed.push_back(entry.name);
    // The entries follow the file names a, b, c, and the doubled Shop is kept.
    EXPECT_EQ(listed, std::vector<std::u16string>({u"Shop", u"Other", u"Shop"})) << "no default in the list";
    // Two is the count of user files named Shop; the Address default has that stored name as well
    // and is neither counted nor removed.
    EXPECT_EQ(fieldlist::removeTemplatesNamed(manager(), folderText, u"Shop"), 2);
    EXPECT_FALSE(fs::exists(folder / "USER_a.kxdb"));
    EXPECT_FALSE(fs::exists(folder / "USER_c.kxdb"));
    EXPECT_TRUE(fs::exists(folder / "USER_b.kxdb"));
    EXPECT_TRUE(fs::exists(folder / "KXCDefaultAddress.kxdb"));
}

} // namespace
