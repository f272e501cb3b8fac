/*
 * Creates, opens and saves the current label, keeps the recent lists in step with it, and carries
 * out the object operations on it: insert, remove, group, reorder and place. The label is not held
 * here: it is fetched from LabelManager on each use and the settings from AppSettingManager, so
 * each step must cope with either being absent. Opening and saving put their questions first, then
 * do the file work, then update recent lists, path and title, and clear the modified flag last.
 * Paper data sits in label type objects shared through the settings, so laying out a label also
 * changes the type's current data. The undo history belongs to the document and is emptied once
 * another label has been opened or a save has succeeded.
 */
#include "app/frame/CKBXDoc.h"

#include "Models/Common/KbxModelCodes.h"
#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/commands/CCommandHistory.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ModelPath.h"
#include "app/print/KbxPrintEngine.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/PrinterModelCode.h"
#include "applog/Kbx6log.h"
#include "platform/clock/Clock.h"
#include "platform/paths/KnownFolders.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kSourceFile = "KBXDoc";
constexpr std::uint32_t kStringDatabaseMissing = 11001;
constexpr std::uint32_t kStringPictureMissing = 15402;
constexpr std::uint32_t kStringCannotSave = 11009;
constexpr std::uint32_t kStringUntitled = 61443;
constexpr std::uint32_t kLogCodeImageUnreadable = 0x20003710;
constexpr std::int32_t kCurrentSeriesModel = kModelCodeCurrentSeries;

void logDebug(const char16_t* text) {
    KbxOutputLog_APP_DBG(text, OutputLogSwitch, 0);
}

CKBXApp* application() {
    return CKBXApp::instance();
}

// Null both before a label manager exists and while it has no label; callers test this one result
// instead of the two cases.
Label* currentLabel() {
    LabelManager* labels = LabelManager::GetInstance();
    return labels ? labels->getCurrentLabel() : nullptr;
}

// The label keeps ownership of the root, so the raw pointer must not be kept beyond the label's
// life.
RootLabelObject* rootOf(Label* label) {
    return label ? label->root.get() : nullptr;
}

// Drawing data of an object at scale 1.0, in label units.
FloatPair positionOf(CWinLabelObject* object) {
    FloatPair p;
    return object->GetPosition(p, 1.0f);
}
FloatPair sizeOf(CWinLabelObject* object) {
    FloatPair s;
    return object->GetSize(s, 1.0f);
}

// Asks hasCurrentSet first, so that a missing manager and a missing set both come back as null.
DatabaseSet* currentDatabaseSet() {
    DatabaseManager* manager = DatabaseManager::GetInstance();
    return manager && manager->hasCurrentSet() ? manager->getDatabase() : nullptr;
}

bool linkedToDatabase(Label* label) {
    RootLabelObject* root = rootOf(label);
    return root && root->hasFieldLink();
}

// The hook may be unset in the start's Setup, and calling an empty std::function throws, hence the
// test before the call.
void endInPlaceEditing() {
    if (CKBXApp* app = application(); app && app->setup().endTextEdit)
        app->setup().endTextEdit();
}

