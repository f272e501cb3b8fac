/*
 * Runs the Save As prompt and supplies the default label folders. The prompt ends in-place
 * editing, asks the database question if the label needs it, and opens the file dialog in the
 * user's label folder with the current file name. The caller's path and the application's database
 * flags change only after the dialog is accepted, so a cancel at either step leaves them as they
 * were.
 */
#include "app/frame/CKbxDocManager.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/FileDialogs.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ModelPath.h"
#include "app/frame/ViewSupport.h"

namespace {

// The tail is appended in Windows form and the whole path converted afterwards. An empty result
// means that the documents folder is unknown, and callers must test for it.
std::u16string documentsSubfolder(std::u16string_view tail) {
    std::u16string documents;
    if (!getDocumentsFolder(documents))
        return {};
    documents += tail;
    return nativePathOf(documents).u16string();
}

// The label uses fields of the current database.
bool usesCurrentDatabase() {
    DatabaseManager* databases = DatabaseManager::GetInstance();
    if (!databases || !databases->hasCurrentSet() || !databases->getDatabase())
        return false;
    LabelManager* labels = LabelManager::GetInstance();
    Label* label = labels ? labels->getCurrentLabel() : nullptr;
    return label && label->root && label->root->hasFieldLink();
}

} // namespace

std::u16string labelFolder() {
    return documentsSubfolder(u"\\Labels");
}

std::u16string myLabelsFolder() {
    return documentsSubfolder(u"\\Labels\\My Labels");
}

CKbxDocManager::~CKbxDocManager() = default;

bool CKbxDocManager::DoPromptFileName(std::u16string& path, bool save) {
    if (!save)
        return DocumentManager::DoPromptFileName(path, save);
    // kTitleSave is a std::uint32_t, which selects the title overload; a bool here would call this
    // same method again.
    return DoPromptFileName(path, kTitleSave);
}

bool CKbxDocManager::DoPromptFileName(std::u16string& path, std::uint32_t titleId) {
    kbxlog::info(u"MenuBar:Label:Save/Save as:Click");
    viewsupport::endInPlaceEditing();
    CKBXApp* app = CKBXApp::instance();
    int databaseAnswer = 1;
    bool asked = false;
    if (app && app->GetMainWnd() && usesCurrentDatabase()) {
        if (auto* main = dynamic_cast<CMainFrame*>(app->GetMainWnd())) {
            asked = true;
            // -1 stops the save before any dialog opens. 0 is acted on only at the end, once a
            // file has been chosen.
            databaseAnswer = main->QuerySaveDatabase(1, 0);
            if (databaseAnswer == -1)
                return false;
        }
    }
    std::u16string title;
    // A missing title is reported, but the dialog still opens, with an empty title.
    if (!loadResourceString(titleId, title)) {
        const std::u16string missing = resourceString(kStringFileCannotOpen).toStdU16String();
        ShowMessageText(1, nullptr, mb::ICONERROR, missing.c_str());
    }
    const std::size_t cut = path.find_last_of(u"\\/");
    const std::u16string name = cut == std::u16string::npos ? path : path.substr(cut + 1);
    std::u16string start = myLabelsFolder();
    if (!start.empty()) {
        std::error_code ignored;
        // The error code overload does not throw; if the folder cannot be made, the dialog is
        // opened all the same.
        std::filesystem::create_directories(std::filesystem::path(start), ignored);
        start += u'/';
    }
    start += name;
    std::u16string chosen = start;
    // The template's document string (string 150) gives the filter's name and the extension.
    const QStringList templateText = resourceString(150).split(u'\n');
    // The default serves only when the string has fewer than five parts. With ".kx" the filter
    // ends in "|*.kx|".
    const QString extension = templateText.value(4, QStringLiteral(".kx"));
    const QString filter = templateText.value(3).isEmpty()
                               ? QString()
                               : QStringLiteral("%1|*%2|").arg(templateText.value(3), extension);
    if (!PromptForFile(frame(), chosen, true, filter, QString::fromStdU16String(title))) {
        kbxlog::info(u"Save Label:Cancel:Click");
        return false;
    }
    kbxlog::info(u"Save Label:Save:Click");
    // The file takes the template's extension when the name has none.
    const std::size_t slash = chosen.find_last_of(u"\\/");
    // The search starts at the last separator, so a dot in a folder name does not count:
    // "/a.b/label" becomes "/a.b/label.kx", while "/a/label.txt" stays as it is.
    if (chosen.find(u'.', slash == std::u16string::npos ? 0 : slash) == std::u16string::npos)
        chosen += extension.toStdU16String();
    path = chosen;
    // Asked only for a Save As that goes on (the document's save then asks no second time).
    if (app && asked) {
        app->DatabaseQuestionAsked = 1;
        if (databaseAnswer == 0)
            if (DatabaseManager* databases = DatabaseManager::GetInstance())
                databases->setSaveNeeded(1);
    }
    return true;
}
