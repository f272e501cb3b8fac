// The frame's Option and Help commands, the template entries of the Label menu and the object-defaults entry:
// option settings, backup and restore of the settings folder, a new label type, and the web pages.

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxBackupRestore.h"
#include "app/editing/property/CDefaultSettingDialog.h"
#include "app/editing/property/ModalRun.h"
#include "app/frame/CDNLWebsiteDlg.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CRestoreBackupDlg.h"
#include "app/frame/CSettingDlg.h"
#include "app/frame/FileDialogs.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ModelPath.h"
#include "app/frame/TemplateLabelApplyDlg.h"
#include "applog/Kbx6log.h"
#include "platform/paths/KnownFolders.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

constexpr std::uint32_t kStringBackupFile = 15700;
constexpr std::uint32_t kStringBackupFailed = 15703;
constexpr std::uint32_t kStringLabelTypeFilter = 15120;
// Base of two consecutive strings, picked in OnHelpPage by the command's distance from kHelp.
constexpr std::uint32_t kStringHelpFirst = 10082; // help, order labels
constexpr std::uint32_t kStringProductPage = 10084;
constexpr std::uint32_t kStringNoBrowser = 10085; // which address no web browser could open
// Counted in UTF-16 units: a path of 1040 is still accepted, one of 1041 is refused before the
// settings see it.
constexpr std::size_t kMaxLabelTypePath = 1040;
constexpr std::uint32_t kRestoreReadCode = 0x20001031;

// Process-wide like the database dialog hooks, and created empty on first use. Each command reads
// it at the moment it runs, so hooks may be installed after the commands were registered.
CMainFrame::OptionHooks& hooks() {
    static CMainFrame::OptionHooks h;
    return h;
}

std::int32_t logSwitch() {
    return OutputLogSwitch;
}

// Does nothing when there is no application object or its setup has no such function, so the
// commands also run without the editing side.
void endTextEdit() {
    if (CKBXApp* app = CKBXApp::instance(); app && app->setup().endTextEdit)
        app->setup().endTextEdit();
}

// A resource string; a missing one is reported and the command goes on with an empty text.
QString requiredString(std::uint32_t id) {
    std::u16string text;
    if (!loadResourceString(id, text)) {
        ShowMessageById(kStringFileCannotOpen, nullptr, mb::ICONERROR);
        return QString();
    }
    return QString::fromStdU16String(text);
}

// The filter is in the bar-separated Windows form: description, bar, pattern, and a double bar as
// the end. If the description is missing, the pattern part still limits the dialog to *.kxbk.
QString backupFilter() {
    QString filter = requiredString(kStringBackupFile);
    filter += QStringLiteral(" (*.kxbk)|*.kxbk||");
    return filter;
}

// Logs the path and the copy line, then lets the log library take a copy of the file itself. The
// kind goes through to that library unchanged.
void logPathAndCopy(const std::u16string& path, const char16_t* copyLine, std::int32_t kind) {
    std::u16string line = u"File Path = ";
    line += path;
    KbxOutputLog_APP_DBG_CONV(line.c_str(), logSwitch(), 0);
    KbxOutputLog_APP_DBG(copyLine, logSwitch(), 1);
    KbxOutputLog_Copy_File_Rename(path.c_str(), kind, logSwitch());
}

int showWarning(QWidget* owner, std::uint32_t textId) {
    return messageBoxProvider().show(owner, resourceString(textId), messageBoxCaption(), mb::ICONWARNING);
}

// Asks for a file starting in the user's desktop; the choice comes back as the model's path text.
bool promptFromDesktop(QWidget* owner, std::u16string& path, bool save, const QString& filter) {
    // Without a desktop folder the result is false, which the callers treat and log like a
    // cancelled dialog.
    const std::u16string desktop = platform::knownFolderWindowsPath(platform::KnownFolder::Desktop);
    if (desktop.empty())
        return false;
    // The desktop the user has on Windows from the first log-on; a Linux desktop may lack it.
    platform::createFolders(platform::toNativePath(desktop));
    // The dialog reads its starting folder from path and writes the choice back into it, both in
    // native form. The conversion to the model's form comes last, and an empty result of it also
    // counts as no choice.
    path = QString::fromStdString(platform::toNativePath(desktop).string()).toStdU16String();
    if (!PromptForFile(owner, path, save, filter))
        return false;
    path = modelPathOf(path);
    return !path.empty();
}

bool openAddress(const QString& address) {
    // An installed hook decides alone and also receives an empty address. Without one, an empty
    // address fails at once and the desktop is not asked to open it.
    if (hooks().openAddress)
        return hooks().openAddress(address);
    return !address.isEmpty() && QDesktopServices::openUrl(QUrl(address));
}

} // namespace

void CMainFrame::setOptionHooks(OptionHooks h) {
    hooks() = std::move(h);
}