// The file name of a path: the text after its last separator.
std::u16string fileNameOf(const std::u16string& path) {
    // Both kinds of separator count, so "C:\Labels\a.x" and "/home/labels/a.x" both give "a.x",
    // and a text without a separator comes back whole.
    const std::size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// A whole file; false when it cannot be read completely.
bool readWholeFile(const std::u16string& path, std::vector<std::uint8_t>& out) {
    const std::filesystem::path native = platform::toNativePath(path);
    std::ifstream in(native, std::ios::binary);
    if (native.empty() || !in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::uint64_t now() {
    return platform::tickCount64();
}

// Takes the return code of a list's save, where 0 means stored. After a failed save the frame's
// lists are left as they are.
void refillRecentLists(std::uint32_t saveResult) {
    if (saveResult == 0)
        if (CMainFrame* frame = CKBXDoc::mainFrame())
            frame->FillRecentLists();
}

// Every object of the tree, members of groups included: they are stored with label coordinates too.
void scaleTree(LabelObject* object) {
    if (!object)
        return;
    constexpr float kSizeFactor = 1.3333334f; // 96 / 72 as the older files' conversion has it
    // The position lies in the property, which may be absent, while width and height lie on the
    // object itself and are scaled in either case. An x of 36 becomes 48, and a width of 72
    // becomes 96.
    if (object->property) {
        object->property->x = object->property->x * 96.0f / 72.0f;
        object->property->y = object->property->y * 96.0f / 72.0f;
    }
    object->width *= kSizeFactor;
    object->height *= kSizeFactor;
    // A group is scaled first and then its members, by recursion, so groups within groups are
    // reached as well.
    if (auto* group = dynamic_cast<GroupLabelObject*>(object))
        for (const auto& child : group->objects())
            scaleTree(child.get());
}

// One dialog function shared by the documents of the process. While it is null, the label settings
// command behaves as if the dialog had been cancelled.
CKBXDoc::LabelSettingsDialog g_labelSettingsDialog = nullptr;

} // namespace

bool IsTextEmpty(const std::u16string& text) {
    return text.empty();
}

// The handlers capture this, so they are usable just as long as the document lives. Undo and Redo
// read history_ directly in their update handlers: asking for the state of a menu item must not
// create a history, and a missing one simply disables the item.
CKBXDoc::CKBXDoc() {
    onCommand(kCommandSave, [this] { DoFileSave(); });
    // The empty path stands for "no file yet" and leads to Save As, the same signal DoFileSave
    // gives for a file it cannot write.
    onCommand(kCommandSaveAs, [this] { DoSave(std::u16string(), true); });
    onCommand(kCommandLabelSettings, [this] { OnLabelSettings(); });
    onUpdate(kCommandLabelSettings, [](CommandUI&) {});
    onCommand(kCommandUndo, [this] { OnEditUndo(); });
    onUpdate(kCommandUndo, [this](CommandUI& ui) { ui.Enable(history_ && history_->GetUndoCount() > 0); });
    onCommand(kCommandRedo, [this] { OnEditRedo(); });
    onUpdate(kCommandRedo, [this](CommandUI& ui) { ui.Enable(history_ && history_->GetRedoCount() > 0); });
}

CKBXDoc::~CKBXDoc() = default;

// The cast yields null when there is no application, no main window or a main window of another
// type. Callers treat all three as running without a frame and skip the display work.
CMainFrame* CKBXDoc::mainFrame() {
    FrameApplication* app = FrameApplication::instance();
    return app ? dynamic_cast<CMainFrame*>(app->GetMainWnd()) : nullptr;
}

void CKBXDoc::setLabelSettingsDialog(LabelSettingsDialog dialog) {
    g_labelSettingsDialog = dialog;
}

// Made at the first request, with the document's step limit, and the same object afterwards. The
// document owns it; callers must not delete the pointer.
CCommandHistory* CKBXDoc::GetCommandHistory() {
    if (!history_)
        history_ = std::make_unique<CCommandHistory>(CCommandHistory::kDocumentSteps);
    return history_.get();
}

// Linear search that skips empty list entries and returns the first match, or null. The result is
// the settings' own shared object, not a copy: a change to its currentData is seen by every other
// user of that type.
std::shared_ptr<KBXLabelType> CKBXDoc::GetLabelType(std::uint32_t labelTypeId) {
    logDebug(u"Get Label Type Array:Call");
    if (const AppSettingManager* settings = AppSettingManager::GetInstance())
        for (const auto& type : settings->labelTypeList)
            if (type && type->labelTypeId == labelTypeId)
                return type;
    return nullptr;
}

void CKBXDoc::SetModifiedFlag(bool modified) {
    FrameDocument::SetModifiedFlag(modified);
}

// Stores the path in the form modelPathOf gives. Opening and saving enter the same form in the
// recent labels, whose lookup compares the texts exactly.
void CKBXDoc::SetPathName(const std::u16string& path) {
    FrameDocument::SetPathName(modelPathOf(path));
}

// Empties the undo steps and leaves the label alone. Steps recorded for one label must not be
// undone on the one that replaces it.
void CKBXDoc::DeleteContents() {
    if (history_)
        history_->ClearAll();
}

bool CKBXDoc::OnNewDocument() {
    if (!GetCommandHistory())
        return false;
    if (!FrameDocument::OnNewDocument())
        return false;
    CKBXApp* app = application();
    std::uint32_t typeId = app ? app->NewLabelParams.labelTypeId : 0;
    // An id unknown to the settings, such as the 0 of untouched parameters when no type has that
    // id, falls back to the first type in the list. Without a usable first type there is no new
    // label.
    if (!GetLabelType(typeId)) {
        logDebug(u"Get Label Type Array:Call");
        const AppSettingManager* settings = AppSettingManager::GetInstance();
        if (!settings || settings->labelTypeList.empty() || !settings->labelTypeList.front())
            return false;
        typeId = settings->labelTypeList.front()->labelTypeId;
    }
    LabelManager* labels = LabelManager::GetInstance();
    if (!labels)
        return false;
    // A value of 0 in orientation or form means "not chosen" and becomes landscape or the normal
    // form below. Without an application all parameters are 0, so the same defaults apply.
    const CKBXApp::NewLabelParameters params = app ? app->NewLabelParams : CKBXApp::NewLabelParameters{};
    labels->createLabel(typeId, params.orientation ? params.orientation : kbx::kOrientationLandscape,
                        params.form ? params.form : kbx::kLabelFormNormal,
                        static_cast<std::int32_t>(params.category),
                        static_cast<std::uint32_t>(params.CurrentSeriesPrinter));
    Label* label = labels->getCurrentLabel();
    if (!label)
        return false;
    // Marks the coordinates as being in the current unit. With 72 here, convertOlderUnit would
    // enlarge the objects by a third the next time the label is opened.
    label->coordinateResolution = 96;
    UpdateObjectList();
    RefreshViewZoom();
    if (CMainFrame* frame = mainFrame()) {
        frame->ResetObjectPaneTooltip();
        UpdateObjectList();
    }
    return true;
}

// Peeks at the archive comment, without opening the label, to learn whether the file brings its
// own database link. False means that the user cancelled and the open must end before anything is
// replaced.
bool CKBXDoc::askDatabaseOfFile(const std::u16string& path) {
    logDebug(u"Check Databese File cooperative Label:Start");
    // A path that is no file passes without a question; the open that follows reports the failure.
    if (!kbxpaths::isFile(path))
        return true;
    bool linked = false;
    // The buffer is zeroed, so a short or missing comment fails the prefix test or leaves the flag
    // byte at 0. After "KX." any non-zero fourth byte counts as linked.
    char comment[5] = {};
    if (readArchiveComment(path, comment, sizeof comment) && comment[0] == 'K' && comment[1] == 'X' &&
        comment[2] == '.')
        linked = comment[3] != 0;
    logDebug(u"Check Databese File cooperative Label:End");
    if (!linked)
        return true;
    CMainFrame* frame = mainFrame();
    // An answer of -1 is Cancel; every other answer lets the open go on, and so does a missing
    // frame, since there is nobody to ask.
    return !frame || frame->QuerySaveDatabase(0, 1) != -1;
}

// Acts on labels stored with 72 units to the inch and sets the new resolution before scaling, so a
// second call finds 96 and does nothing. It has to run before the layout step, which shifts
// objects by distances in the 96 unit.
void CKBXDoc::convertOlderUnit(Label& label) {
    if (label.coordinateResolution != 72)
        return;
    label.coordinateResolution = 96;
    if (RootLabelObject* root = label.root.get())
        for (const auto& object : root->objects())
            scaleTree(object.get());
}

// Loads each picture file once just to learn whether it can be read, then drops the image. Each
// failure gets its own log entry, but the user sees a single message however many pictures are
// missing.
void CKBXDoc::checkPictures(Label& label) {
    bool failed = false;
    if (RootLabelObject* root = label.root.get())
        for (const auto& object : root->objects()) {
            if (object->getObjectKind() != LabelObjectKind::Picture)
                continue;
            std::u16string path;
            // A picture object that yields no file path has nothing to check and is not counted as
            // missing.
            if (!PictureFilePath(object.get(), path))
                continue;
            QImage image;
            const std::filesystem::path native = platform::toNativePath(path);
            if (!native.empty() && image.load(QString::fromStdString(native.string())))
                continue;
            failed = true;
            std::u16string line = u"File Path = ";
            line += path;
            KbxOutputLog_APP_DBG_CONV(line.c_str(), OutputLogSwitch, 0);
            KbxOutputLog_ERR(1, u"[3001] Failed to Read Image File", line.c_str(), kSourceFile, __LINE__,
                             OutputLogSwitch, kLogCodeImageUnreadable, 0, 0, 0);
        }
    if (failed)
        ShowMessageById(kStringPictureMissing, nullptr, mb::ICONWARNING);
}

// Works in two steps whose order matters. First the type's current data is set to the entry the
// label was saved with; then the label is switched to the entry of the saved printer and laid out.
// UpdateLabelLayoutOf takes the type's current margins as the old ones, so without the first step
// it would shift the objects by the difference to whatever label used the type last.
void CKBXDoc::selectPaperAndLayOut(Label& label) {
    if (const std::shared_ptr<KBXLabelType> type = GetLabelType(label.labelProperty.labelTypeId)) {
        const std::size_t family = label.labelProperty.currentSeries;
        // A family without an entry in this type leaves the type's current data unchanged.
        if (family < type->dataEntries.size()) {
            type->currentData = type->dataEntries[family];
            type->selectedEntry = static_cast<std::uint32_t>(family);
        }
    }
    const CKBXApp* app = application();
    label.labelProperty.currentSeries = app && app->SavedPrinterModel >= kCurrentSeriesModel ? 1 : 0;
    UpdateLabelLayoutOf(&label);
}

bool CKBXDoc::OnOpenDocument(const std::u16string& givenPath) {
    const std::u16string path = modelPathOf(givenPath);
    endInPlaceEditing();
    // Asked before openLabel, while the present label and database are still current, so that
    // Cancel leaves everything as it was.
    if (!askDatabaseOfFile(path))
        return false;
    LabelManager* labels = LabelManager::GetInstance();
    std::int32_t databaseState = LabelDatabaseState::None;
    Label* label = labels ? labels->openLabel(path.c_str(), true, &databaseState, nullptr) : nullptr;
    // The history, path and title have not been touched yet, so a failed open leaves them to the
    // document as they were.
    if (!label) {
        KbxOutputLog_ERR(1, u"[3008] Failed to Read Label Info", u"", kSourceFile, __LINE__, OutputLogSwitch,
                         static_cast<std::uint32_t>(errno), 1, 0, 0);
        ShowMessageById(kStringFileCannotOpen, nullptr, mb::ICONWARNING);
        return false;
    }
    // The history is cleared after the new label has been read, since its steps belong to the
    // label just replaced.
    DeleteContents();
    SetModifiedFlag(true);
    if (CMainFrame* frame = mainFrame()) {
        // Linked passes the database's path to the pane. Both copy states pass a single blank
        // instead, and ArchiveCopy first tells the user that the database is missing.
        if (databaseState == LabelDatabaseState::Linked) {
            frame->ShowDatabasePaneOnce(label->linkedDatabasePath.str());
        } else if (databaseState == LabelDatabaseState::ArchiveCopy) {
            ShowMessageById(kStringDatabaseMissing, nullptr, mb::ICONWARNING);
            frame->ShowDatabasePaneOnce(u" ");
        } else if (databaseState == LabelDatabaseState::NoLinkCopy) {
            frame->ShowDatabasePaneOnce(u" ");
        }
    }
    // Conversion comes before Refresh, so that the drawing data is rebuilt from the final unit and
    // not from the older coordinates.
    convertOlderUnit(*label);
    if (RootLabelObject* root = label->root.get())
        for (const auto& object : root->objects())
            if (CWinLabelObject* drawing = CWinLabelObject::from(object.get()))
                drawing->Refresh();

    if (label->saveKind == LabelSaveTemplate) {
        // A template opens as a new untitled label: the next Save asks for a file and never overwrites it.
        label->saveKind = LabelSaveUser;
        label->filePath.assign(u"");
        // Uses the path of the template file, because the label's own file path has just been
        // emptied.
        UpdateRecentTemplate(path, true);
        // With an empty path, DoFileSave takes the Save As way.
        ClearPathName();
        selectPaperAndLayOut(*label);
        if (currentDatabaseSet() && linkedToDatabase(label))
            if (CMainFrame* frame = mainFrame()) {
                std::u16string settings;
                getAppDataFolder(settings);
                settings += u"\\Database\\KXCDefaultGeneral.kxdb";
                frame->ShowDatabasePaneOnce(settings);
            }
        SetTitle(resourceString(kStringUntitled).toStdU16String());
    } else {
        UpdateRecentLabel(path, true);
        SetPathName(path);
        selectPaperAndLayOut(*label);
    }
    checkPictures(*label);
    if (CMainFrame* frame = mainFrame()) {
        frame->RebuildDatabaseGrid();
        frame->ResetObjectPaneTooltip();
        UpdateObjectList();
    }
    // Ends the modified state set at the beginning of the open, after the conversion and layout
    // have changed the label; merely opening a file must not raise the question about unsaved
    // changes.
    SetModifiedFlag(false);
    UpdateObjectList();
    RefreshViewZoom();
    return true;
}

// Changes the label first and writes it afterwards, because record, name and database path are
// part of what gets stored. Cancel and a failed write both go through restore, so the label then
// looks as if Save had not been chosen.
bool CKBXDoc::OnSaveDocument(const std::u16string& givenPath) {
    LabelManager* labels = LabelManager::GetInstance();
    Label* label = labels ? labels->getCurrentLabel() : nullptr;
    // A template is saved under its template name, which is no path.
    const std::u16string path =
        label && label->saveKind == LabelSaveTemplate ? givenPath : modelPathOf(givenPath);
    if (!label || path.empty())
        return false;
    CKBXApp* app = application();
    CMainFrame* frame = mainFrame();
    DatabaseSet* set = currentDatabaseSet();

    // What the save changes in the label before writing it; put back when the save does not happen.
    const std::int16_t oldRecord = label->selectedRecordIndex;
    // These are copies and not references, since the fields themselves are overwritten below.
    const OwnedWideString oldName = label->name;
    const OwnedWideString oldDatabasePath = label->linkedDatabasePath;
    const int oldQuestionAsked = app ? app->DatabaseQuestionAsked : 0;
    const std::int32_t oldKind = label->saveKind;
    const OwnedWideString oldFilePath = label->filePath;
    // Captures by reference, so it must be called within this function. It also puts back the
    // "already asked" mark, so the next attempt treats the database question as this one did.
    auto restore = [&] {
        label->filePath = oldFilePath;
        label->selectedRecordIndex = oldRecord;
        label->name = oldName;
        label->linkedDatabasePath = oldDatabasePath;
        label->saveKind = oldKind;
        if (app)
            app->DatabaseQuestionAsked = oldQuestionAsked;
    };

    // Record indexes count from 1 while the label's selected record counts from 0: a selected row
    // whose record has index 5 stores 4. Without a usable row the first record, 0, is taken, and
    // without any records -1.
    const Database* first = set ? set->firstDatabase() : nullptr;
    const int row = frame ? frame->firstSelectedDatabaseRow() : -1;
    if (first && row >= 0 && static_cast<std::size_t>(row) < first->records.size() &&
        first->records[static_cast<std::size_t>(row)].index >= 1)
        label->selectedRecordIndex = static_cast<std::int16_t>(first->records[std::size_t(row)].index - 1);
    else
        label->selectedRecordIndex = first && !first->records.empty() ? 0 : -1;

    // The label's name is the file name up to its last dot: "Address.v2.x" gives "Address.v2".
    std::u16string name = fileNameOf(path);
    const std::size_t dot = name.find_last_of(u'.');
    name = dot == std::u16string::npos ? std::u16string() : name.substr(0, dot);

    // Asked when a database is open, some object is linked to it and the question has not been put
    // before in this round; a non-zero DatabaseQuestionAsked suppresses a second one. Here -1
    // cancels the save and 0 marks the database to be saved too.
    if (app && app->DatabaseQuestionAsked == 0 && frame && set && linkedToDatabase(label)) {
        const int answer = frame->QuerySaveDatabase(1, 0);
        if (answer == -1) {
            restore();
            return false;
        }
        if (answer == 0) {
            logDebug(u"Set Judgment of Necessity about Save of Database: Call");
            // The manager needs no null test here: set came from it and is known to be non-null.
            DatabaseManager::GetInstance()->setSaveNeeded(1);
        }
    }
    if (set)
        label->linkedDatabasePath = set->filePath;
    // The mark holds for one save. Resetting it lets the next save ask again, while a failed write
    // brings the old value back through restore.
    if (app)
        app->DatabaseQuestionAsked = 0;
    label->name.assign(name.c_str());

    // Taken before the write, because the label's kind may differ afterwards and the steps after
    // the save depend on what was written.
    const bool asTemplate = label->saveKind == LabelSaveTemplate;
    const std::uint32_t result = asTemplate ? labels->saveTemplate(path.c_str())
                                            : labels->saveLabel(path.c_str(), true, LabelSaveUser);
    if (result != 0) {
        restore();
        ShowMessageById(kStringCannotSave, nullptr, mb::ICONWARNING);
        return false;
    }
    // The history ends with a save that happened, never with one that did not.
    if (history_)
        history_->ClearAll();
    // After a template save the label becomes an ordinary one again, so the next save writes a
    // label file. The recent entry uses the label's file path, as the given path is just a
    // template name; the document's own path stays unchanged.
    if (asTemplate) {
        label->saveKind = LabelSaveUser;
        UpdateRecentTemplate(label->filePath.str(), false);
    } else {
        // Passing false rebuilds the entry with a fresh thumbnail, since the saved content may
        // differ from the one listed.
        UpdateRecentLabel(path, false);
        SetPathName(path);
    }
    SetModifiedFlag(false);
    return true;
}

// Decides between writing to the known path and Save As. An empty path means Save As; a path whose
// file has since disappeared is written directly.
bool CKBXDoc::DoFileSave() {
    endInPlaceEditing();
    const std::u16string& path = GetPathName();
    const std::filesystem::path native = platform::toNativePath(modelPathOf(path));
    std::error_code error;
    bool saveAs = IsTextEmpty(path);
    if (!saveAs && std::filesystem::exists(native, error)) {
        // A file that cannot be written goes to Save As.
        const auto permissions = std::filesystem::status(native, error).permissions();
        // Tests the owner's write bit alone: a file with mode 0444 goes to Save As, one with 0644
        // is overwritten.
        saveAs = (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    }
    // The conditional expression yields a copy of the path, so DoSave does not hold a reference
    // into the document while it sets a new path.
    return DoSave(saveAs ? std::u16string() : path, true);
}

// Applies the zoom chosen in the frame's combo box once more. Needed after the label or its type
// has changed, because the view has to work out the chosen step for the new paper.
void CKBXDoc::RefreshViewZoom() {
    if (CMainFrame* frame = mainFrame())
        if (CKBXView* view = frame->activeView())
            view->ApplyZoomStep(frame->zoomComboIndex());
}

void CKBXDoc::OnLabelSettings() {
    kbxlog::info(u"MenuBar:Label:Settings:Click");
    Label* label = currentLabel();
    if (!label)
        return;
    const std::uint32_t oldType = label->labelTypeId;
    endInPlaceEditing();
    const CKBXApp* app = application();
    const bool currentSeries = app && app->SavedPrinterModel >= kCurrentSeriesModel;
    // A result of 0 stands for Cancel and for a dialog that was not set.
    const int result = g_labelSettingsDialog ? g_labelSettingsDialog(*this, currentSeries) : 0;
    // Fetched again, since the dialog may have replaced the current label and the earlier pointer
    // could be stale. The old type was saved as a number for the same reason.
    label = currentLabel();
    if (result != 0 && label && label->labelTypeId != oldType) {
        UpdateRecentLabelType();
        RefreshViewZoom();
        if (CMainFrame* frame = mainFrame()) {
            frame->ResetObjectPaneTooltip();
            UpdateObjectList();
        }
    }
}

// Puts the label at the end of the list, which is the newest place. With keepEntry a listed path
// is just moved there with its old thumbnail and data; otherwise, or when the path is not listed
// yet, a new record is built from the current label.
void CKBXDoc::UpdateRecentLabel(const std::u16string& path, bool keepEntry) {
    // Ends an open text edit before the label is drawn for the thumbnail.
    endInPlaceEditing();
    Label* label = currentLabel();
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!label || !settings)
        return;
    logDebug(u"Get Recent Label:Call");
    std::vector<RecentLabel>& list = settings->recentLabels;
    auto found = std::find_if(list.begin(), list.end(), [&](const RecentLabel& r) {
        const char16_t* text = r.getText(3);
        return text && path == text;
    });
    if (keepEntry && found != list.end()) {
        // Copied before the erase, which destroys the element and invalidates the iterator.
        RecentLabel old = *found;
        list.erase(found);
        list.push_back(old);
        refillRecentLists(settings->saveRecentLabel());
        return;
    }
    // The thumbnail first: when it cannot be made the list stays as it was, the entry included.
    const CKbxLabelDrawer::ObjectList* objects = label->root ? &label->root->objects() : nullptr;
    const std::unique_ptr<QImage> thumbnail =
        CKbxLabelDrawer::RenderThumbnail(label, RECT{0, 0, kThumbnailWidth, kThumbnailHeight}, objects);
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is written into memory. Leaving here, before the first change to the list, is what
    // keeps the old entry after a failure.
    if (!thumbnail || !buffer.open(QIODevice::WriteOnly) || !thumbnail->save(&buffer, "PNG") || png.isEmpty())
        return;
    // The favourite mark is the one thing carried over from the replaced entry; everything else is
    // taken anew from the label.
    std::uint8_t favorite = 0;
    if (found != list.end()) {
        favorite = found->getFavorite();
        list.erase(found);
    }
    // Makes room for one more, so the list ends with at most kRecentLimit entries. The loop also
    // shortens a stored list that is longer than the limit.
    while (list.size() >= kRecentLimit) {
        // The oldest entry that is not a favourite goes; with favourites only, the oldest of them.
        auto oldest =
            std::find_if(list.begin(), list.end(), [](const RecentLabel& r) { return !r.getFavorite(); });
        list.erase(oldest != list.end() ? oldest : list.begin());
    }
    RecentLabel record;
    const std::uint32_t size = static_cast<std::uint32_t>(png.size());
    record.setData(reinterpret_cast<const std::uint8_t*>(png.constData()), size,
                   static_cast<std::uint32_t>(thumbnail->width()),
                   static_cast<std::uint32_t>(thumbnail->height()), 1);
    if (const std::shared_ptr<KBXLabelType> type = GetLabelType(label->labelTypeId)) {
        record.setText(1, type->sizeTextInch.get());
        record.setText(2, type->sizeTextMm.get());
        record.setText(8, type->name.get());
    }
    record.setText(3, path.c_str());
    record.setText(4, fileNameOf(path).c_str());
    record.setTime(now());
    // The database's path and name are entered when an object really uses the database, not merely
    // because one is open.
    if (DatabaseSet* set = currentDatabaseSet(); set && linkedToDatabase(label)) {
        record.setText(6, set->filePath.get());
        record.setText(7, set->name.get());
    }
    record.setFavorite(favorite);
    list.push_back(record);
    refillRecentLists(settings->saveRecentLabel());
}

// Recognises a template by its file name, not by the full path, so the same name in another folder
// counts as the same entry. There is no favourite mark in this list, and the oldest entries go
// first.
void CKBXDoc::UpdateRecentTemplate(const std::u16string& path, bool keepEntry) {
    Label* label = currentLabel();
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!label || !settings)
        return;
    const std::u16string name = fileNameOf(path);
    logDebug(u"Get Recent Template:Call");
    std::vector<RecentFormat>& list = settings->recentTemplates;
    auto found = std::find_if(list.begin(), list.end(), [&](const RecentFormat& r) {
        const char16_t* text = r.getText(4);
        return text && name == text;
    });
    // A listed entry leaves its place in both cases: with keepEntry it returns at the end
    // unchanged, otherwise the new record built below replaces it.
    if (found != list.end()) {
        RecentFormat old = *found;
        list.erase(found);
        if (keepEntry) {
            list.push_back(old);
            refillRecentLists(settings->saveRecentTemplate());
            return;
        }
    }
    // Cuts the list to one below the limit, so that the new record fills it exactly. With a limit
    // of 10 and 12 entries, 12 - 9 = 3 are erased from the front and 9 remain.
    if (list.size() >= kRecentLimit)
        list.erase(list.begin(),
                   list.begin() + static_cast<std::ptrdiff_t>(list.size() - (kRecentLimit - 1)));
    RecentFormat record;
    record.setText(4, name.c_str());
    record.setText(5, label->name.get());
    record.setKey(label->templateText1.get());
    record.setTime(now());
    if (currentDatabaseSet())
        record.setText(7, u"DefaultGeneral");
    list.push_back(record);
    refillRecentLists(settings->saveRecentTemplate());
}

// One entry for each type id: an old one is dropped and a new one appended at the end. The size
// texts and the name come from the settings, so a type not found there is listed with its number
// and time.
void CKBXDoc::UpdateRecentLabelType() {
    Label* label = currentLabel();
    AppSettingManager* settings = AppSettingManager::GetInstance();
    if (!label || !settings)
        return;
    logDebug(u"Get Recent Label Type:Call");
    std::vector<RecentType>& list = settings->recentLabelTypes;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const RecentType& r) { return r.getNumber() == label->labelTypeId; });
    if (found != list.end())
        list.erase(found);
    RecentType record;
    const std::shared_ptr<KBXLabelType> type = GetLabelType(label->labelTypeId);
    // The picture is optional: with no path, an unreadable file or an empty one, the entry is
    // still stored, just without picture data.
    if (type && !type->thumbnailPath.view().empty()) {
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(type->thumbnailPath.str(), bytes) && !bytes.empty())
            record.setData(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 42, 24, 2);
    }
    if (list.size() >= kRecentLimit)
        list.erase(list.begin(),
                   list.begin() + static_cast<std::ptrdiff_t>(list.size() - (kRecentLimit - 1)));
    if (type) {
        record.setText(1, type->sizeTextInch.get());
        record.setText(2, type->sizeTextMm.get());
        record.setText(8, type->name.get());
    }
    record.setTime(now());
    record.setNumber(label->labelTypeId);
    list.push_back(record);
    refillRecentLists(settings->saveRecentLabelType());
}

