// Offscreen runs of the database link's dialogs: controls found by id, what their buttons do to the
// database and the template folder, the boxes they show, and the search thread behind its progress window.

#include "DialogsTestSupport.h"

#include "AppLogLines.h"

#include "Models/Common/win/KbxFileManager.h"
#include "app/database/dialogs/DBSearchDlg.h"
#include "app/database/dialogs/DBSearchProgressDlg.h"
#include "app/database/dialogs/DBTemplateChooseDlg.h"
#include "app/database/dialogs/DBTemplateDeleteDlg.h"
#include "app/database/dialogs/DBTemplateRegisterDlg.h"
#include "app/database/dialogs/DialogSupport.h"
#include "app/database/dialogs/FieldNameSettingDlg.h"
#include "app/database/dialogs/OutputFormDlg.h"
#include "app/database/dialogs/RecordManagementDlg.h"
#include "app/database/dialogs/RecordSelectoin.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;
using namespace dlgtest;

namespace {

// A database of records whose field 1 holds the given values, with field 1 named "Name".
Database databaseOf(std::initializer_list<const char16_t*> values) {
    Database database;
    database.table.fieldNames[0].assign(u"Name");
    // Array indexes run one behind the field numbers the dialogs show: values[0] is the field
    // listed as FLD01. An empty list of values gives a database with a field name and no records.
    for (const char16_t* value : values) {
        DatabaseRecord record;
        record.values[0].assign(value);
        database.records.push_back(std::move(record));
    }
    return database;
}

// Saves through a manager of its own, so the shared manager and its current database stay as they
// were. The name is stored inside the file and is separate from the file name; it is what the
// dialogs mostly list. A failed ASSERT here leaves just this helper, and the calling test goes on.
void writeDatabaseFile(const fs::path& file, const char16_t* name, const Database& database,
                       std::uint32_t kind = DatabaseManager::kKindDatabase) {
    fs::create_directories(file.parent_path());
    DatabaseManager writer;
    // The object has to be created first, because the next line dereferences getDatabase().
    ASSERT_EQ(writer.createDatabaseObject(name), 0u);
    writer.getDatabase()->setDatabase(database, 0);
    ASSERT_EQ(writer.saveDatabase(win(file).c_str(), u"1.0.0", kind), 0u);
}

fs::path nativeOf(const std::u16string& windowsPath) {
    return platform::toNativePath(windowsPath);
}

// One joined string lets a single comparison check the number, order and text of the rows. An
// empty list gives an empty string.
QString listText(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items.join(QStringLiteral("|"));
}

class DatabaseDialogs : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        std::u16string documents, settings;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
        // folder path.
        ASSERT_TRUE(getDocumentsFolder(documents));
        ASSERT_TRUE(getAppDataFolder(settings));
        searchFolder = nativeOf(documents) / "Database";
        templates = nativeOf(settings) / "Database";
        // The template folder must exist even for a test that writes nothing into it. The search
        // folder appears when writeDatabaseFile creates the parents of its first file.
        fs::create_directories(templates);
    }
    void TearDown() override {
        // The chooser is kept outside the dialogs, and the export test installs a lambda that
        // refers to a local of its body. Clearing it here also covers a body that an ASSERT left
        // early.
        dbdialogs::setSaveFileChooser(nullptr);
        DialogTest::TearDown();
    }
    void setCurrent(const Database& database) {
        ASSERT_EQ(manager().createDatabaseObject(u"db"), 0u);
        manager().getDatabase()->setDatabase(database, 0);
    }
    // Looks the database up on each call, so it follows a later setCurrent or a loaded template.
    // It dereferences without a check: a database must have been set before.
    Database& current() { return *manager().getDatabase()->firstDatabase(); }
    fs::path searchFolder, templates;
};

