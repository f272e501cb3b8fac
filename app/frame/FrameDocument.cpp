/*
 * Holds the path, title and modified mark of the one document and runs the default New, Open and
 * Save steps. Title changes are passed on to the manager when one is set.
 */
#include "app/frame/FrameDocument.h"

#include "app/frame/DocumentManager.h"

bool FrameDocument::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    ClearPathName();
    SetTitle(manager_ ? manager_->untitledTitle() : std::u16string(u"Untitled"));
    return true;
}

bool FrameDocument::OnOpenDocument(const std::u16string&) {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool FrameDocument::OnSaveDocument(const std::u16string&) {
    SetModifiedFlag(false);
    return true;
}

bool FrameDocument::DoSave(const std::u16string& path, bool replace) {
    std::u16string target = path;
    if (target.empty()) {
        // The title is the name suggested in the Save As prompt.
        target = title_;
        if (!manager_ || !manager_->DoPromptFileName(target, true))
            return false;
    }
    if (!OnSaveDocument(target))
        return false;
    // Reached only after a successful save; with replace false the document keeps its old path and
    // title.
    if (replace)
        SetPathName(target);
    return true;
}

bool FrameDocument::DoFileSave() {
    return DoSave(path_, true);
}

void FrameDocument::SetPathName(const std::u16string& path) {
    path_ = path;
    // For "C:\dir\a.x" the last separator is at 6, so the title is "a.x".
    const std::size_t cut = path.find_last_of(u"\\/");
    SetTitle(cut == std::u16string::npos ? path : path.substr(cut + 1));
}

void FrameDocument::ClearPathName() {
    path_.clear();
    ++pathClears_;
}

void FrameDocument::SetTitle(const std::u16string& title) {
    title_ = title;
    if (manager_)
        manager_->titleChanged(*this);
}