// ---- Object operations ----

void CKBXDoc::placementLimits(const Label& label, float& maxX, float& maxY) {
    // Printable extent after taking off both margins, scaled by 96/300 to object units. A width of
    // 1200 with margins of 30 and 30 gives 1140 * 0.32 = 364.8, rounded down below to 364 so that
    // the limit does not pass the printable edge.
    const float e1 = (label.width - (label.m3 + label.m4)) * 96.0f / 300.0f;
    const float e2 = (label.length - (label.m2 + label.m1)) * 96.0f / 300.0f;
    if (label.labelProperty.orientation == kbx::kOrientationPortrait) {
        maxX = std::floor(e1);
        maxY = std::floor(e2);
    } else {
        // In any orientation but portrait the label lies on its side, so its length limits x and
        // its width limits y.
        maxX = std::floor(e2);
        maxY = std::floor(e1);
    }
    // A folded label offers half of its height for objects: a maxY of 364 becomes 182. This comes
    // after the choice of axes, so the halving applies to y in either orientation.
    if (label.labelProperty.labelForm == kbx::kLabelFormFolded)
        maxY = maxY * 0.5f;
}

void CKBXDoc::UpdateLabelLayoutOf(Label* label) {
    if (!label)
        return;
    const std::shared_ptr<KBXLabelType> type = GetLabelType(label->labelProperty.labelTypeId);
    if (!type)
        return;
    // The old margins must be read before currentData is overwritten below; afterwards the
    // difference would be zero and the objects would stay where they were.
    const float old1 = type->currentData.marginA;
    const float old2 = type->currentData.marginC;
    const std::size_t family = label->labelProperty.currentSeries;
    if (family < type->dataEntries.size()) {
        type->currentData = type->dataEntries[family];
        type->selectedEntry = static_cast<std::uint32_t>(family);
    }
    // The label gets its own copies of size and margins. They are what placementLimits works with,
    // so this has to precede any new placement of objects.
    label->labelTypeId = label->labelProperty.labelTypeId;
    const LabelTypeData& data = type->currentData;
    label->width = data.width;
    label->length = data.length;
    label->m3 = data.marginA;
    label->m4 = data.marginB;
    label->m2 = data.marginC;
    label->m1 = data.marginD;
    const float new1 = data.marginA, new2 = data.marginC;
    // Exact float comparison is enough, because unchanged margins are the same stored values and
    // not results of a calculation.
    if (new2 == old2 && new1 == old1)
        return;
    // Object positions count from the margin, so a smaller margin needs a larger position to keep
    // the object at the same spot on the paper. With marginC going from 35 to 20, dx is 15 * 0.32
    // = 4.8, and an object at x 10 moves to 14.8.
    const float dx = (old2 - new2) * 96.0f / 300.0f;
    const float dy = (old1 - new1) * 96.0f / 300.0f;
    if (RootLabelObject* root = label->root.get())
        for (const auto& object : root->objects())
            if (CWinLabelObject* drawing = CWinLabelObject::from(object.get())) {
                const FloatPair p = positionOf(drawing);
                drawing->SetPosition(p.x + dx, p.y + dy, 1.0f);
            }
}

