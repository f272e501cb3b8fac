// The main frame's Database menu, its two save questions, the add-in hand-off, the log switch and the close
// road.

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "app/database/CDBCooperationDlg.h"
#include "app/database/CDBGridRowHeader.h"
#include "app/database/CDatabaseGrid.h"
#include "app/database/CDatabasePane.h"
#include "app/database/DatabaseUiText.h"
#include "app/database/ImportDialogHooks.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/FileDialogs.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ModelPath.h"
#include "app/frame/ViewSupport.h"
#include "app/render/CWinTextLabelObject.h"
#include "applog/Kbx6log.h"
#include "platform/paths/KnownFolders.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QSessionManager>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kStringSaveDatabase = 10220;
constexpr std::uint32_t kStringDatabaseVersion = 10209;
constexpr std::uint32_t kStringDatabaseFilter = 10212;
constexpr std::uint32_t kStringSaveLabel = 15538;
constexpr std::uint32_t kStringCannotSave = 11009;
constexpr std::uint32_t kStringTextDoesNotFit = 15900;
// The range check, the registration loop and the index into kLog in OnDatabaseCommand all rest on
// these two, so a new Database command must extend the range, the table and the switch together.
constexpr std::uint32_t kDatabaseCommandFirst = 33600, kDatabaseCommandLast = 33610;
constexpr std::uint32_t kShowDatabasePane = 33207;

// One set of hooks serves the whole process. It is created empty on first use, so
// setDatabaseDialogHooks can be called before a frame exists.
CMainFrame::DatabaseDialogHooks& dialogHooks() {
    static CMainFrame::DatabaseDialogHooks hooks;
    return hooks;
}

DatabaseManager* databaseManager() {
    return DatabaseManager::GetInstance();
}

// The flag lives in the model's manager and not in the frame, so a save or an import done
// elsewhere is seen at the next call. Without a manager there is nothing to save and the answer is
// false.
bool saveNeeded() {
    kbxlog::debug(u"Get Judgment of Necessity about Save of Database: Call");
    DatabaseManager* manager = databaseManager();
    return manager && manager->saveNeeded != 0;
}

void clearSaveNeeded() {
    if (DatabaseManager* manager = databaseManager())
        manager->setSaveNeeded(0);
}

// True only when a current set exists and holds at least one database; getDatabase is not called
// before hasCurrentSet has confirmed the set.
bool hasDatabase() {
    DatabaseManager* manager = databaseManager();
    DatabaseSet* set = manager && manager->hasCurrentSet() ? manager->getDatabase() : nullptr;
    return set && !set->databases.empty();
}

