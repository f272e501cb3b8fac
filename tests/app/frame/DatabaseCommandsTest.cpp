// The frame's database side: the two save questions with scripted boxes and failing writes, the commands
// that replace the database, the close road, the add-in hand-off from a client of the per-user socket and
// the log switch.

#include "LabelTestSupport.h"

#include "AppLogLines.h"
#include "WhenModal.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "app/database/CDBCooperationDlg.h"
#include "app/database/CDatabaseGrid.h"
#include "app/database/CDatabasePane.h"
#include "app/database/CMiniGridRowHeader.h"
#include "app/database/ImportDialogHooks.h"
#include "app/database/dialogs/DBTemplateChooseDlg.h"
#include "app/database/dialogs/DBTemplateDeleteDlg.h"
#include "app/database/dialogs/DBTemplateRegisterDlg.h"
#include "app/database/dialogs/FieldNameSettingDlg.h"
#include "app/database/dialogs/OutputFormDlg.h"
#include "app/database/dialogs/RecordManagementDlg.h"
#include "app/frame/AppMessageChannel.h"
#include "app/frame/AppPrintUi.h"
#include "app/frame/CEditInputWnd.h"
#include "app/frame/LanguageLibrary.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"
#include "platform/paths/KnownFolders.h"
#include "platform/pipe/PipeConnection.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using frametest::LabelAppTest;

namespace {

// Drives the main frame's database commands, save questions and closing, and the messages that
// reach it over the per-user socket. The fixture puts three unsaved records into the shared
// DatabaseManager and swaps the database dialogs for hooks that count or record their calls.
// Message boxes take their answers from boxes.answers and are listed in boxes.shown, and file
// prompts take paths from prompts. A test therefore queues answers and paths first, runs the
// command, then reads the save flag, the boxes and the files. The manager and the hooks are shared
// state, so table rows set the flag, path and answers they depend on again.
constexpr int kFailedBox = 0; // what the provider answers when no box could be shown

class DatabaseCommandsTest : public LabelAppTest {
protected:
    void SetUp() override {
        LabelAppTest::SetUp();
        if (HasFatalFailure())
            return;
        CMainFrame::setDatabaseDialogHooks(hooks());
        pane = frame->databasePane();
        ASSERT_NE(pane, nullptr);
        // Three records, changed since they were loaded.
        DatabaseSet* set = manager().getDatabase();
        // The set is emptied first, so the database pushed below is the one firstDatabase() finds.
        set->databases.clear();
        Database db;
        db.records.resize(3);
        for (std::size_t r = 0; r < 3; ++r)
            db.records[r].values[0] = OwnedWideString(u"value");
        db.numberRecords();
        set->databases.push_back(std::move(db));
        // The grid still shows the rows of the set just replaced, so it is rebuilt before a test
        // selects or counts rows.
        pane->RebuildGrid();
        // Set last, so that a test starts with unsaved data whatever the rebuild did to the flag.
        manager().setSaveNeeded(1);
    }
    // The hooks are static and their lambdas hold this or a test's locals, so they are taken out
    // here, which also covers a test that ended early on an ASSERT.
    void TearDown() override {
        CMainFrame::setDatabaseDialogHooks({});
        dbimport::setOpenFileHook({});
        LabelAppTest::TearDown();
    }
    // Returned by value, so a test can replace single members and install the result while keeping
    // the other recorders.
    CMainFrame::DatabaseDialogHooks hooks() {
        CMainFrame::DatabaseDialogHooks h;
        // The comma counts the call and then yields true, which stands for a dialog that was
        // accepted.
        h.chooseTemplate = [this](QWidget*) { return ++dialogsRun, true; };
        h.importDatabase = [this](QWidget*) { return ++dialogsRun, true; };
        // Answers with the path the test put in searchPath and with -1 for both row and field, so
        // no particular cell is named.
        h.search = [this](QWidget*, std::u16string& path, int& row, int& field) {
            ++dialogsRun;
            path = searchPath;
            row = field = -1;
            return true;
        };
        // Notes the kind and reports success without reading a file, so the tests see whether the
        // import was reached and with what.
        h.importAddinData = [this](std::int64_t kind, QWidget*) {
            importedKinds.push_back(kind);
            return true;
        };
        return h;
    }
    static DatabaseManager& manager() { return *DatabaseManager::GetInstance(); }
    fs::path databaseFolder() const { return documentsFolder() / "Database"; }
    std::u16string winPath(const fs::path& p) const { return platform::toWindowsPath(p); }
    // Compares the whole text, so a box that adds a title or a name to the resource string is not
    // counted.
    int boxesWith(std::uint32_t id) const {
        int n = 0;
        for (const auto& box : boxes.shown)
            n += box.text == resourceString(id) ? 1 : 0;
        return n;
    }