TEST_F(DatabaseDialogs, SearchListsFilesAndMatchingFields) {
    writeDatabaseFile(searchFolder / "a.kxdb", u"Alpha", databaseOf({u"red apple", u"pear", u"apple"}));
    writeDatabaseFile(searchFolder / "sub" / "b.kxdb", u"Beta", databaseOf({u"apples"}));
    // Differs from the keyword only in its capital A. Its absence from the result shows that case
    // counts, while "apples" in the sub folder shows that part of a value is enough and that
    // subfolders are read.
    writeDatabaseFile(searchFolder / "c.kxdb", u"Gamma", databaseOf({u"Apple"}));
    CDBSearchDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.referFolder(), win(searchFolder));
    // Button 44886 starts the search and needs a keyword; 44888 accepts a result and needs a
    // chosen database row.
    EXPECT_FALSE(enabled(&dialog, 44886)) << "no keyword yet";
    EXPECT_FALSE(enabled(&dialog, 44888));
    auto* keyword = control<QLineEdit>(&dialog, 44885);
    // One character more than the box takes: 33 go in and 32 stay.
    keyword->setText(QString(33, QLatin1Char('k')));
    EXPECT_EQ(keyword->text().size(), 32);
    keyword->setText(QStringLiteral("apple"));
    ASSERT_TRUE(enabled(&dialog, 44886));
    click(&dialog, 44886); // returns once the search closed its progress window
    EXPECT_EQ(dialog.progressWindow(), nullptr);
    auto* files = control<QListWidget>(&dialog, 44881);
    EXPECT_EQ(listText(files), QStringLiteral("Alpha|Beta"));
    ASSERT_EQ(dialog.m_arrDBFile.size(), 2u);
    // The file array runs parallel to the list: row 1 shows Beta and entry 1 holds the path of
    // Beta's file.
    EXPECT_EQ(dialog.m_arrDBFile[1].strFilePath, win(searchFolder / "sub" / "b.kxdb"));

    keyword->setText(QStringLiteral("pear")); // the record list keeps the keyword of the search
    // Alpha holds "red apple", "pear" and "apple". The third record is listed with the number 2,
    // so the leading number counts the matches and is not the record's position. Had the box's new
    // text been used, "pear" would be the one row.
    files->setCurrentRow(0);
    EXPECT_EQ(listText(control<QListWidget>(&dialog, 44883)),
              QStringLiteral("1 : FLD01 : Name : red apple|2 : FLD01 : Name : apple"));
    ASSERT_TRUE(enabled(&dialog, 44888));
    click(&dialog, 44888);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_nSelectDatabase, 0);
    // Choosing a database without picking one of its records is a valid result: the database index
    // is 0 and the record index stays -1.
    EXPECT_EQ(dialog.m_nSelectRecord, -1);
}

// The search dialog and its progress window are built and destroyed together, once each, however many
// searches run in between.
TEST_F(DatabaseDialogs, TheProgressWindowLivesAsLongAsTheSearchDialog) {
    writeDatabaseFile(searchFolder / "a.kxdb", u"Alpha", databaseOf({u"apple"}));
    std::vector<std::string> lines;
    if (!kbxtest::dialogLifeLines(
            [&] {
                // The dialog is local to the lambda so that its destructor has run, and its
                // Destroy lines are written, before the lines are compared.
                CDBSearchDlg dialog;
                dialog.show();
                control<QLineEdit>(&dialog, 44885)->setText(QStringLiteral("apple"));
                for (int run = 0; run < 2; ++run) {
                    click(&dialog, 44886);
                    EXPECT_EQ(listText(control<QListWidget>(&dialog, 44881)), QStringLiteral("Alpha")) << run;
                }
            },
            lines, "Search Database:"))
        GTEST_SKIP() << "no test root: the log is the user's own";
    // One pair belongs to the dialog and one to its progress window, both under the same prefix. A
    // window built for each search would give three Construct lines after two runs.
    EXPECT_EQ(lines, (std::vector<std::string>{"Search Database:Construct", "Search Database:Construct",
                                               "Search Database:Destroy", "Search Database:Destroy"}));
}

