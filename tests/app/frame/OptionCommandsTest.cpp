// The frame's option, backup, restore and web-site commands with their dialogs, scripted: the option
// dialog's round trip (hidden values kept), the web-site confirmation, a backup into a new file and the
// restore that offers only what it holds, and failures that the user is told about.

#include "ViewEditSupport.h"

#include "Models/Common/win/KbxFileManager.h"
#include "app/editing/property/CDefaultSettingDialog.h"
#include "app/editing/property/ModalRun.h"
#include "app/frame/CDNLWebsiteDlg.h"
#include "app/frame/CRestoreBackupDlg.h"
#include "app/frame/CSettingDlg.h"
#include "app/frame/LanguageLibrary.h"
#include "platform/paths/KnownFolders.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using frametest::ViewEditTest;

namespace {

// Each test queues its scripted answers first and then picks a menu command with choose(). A modal
// runner stands in for the user at the dialogs: it gets the open dialog, checks it and presses a
// button. File names come from prompts, message boxes are collected in boxes, and web addresses
// land in opened through the option hooks. Runner and hooks belong to the whole application rather
// than to one test, so SetUp installs the hooks and TearDown takes both out again.
class OptionCommandsTest : public ViewEditTest {
protected:
    void SetUp() override {
        ViewEditTest::SetUp();
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        CMainFrame::OptionHooks hooks;
        // Returning true tells the frame that the page could be opened. A test that needs the
        // failure path installs hooks of its own over these.
        hooks.openAddress = [this](const QString& address) {
            opened.push_back(address);
            return true;
        };
        CMainFrame::setOptionHooks(hooks);
    }
    void TearDown() override {
        // The runners capture locals of the test body by reference, and the address hook captures
        // this. Both must go before the next test, and TearDown runs even when an ASSERT ended the
        // body early.
        propertyui::setModalRunner({});
        CMainFrame::setOptionHooks({});
        ViewEditTest::TearDown();
    }
    // Controls carry their decimal control id as Qt object name, so 44990 is found as "44990". The
    // result is null when the dialog has no check box of that id, and most callers use it
    // unchecked.
    static QCheckBox* check(QDialog& dialog, std::uint32_t id) {
        return dialog.findChild<QCheckBox*>(QString::number(id));
    }
    static QPushButton* button(QDialog& dialog, std::uint32_t id) {
        return dialog.findChild<QPushButton*>(QString::number(id));
    }
    // Creates the backups folder but no subfolder named inside name. FailuresAreReported needs
    // this: "missing/backup.kxbk" must point into a folder that does not exist.
    std::filesystem::path scratch(const char* name) const {
        const std::filesystem::path folder = documentsFolder() / "backups";
        std::filesystem::create_directories(folder);
        return folder / name;
    }

    // Something of the template and label-type parts in the settings folder.
    static void fillSettingsFolder() {
        std::u16string appData;
        ASSERT_TRUE(getAppDataFolder(appData));
        const std::filesystem::path folder = platform::toNativePath(appData);
        for (const char* file : {"Template/Shipping.kx", "PaperType/12345.kxd"}) {
            std::filesystem::create_directories((folder / file).parent_path());
            // The stream is a temporary, so the file is written and closed at the end of this
            // statement, before a command reads the folder.
            std::ofstream(folder / file) << "content";
        }
    }

    std::vector<QString> opened;
    // Counted up by the runners themselves. An unchanged count after a command therefore shows
    // that no dialog came up.
    int dialogs = 0;
};

TEST_F(OptionCommandsTest, OptionDialogShowsOneBoxAndKeepsTheHiddenValues) {
    AppUserSettings& s = settings()->userSettings;
    // The hidden values are a mix of 1 and 0 on purpose: a dialog that wrote back all zeros would
    // lose the three ones, and one that wrote all ones would change allowPostnet5.
    s.shrinkWarningMessage = 0;
    s.shrinkWarningSound = 1;
    s.reservedFlag = 1;
    s.postnet5Warning = 1;
    s.allowPostnet5 = 0;
    propertyui::setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        // An ASSERT inside a runner leaves only the lambda. The test body goes on after choose(),
        // with no button pressed in the dialog.
        ASSERT_NE(dynamic_cast<CSettingDlg*>(&dialog), nullptr);
        // isHidden() tells whether the box itself was hidden, whereas isVisible() would also be
        // false for a normal box in a dialog that is not on screen.
        ASSERT_FALSE(check(dialog, 44990)->isHidden());
        for (std::uint32_t id : {44991u, 44992u, 44993u})
            EXPECT_TRUE(check(dialog, id)->isHidden()) << id;
        EXPECT_FALSE(check(dialog, 44990)->isChecked());
        check(dialog, 44990)->click();
        button(dialog, 44994)->click();
    });
    ASSERT_TRUE(choose(CMainFrame::kOptionSettings));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(s.shrinkWarningMessage, 1);
    EXPECT_EQ(s.shrinkWarningSound, 1) << "hidden values go back as they were";
    EXPECT_EQ(s.reservedFlag, 1);
    EXPECT_EQ(s.postnet5Warning, 1);
    EXPECT_EQ(s.allowPostnet5, 0);

    // The second round starts from the stored 1. The click unticks the box before Cancel, so a
    // dialog that saved anyway would leave 0 and fail the last check.
    propertyui::setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        EXPECT_TRUE(check(dialog, 44990)->isChecked()) << "the stored value is shown";
        check(dialog, 44990)->click();
        button(dialog, 44995)->click();
    });
    ASSERT_TRUE(choose(CMainFrame::kOptionSettings));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(s.shrinkWarningMessage, 1) << "Cancel writes nothing";
}