// A hand-off file is taken only from a folder of this user that nobody else may write into, and only when
// it is this user's own regular file: the add-ins run as the user, anybody else is a stranger.
bool handOffFileTrusted(std::int64_t kind) {
    // The folder must be a real directory of this user without group or world write permission.
    // Mode 0755 passes, while 0775 and a shared 1777 are refused. lstat does not follow a link in
    // the last part of the path, so a link in the folder's place is refused as well.
    const std::filesystem::path folder = platform::knownFolderPath(platform::KnownFolder::Temp);
    struct stat info {};
    if (folder.empty() || ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    // Kinds 1 and 3 arrive as KbxApp.txt, the other kinds the caller lets through (0, 2 and 4) as
    // KbxApp.csv.
    const bool text = kind == 1 || kind == 3;
    const std::filesystem::path file = folder / (text ? "KbxApp.txt" : "KbxApp.csv");
    if (::lstat(file.c_str(), &info) != 0)
        return true; // a missing file is the import dialog's to report
    // Because lstat describes the link itself, a symbolic link of that name is not a regular file
    // and gives false, even when its target belongs to the user.
    return S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

// Text hook for the database windows: an id without a string yields a null QString, and no message
// is shown from here.
QString installedText(int id) {
    std::u16string text;
    return loadResourceString(static_cast<std::uint32_t>(id), text) ? QString::fromStdU16String(text)
                                                                    : QString();
}

} // namespace

// Replaces the whole set. A member left empty in the new set is unset afterwards, even if an
// earlier call had filled it.
void CMainFrame::setDatabaseDialogHooks(DatabaseDialogHooks hooks) {
    dialogHooks() = std::move(hooks);
}

// Null when no pane is installed, when the widget has been destroyed (the QPointer clears itself)
// or when the installed widget is of another class. Callers therefore test the result before they
// use it.
CDatabasePane* CMainFrame::databasePane() const {
    return qobject_cast<CDatabasePane*>(databaseWidget_.data());
}

// Wires the database side to the frame in both directions: text, image and message hooks first,
// then the pane with its own hooks, and last the two functions the frame calls on the pane. The
// process-wide hooks are set before the pane is constructed, so its constructor can already use
// them.
void CMainFrame::makeDatabasePane(QDockWidget* dock) {
    // The database windows speak through the application's boxes and language library.
    dbimport::setMessageHook([](QWidget* owner, const QString& text, std::uint32_t style) {
        return messageBoxProvider().show(owner, text, messageBoxCaption(), style);
    });
    dbui::setTextHook(&installedText);
    // Without a language library, or when the data cannot be loaded, the caller gets a null
    // pixmap.
    dbui::setImageHook([](int id) {
        QPixmap image;
        if (const LanguageLibrary* library = resourceLibrary())
            image.loadFromData(library->image(static_cast<std::uint32_t>(id)));
        return image;
    });
    auto* paneWidget = new CDatabasePane(dock);
    CDatabasePane::Hooks hooks;
    hooks.previewRecord = [this](int record) {
        // Every object takes the record's values; the index alone would leave the links showing their own
        // text.
        if (view_) {
            view_->OnApplyRecord(record);
            view_->viewport()->update();
        }
    };
    // Any non-empty text meets the condition of ShowDatabasePaneOnce; the "0" stands for no
    // particular value.
    hooks.showPaneOnce = [this] {
        ShowDatabasePaneOnce(u"0");
        // A pane shown before may still have the height of an empty grid: the records just loaded need room.
        if (QDockWidget* database = pane(kDatabasePane); database && database->isVisible())
            fitDatabasePane(database);
    };
    // The dialog hook is looked up at each call and not captured, so it may be installed after the
    // pane was made. Without it the record dialog counts as cancelled.
    hooks.recordDialog = [](QWidget* owner, Database& copy, std::int32_t& index) {
        return dialogHooks().recordDialog && dialogHooks().recordDialog(owner, copy, index);
    };
    paneWidget->setHooks(std::move(hooks));
    dock->setWidget(paneWidget);
    // These two functions hold the pane by plain pointer, unlike databaseWidget_, so they may be
    // called only while this widget lives.
    databaseWidget_ = paneWidget;
    // The document rebuilds the grid after it opened a label (the label's database is now the current one).
    databaseHooks_.rebuildGrid = [paneWidget] { paneWidget->OnReloadLabelDatabase(); };
    databaseHooks_.firstSelectedRow = [paneWidget] { return paneWidget->grid()->selectedRow(); };
}

// Connects the eleven menu ids with OnDatabaseCommand and greys out the ones that need data. New,
// Open, Delete Field List, Import and Search stay available without a database.
void CMainFrame::registerDatabaseCommands() {
    // The end of the session takes the close road too; a refused close asks the session to wait.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& session) {
        if (!OnClose())
            session.cancel();
    });
    for (std::uint32_t id = kDatabaseCommandFirst; id <= kDatabaseCommandLast; ++id)
        onCommand(id, [this, id] { OnDatabaseCommand(id); });
    for (std::uint32_t id : {33602u, 33603u, 33604u, 33607u, 33608u, 33609u})
        onUpdate(id, [](CommandUI& ui) { ui.Enable(hasDatabase()); });
}