TEST_F(DatabaseDialogs, ReferAndEnterInTheKeywordBox) {
    const fs::path other = root.path() / "C" / "Other";
    writeDatabaseFile(other / "x.kxdb", u"X", databaseOf({u"needle"}));
    // One answer for each of the three clicks on the folder button, in order: cancelled, a folder
    // outside the mapped ones, a folder under C. The lambda takes the front without checking, so a
    // further click would need a further answer.
    std::deque<std::optional<QString>> chosen = {std::nullopt, QStringLiteral("/nowhere/mapped"),
                                                 QString::fromStdString(other.string())};
    QString startedIn;
    dbdialogs::setFolderChooser([&](QWidget*, const QString&, const QString& start) {
        startedIn = start;
        auto next = chosen.front();
        chosen.pop_front();
        return next;
    });
    CDBSearchDlg dialog;
    dialog.show();
    const std::u16string first = dialog.referFolder();
    click(&dialog, 44890); // cancelled
    EXPECT_EQ(dialog.referFolder(), first);
    // The dialog holds its folder as a Windows path, but the chooser has to start from the native
    // form of it.
    EXPECT_EQ(startedIn.toStdString(), nativeOf(first).string());
    click(&dialog, 44890); // any folder of the machine: outside the mapped ones, on the root drive
    EXPECT_EQ(dialog.referFolder(), u"Z:\\nowhere\\mapped");
    click(&dialog, 44890);
    EXPECT_EQ(dialog.referFolder(), win(other));
    EXPECT_EQ(control<QLabel>(&dialog, 44889)->text().toStdU16String(), win(other));
    // The lambda refers to chosen and startedIn, so it is removed while both still exist. This
    // fixture's own TearDown clears the save-file chooser.
    dbdialogs::setFolderChooser(nullptr);

    auto* keyword = control<QLineEdit>(&dialog, 44885);
    QTest::keyClick(keyword, Qt::Key_Return);
    EXPECT_EQ(control<QListWidget>(&dialog, 44881)->count(), 0) << "an empty box starts no search";
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the key goes on to the default button, Close";
    dialog.setResult(0);
    // The first Enter closed the dialog through its default button, so it is shown again before
    // the next key.
    dialog.show();
    keyword->setText(QStringLiteral("needle"));
    QTest::keyClick(keyword, Qt::Key_Return);
    EXPECT_EQ(listText(control<QListWidget>(&dialog, 44881)), QStringLiteral("X"));
    EXPECT_EQ(dialog.result(), 0) << "the Enter that started the search does not reach Close";
    click(&dialog, 44887);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A manager whose first read waits until the test lets it go.
class GatedManager : public DatabaseManager {
public:
    // The first read reports that it has begun and then blocks; later reads pass straight through.
    // The counter and both flags are touched under the mutex, because the search thread and the
    // test's thread share them.
    std::uint32_t loadDatabaseFile(const char16_t* path, DatabaseSet* target) override {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (++reads == 1) {
                entered = true;
                changed.notify_all();
                // Waiting gives the mutex up, so the test can lock it to set released. The
                // predicate covers a release that comes before the wait as well as a spurious
                // wake-up.
                changed.wait(lock, [&] { return released; });
            }
        }
        // The lock's scope has ended here, so the real read runs without holding the mutex.
        return DatabaseManager::loadDatabaseFile(path, target);
    }
    std::mutex mutex;
    std::condition_variable changed;
    int reads = 0;
    bool entered = false, released = false;
};

TEST_F(DatabaseDialogs, CancelDuringTheSearchKeepsWhatWasFound) {
    writeDatabaseFile(searchFolder / "a.kxdb", u"Alpha", databaseOf({u"key"}));
    writeDatabaseFile(searchFolder / "b.kxdb", u"Beta", databaseOf({u"key"}));
    auto gated = std::make_unique<GatedManager>();
    // Ownership moves to the manager's instance on the next line, so a plain pointer is kept to
    // reach the gate. It is valid as long as that instance stays installed.
    GatedManager* gate = gated.get();
    DatabaseManager::setInstance(std::move(gated));
    CDBSearchDlg dialog;
    dialog.show();
    control<QLineEdit>(&dialog, 44885)->setText(QStringLiteral("key"));
    bool cancelled = false;
    // The click that starts the search returns only when the search is over, so Cancel has to be
    // queued beforehand. The timer fires in the event loop that runs inside that click.
    QTimer::singleShot(0, &dialog, [&] {
        {
            std::unique_lock<std::mutex> lock(gate->mutex);
            // Blocks the GUI thread until the search thread is inside its first read. This works
            // only because the search reads on a thread of its own; on the GUI thread the gate
            // would never be reached.
            gate->changed.wait(lock, [&] { return gate->entered; });
        }
        DBSearchProgressDlg* progress = dialog.progressWindow();
        ASSERT_NE(progress, nullptr);
        // Cancel comes before the release. The other way round, the search thread could go on to
        // the second file before it saw the cancel, and the result would depend on timing.
        click(progress, 44900);
        cancelled = true;
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->released = true;
        gate->changed.notify_all();
    });
    click(&dialog, 44886);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(listText(control<QListWidget>(&dialog, 44881)), QStringLiteral("Alpha"))
        << "the file being read when Cancel came is kept; no further file is read";
    // The search has ended by now, so the counter is read without the lock. The files were written
    // through another manager and did not add to it.
    EXPECT_EQ(gate->reads, 1);
}