void CMainFrame::registerOptionCommands() {
    for (std::uint32_t id : {kTemplateOpen, kTemplateSave, kTemplateDelete})
        onCommand(id, [this, id] { OnTemplateCommand(id); });
    onCommand(kDefaultSettings, [this] { OnDefaultSettings(); });
    onCommand(kOptionSettings, [this] { OnOptionSettings(); });
    onCommand(kRestore, [this] { OnRestore(); });
    onCommand(kBackup, [this] { OnBackup(); });
    onCommand(kAddLabelType, [this] { OnAddLabelType(); });
    onCommand(kHelp, [this] { OnHelpPage(kHelp); });
    onCommand(kOrderLabels, [this] { OnHelpPage(kOrderLabels); });
    onCommand(kWebsite, [this] { OnWebsite(); });
}

void CMainFrame::OnTemplateCommand(std::uint32_t id) {
    static constexpr const char16_t* logs[] = {u"MenuBar:Label:Template:Open:Click",
                                               u"MenuBar:Label:Template:Save:Click",
                                               u"MenuBar:Label:Template:Delete:Click"};
    // The three template ids are consecutive, so 33004 to 33006 give entries 0 to 2. There is no
    // range check here: call this only with one of those three ids.
    kbxlog::info(logs[id - kTemplateOpen]);
    endTextEdit();
    // Only a new label from a template replaces the open one.
    if (id == kTemplateOpen && CKBXApp::instance() && !CKBXApp::instance()->QuerySaveModified(*document_))
        return;
    if (hooks().templateDialog)
        hooks().templateDialog(id);
    else
        RunTemplateDialog(this, id);
}

void CMainFrame::OnDefaultSettings() {
    kbxlog::info(u"MenuBar:Object:Default Settings of Property:Click");
    endTextEdit();
    bool confirmed = false;
    if (hooks().defaultSettingsDialog) {
        confirmed = hooks().defaultSettingsDialog();
    } else {
        CDefaultSettingDialog dialog(this);
        AddDefaultSettingPages(dialog);
        confirmed = propertyui::runModal(dialog) == QDialog::Accepted;
    }
    // The object preferences are written to disk only after OK; a cancelled dialog leaves the
    // stored ones alone.
    if (confirmed)
        if (AppSettingManager* settings = AppSettingManager::GetInstance())
            settings->saveObjectPref();
}

void CMainFrame::OnOptionSettings() {
    kbxlog::info(u"MenuBar: Option:Settings:Click");
    endTextEdit();
    kbxlog::debug(u"Option Setting Dialog:Construct");
    {
        CSettingDlg dialog(this);
        dialog.DoModal();
    }
    kbxlog::debug(u"Option Setting Dialog:Destroy");
}

void CMainFrame::OnRestore() {
    kbxlog::info(u"MenuBar: Option:Restore:Click");
    endTextEdit();
    // Both save questions come before the file dialog. A refusal on the label skips the database
    // question, and for the database only -1 ends the command, so 0 (not saved) still goes on.
    if ((CKBXApp::instance() && !CKBXApp::instance()->QuerySaveModified(*document_)) ||
        QuerySaveDatabase(0, 1) == -1)
        return;
    const QString filter = backupFilter();
    std::u16string path;
    if (!promptFromDesktop(this, path, false, filter)) {
        kbxlog::info(u"Restore:Cancel:Click");
        return;
    }
    kbxlog::info(u"Restore:Open:Click");
    CRestoreBackupDlg dialog(this);
    dialog.m_nMode = 0;
    // The parts come back as a bit set. 0 means that nothing could be read from the file; the
    // failure is then logged, shown and the file copied to the log, and the restore dialog never
    // opens.
    const std::uint32_t parts = getBackupParts(path.c_str());
    if (parts == 0) {
        std::u16string extra = u"File Path = ";
        extra += path;
        KbxOutputLog_ERR(1, u"[3011] Failed to Read Restore File", extra.c_str(), "MainFrm", __LINE__,
                         logSwitch(), kRestoreReadCode, 0, 0, 0);
        showWarning(this, kStringFileCannotOpen);
        logPathAndCopy(path, u"Output RestoreFile_LogOut.kxbk", 5);
        return;
    }
    // The dialog offers only the parts found in this file, and readRestoreFile gets the user's
    // selection from among them.
    dialog.SetParts(parts);
    if (dialog.DoModal() != mb::IDOK)
        return;
    logPathAndCopy(path, u"Output RestoreFile_LogOut.kxbk", 5);
    if (readRestoreFile(path.c_str(), dialog.SelectedParts(), 1) != 0)
        showWarning(this, kStringFileCannotOpen);
}