TEST_F(OptionCommandsTest, WebsiteConfirmationCanBeSwitchedOffOnlyWithOk) {
    // 0 means that the confirmation is shown, 1 that the page opens without it.
    settings()->factorySettings.websiteMessage = 0;
    // Captured by reference, so the one runner presses Cancel in the first round and OK after the
    // reassignment below.
    std::uint32_t press = CDNLWebsiteDlg::kCancel;
    propertyui::setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        ASSERT_NE(dynamic_cast<CDNLWebsiteDlg*>(&dialog), nullptr);
        // Ticked in both rounds, so that the button alone decides whether websiteMessage goes from
        // 0 to 1.
        check(dialog, CDNLWebsiteDlg::kDontShowAgain)->setChecked(true);
        button(dialog, press)->click();
    });
    ASSERT_TRUE(choose(CMainFrame::kWebsite));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(opened.empty()) << "Cancel opens nothing";
    EXPECT_EQ(settings()->factorySettings.websiteMessage, 0) << "and keeps the confirmation";

    press = CDNLWebsiteDlg::kOk;
    ASSERT_TRUE(choose(CMainFrame::kWebsite));
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], resourceString(10084));
    EXPECT_EQ(settings()->factorySettings.websiteMessage, 1);

    // The runner is still installed and would count a third dialog. The count staying at 2 while
    // opened grows to 2 proves that the confirmation was skipped.
    ASSERT_TRUE(choose(CMainFrame::kWebsite));
    EXPECT_EQ(dialogs, 2) << "switched off: the page opens at once";
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(OptionCommandsTest, BackupIntoANewFileThenRestoreOffersOnlyItsParts) {
    fillSettingsFolder();
    // Named without an extension, so the backup has to turn "settings" into "settings.kxbk". The
    // assertion below makes sure that the file found later was written by this backup.
    const std::filesystem::path named = scratch("settings");
    ASSERT_FALSE(std::filesystem::exists(named.string() + ".kxbk"));
    prompts.push_back(named.u16string());
    propertyui::setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        auto* d = dynamic_cast<CRestoreBackupDlg*>(&dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dialog.windowTitle(), resourceString(CRestoreBackupDlg::kCaptionBackup));
        // The box ids are consecutive from kTemplates to kLabelTypes. Every box starts ticked, so
        // one click each leaves none ticked, the state in which OK must be disabled.
        for (std::uint32_t id = CRestoreBackupDlg::kTemplates; id <= CRestoreBackupDlg::kLabelTypes; ++id) {
            EXPECT_TRUE(check(dialog, id)->isEnabled()) << id;
            EXPECT_TRUE(check(dialog, id)->isChecked()) << id;
            check(dialog, id)->click();
        }
        EXPECT_FALSE(button(dialog, CRestoreBackupDlg::kOk)->isEnabled()) << "nothing ticked";
        // Ticks just the two parts that fillSettingsFolder() put content into; the restore below
        // must then offer these two and no others.
        check(dialog, CRestoreBackupDlg::kTemplates)->click();
        check(dialog, CRestoreBackupDlg::kLabelTypes)->click();
        EXPECT_TRUE(button(dialog, CRestoreBackupDlg::kOk)->isEnabled());
        button(dialog, CRestoreBackupDlg::kOk)->click();
    });
    ASSERT_TRUE(choose(CMainFrame::kBackup));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown[0].text.toStdString());
    const std::filesystem::path written = named.string() + ".kxbk";
    ASSERT_TRUE(std::filesystem::exists(written)) << "the default extension is added to a new name";

    // The full name with extension this time, as a user picks an existing file.
    prompts.push_back(written.u16string());
    propertyui::setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        EXPECT_EQ(dialog.windowTitle(), resourceString(CRestoreBackupDlg::kCaptionRestore));
        for (std::uint32_t id = CRestoreBackupDlg::kTemplates; id <= CRestoreBackupDlg::kLabelTypes; ++id) {
            // Parts that the backup does not hold must be both disabled and unticked, so the one
            // flag is the expected value of both checks.
            const bool held = id == CRestoreBackupDlg::kTemplates || id == CRestoreBackupDlg::kLabelTypes;
            EXPECT_EQ(check(dialog, id)->isEnabled(), held) << id;
            EXPECT_EQ(check(dialog, id)->isChecked(), held) << id;
        }
        button(dialog, CRestoreBackupDlg::kOk)->click();
    });
    ASSERT_TRUE(choose(CMainFrame::kRestore));
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown[0].text.toStdString());
}