// Tells whether another object, of the given kind or of any kind for 0, starts at the same whole
// unit. The object itself is left out, otherwise it would always collide with its own place.
bool CKBXDoc::HasObjectAt(const CWinLabelObject* object, std::int32_t kind, float x, float y) {
    RootLabelObject* root = rootOf(currentLabel());
    if (!root)
        return false;
    // Both sides lose their fraction: 10.2 and 10.9 are the same place, 10.9 and 11.0 are not.
    const long tx = static_cast<long>(x), ty = static_cast<long>(y);
    for (const auto& child : root->objects()) {
        CWinLabelObject* drawing = CWinLabelObject::from(child.get());
        if (!drawing || drawing == object)
            continue;
        if (kind != 0 && child->getObjectKind() != kind)
            continue;
        const FloatPair p = positionOf(drawing);
        if (static_cast<long>(p.x) == tx && static_cast<long>(p.y) == ty)
            return true;
    }
    return false;
}

// Finds a place for the object within the printable area. When fixed is false it steps off objects
// of its kind and is pulled back inside, pass by pass. When fixed is true there is one pass: the
// place is kept if the object fits, otherwise the object is flagged as out of area and moved just
// enough to stay reachable.
void CKBXDoc::MoveObjectsIn(Label* label, CWinLabelObject* object, bool fixed) {
    if (!label || !object || !object->model())
        return;
    float maxX = 0, maxY = 0;
    placementLimits(*label, maxX, maxY);
    const std::int32_t kind = object->model()->getObjectKind();
    FloatPair p = positionOf(object);
    const FloatPair s = sizeOf(object);
    float x = p.x, y = p.y;
    const float w = s.x, h = s.y;
    // An object too large for the folded half can't fit, so it is flagged at once; the flag later
    // selects the branch that accepts a partly visible object.
    if (label->labelProperty.labelForm == kbx::kLabelFormFolded && (w > maxX || h > maxY))
        object->SetOutOfArea(1);
    // Starts far outside any label, so that the first pass is not mistaken for a repetition of an
    // earlier one.
    float prevX = -30000, prevY = -30000;
    for (;;) {
        // Pasted objects step off others of their kind at the same place.
        while (!fixed && HasObjectAt(object, kind, x, y)) {
            // With 10 units or less left in both directions there is no room for a further step,
            // so the object stays here even on top of another. This also ends the search on a
            // crowded label.
            if (maxX - x <= 10 && maxY - y <= 10) {
                object->SetPosition(x, y, 1.0f);
                return;
            }
            x += 10;
            // An object too tall for the area but narrow enough for it stops at the right edge,
            // while y may go on growing. The test on y below does the same for an object that is
            // too wide.
            if (x + w >= maxX && h > maxY && w <= maxX)
                x = maxX - w;
            y += 10;
            if (y + h >= maxY && w > maxX && h <= maxY)
                y = maxY - h;
        }
        // Visible part of the object inside the area. With maxX 300, x 280 and w 50 it is 300 -
        // 280 = 20; a negative value means that the object lies completely outside.
        const float visW = std::min(maxX, x + w) - std::max(0.0f, x);
        const float visH = std::min(maxY, y + h) - std::max(0.0f, y);
        // Half a unit of tolerance keeps rounding from counting as an overhang. An object that
        // fits also loses an earlier out-of-area flag.
        if (std::fabs(visW - w) <= 0.5f && std::fabs(visH - h) <= 0.5f) {
            object->SetOutOfArea(0);
            object->SetPosition(x, y, 1.0f);
            return;
        }
        float nx = x, ny = y;
        // Moves an overhanging object back so that it ends at the limit: with maxX 300 and w 50, x
        // 280 becomes 250.
        if (!fixed && !object->GetOutOfArea()) {
            if (std::fabs(visH - h) > 0.5f)
                ny = maxY - h;
            if (std::fabs(visW - w) > 0.5f)
                nx = maxX - w;
        } else if (object->IsLine() && (visH < 9 || visW < 9)) {
            // Lines can be thinner than one unit; counting them as 1 keeps them from being set
            // exactly on the limit, where nothing of them would show.
            const float h1 = static_cast<int>(h) == 0 ? 1 : h;
            const float w1 = static_cast<int>(w) == 0 ? 1 : w;
            if (y < 0 && x < 0) {
                nx = 0;
                ny = 0;
            } else if (y > maxY && x > maxX) {
                nx = maxX - w1;
                ny = maxY - h1;
            } else if (y > maxY && x < 0) {
                ny = maxY - h1;
            } else if (y < 0 && x > maxX) {
                nx = maxX - w1;
            } else if (y >= maxY) {
                // An upright line keeps 10 units in view, while a flat one is brought in whole.
                // With maxY 400, an upright line goes to 390 and a flat one 2 units high to 398.
                ny = h1 > w1 ? maxY - 10 : maxY - h1;
            } else if (x >= maxX) {
                nx = w1 > h1 ? maxX - 10 : maxX - w1;
            }
        } else {
            // Leaves a strip of 10 units visible, so that the object can still be grasped. For h
            // 50 and y -60 the new y is 10 - 50 = -40, which shows the last 10 units.
            if (visH < 10)
                ny = y < 0 ? 10 - h : maxY - 10;
            if (visW < 10)
                nx = x < 0 ? 10 - w : maxX - 10;
        }
        if (fixed) {
            object->SetOutOfArea(1);
            object->SetPosition(nx, ny, 1.0f);
            return;
        }
        x = nx;
        y = ny;
        // Ends when the corrected place is free or equals that of the previous pass; without the
        // second test, stepping off and pulling back could alternate for ever between the same
        // places.
        if (!HasObjectAt(object, kind, x, y) || (x == prevX && y == prevY)) {
            object->SetPosition(x, y, 1.0f);
            return;
        }
        prevX = x;
        prevY = y;
    }
}