// Returns the chosen file as the model's Windows path text. The dialog itself works with a native
// path, so the proposal goes through nativePathOf on the way in and the choice through modelPathOf
// on the way out. When the filter string is missing, the error is shown and the dialog still opens
// with an empty filter.
bool CMainFrame::chooseDatabaseFile(std::u16string& path) {
    std::u16string chosen;
    std::u16string documents;
    if (getDocumentsFolder(documents))
        chosen = nativePathOf(documents + u"\\Database").u16string();
    std::u16string filterText;
    if (!loadResourceString(kStringDatabaseFilter, filterText))
        ShowMessageById(kStringFileCannotOpen, this, mb::ICONERROR);
    if (!PromptForFile(this, chosen, true, QString::fromStdU16String(filterText)))
        return false;
    // Only a name without any suffix gets the default one: "stock" becomes "stock.kxdb", while
    // "stock.csv" is kept. The set's name drops just the last suffix, so "stock.v2.kxdb" gives
    // "stock.v2".
    QFileInfo info(QString::fromStdU16String(chosen));
    if (info.suffix().isEmpty())
        chosen += u".kxdb";
    path = modelPathOf(chosen);
    if (DatabaseManager* manager = databaseManager(); manager && manager->hasCurrentSet()) {
        // The name goes into the file; the set's path follows only a write that succeeded.
        manager->getDatabase()->name.assign(info.completeBaseName().toStdU16String().c_str());
    }
    return true;
}

// The one place where the menu saves and the save before a replacement write the file. The
// save-needed flag and the set's path change only after saveDatabase has returned 0, so a failed
// write leaves the database marked as unsaved under its old path.
bool CMainFrame::writeDatabaseFile(const std::u16string& path) {
    DatabaseManager* manager = databaseManager();
    std::u16string version;
    if (!loadResourceString(kStringDatabaseVersion, version))
        ShowMessageById(kStringFileCannotOpen, this, mb::ICONERROR);
    // The file is replaced by a complete new one or not at all; a folder of that name is never touched.
    const bool written =
        manager && !path.empty() && !kbxpaths::isFolder(path) &&
        manager->saveDatabase(path.c_str(), version.c_str(), DatabaseManager::kKindDatabase) == 0;
    if (!written) {
        ShowMessageById(kStringCannotSave, this, mb::ICONERROR);
        return false;
    }
    kbxlog::debug(u"Set Judgment of Necessity about Save of Database: Call");
    manager->setSaveNeeded(0);
    if (DatabaseSet* set = manager->getDatabase())
        set->filePath.assign(path.c_str());
    return true;
}

// Writes to the pane's file, or asks for one when the pane is missing or has no path yet. The pane
// takes over the path only after the write succeeded, so a later plain Save never goes to a file
// that could not be written.
bool CMainFrame::saveBeforeReplace() {
    CDatabasePane* paneWidget = databasePane();
    std::u16string path = paneWidget ? paneWidget->m_strFilePath : std::u16string();
    if (path.empty()) {
        if (!chooseDatabaseFile(path)) {
            kbxlog::info(u"Save Database:Cancel:Click");
            return false;
        }
        kbxlog::info(u"Save Database:Save:Click");
    }
    if (!writeDatabaseFile(path))
        return false;
    if (paneWidget)
        paneWidget->m_strFilePath = path;
    return true;
}

// True lets the command go on. After No the save-needed flag is left set and answeredNo tells the
// caller; New and Import clear the flag only once their dialog was accepted, so a cancelled dialog
// leaves the old database still marked as unsaved.
bool CMainFrame::askBeforeReplace(bool& answeredNo) {
    answeredNo = false;
    if (!saveNeeded())
        return true;
    const int answer = ShowMessageById(kStringSaveDatabase, this, mb::YESNOCANCEL | mb::ICONWARNING);
    if (answer == mb::IDNO) {
        answeredNo = true;
        return true;
    }
    // Cancel, or a box that could not be shown: the database stays as it is.
    if (answer != mb::IDYES || !saveBeforeReplace())
        return false;
    // Yes counts only when the flag is really down after the save.
    return !saveNeeded();
}