TEST_F(DatabaseDialogs, ChooseTemplateAppliesItAndRefreshes) {
    Database list;
    // A marker: if the file's own field name were applied for the default template, "stored" would
    // turn up after loading.
    list.table.fieldNames[0].assign(u"stored");
    writeDatabaseFile(templates / "KXCDefaultAddress.kxdb", u"address", list,
                      DatabaseManager::kKindFieldList);
    writeDatabaseFile(templates / "USER_x.kxdb", u"Mine", list, DatabaseManager::kKindFieldList);
    setCurrent(databaseOf({u"r1"}));
    manager().setSaveNeeded(1);
    int refreshed = 0;
    {
        CDBTemplateChooseDlg dialog;
        dialog.afterLoad = [&] { ++refreshed; };
        auto* combo = control<QComboBox>(&dialog, 44651);
        ASSERT_EQ(combo->count(), 2);
        // The default address file is listed under a fixed label, not its stored name "address".
        // The user's file is listed by its stored name "Mine".
        EXPECT_EQ(combo->itemText(0), QStringLiteral("For recipients"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral("Mine"));
        EXPECT_EQ(combo->currentIndex(), 0);
        click(&dialog, 44652);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(refreshed, 1);
    // The default entry brings its own field names, "Title" and not the file's "stored". Index 21
    // is checked too because it is the last of the 22 fields, so the whole row must have been
    // filled.
    EXPECT_EQ(current().table.fieldNames[0].view(), u"Title");
    EXPECT_EQ(current().table.fieldNames[21].view(), u"Other 6");
    // Applying a template replaces the whole current database: record r1 is gone and the save
    // flag, set to 1 above, is back to 0.
    EXPECT_TRUE(current().records.empty());
    EXPECT_EQ(manager().saveNeeded, 0);
    // An empty folder: OK still ends with IDOK and the database stays.
    fs::remove_all(templates);
    setCurrent(databaseOf({u"kept"}));
    CDBTemplateChooseDlg empty;
    EXPECT_EQ(control<QComboBox>(&empty, 44651)->count(), 0);
    click(&empty, 44652);
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_EQ(current().records.size(), 1u);
    // Neither the load nor the OK on an empty list put up a message box.
    EXPECT_TRUE(shown.empty());
}

TEST_F(DatabaseDialogs, RegisterRefusesBadNamesAndAsksBeforeReplacing) {
    Database list;
    writeDatabaseFile(templates / "KXCDefaultGeneral.kxdb", u"Shop", list, DatabaseManager::kKindFieldList);
    // The address default is there as the settings manager leaves it: a save that reaches the manager finds
    // it.
    writeDatabaseFile(templates / "KXCDefaultAddress.kxdb", u"Address", list,
                      DatabaseManager::kKindFieldList);
    writeDatabaseFile(templates / "USER_a.kxdb", u"Shop", list, DatabaseManager::kKindFieldList);
    Database mine = databaseOf({});
    // Marks the database being registered. The test does not know the name of the file to come, so
    // it recognises the file by this field name.
    mine.table.fieldNames[3].assign(u"Fourth");
    setCurrent(mine);
    CDBTemplateRegisterDlg dialog;
    // Counts the two default files as well as the user's one.
    EXPECT_EQ(dialog.fileCount(), 3);
    auto* name = control<QLineEdit>(&dialog, 44660);
    const struct {
        QString text;
        bool ok;
    } names[] = {{QString(), false},
                 {QStringLiteral("a/b"), false},
                 {QStringLiteral("a\\b"), false},
                 {QStringLiteral("a\x01"), false},
                 {QStringLiteral("Shop"), true}};
    // Empty text, both kinds of slash and a control character keep OK disabled. "Shop" is enabled
    // although it is taken, because that clash is settled by the question asked after OK.
    for (std::size_t i = 0; i < std::size(names); ++i) {
        name->setText(names[i].text);
        EXPECT_EQ(enabled(&dialog, 44662), names[i].ok) << "row " << i;
    }
    // The answer must be waiting before the click, since the box is shown and answered while click
    // runs.
    answers = {mb::IDNO};
    click(&dialog, 44662);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Shop already exists.\nOverwrite it?"));
    EXPECT_EQ(shown[0].style, mb::YESNO | mb::ICONWARNING);
    EXPECT_EQ(dialog.result(), 0) << "No keeps the dialog open";
    EXPECT_TRUE(fs::exists(templates / "USER_a.kxdb"));
    answers = {mb::IDYES};
    click(&dialog, 44662);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(templates / "USER_a.kxdb")) << "the former file of that name is replaced";
    // This default file is also stored under the name "Shop", yet it survives: replacing by name
    // spares the default files.
    EXPECT_TRUE(fs::exists(templates / "KXCDefaultGeneral.kxdb"));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(templates)) {
        ++files;
        // Searching backwards from position 0 can match only at the start, so this reads "does not
        // begin with KXCDefault". What is left is the newly registered file.
        if (entry.path().filename().string().rfind("KXCDefault", 0) != 0) {
            DatabaseSet set;
            ASSERT_EQ(manager().loadDatabaseFile(win(entry.path()).c_str(), &set), 0u);
            EXPECT_EQ(set.name.view(), u"Shop");
            EXPECT_EQ(set.firstDatabase()->table.fieldNames[3].view(), u"Fourth");
        }
    }
    // Three files before, minus the replaced USER_a, plus the new one, gives three again.
    EXPECT_EQ(files, 3);
    // With 99 files OK stays disabled.
    for (int i = 0; i < 96; ++i)
        dlgtest::writeText(templates / ("f" + std::to_string(i) + ".kxdb"), "x");
    CDBTemplateRegisterDlg full;
    // "New" is an acceptable name, so only the limit can keep OK disabled. The folder holds 3 + 96
    // = 99 files, and the 96 that contain just "x" count too: the limit goes by files, not by
    // readable templates.
    control<QLineEdit>(&full, 44660)->setText(QStringLiteral("New"));
    EXPECT_EQ(full.fileCount(), 99);
    EXPECT_FALSE(enabled(&full, 44662));
}