// Lists the selected objects directly below the root, in the root's order. The pointers are
// borrowed from the label and hold no reference.
std::vector<LabelObject*> CKBXDoc::GetSelectedObjects() {
    std::vector<LabelObject*> selected;
    if (RootLabelObject* root = rootOf(currentLabel()))
        for (const auto& object : root->objects())
            if (CWinLabelObject* drawing = CWinLabelObject::from(object.get());
                drawing && drawing->IsSelected())
                selected.push_back(object.get());
    return selected;
}

std::uint32_t CKBXDoc::CountFieldLinks() {
    // Negative counts are raised to 0 before the cast, since they would wrap to huge unsigned
    // values in the total.
    std::uint32_t count = 0;
    if (RootLabelObject* root = rootOf(currentLabel()))
        for (const auto& object : root->objects())
            if (CWinLabelObject* drawing = CWinLabelObject::from(object.get()))
                count += static_cast<std::uint32_t>(std::max(0, drawing->GetFieldLinkCount()));
    return count;
}

// A negative index appends. An index equal to the object count is allowed and inserts at the end;
// a larger one is refused. Returns 1 on success and 0 otherwise, while the root's own calls report
// success as 0.
int CKBXDoc::InsertObject(LabelObject* object, int index, bool countObjects) {
    Label* label = currentLabel();
    if (!object || !label)
        return 0;
    label->coordinateResolution = 96;
    RootLabelObject* root = label->root.get();
    if (!root)
        return 0;
    if (index >= 0 && static_cast<std::size_t>(index) > root->objectCount())
        return 0;
    const std::uint32_t result =
        index >= 0 ? root->insertObject(object, static_cast<std::int16_t>(index), countObjects)
                   : root->addObject(object, countObjects);
    if (result != 0)
        return 0;
    UpdateObjectList();
    return 1;
}