    CDatabasePane* pane = nullptr;
    int dialogsRun = 0;
    std::u16string searchPath;
    std::vector<std::int64_t> importedKinds;
};

// What the pane's path points at: a file that can be written, a path taken by a folder, a path
// whose parent folder does not exist, or no path at all.
enum class Target { PaneFile, Folder, MissingFolder, NoPath };

TEST_F(DatabaseCommandsTest, DatabaseSaveQuestion) {
    struct Row {
        const char* what;
        Target target;
        std::deque<int> answers;
        bool promptGives; // the file dialog (no path) chooses a file
        // 1 when the data was saved, 0 for no, and -1 when the action must stop: cancelled, box
        // failed, write failed or no file chosen.
        int result;
        bool stillNeeded;
        bool written;
    };
    const Row rows[] = {
        {"cancel", Target::PaneFile, {mb::IDCANCEL}, false, -1, true, false},
        {"no", Target::PaneFile, {mb::IDNO}, false, 0, true, false},
        {"a box that failed counts as cancel", Target::PaneFile, {kFailedBox}, false, -1, true, false},
        {"yes, the pane's file", Target::PaneFile, {mb::IDYES}, false, 1, false, true},
        {"yes, a folder of that name stays", Target::Folder, {mb::IDYES}, false, -1, true, false},
        {"yes, the write fails", Target::MissingFolder, {mb::IDYES}, false, -1, true, false},
        {"yes, no file, dialog cancelled", Target::NoPath, {mb::IDYES}, false, -1, true, false},
        {"yes, no file, a file chosen", Target::NoPath, {mb::IDYES}, true, 1, false, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        fs::create_directories(databaseFolder());
        const fs::path file = databaseFolder() / ("row" + std::to_string(i) + ".kxdb");
        fs::path target = file;
        if (row.target == Target::Folder) {
            // The folder inside makes the target a directory that is not empty, so a save that
            // tried to replace it could not do so unnoticed: the inner folder is looked for again
            // after the call.
            fs::create_directories(file / "inside");
        } else if (row.target == Target::MissingFolder) {
            target = databaseFolder() / "missing" / "x.kxdb";
        }
        pane->m_strFilePath = row.target == Target::NoPath ? std::u16string() : winPath(target);
        // With nothing queued the file prompt yields no path, which is how the row with the
        // cancelled dialog is made.
        if (row.promptGives)
            prompts.push_back(file.u16string());
        // A row that saves clears the flag, so it is raised again for the next one.
        manager().setSaveNeeded(1);
        document->SetModifiedFlag(true);
        boxes.shown.clear();
        boxes.answers = row.answers;

        EXPECT_EQ(frame->QuerySaveDatabase(0, 1), row.result) << "row " << i << ": " << row.what;
        EXPECT_EQ(manager().saveNeeded != 0, row.stillNeeded) << "row " << i << ": " << row.what;
        // Both paths are looked at because they differ in two cases: the missing folder has a
        // target of its own, and without a path the chosen file is the one written. A directory of
        // that name does not count as a regular file.
        EXPECT_EQ(fs::is_regular_file(target) || fs::is_regular_file(file), row.written)
            << "row " << i << ": " << row.what;
        EXPECT_TRUE(document->IsModified()) << "row " << i << ": the label's own flag is left alone";
        if (row.target == Target::Folder) {
            EXPECT_TRUE(fs::is_directory(file / "inside")) << "row " << i;
        }
        // True for a yes that had a path and wrote nothing, which is rows 4 and 5. Row 6 also
        // writes nothing after a yes, but there the user cancelled the prompt, so no failure is
        // announced.
        const bool writeFailed =
            row.answers.front() == mb::IDYES && !row.written && row.target != Target::NoPath;
        EXPECT_EQ(boxesWith(11009), writeFailed ? 1 : 0) << "row " << i << ": the failure is said";
        if (row.written) {
            // In the last row the pane began without a path, so this shows that it takes over the
            // chosen file.
            EXPECT_EQ(pane->m_strFilePath, winPath(file)) << "row " << i;
        }
        // Drops a path that went unused, so it cannot answer the prompt of a later row.
        prompts.clear();
    }
}

TEST_F(DatabaseCommandsTest, DatabaseSaveQuestionAsksOnlyForALinkedLabelWithoutForce) {
    // A cancel is queued although no box is expected: if the question were asked after all, the
    // result would be -1 and not 1.
    boxes.answers = {mb::IDCANCEL};
    EXPECT_EQ(frame->QuerySaveDatabase(1, 0), 1) << "the label uses no field";
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(manager().saveNeeded, 1);
}

TEST_F(DatabaseCommandsTest, LabelSaveQuestion) {
    struct Row {
        bool modified;
        int answer;
        // 1 lets the caller go on and 0 stops it. This differs from the database question, where 0
        // means no and a stop is -1.
        int result;
        bool asked;
    };
    const Row rows[] = {
        {false, mb::IDCANCEL, 1, false},
        {true, mb::IDCANCEL, 0, true},
        {true, mb::IDNO, 1, true},
        {true, kFailedBox, 0, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        document->SetModifiedFlag(rows[i].modified);
        boxes.shown.clear();
        // The unmodified row has a cancel waiting too, so a question asked without need would turn
        // its result from 1 to 0.
        boxes.answers = {rows[i].answer};
        EXPECT_EQ(frame->QuerySaveLabel(), rows[i].result) << "row " << i;
        ASSERT_EQ(!boxes.shown.empty(), rows[i].asked) << "row " << i;
        if (rows[i].asked) {
            // The label's title stands in brackets on a line of its own before the question: a
            // title of Sample gives "(Sample)" and a line break.
            EXPECT_TRUE(boxes.shown[0].text.startsWith(
                QStringLiteral("(%1)\n").arg(QString::fromStdU16String(document->GetTitle()))))
                << "row " << i;
        }
        // Answering no lets the caller go on but leaves the flag up. Dropping it is left to the
        // closing of the frame, which may still be refused by the database question.
        EXPECT_EQ(document->IsModified(), rows[i].modified) << "row " << i;
    }
}

TEST_F(DatabaseCommandsTest, CommandsThatReplaceTheDatabaseAskFirst) {
    struct Row {
        std::uint32_t command;
        std::deque<int> answers;
        bool paneFileWritable;
        // Judged by dialogsRun, which goes up as soon as the command gets past the question and
        // reaches a hook.
        bool runs;
        bool stillNeeded;
    };
    const Row rows[] = {
        {33600, {mb::IDCANCEL}, true, false, true},
        {33600, {kFailedBox}, true, false, true},
        {33600, {mb::IDNO}, true, true, false},   // cleared once the template is chosen
        {33600, {mb::IDYES}, false, false, true}, // the write failed: nothing is replaced
        {33600, {mb::IDYES}, true, true, false},
        {33606, {mb::IDNO}, true, true, true}, // the import's own rebuild marks the new data
        {33606, {mb::IDYES}, false, false, true},
        {33606, {kFailedBox}, true, false, true},
        {33610, {mb::IDCANCEL}, true, false, true},
        {33610, {mb::IDYES}, false, false, true},
    };
    fs::create_directories(databaseFolder());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // The folder named missing is not created, so a yes with that path runs into a failed
        // write and the command has to stop there.
        pane->m_strFilePath = row.paneFileWritable ? winPath(databaseFolder() / "kept.kxdb")
                                                   : winPath(databaseFolder() / "missing" / "kept.kxdb");
        manager().setSaveNeeded(1);
        dialogsRun = 0;
        boxes.shown.clear();
        boxes.answers = row.answers;
        searchPath = winPath(databaseFolder() / "kept.kxdb");
        frame->OnDatabaseCommand(row.command);
        EXPECT_EQ(dialogsRun > 0, row.runs) << "row " << i;
        EXPECT_EQ(manager().saveNeeded != 0, row.stillNeeded) << "row " << i;
        // Whatever the answer, the set still holds a database; a command that was stopped must not
        // have emptied it first.
        ASSERT_NE(manager().getDatabase()->firstDatabase(), nullptr) << "row " << i;
    }
}

TEST_F(DatabaseCommandsTest, OpenWithNoGoesStraightToTheFileDialog) {
    int fileDialogs = 0;
    // An empty optional stands for a file dialog that was cancelled, so the command ends there and
    // the unsaved records stay marked.
    dbimport::setOpenFileHook([&](QWidget*, const QStringList&, const QString&) {
        ++fileDialogs;
        return std::optional<dbimport::ChosenFile>();
    });
    boxes.answers = {mb::IDNO};
    frame->OnDatabaseCommand(33601);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(manager().saveNeeded, 1);
}

TEST_F(DatabaseCommandsTest, SaveWritesThePaneFileAndKeepsTheFlagWhenItCannot) {
    fs::create_directories(databaseFolder());
    const fs::path good = databaseFolder() / "pane.kxdb";
    pane->m_strFilePath = winPath(databaseFolder() / "missing" / "pane.kxdb");
    // Save writes straight to the pane's path without the question. The unwritable path comes
    // first, while the flag is still up from SetUp, so the same flag is seen to survive a failure
    // and then to fall on success.
    frame->OnDatabaseCommand(33602);
    EXPECT_EQ(manager().saveNeeded, 1);
    EXPECT_EQ(boxesWith(11009), 1);

    pane->m_strFilePath = winPath(good);
    frame->OnDatabaseCommand(33602);
    EXPECT_EQ(manager().saveNeeded, 0);
    EXPECT_TRUE(fs::is_regular_file(good));

    // Without a file of its own, Save is Save As.
    pane->m_strFilePath.clear();
    // The save above cleared the flag, so it is raised again to give Save As something to save.
    manager().setSaveNeeded(1);
    const fs::path chosen = databaseFolder() / "chosen.kxdb";
    prompts.push_back(chosen.u16string());
    frame->OnDatabaseCommand(33602);
    // The counter is not reset in this test, so 1 also says that the two saves with a path showed
    // no file prompt.
    EXPECT_EQ(promptsShown, 1);
    EXPECT_TRUE(promptFilter.contains(QStringLiteral("|*.kxdb"))) << promptFilter.toStdString();
    EXPECT_TRUE(fs::is_regular_file(chosen));
    EXPECT_EQ(pane->m_strFilePath, winPath(chosen));
}

TEST_F(DatabaseCommandsTest, DatabaseMenuAndItsEnablingRules) {
    // The menu is found by a command it holds, not by its title, so the test does not depend on
    // the language of the menu bar.
    QMenu* databaseMenu = nullptr;
    for (QAction* action : frame->menuBar()->actions())
        if (action->menu())
            for (QAction* item : action->menu()->actions())
                if (item->data().toUInt() == 33606)
                    databaseMenu = action->menu();
    ASSERT_NE(databaseMenu, nullptr);
    std::set<std::uint32_t> inMenu;
    // Commands may sit one level down, so the entries of direct submenus are gathered as well. A
    // set is enough, since place and repetition do not matter here.
    for (QAction* item : databaseMenu->actions()) {
        inMenu.insert(item->data().toUInt());
        if (item->menu())
            for (QAction* sub : item->menu()->actions())
                inMenu.insert(sub->data().toUInt());
    }
    for (std::uint32_t id = 33600; id <= 33610; ++id)
        EXPECT_TRUE(inMenu.count(id)) << id;

    // With no database in the set, only the commands that make or find one stay enabled.
    const std::set<std::uint32_t> needADatabase = {33602, 33603, 33604, 33607, 33608, 33609};
    // The pass with a database has to come first, because the second one empties the set and
    // nothing fills it again. Save, 33602, is expected enabled and then disabled, while 33600
    // stays enabled in both.
    for (bool withDatabase : {true, false}) {
        if (!withDatabase)
            manager().getDatabase()->databases.clear();
        for (std::uint32_t id = 33600; id <= 33610; ++id)
            EXPECT_EQ(frametest::app().router().update(id).enabled(),
                      withDatabase || !needADatabase.count(id))
                << id << (withDatabase ? " with" : " without") << " a database";
    }
}

TEST_F(DatabaseCommandsTest, PrintRunsReadThePanesSelectedRow) {
    AppPrintUi ui;
    ASSERT_GE(pane->grid()->model()->rowCount(), 2);
    // Row -1 clears the selection, and the print side must report that as -1, not as the first
    // row.
    pane->grid()->selectRow(-1);
    EXPECT_EQ(ui.firstSelectedDatabaseRow(), -1);
    // Row 1 shows that the selection is read and not just the top row taken; row 0 then shows that
    // a valid zero is not mistaken for no selection.
    for (int row : {1, 0}) {
        pane->grid()->selectRow(row);
        EXPECT_EQ(ui.firstSelectedDatabaseRow(), row);
    }
}

TEST_F(DatabaseCommandsTest, FieldNamesAndRecordEditingReachThePane) {
    CMainFrame::DatabaseDialogHooks h = hooks();
    int recordDialogs = 0;
    // Changes nothing and only reports acceptance, so the raised flag comes from what the command
    // does afterwards.
    h.editFieldNames = [](QWidget*) { return true; };
    // The hook is given a copy, so the removed record counts only if the command writes the copy
    // back on true: three records become two in the set and in the grid. The index moves to 0,
    // which is still valid in the shorter list.
    h.recordDialog = [&](QWidget*, Database& copy, std::int32_t& index) {
        ++recordDialogs;
        copy.records.pop_back();
        index = 0;
        return true;
    };
    CMainFrame::setDatabaseDialogHooks(h);
    manager().setSaveNeeded(0);
    frame->OnDatabaseCommand(33609);
    EXPECT_EQ(manager().saveNeeded, 1) << "the field-name editor's rebuild marks the database";
    // Lowered again so that the flag checked at the end can come only from the record command and
    // not from the field names before it.
    manager().setSaveNeeded(0);
    frame->OnDatabaseCommand(33608);
    EXPECT_EQ(recordDialogs, 1);
    EXPECT_EQ(manager().getDatabase()->firstDatabase()->records.size(), 2u);
    EXPECT_EQ(pane->grid()->model()->rowCount(), 2);
    EXPECT_EQ(manager().saveNeeded, 1);
}

// The database dialogs of the menu and the pane, each cancelled as soon as it shows: every one writes its
// construction and destruction lines once.
TEST_F(DatabaseCommandsTest, EachDatabaseDialogWritesItsLifeOnce) {
    CMainFrame::DatabaseDialogHooks h = hooks();
    // From here the real dialogs run inside the hooks. exec() returns only when the dialog is
    // closed, so something has to be waiting to close it from within its event loop.
    h.chooseTemplate = [](QWidget* owner) { return CDBTemplateChooseDlg(owner).exec() == QDialog::Accepted; };
    h.registerFieldList = [](QWidget* owner) { CDBTemplateRegisterDlg(owner).exec(); };
    h.deleteFieldList = [](QWidget* owner) { CDBTemplateDeleteDlg(owner).exec(); };
    h.exportDatabase = [](QWidget* owner) { COutputFormDlg(owner).exec(); };
    h.editFieldNames = [](QWidget* owner) { return CFieldNameSettingDlg(owner).exec() == QDialog::Accepted; };
    h.recordDialog = [](QWidget* owner, Database& copy, std::int32_t& index) {
        CRecordManagementDlg dialog(owner);
        // The dialog works on the caller's copy through a pointer, which stays valid because
        // exec() ends before this hook returns.
        dialog.setDatabase(&copy);
        dialog.setCurrentRecord(index);
        return dialog.exec() == QDialog::Accepted;
    };
    CMainFrame::setDatabaseDialogHooks(h);
    manager().setSaveNeeded(0); // New asks nothing first
    const struct {
        std::uint32_t command;
        std::string dialog;
    } rows[] = {{33600, "Select Field List Dialog"}, {33604, "Register Field List Dialog"},
                {33605, "Delete Field List Dialog"}, {33607, "Export Database Dialog"},
                {33609, "Edit Field List Dialog"},   {33608, "Edit Record Dialog"}};
    for (const auto& r : rows) {
        // Set up before the command, since the command does not come back until the dialog has
        // been rejected.
        kbxtest::whenModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
        std::vector<std::string> lines;
        if (!kbxtest::dialogLifeLines([&] { frame->OnDatabaseCommand(r.command); }, lines, r.dialog + ":"))
            GTEST_SKIP() << "no test root: the log is the user's own";
        // Comparing the whole list catches a missing line, a repeated one and a wrong order alike.
        EXPECT_EQ(lines, (std::vector<std::string>{r.dialog + ":Construct", r.dialog + ":Destroy"}))
            << r.command;
    }
}

TEST_F(DatabaseCommandsTest, CloseRoad) {
    struct Row {
        const char* what;
        bool labelModified;
        bool modalOpen;
        // Taken in the order asked: the label question first, then the database question. In
        // {IDNO, IDCANCEL} the no goes to the label and the cancel to the database.
        std::deque<int> answers;
        bool closes;
        // The number of boxes shows where the road ended: 1 after a cancelled label question means
        // that the database was not asked about.
        std::size_t boxes;
    };
    const Row rows[] = {
        {"a modal dialog blocks closing", true, true, {}, false, 0},
        {"label question cancelled", true, false, {mb::IDCANCEL}, false, 1},
        {"label box failed", true, false, {kFailedBox}, false, 1},
        {"label no, database cancelled", true, false, {mb::IDNO, mb::IDCANCEL}, false, 2},
        {"label no, database box failed", true, false, {mb::IDNO, kFailedBox}, false, 2},
        {"label no, database no", true, false, {mb::IDNO, mb::IDNO}, true, 2},
        {"unchanged label, database no", false, false, {mb::IDNO}, true, 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        document->SetModifiedFlag(row.labelModified);
        manager().setSaveNeeded(1);
        boxes.shown.clear();
        boxes.answers = row.answers;
        // Built for each row but shown only where the row asks for it. As a local it is destroyed
        // before the frame, its parent.
        QDialog modal(frame);
        if (row.modalOpen) {
            modal.setWindowModality(Qt::ApplicationModal);
            modal.show();
            QApplication::processEvents();
        }
        EXPECT_EQ(frame->OnClose(), row.closes) << "row " << i << ": " << row.what;
        EXPECT_EQ(boxes.shown.size(), row.boxes) << "row " << i << ": " << row.what;
        if (!row.closes) {
            // Also holds when the label was answered with no and the database question then
            // stopped the close: the label is still marked as modified. The marks may therefore
            // fall only once both questions have let the close through.
            EXPECT_EQ(document->IsModified(), row.labelModified) << "row " << i << ": nothing given up";
            EXPECT_EQ(manager().saveNeeded, 1) << "row " << i << ": nothing given up";
        } else {
            // Both answers were no or not needed, so nothing was saved, yet both marks are down
            // once the close is accepted.
            EXPECT_FALSE(document->IsModified()) << "row " << i;
            EXPECT_EQ(manager().saveNeeded, 0) << "row " << i;
        }
        // Put away before the next row, where an open modal dialog would block the close again.
        modal.hide();
    }
    // A refused close leaves the window up, and the next close asks again.
    document->SetModifiedFlag(true);
    boxes.shown.clear();
    // One cancel for each attempt. The label question ends an attempt, so two attempts show two
    // boxes.
    boxes.answers = {mb::IDCANCEL, mb::IDCANCEL};
    frame->show();
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(frame->isVisible());
}

// The client side of the hand-off: a message over the user's socket from another thread, served by the
// event loop of this one.
std::int64_t sendFromClient(const AppMessage& message, DWORD& error) {
    // Atomic because the client thread sets it while this thread polls it in the loop below.
    std::atomic<bool> done{false};
    // A start value that no caller expects, so an answer that did not arrive cannot pass for 0 or
    // -1.
    std::int64_t result = 99;
    std::thread client([&] {
        error = sendAppMessage(message, &result, 2000);
        done = true;
    });
    // The client is given 2000 ms and this loop 3 seconds, so the client has normally finished or
    // timed out before the loop ends. The events must be processed meanwhile, because the server
    // that answers lives in this thread.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The thread writes error and result through references, so both may be read only after the
    // join.
    client.join();
    // Runs what the answered message may still have left in the queue, so the caller's checks see
    // its effects.
    QApplication::processEvents();
    return result;
}

TEST_F(DatabaseCommandsTest, AddinHandOffFromAClient) {
    struct Row {
        const char* what;
        std::int64_t kind;
        bool modalOpen;
        fs::perms folderMode;
        int answer; // to the database question
        // -1 is given back only when a modal dialog is open. A cancelled question, a shared folder
        // and an unknown kind still answer 0, so whether data came in is checked separately
        // through importedKinds.
        std::int64_t result;
        bool imported;
    };
    const fs::perms privateFolder = fs::perms::owner_all;
    const fs::perms sharedFolder = fs::perms::all;
    const Row rows[] = {
        {"csv", 0, false, privateFolder, mb::IDNO, 0, true},
        {"text", 3, false, privateFolder, mb::IDNO, 0, true},
        {"a modal dialog is open", 0, true, privateFolder, mb::IDNO, -1, false},
        {"database question cancelled", 2, false, privateFolder, mb::IDCANCEL, 0, false},
        {"database box failed", 2, false, privateFolder, kFailedBox, 0, false},
        {"a folder others may write into", 0, false, sharedFolder, mb::IDNO, 0, false},
        {"a kind that names no file", 5, false, privateFolder, mb::IDNO, 0, false},
    };
    const fs::path temp = platform::knownFolderPath(platform::KnownFolder::Temp);
    fs::create_directories(temp);
    std::ofstream(temp / "KbxApp.csv") << "a,b\n1,2\n";
    std::ofstream(temp / "KbxApp.txt") << "a\tb\n";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // Set again in each row: the last row follows the one with the shared folder, and without
        // this it would be turned down for the folder and not for its kind.
        fs::permissions(temp, row.folderMode);
        importedKinds.clear();
        manager().setSaveNeeded(1);
        boxes.shown.clear();
        boxes.answers = {row.answer};
        QDialog modal(frame);
        if (row.modalOpen) {
            modal.setWindowModality(Qt::ApplicationModal);
            modal.show();
            QApplication::processEvents();
        }
        DWORD error = 1;
        const std::int64_t result = sendFromClient({CDBCooperationDlg::kAddinMessage, row.kind, 0}, error);
        // A refused hand-off is still delivered and answered, so the transport must succeed in
        // every row; the refusal shows in the result.
        ASSERT_EQ(error, DWORD(ERROR_SUCCESS)) << "row " << i;
        EXPECT_EQ(result, row.result) << "row " << i << ": " << row.what;
        EXPECT_EQ(!importedKinds.empty(), row.imported) << "row " << i << ": " << row.what;
        if (row.imported) {
            EXPECT_EQ(importedKinds.front(), row.kind) << "row " << i;
        }
        if (row.modalOpen) {
            EXPECT_TRUE(boxes.shown.empty()) << "row " << i << ": no question behind a modal dialog";
        }
        modal.hide();
    }
    fs::permissions(temp, privateFolder);
}

// Another user's process that reaches the socket (its folders opened up for the test) is refused by its user
// id: nothing is imported. Needs root, to run the sender as another user.
TEST_F(DatabaseCommandsTest, AnotherUsersHandOffIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to send as another user";
    const fs::path folder = appMessageFolder();
    // Opens each folder from the socket's up to and including the test root. The other user could
    // otherwise not reach the socket, and the child would end with 2 before its user id was looked
    // at.
    for (fs::path p = folder; p != root.path().parent_path() && !p.empty(); p = p.parent_path())
        fs::permissions(p, fs::perms::all);
    for (const auto& entry : fs::directory_iterator(folder))
        fs::permissions(entry.path(), fs::perms::all);
    const int refusedBefore = frametest::app().messageServer().refusedPeers();
    const std::vector<std::uint8_t> message = encodeAppMessage({CDBCooperationDlg::kAddinMessage, 0, 0});
    // The child is a copy of the test process with just this thread, so it leaves through _exit on
    // every path and does not run the test's or the application's clean-up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid has given up root the process may no
        // longer change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(4);
        platform::PipeClientOptions options;
        options.folder = folder;
        platform::PipeConnection connection;
        if (platform::PipeConnection::connect(u"\\\\.\\pipe\\KbxApp", options, 1000, connection) !=
            ERROR_SUCCESS)
            ::_exit(2);
        std::vector<std::uint8_t> reply;
        // Counts as answered only when the message went out and a reply came back. A refused
        // sender may still manage to connect or write, so the missing reply is the sign.
        const bool answered = connection.writeMessage(message, 1000) == ERROR_SUCCESS &&
                              connection.readMessage(reply, 1000) == ERROR_SUCCESS;
        ::_exit(answered ? 3 : 0);
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Polled with WNOHANG because the server runs in this process's event loop; a blocking wait
    // would keep it from handling the child's connection.
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no connection, 3: answered, 4: no other user";
    EXPECT_EQ(frametest::app().messageServer().refusedPeers(), refusedBefore + 1);
    EXPECT_TRUE(importedKinds.empty());
}

TEST_F(DatabaseCommandsTest, TextFitWarningOncePerObject) {
    std::vector<CWinTextLabelObject*> texts;
    for (int i = 0; i < 3; ++i) {
        RefPtr<LabelObject> object =
            frametest::makeObject(LabelObjectKind::Text, 20, 20 + 50.0f * i, 120, 40);
        ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
        auto* text = dynamic_cast<CWinTextLabelObject*>(object.get());
        ASSERT_NE(text, nullptr);
        text->kindProperty()->textControl = 0; // shrink to fit
        // The overflow mark is set by hand, so the test does not depend on fonts or on measuring a
        // text that is too long.
        text->fitWarning = 1;
        texts.push_back(text);
    }
    texts[2]->kindProperty()->textControl = 1; // wraps: never warned about
    settings()->userSettings.shrinkWarningMessage = 1;
    // The request is raised before both passes, so the empty second pass shows that the first one
    // changed the marks and not that the check was skipped.
    const std::size_t warnings[] = {2, 0}; // both shrinking texts once, then none until due again
    for (std::size_t pass = 0; pass < std::size(warnings); ++pass) {
        boxes.shown.clear();
        view->m_bCheckTextFit = 1;
        frame->OnCheckTextFit(nullptr);
        EXPECT_EQ(boxes.shown.size(), warnings[pass]) << "pass " << pass;
        for (const auto& box : boxes.shown)
            EXPECT_EQ(box.text, resourceString(15900)) << "pass " << pass;
        // The check uses up the request, so the next one needs a new one.
        EXPECT_EQ(view->m_bCheckTextFit, 0) << "pass " << pass;
    }
    // The wrapping text had its mark set like the others. It is dropped without a box, which is
    // why the first pass shows 2 and not 3.
    EXPECT_EQ(texts[2]->fitWarning, 0);
    // Without a check request every overflow mark is dropped.
    frame->OnCheckTextFit(nullptr);
    EXPECT_EQ(texts[0]->fitWarning, 0);

    // A paint while the view has the focus queues the check even without a request.
    texts[0]->fitWarning = 1;
    view->m_bCheckTextFit = 0;
    frame->show();
    frame->activateWindow();
    view->viewport()->setFocus();
    QApplication::processEvents();
    texts[0]->fitWarning = 1; // whatever the paints so far did
    // repaint() paints at once, but the check is only queued by the paint, so the mark falls
    // during the processEvents call that follows. With no request set, the check drops the mark
    // without a warning.
    view->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(texts[0]->fitWarning, 0) << "the check ran after the paint";
}

TEST_F(DatabaseCommandsTest, LogSwitchAndCopiedTextMessages) {
    // The switch is global to the process, so its value is kept and put back for the tests that
    // follow.
    const std::int32_t before = OutputLogSwitch;
    // Three steps change the switch in both directions whatever it was before: if it was already
    // 1, the first proves nothing, but 0 and the second 1 do.
    for (std::int64_t on : {1, 0, 1}) {
        DWORD error = 1;
        EXPECT_EQ(sendFromClient({kOutputLogSwitchMessage, on, 0}, error), 0);
        EXPECT_EQ(OutputLogSwitch, on);
    }
    OutputLogSwitch = before;
    // The copied-text notice reaches the view: a label without a default text gets one over the whole
    // label, open in the editor with the copied text.
    ASSERT_NE(currentLabel(), nullptr);
    // An empty GUID is the state of a label without a default text; that it is no longer empty
    // below shows that the new text was entered as the default.
    currentLabel()->defaultTextObject = GUID{};
    // The message carries two numbers and no text, so the text has to be on the clipboard before
    // it is sent.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    DWORD error = 1;
    EXPECT_EQ(sendFromClient({kCopyTextNotifyMessage, 1, 2}, error), 0);
    CEditInputWnd* editor = view->inPlaceEditorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->plainText(), u"copied");
    EXPECT_NE(currentLabel()->defaultTextObject, GUID{});
    view->EditTextObject(nullptr);
    // Its parameters reach a handler set in its place.
    frame->setCopyTextHandler([](std::int64_t w, std::int64_t l) { return w * 10 + l; });
    EXPECT_EQ(sendFromClient({kCopyTextNotifyMessage, 1, 2}, error), 12);
}

} // namespace