TEST_F(DatabaseDialogs, DeleteAsksAndRemovesEveryFileOfTheName) {
    Database list;
    writeDatabaseFile(templates / "KXCDefaultAddress.kxdb", u"Shop", list, DatabaseManager::kKindFieldList);
    writeDatabaseFile(templates / "USER_a.kxdb", u"Shop", list, DatabaseManager::kKindFieldList);
    writeDatabaseFile(templates / "USER_b.kxdb", u"Shop", list, DatabaseManager::kKindFieldList);
    CDBTemplateDeleteDlg dialog;
    auto* names = control<QListWidget>(&dialog, 44671);
    // Three files carry the name but two rows appear: the default file is left out, and each user
    // file gets a row even when the names are equal.
    EXPECT_EQ(listText(names), QStringLiteral("Shop|Shop"));
    EXPECT_FALSE(enabled(&dialog, 44672));
    // One row is chosen, but deletion goes by name, so both user files disappear after Yes.
    names->setCurrentRow(1);
    answers = {mb::IDNO, mb::IDYES};
    click(&dialog, 44672);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(fs::exists(templates / "USER_a.kxdb"));
    click(&dialog, 44672);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shown.at(0).text, QStringLiteral("Delete the field list?"));
    EXPECT_FALSE(fs::exists(templates / "USER_a.kxdb"));
    EXPECT_FALSE(fs::exists(templates / "USER_b.kxdb"));
    EXPECT_TRUE(fs::exists(templates / "KXCDefaultAddress.kxdb"));
}

TEST_F(DatabaseDialogs, FieldNamesOkWritesCancelKeeps) {
    Database database = databaseOf({});
    database.table.showFlags[21] = 0;
    setCurrent(database);
    // The Cancel pass comes first because it must leave the database untouched for the OK pass,
    // which again expects "Name" in field 1. In the other order the second pass would find it
    // already emptied.
    for (const bool ok : {false, true}) {
        CFieldNameSettingDlg dialog;
        EXPECT_EQ(control<QLineEdit>(&dialog, 44802)->text(), QStringLiteral("Name"));
        EXPECT_EQ(control<QCheckBox>(&dialog, 44801)->text(), QStringLiteral("FLD01 : "));
        EXPECT_FALSE(control<QCheckBox>(&dialog, 44870)->isChecked());
        // An empty name is a valid entry: OK stores it and does not fall back to the old one.
        control<QLineEdit>(&dialog, 44802)->setText(QString());
        control<QLineEdit>(&dialog, 44871)->setText(QStringLiteral("Last"));
        // The box of field 9 fits a step of three ids: 44801 + 8 * 3 = 44825, with showFlags index
        // 8. Field 22 does not follow that step, since 44801 + 21 * 3 is 44864 and its box is
        // 44870.
        control<QCheckBox>(&dialog, 44825)->setChecked(false); // field 9
        click(&dialog, ok ? 44873 : 44874);
        EXPECT_EQ(current().table.fieldNames[0].view(), ok ? u"" : u"Name") << ok;
        EXPECT_EQ(current().table.fieldNames[21].view(), ok ? u"Last" : u"") << ok;
        // A new table shows the field, so the flag is 1 until OK writes the cleared box.
        EXPECT_EQ(current().table.showFlags[8], ok ? 0 : 1) << ok;
        EXPECT_EQ(current().table.showFlags[21], 0) << ok;
    }
}