TEST_F(OptionCommandsTest, FailuresAreReported) {
    struct Row {
        std::uint32_t command;
        const char* file; // under the scratch folder; a name in a missing folder cannot be written
        std::uint32_t text;
        const char* what;
    };
    static const Row rows[] = {
        {CMainFrame::kBackup, "missing/backup.kxbk", 15703, "a backup that cannot be written"},
        {CMainFrame::kRestore, "not-a-backup.kxbk", 15405, "a file that is no backup"},
        {CMainFrame::kAddLabelType, "not-a-label-type.kxd", 15405, "a file that is no label type"},
    };
    fillSettingsFolder();
    {
        std::ofstream(scratch("not-a-backup.kxbk")) << "plain text";
        std::ofstream(scratch("not-a-label-type.kxd")) << "plain text";
    }
    // One runner serves all rows, whichever dialog comes up. The OK button is looked up with a
    // null check because a dialog without that id may appear.
    propertyui::setModalRunner([](QDialog& dialog) {
        if (auto* ok = dialog.findChild<QPushButton*>(QString::number(CRestoreBackupDlg::kOk)))
            ok->click();
    });
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Cleared for each row, so that the count of 1 below means one message from this command
        // alone.
        boxes.shown.clear();
        prompts.push_back(scratch(rows[i].file).u16string());
        // choose() is expected to be true for failing and cancelled commands too. It does not tell
        // whether the command succeeded; the message box does.
        ASSERT_TRUE(choose(rows[i].command)) << "row " << i;
        ASSERT_EQ(boxes.shown.size(), 1u) << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(boxes.shown[0].text, resourceString(rows[i].text)) << "row " << i << ": " << rows[i].what;
    }
    // The failed backup must not have created the folder on its way.
    EXPECT_FALSE(std::filesystem::exists(scratch("missing")));
}

TEST_F(OptionCommandsTest, ObjectDefaultsAreSavedOnlyAfterOk) {
    std::u16string appData;
    ASSERT_TRUE(getAppDataFolder(appData));
    const std::filesystem::path prefs = platform::toNativePath(appData) / "Default" / "KXCObjectPref.kxdf";
    // A file left from earlier would make the check after Cancel fail and the one after OK pass
    // without a save. Removing a file that does not exist is no error.
    std::filesystem::remove(prefs);
    // Read by the runner at the time of the dialog: false presses Cancel in the first round, true
    // presses OK in the second.
    bool ok = false;
    propertyui::setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        auto* d = dynamic_cast<CDefaultSettingDialog*>(&dialog);
        ASSERT_NE(d, nullptr);
        (ok ? d->okButton() : d->cancelButton())->click();
    });
    ASSERT_TRUE(choose(CMainFrame::kDefaultSettings));
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(prefs)) << "Cancel saves nothing";
    ok = true;
    ASSERT_TRUE(choose(CMainFrame::kDefaultSettings));
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(std::filesystem::exists(prefs));
}