int CKBXDoc::RemoveObject(LabelObject* object) {
    RootLabelObject* root = rootOf(currentLabel());
    if (!object || !root || root->deleteObject(object->id) != 0)
        return 0;
    UpdateObjectList();
    return 1;
}

// Returns the index the object had before, which is what a caller needs to reverse the move, or -1
// when nothing was moved. Unlike in InsertObject, newIndex must name an existing place, so the
// object count itself is refused.
int CKBXDoc::ChangeObjectOrder(LabelObject* object, int newIndex) {
    RootLabelObject* root = rootOf(currentLabel());
    if (!root)
        return -1;
    const std::int32_t old = root->indexOf(object);
    if (old < 0 || newIndex < 0 || static_cast<std::size_t>(newIndex) >= root->objectCount())
        return -1;
    root->changeObjectOrder(static_cast<std::int16_t>(old), static_cast<std::int16_t>(newIndex));
    UpdateObjectList();
    UpdateAllViews();
    return old;
}

// Returns null when grouping failed. The local reference ends with the function, so the result is
// borrowed and a caller that keeps it needs a reference of its own.
LabelObject* CKBXDoc::GroupObjects(const std::vector<LabelObject*>& objects) {
    RefPtr<GroupLabelObject> group;
    if (RootLabelObject* root = rootOf(currentLabel());
        root && root->groupObjects(objects, &group) == 0 && group) {
        if (CWinLabelObject* drawing = CWinLabelObject::from(group.get())) {
            // The new group's drawing data is built before it is selected; list and view are then
            // updated even after a failure.
            drawing->Refresh();
            drawing->SetSelected(1);
        }
    }
    UpdateObjectList();
    UpdateAllViews();
    return group.get();
}