TEST_F(DatabaseDialogs, ExportWritesTheChosenFileOrStaysOpen) {
    Database database = databaseOf({u"one", u"two"});
    setCurrent(database);
    {
        COutputFormDlg dialog;
        EXPECT_EQ(control<QComboBox>(&dialog, 44690)->itemText(0), QStringLiteral("CSV Format"));
        // The export needs something to write: either a marked record or the line of field names.
        // Ticking the name line alone is enough to enable the button.
        EXPECT_FALSE(enabled(&dialog, 44693)) << "nothing marked, no name line";
        control<QCheckBox>(&dialog, 44691)->setChecked(true);
        EXPECT_TRUE(enabled(&dialog, 44693));
    }
    // Marks "two" before the next dialog is built, so that dialog's button is enabled with the
    // name line left unticked.
    current().records[1].printMark = 1;
    const fs::path out = root.path() / "C" / "out";
    // Creates C but not the folder "no" inside it, so the first chosen path fails to be written
    // and the second succeeds.
    fs::create_directories(out.parent_path());
    std::deque<std::optional<QString>> chosen = {
        QString::fromStdString((root.path() / "C" / "no" / "x.csv").string()),
        QString::fromStdString(out.string())};
    // The lambda refers to the deque itself, so the answer assigned for the cancelled case further
    // down reaches it without installing it again.
    dbdialogs::setSaveFileChooser([&](QWidget*, const QString&, const QString&, const QString&) {
        auto next = chosen.front();
        chosen.pop_front();
        return next;
    });
    COutputFormDlg dialog;
    ASSERT_TRUE(enabled(&dialog, 44693));
    click(&dialog, 44693);
    ASSERT_EQ(shown.size(), 1u) << "a folder that does not exist fails the write";
    EXPECT_EQ(shown[0].text, QStringLiteral("The file cannot be saved."));
    EXPECT_EQ(shown[0].style, mb::OK | mb::ICONERROR);
    EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
    click(&dialog, 44693);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The UTF-8 byte order mark, then the one marked record: "two" and 21 empty fields, which
    // makes 22 quoted columns. There is no name line and no line break at the end, and the
    // unmarked "one" is missing.
    std::string expected = "\xEF\xBB\xBF\"two\"";
    for (int i = 0; i < 21; ++i)
        expected += ",\"\"";
    EXPECT_EQ(dlgtest::readText(out.string() + ".csv"), expected) << "the .csv extension was added";

    chosen = {std::nullopt};
    COutputFormDlg cancelled;
    click(&cancelled, 44693);
    // Cancelling the file chooser ends the dialog as rejected, whereas a failed write leaves it
    // open for another try.
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

// The record dialog's six picture buttons show the language library's pictures, not stand-in text.
TEST_F(DatabaseDialogs, RecordButtonsShowTheirPictures) {
    // The dialog is neither shown nor given a database, so the pictures must be in place once the
    // constructor has run.
    CRecordManagementDlg dialog;
    const int buttons[] = {44766, 44767, 44772, 44773, 44774, 44775};
    for (const int id : buttons) {
        auto* button = control<QPushButton>(&dialog, id);
        EXPECT_FALSE(button->icon().isNull()) << "button " << id;
        EXPECT_TRUE(button->text().isEmpty()) << "button " << id;
    }
}

TEST_F(DatabaseDialogs, EditRecordButtonsAndTyping) {
    Database database = databaseOf({u"a", u"b", u"c"});
    CRecordManagementDlg dialog;
    // The dialog edits the caller's object directly: typed text and deletions show up in it at
    // once, before OK. The database must therefore outlive the dialog.
    dialog.setDatabase(&database);
    // The index counts from 0 while the number box counts from 1, so 2 is shown as "3".
    dialog.setCurrentRecord(2);
    dialog.show();
    auto* number = control<QLineEdit>(&dialog, 44768);
    auto* count = control<QLabel>(&dialog, 44770);
    auto* field1 = control<QLineEdit>(&dialog, 44722);
    EXPECT_EQ(control<QLabel>(&dialog, 44700)->text(), QStringLiteral("Name"));
    EXPECT_EQ(number->text(), QStringLiteral("3"));
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    EXPECT_EQ(field1->text(), QStringLiteral("c"));
    EXPECT_TRUE(enabled(&dialog, 44772)) << "the last record holds text";
    EXPECT_FALSE(enabled(&dialog, 44773));
    click(&dialog, 44772); // appended
    EXPECT_EQ(number->text(), QStringLiteral("4"));
    EXPECT_EQ(count->text(), QStringLiteral("4"));
    EXPECT_FALSE(enabled(&dialog, 44772)) << "an empty last record";
    // Edit ids follow the fields one by one: 44722 + 21 = 44743 is field 22. Typing goes straight
    // into the appended record, index 3, and as the last record now holds text, appending is
    // allowed again.
    QTest::keyClicks(control<QLineEdit>(&dialog, 44743), QStringLiteral("z"));
    EXPECT_EQ(database.records[3].values[21].view(), u"z");
    EXPECT_TRUE(enabled(&dialog, 44772));
    number->setText(QStringLiteral("1"));
    // Text put into the number box moves the dialog only when Enter is pressed; "1" then leads to
    // record index 0.
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), 0) << "Enter in the number box does not end the dialog";
    EXPECT_EQ(field1->text(), QStringLiteral("a"));
    QTest::keyClicks(number, QStringLiteral("x"));
    EXPECT_EQ(number->text(), QStringLiteral("1")) << "letters are refused";
    // Cancel leaves all four records, the appended one included. OK removes "a", the next record
    // slides into index 0, and the dialog shows "b" there.
    answers = {mb::IDCANCEL, mb::IDOK};
    click(&dialog, 44775);
    EXPECT_EQ(database.records.size(), 4u);
    click(&dialog, 44775);
    EXPECT_EQ(database.records.size(), 3u);
    EXPECT_EQ(field1->text(), QStringLiteral("b"));
    EXPECT_EQ(shown.at(0).text, QStringLiteral("Delete the selected records?"));
    click(&dialog, 44776);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.currentRecord(), 0);

    // With no record at all the number box is blank and the field and delete controls are
    // disabled. Appending must still work, though there is no last record holding text, or a new
    // database could never get its first record.
    Database none;
    CRecordManagementDlg empty;
    empty.setDatabase(&none);
    empty.show();
    EXPECT_EQ(control<QLineEdit>(&empty, 44768)->text(), QString());
    EXPECT_EQ(control<QLabel>(&empty, 44770)->text(), QStringLiteral("0"));
    EXPECT_FALSE(enabled(&empty, 44722));
    EXPECT_FALSE(enabled(&empty, 44775));
    EXPECT_FALSE(enabled(&empty, 44766));
    EXPECT_TRUE(enabled(&empty, 44774));
    click(&empty, 44772);
    EXPECT_EQ(control<QLineEdit>(&empty, 44768)->text(), QStringLiteral("1"));
    EXPECT_EQ(control<QLabel>(&empty, 44770)->text(), QStringLiteral("1"));
}