namespace {

// Insert Field-link names each field by its name when the database gives one.
TEST_F(DatabaseCommandsTest, InsertFieldLinkItemsNameTheFields) {
    Database& db = manager().getDatabase()->databases.front();
    // Fields 0 and 2 get names and field 1 stays without, so the middle command shows its bare
    // number.
    db.table.fieldNames[0] = OwnedWideString(u"Name");
    db.table.fieldNames[2] = OwnedWideString(u"Q&A");
    const struct {
        std::uint32_t command;
        std::u16string text;
    } rows[] = {{33534, u"Name (FLD01)"}, {33535, u"FLD02"}, {33536, u"Q&&A (FLD03)"}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(frametest::app().router().update(rows[i].command).text(), rows[i].text) << "row " << i;
}

} // namespace

namespace {

// A row chosen in the pane is shown on the label at once: a barcode whose data is only a field link takes
// the record's value instead of failing with no data, and choosing no row shows the links empty again.
TEST_F(DatabaseCommandsTest, ARowChosenInThePaneFeedsTheLabelsFieldLinks) {
    Database& db = manager().getDatabase()->databases.front();
    // Differs from the text in the other two records, so a value taken from the wrong row would be
    // noticed.
    db.records[1].values[0] = OwnedWideString(u"A-42");
    RefPtr<LabelObject> object = frametest::makeObject(LabelObjectKind::Barcode, 20, 20, 200, 60);
    auto* barcode = dynamic_cast<CWinBarcodeLabelObject*>(object.get());
    ASSERT_NE(barcode, nullptr);
    // The data is one no-break space, and fieldLinks holds a single entry, field 0. The barcode
    // thus has no fixed text of its own to encode.
    barcode->kindProperty()->data.assign(u"\u00A0");
    barcode->kindProperty()->fieldLinks = {0};
    ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
    // Brings the status up to date before a row is chosen, so the 0 further down is a real change.
    barcode->UpdateContents();
    EXPECT_NE(barcode->status, 0) << "no record: the link alone leaves no data";

    // The test calls nothing on the barcode after this, so the selection itself must carry the row
    // to the view and on to the object, and must refresh the status.
    pane->grid()->selectRow(1);
    EXPECT_EQ(view->m_nRecordIndex, 1);
    EXPECT_EQ(barcode->recordIndex, 1);
    EXPECT_EQ(barcode->status, 0);
    const Database* source = manager().getDatabase()->firstDatabase();
    // Asks for the text with the object's own record index, which ties the link to field 0 of
    // record 1.
    EXPECT_EQ(barcode->barcodeValues(source, barcode->recordIndex).text.view(), u"A-42");

    pane->grid()->selectRow(-1);
    // The index has to go back to -1; left at 1, the label would go on showing a record that is no
    // longer chosen.
    EXPECT_EQ(barcode->recordIndex, -1);
}

} // namespace