TEST_F(OptionCommandsTest, HelpPagesOpenTheirAddressesAndSayWhenTheyCannot) {
    struct Row {
        std::uint32_t command;
        std::uint32_t address;
    };
    static const Row rows[] = {{CMainFrame::kHelp, 10082}, {CMainFrame::kOrderLabels, 10083}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        opened.clear();
        ASSERT_TRUE(choose(rows[i].command)) << "row " << i;
        ASSERT_EQ(opened.size(), 1u) << "row " << i;
        EXPECT_EQ(opened[0], resourceString(rows[i].address)) << "row " << i;
    }
    EXPECT_TRUE(boxes.shown.empty());
    // Replaces the recording hook with one that reports failure. No box was shown up to here, so
    // the single box counted below comes from this attempt.
    CMainFrame::OptionHooks failing;
    failing.openAddress = [](const QString&) { return false; };
    CMainFrame::setOptionHooks(failing);
    ASSERT_TRUE(choose(CMainFrame::kHelp));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The Part's words, then in words what happened and where the page is.
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Failed to connect\n\n")))
        << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("No web browser could open the page")));
    EXPECT_TRUE(boxes.shown[0].text.contains(resourceString(10082)));
}

TEST_F(OptionCommandsTest, OnlyTemplateOpenAsksTheLabelQuestion) {
    struct Row {
        std::uint32_t command;
        bool asks;
    };
    static const Row rows[] = {{CMainFrame::kTemplateOpen, true},
                               {CMainFrame::kTemplateSave, false},
                               {CMainFrame::kTemplateDelete, false}};
    // Filled by the templateDialog hook in place of a real dialog, so an entry means that the
    // command got past the label question.
    std::vector<std::uint32_t> shownDialogs;
    CMainFrame::OptionHooks hooks;
    hooks.templateDialog = [&](std::uint32_t command) { shownDialogs.push_back(command); };
    CMainFrame::setOptionHooks(hooks);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        shownDialogs.clear();
        boxes.shown.clear();
        // Set again in each pass, so that every command meets a label with unsaved changes and
        // those that do not ask really had a reason to.
        document->SetModifiedFlag(true);
        boxes.answers.push_back(mb::IDCANCEL);
        ASSERT_TRUE(choose(rows[i].command)) << "row " << i;
        EXPECT_EQ(boxes.shown.size(), rows[i].asks ? 1u : 0u) << "row " << i;
        // For kTemplateOpen, Cancel leaves the list empty and asks is true; for save and delete
        // the hook ran, so the list is filled and asks is false.
        EXPECT_EQ(shownDialogs.empty(), rows[i].asks)
            << "row " << i << ": Cancel in the question stops the command";
        // The commands that do not ask leave their queued IDCANCEL unused, and it must not pile up
        // for the next row.
        boxes.answers.clear();
    }
}

TEST_F(OptionCommandsTest, CancelInTheLabelQuestionOpensNoFileDialog) {
    for (std::uint32_t command : {CMainFrame::kBackup, CMainFrame::kRestore}) {
        document->SetModifiedFlag(true);
        boxes.answers.push_back(mb::IDCANCEL);
        // promptsShown keeps counting over the loop, so each command is compared with the value
        // just before it.
        const int before = promptsShown;
        ASSERT_TRUE(choose(command));
        EXPECT_EQ(promptsShown, before) << command;
    }
}

} // namespace

namespace {

// Restore, Backup, Add Label Type and File Print start in the user's desktop, made when the system has none
// yet (Windows always has one; a Linux desktop may not).
TEST_F(OptionCommandsTest, FileDialogsStartInAnExistingDesktop) {
    const std::filesystem::path desktop = platform::knownFolderPath(platform::KnownFolder::Desktop);
    const std::uint32_t commands[] = {CMainFrame::kRestore, CMainFrame::kBackup, CMainFrame::kAddLabelType,
                                      CKBXView::kPrintDataFile};
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        // Removed before every command, so that none passes because the one before it had already
        // made the folder.
        std::filesystem::remove_all(desktop);
        std::vector<std::filesystem::path> starts;
        // Installed anew in each pass because it captures starts, which lives for one pass only.
        // It notes the path the dialog would start from and returns false, as when the user
        // cancels, so nothing is restored, saved or printed.
        setFilePromptProvider([&](QWidget*, std::u16string& path, bool, const QString&) {
            starts.push_back(nativePathOf(path).empty() ? std::filesystem::path(path) : nativePathOf(path));
            return false;
        });
        ASSERT_TRUE(choose(commands[i])) << "row " << i;
        ASSERT_EQ(starts.size(), 1u) << "row " << i;
        // Both sides are normalized, so that a different spelling of the same path, such as an
        // extra "./", does not count as a difference.
        EXPECT_EQ(starts[0].lexically_normal(), desktop.lexically_normal()) << "row " << i;
        EXPECT_TRUE(std::filesystem::is_directory(desktop)) << "row " << i;
    }
    setFilePromptProvider({});
}

} // namespace