// Pasted text: a field keeps a multi-line address whole on one line (no tab or line break enters the
// record, which the database file could not keep); the record-number box takes a pasted "-3" or "abc" and
// reads it as 1. The dialog fits the screen, and made lower its navigation row and buttons keep their
// height.
TEST_F(DatabaseDialogs, EditRecordTakesPastedTextAsTheRecordCanKeepIt) {
    Database database = databaseOf({u"a", u"b", u"c"});
    CRecordManagementDlg dialog;
    dialog.setDatabase(&database);
    dialog.setCurrentRecord(2);
    dialog.show();
    auto* field1 = control<QLineEdit>(&dialog, 44722);
    // The line break and the tab are dropped with nothing put in their place, so "St" and "Flat"
    // run together as "StFlat", and "3" and "Rear" as "3Rear".
    QApplication::clipboard()->setText(QStringLiteral("12 High St\r\nFlat 3\tRear"));
    field1->selectAll();
    field1->paste();
    EXPECT_EQ(database.records[2].values[0].view(), u"12 High StFlat 3Rear");
    EXPECT_EQ(field1->text(), QStringLiteral("12 High StFlat 3Rear"));

    auto* number = control<QLineEdit>(&dialog, 44768);
    for (const char* pasted : {"-3", "abc"}) {
        // Each round starts again from record 3. Without that the second paste would begin on
        // record 1, and ending there would prove nothing.
        number->setText(QStringLiteral("3")); // to the last record
        QTest::keyClick(number, Qt::Key_Return);
        ASSERT_EQ(field1->text(), QStringLiteral("12 High StFlat 3Rear"));
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        number->selectAll();
        number->paste();
        // Typed letters are refused, but pasted text stays in the box as it is until Enter reads
        // it.
        EXPECT_EQ(number->text(), QString::fromLatin1(pasted)) << "a pasted text is taken";
        QTest::keyClick(number, Qt::Key_Return);
        EXPECT_EQ(number->text(), QStringLiteral("1")) << pasted;
        EXPECT_EQ(field1->text(), QStringLiteral("a")) << pasted;
    }

    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.frameGeometry().height(), screen.height());
    // The size hint is held to 768 - 48 = 720 pixels whatever screen the test runs on; the check
    // above uses the actual screen.
    EXPECT_LE(dialog.sizeHint().height(), 768 - 48) << "fits a 768-pixel screen";
    dialog.resize(dialog.width(), 300);
    // Lets pending layout work finish before the heights are read.
    QApplication::processEvents();
    for (const int id : {44766, 44768, 44776, 44777}) {
        QWidget* w = control<QWidget>(&dialog, id);
        EXPECT_GE(w->height(), w->sizeHint().height()) << "control " << id << " is not squashed";
        EXPECT_LE(w->geometry().bottom(), dialog.height()) << "control " << id << " is inside the dialog";
    }
}