void CMainFrame::OnDatabaseCommand(std::uint32_t id) {
    // Indexed by id minus 33600, so the lines must stay in the order of the ids: 33604 takes entry
    // 4, Register Field List. The range check below keeps the index within the table.
    static constexpr const char16_t* kLog[] = {
        u"MenuBar:Database:New:Click",
        u"MenuBar:Database:Open:Click",
        u"MenuBar:Database:Save:Click",
        u"MenuBar:Database:Save As:Click",
        u"MenuBar:Database:Field Name:Register Field List:Click",
        u"MenuBar:Database:Field Name:Field List Delete:Click",
        u"MenuBar:Database:Import:Click",
        u"MenuBar:Database:Export:Click",
        u"MenuBar:Database:Edit:Click",
        u"MenuBar:Database:Field Name:Edit:Click",
        u"MenuBar:Database:Search:Click",
    };
    if (id < kDatabaseCommandFirst || id > kDatabaseCommandLast)
        return;
    kbxlog::info(kLog[id - kDatabaseCommandFirst]);
    // Done before any question or dialog, so no in-place text editor stays open in the view while
    // the command works.
    viewsupport::endInPlaceEditing();
    CDatabasePane* paneWidget = databasePane();
    const DatabaseDialogHooks& hooks = dialogHooks();
    bool answeredNo = false;
    switch (id) {
    case 33600:
        if (!askBeforeReplace(answeredNo))
            return;
        if (hooks.chooseTemplate && hooks.chooseTemplate(this)) {
            if (answeredNo)
                clearSaveNeeded();
            if (paneWidget)
                paneWidget->RebuildGrid();
            ShowDatabasePaneOnce(u"0");
        }
        return;
    case 33601:
        if (askBeforeReplace(answeredNo) && paneWidget)
            paneWidget->OpenDatabase();
        return;
    case 33602:
        // The pane's file is the one the grid's data came from; without one, Save As.
        if (paneWidget && !paneWidget->m_strFilePath.empty()) {
            writeDatabaseFile(paneWidget->m_strFilePath);
            return;
        }
        // Save without a file path becomes Save As. It then writes both log lines, the Save line
        // from above and the Save As line below.
        [[fallthrough]];
    case 33603: {
        if (id == 33602)
            kbxlog::info(u"MenuBar:Database:Save As:Click");
        std::u16string path;
        if (!chooseDatabaseFile(path)) {
            kbxlog::info(u"Save Database:Cancel:Click");
            return;
        }
        kbxlog::info(u"Save Database:Save:Click");
        // As in saveBeforeReplace, the pane's path follows only a successful write.
        if (writeDatabaseFile(path) && paneWidget)
            paneWidget->m_strFilePath = path;
        return;
    }
    case 33604:
        // Each database dialog writes its own construction and destruction lines.
        if (hooks.registerFieldList)
            hooks.registerFieldList(this);
        return;
    case 33605:
        if (hooks.deleteFieldList)
            hooks.deleteFieldList(this);
        return;
    case 33606: {
        if (!askBeforeReplace(answeredNo))
            return;
        // An installed hook replaces the whole import. Otherwise the dialog runs only if its file
        // selection succeeded, and a cancel at either step ends the command with the database
        // unchanged.
        const bool imported = hooks.importDatabase ? hooks.importDatabase(this) : [this] {
            CDBCooperationDlg dialog(this);
            return dialog.OpenImportFile() && dialog.exec() == QDialog::Accepted;
        }();
        if (!imported)
            return;
        if (answeredNo)
            clearSaveNeeded();
        if (paneWidget)
            paneWidget->RebuildGridAfterImport();
        return;
    }
    case 33607:
        if (hooks.exportDatabase)
            hooks.exportDatabase(this);
        return;
    case 33608:
        if (paneWidget)
            paneWidget->OnEditRecords();
        return;
    case 33609:
        // A cancelled or absent field name dialog leaves both the grid and the pane's visibility
        // as they were.
        if (hooks.editFieldNames && hooks.editFieldNames(this)) {
            if (paneWidget)
                paneWidget->RebuildGridModified();
            ShowDatabasePaneOnce(u"0");
        }
        return;
    case 33610: {
        if (!askBeforeReplace(answeredNo))
            return;
        std::u16string path;
        int row = -1, field = -1;
        // The search dialog runs before the pane is tested. The values -1 for row and field stay
        // in place when the dialog reports no hit position.
        if (!hooks.search || !hooks.search(this, path, row, field) || !paneWidget)
            return;
        // OnShowBar is called only for a hidden pane, so the command never acts on one that is
        // already on screen.
        if (QDockWidget* dock = pane(kDatabasePane); dock && !dock->isVisible())
            OnShowBar(kShowDatabasePane);
        // The hit is stored before the reload, so it is in place when ReloadDatabase brings in the
        // chosen file.
        paneWidget->m_nFoundRow = row;
        paneWidget->m_nFoundField = field;
        paneWidget->ReloadDatabase(path);
        return;
    }
    default:
        return;
    }
}