void CKBXDoc::MoveObjects(LabelObject* object, int keepPlace) {
    MoveObjectsIn(currentLabel(), CWinLabelObject::from(object), keepPlace != 0);
}

void CKBXDoc::UpdateLabelLayout() {
    UpdateLabelLayoutOf(currentLabel());
}

void CKBXDoc::UpdateObjectList() {
    if (CMainFrame* frame = mainFrame())
        frame->UpdateObjectList();
}

void CKBXDoc::UpdateAllViews() {
    if (CMainFrame* frame = mainFrame())
        if (CKBXView* view = frame->activeView())
            view->OnUpdate();
}

EditView* CKBXDoc::GetFirstView() {
    CMainFrame* frame = mainFrame();
    return frame ? frame->activeView() : nullptr;
}

// The view is redrawn after the history call, so that it shows the restored state; with an empty
// history this is just an extra redraw.
void CKBXDoc::OnEditUndo() {
    kbxlog::info(u"MenuBar:Edit:Object:Undo:Click");
    if (CCommandHistory* history = GetCommandHistory())
        history->Undo();
    UpdateAllViews();
}

void CKBXDoc::OnEditRedo() {
    kbxlog::info(u"MenuBar:Edit:Object:Redo:Click");
    if (CCommandHistory* history = GetCommandHistory())
        history->Redo();
    UpdateAllViews();
}