void CMainFrame::OnBackup() {
    kbxlog::info(u"MenuBar: Option:Backup:Click");
    endTextEdit();
    if ((CKBXApp::instance() && !CKBXApp::instance()->QuerySaveModified(*document_)) ||
        QuerySaveDatabase(0, 1) == -1)
        return;
    const QString filter = backupFilter();
    // A save dialog: the user names a new file (or confirms replacing one).
    std::u16string path;
    if (!promptFromDesktop(this, path, true, filter)) {
        kbxlog::info(u"Backup:Cancel:Click");
        return;
    }
    kbxlog::info(u"Backup:Open:Click");
    // The default extension; a restore only takes backup files by it.
    const std::u16string_view extension = u".kxbk";
    // The length is compared first because substr would otherwise start before the beginning of a
    // short path. Case is ignored: "labels.KXBK" stays as it is, while "labels.zip" becomes
    // "labels.zip.kxbk".
    if (path.size() < extension.size() ||
        QString::fromStdU16String(path.substr(path.size() - extension.size()))
                .compare(QStringView(extension), Qt::CaseInsensitive) != 0)
        path += extension;
    CRestoreBackupDlg dialog(this);
    dialog.m_nMode = 1;
    // Unlike a restore, which is bound to the file's contents, a backup offers every part. Mode 1
    // marks the dialog as the backup one, mode 0 as the restore one.
    dialog.SetParts(BackupParts::kAll);
    if (dialog.DoModal() != mb::IDOK)
        return;
    if (const std::uint32_t result = createBackupFile(path.c_str(), dialog.SelectedParts(), 1); result != 0) {
        std::u16string extra = u"File Path = ";
        extra += path;
        KBX_LOG_ERR(u"[3012] Failed to Write Backup File", extra, result);
        showWarning(this, kStringBackupFailed);
    }
}

void CMainFrame::OnAddLabelType() {
    kbxlog::info(u"MenuBar: Option:Add Label Type:Click");
    endTextEdit();
    const QString filter = requiredString(kStringLabelTypeFilter);
    std::u16string path;
    if (!promptFromDesktop(this, path, false, filter)) {
        kbxlog::info(u"Add Label-Type:Cancel:Click");
        return;
    }
    kbxlog::info(u"Add Label-Type:Open:Click");
    std::u16string line = u"File Path = ";
    line += path;
    KbxOutputLog_APP_DBG_CONV(line.c_str(), logSwitch(), 0);
    AppSettingManager* settings = AppSettingManager::GetInstance();
    // An overlong path or missing settings give 1 without calling addLabelType, so they end in the
    // same warning as a file it rejects. Only 0 is success, and only then is the file copied to
    // the log.
    const std::uint32_t result =
        path.size() > kMaxLabelTypePath || !settings ? 1u : settings->addLabelType(path, std::uint8_t{1});
    if (result == 0) {
        KbxOutputLog_APP_DBG(u"Output LabelTypeFile_LogOut.kxd", logSwitch(), 1);
        KbxOutputLog_Copy_File_Rename(path.c_str(), 4, logSwitch());
    } else {
        showWarning(this, kStringFileCannotOpen);
    }
}

void CMainFrame::showConnectFailure(const QString& address) {
    // A desktop without a web browser fails alike; the second line says what to do then.
    QString text = QStringLiteral("Failed to connect");
    // The detail string carries a %s where the address goes. When the string is missing, the box
    // shows the first line alone.
    const QString detail = resourceString(kStringNoBrowser);
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + QString(detail).replace(QLatin1String("%s"), address);
    messageBoxProvider().show(this, text, messageBoxCaption(), mb::OK);
}

void CMainFrame::OnHelpPage(std::uint32_t id) {
    // kHelp (33800) gives string 10082 and kOrderLabels (33801) gives 10083. The difference is
    // unsigned, so an id below kHelp must not be passed.
    const QString address = resourceString(kStringHelpFirst + (id - kHelp));
    if (!openAddress(address))
        showConnectFailure(address);
}

void CMainFrame::OnWebsite() {
    kbxlog::info(u"MenuBar:Help:DNL Website:Click");
    endTextEdit();
    kbxlog::debug(u"Get Website Conf Message On/Off:Call");
    const AppSettingManager* settings = AppSettingManager::GetInstance();
    // The confirmation is shown when websiteMessage is 0 and also when the settings are
    // unavailable. Any other value goes straight to the page.
    if (!settings || settings->factorySettings.websiteMessage == 0) {
        kbxlog::debug(u"Website Dialog:Construct");
        int answer = 0;
        {
            CDNLWebsiteDlg dialog(this);
            answer = dialog.DoModal();
        }
        kbxlog::debug(u"Website Dialog:Destroy");
        // Anything but OK ends the command before an address is looked up or opened.
        if (answer != mb::IDOK)
            return;
    }
    const QString address = resourceString(kStringProductPage);
    if (!openAddress(address))
        showConnectFailure(address);
}