TEST_F(DatabaseDialogs, SelectRecordListsMarksAndReportsEmptyFiles) {
    const fs::path file = root.path() / "C" / "data.txt";
    // Blank lines separate the entries and the list shows the first line of each, so "r1 b" has no
    // row of its own. The byte order mark makes the dialog pick UTF-8 by itself.
    dlgtest::writeText(file, "\xEF\xBB\xBF"
                             "r1 a\nr1 b\n\nr2\n\nr3");
    CRecordSelectoin dialog;
    dialog.setPath(win(file));
    dialog.show();
    auto* list = control<QListWidget>(&dialog, 40472);
    auto* charSet = control<QComboBox>(&dialog, 40470);
    EXPECT_EQ(listText(list), QStringLiteral("r1 a|r2|r3"));
    EXPECT_EQ(charSet->currentText(), QStringLiteral("UTF-8"));
    EXPECT_FALSE(enabled(&dialog, 1));
    click(&dialog, 40471);
    EXPECT_TRUE(enabled(&dialog, 1));
    charSet->setCurrentIndex(0); // read again as ANSI: nothing stays selected
    EXPECT_EQ(list->count(), 3);
    EXPECT_FALSE(enabled(&dialog, 1));
    // Leaves the middle row out, so the marks must come back as 1, 0, 1. entries() returns all the
    // rows, with the unselected ones marked 0.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    click(&dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.entries().size(), 3u);
    EXPECT_EQ(dialog.entries()[0].printMark, 1);
    EXPECT_EQ(dialog.entries()[1].printMark, 0);
    EXPECT_EQ(dialog.entries()[2].printMark, 1);
    EXPECT_TRUE(shown.empty());

    const fs::path empty = root.path() / "C" / "empty.txt";
    // A file that exists but is empty gets the same message as one that cannot be opened.
    dlgtest::writeText(empty, "");
    CRecordSelectoin none;
    none.setPath(win(empty));
    none.show();
    ASSERT_EQ(shown.size(), 1u) << "the error box once, at start";
    EXPECT_EQ(shown[0].text, QStringLiteral("The file cannot be opened."));
    EXPECT_EQ(shown[0].style, mb::ICONWARNING);
    // Selecting all in an empty list selects nothing, so OK stays disabled.
    click(&none, 40471);
    EXPECT_FALSE(enabled(&none, 1));
}

} // namespace