// Yes lets the caller go on only if DoFileSave succeeds; a failed or cancelled save returns 0 like
// Cancel. After No the label keeps its modified flag, and it is up to the caller to clear it, as
// OnClose does.
int CMainFrame::QuerySaveLabel() {
    CKBXDoc* doc = document_;
    if (!doc)
        return 1;
    if (!doc->IsModified()) {
        doc->SetModifiedFlag(false);
        return 1;
    }
    QString text = QStringLiteral("(%1)\n").arg(QString::fromStdU16String(doc->GetTitle()));
    std::u16string question;
    // If the question text is missing, the error is shown first and the box then asks with the
    // title line alone.
    if (loadResourceString(kStringSaveLabel, question))
        text += QString::fromStdU16String(question);
    else
        ShowMessageById(kStringFileCannotOpen, this, mb::ICONERROR);
    const int answer =
        messageBoxProvider().show(this, text, messageBoxCaption(), mb::YESNOCANCEL | mb::ICONWARNING);
    if (answer == mb::IDYES)
        return doc->DoFileSave() ? 1 : 0;
    if (answer == mb::IDNO)
        return 1;
    // Cancel, or a box that could not be shown: the label is not given up.
    return 0;
}

// Handles three registered messages by name and hands the others to the base class. The returned
// number is the answer the sender gets: the add-in import passes on -1 or 0, the log switch
// answers 0.
std::int64_t CMainFrame::OnAppMessage(const AppMessage& message) {
    if (message.name == CDBCooperationDlg::kAddinMessage)
        return OnAddinImport(message.wParam);
    if (message.name == kCopyTextNotifyMessage)
        return view_ && copyTextHandler_ ? copyTextHandler_(message.wParam, message.lParam) : 0;
    if (message.name == kOutputLogSwitchMessage) {
        OnOutputLogSwitch(message.wParam);
        return 0;
    }
    return FrameWindow::OnAppMessage(message);
}

std::int64_t CMainFrame::OnAddinImport(std::int64_t kind) {
    // The dialog already open is brought to the front, so the user sees what keeps the import
    // waiting.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return -1;
    }
    // The sender has its answer at once; the questions and the import run from the event loop.
    QTimer::singleShot(0, this, [this, kind] { runAddinImport(kind); });
    return 0;
}

void CMainFrame::runAddinImport(std::int64_t kind) {
    // Tested again because a dialog may have opened between the answer to the sender and this
    // call. The sender already got 0, so the import is dropped without a message.
    if (QApplication::activeModalWidget())
        return;
    bool answeredNo = false;
    if (saveNeeded()) {
        const int answer = ShowMessageById(kStringSaveDatabase, this, mb::YESNOCANCEL | mb::ICONWARNING);
        if (answer == mb::IDNO)
            answeredNo = true;
        else if (answer != mb::IDYES || !saveBeforeReplace())
            return;
    }
    // Reached with nothing left to save, or with a No. After Yes the flag must be down, so changes
    // that are still unsaved hold the import back.
    if (!saveNeeded() || answeredNo) {
        kbxlog::debug(u"Get Value of Setting Dialog:Call");
        // Kinds outside 0 to 4 import nothing and show nothing; the window is merely activated at
        // the end.
        if (kind >= 0 && kind <= 4) {
            if (!handOffFileTrusted(kind)) {
                KBX_LOG_ERR(u"[3301] Hand-off File Refused", u"", 0x20003301);
                ShowMessageById(kStringFileCannotOpen, this, mb::ICONWARNING);
            } else {
                const DatabaseDialogHooks& hooks = dialogHooks();
                const bool imported = hooks.importAddinData
                                          ? hooks.importAddinData(kind, this)
                                          : ImportAddinData(kind, this) == QDialog::Accepted;
                // The pane is fetched after the dialog has closed and not before, since the dialog
                // runs its own event loop in the meantime.
                if (imported && databasePane())
                    databasePane()->RebuildGridAfterImport();
            }
        }
    }
    activateWindow();
}

void CMainFrame::OnOutputLogSwitch(std::int64_t on) {
    // Any value other than 0 turns logging on and is stored as 1.
    if (on != 0) {
        OutputLogSwitch = 1;
        KbxOutputLog_APP_DBG(u"Enable Output Log", 1, 1);
    } else {
        // The last line still goes out under the switch it is turning off.
        KbxOutputLog_APP_DBG(u"Disable Output Log", OutputLogSwitch, 1);
        OutputLogSwitch = 0;
    }
}

void CMainFrame::OnCheckTextFit(QWidget* focus) {
    int warnings = 0;
    if (view_) {
        // The view's flag asks for one round of checks. It is taken down after the loop, so the
        // following paints do not repeat the round until it is set to 1 again.
        const bool check = view_->m_bCheckTextFit == 1;
        for (LabelObject* object : viewsupport::allObjects()) {
            auto* text = object->getObjectKind() == LabelObjectKind::Text
                             ? dynamic_cast<CWinTextLabelObject*>(object)
                             : nullptr;
            if (!text)
                continue;
            const TextProperty* property = text->kindProperty();
            // With no check pending, without a property, or with a textControl other than 0, an
            // old fitWarning is cleared and the object is passed over.
            if (!check || !property || property->textControl != 0) {
                text->fitWarning = 0;
                continue;
            }
            // fitCheckRequests: the warning is due, the fit stage.
            if (text->fitWarning == 0 || (text->fitCheckRequests[0] != 1 && text->fitCheckRequests[1] != 1))
                continue;
            kbxlog::debug(u"Get Value of Setting Dialog:Call");
            const AppSettingManager* settings = AppSettingManager::GetInstance();
            if (settings && settings->userSettings.shrinkWarningMessage != 0 &&
                text->fitCheckRequests[0] == 1) {
                // The request is used up before the box opens, because the box runs an event loop
                // in which the view can paint again. An object with only the second request set
                // passes the test above but gives no warning here.
                text->fitCheckRequests[0] = 0;
                ShowMessageById(kStringTextDoesNotFit, view_, mb::ICONWARNING);
                ++warnings;
            }
        }
        if (check)
            view_->m_bCheckTextFit = 0;
    }
    if (warnings > 0 && focus)
        focus->setFocus();
}

bool CMainFrame::OnClose() {
    kbxlog::info(u"Kabrix Didovav:End");
    // The question boxes below run event loops, so a second close request can arrive while the
    // first is still asking. The guard refuses it, and each way out after this point has to reset
    // it to 0.
    if (closingGuard_ != 0)
        return false;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return false;
    }
    closingGuard_ = 1;
    viewsupport::endInPlaceEditing();
    // The label is asked about first, and a refusal there skips the database question. For the
    // database only -1 stops the close; 0, not saved, lets it go on.
    if (QuerySaveLabel() == 0 || QuerySaveDatabase(0, 1) == -1) {
        closingGuard_ = 0;
        return false;
    }
    // After a No the changes are still marked. Clearing both flags keeps a further pass over this
    // road, such as a window close after the session's request, from asking again.
    if (document_)
        document_->SetModifiedFlag(false);
    clearSaveNeeded();
    closingGuard_ = 0;
    return true;
}
