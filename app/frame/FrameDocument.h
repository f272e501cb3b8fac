#pragma once
// The document of the single-document framework: one object for the whole run, renewed in place by New and
// Open. The hooks carry the names the application's document overrides; the defaults do what a document
// without contents of its own needs.

#include "app/frame/CommandRouter.h"

#include <string>

class CCommandHistory;
class DocumentManager;

class FrameDocument : public CommandTarget {
public:
    FrameDocument() = default;
    FrameDocument(const FrameDocument&) = delete;
    FrameDocument& operator=(const FrameDocument&) = delete;
    ~FrameDocument() override = default;

    // New contents: DeleteContents, not modified, no path, the untitled title.
    virtual bool OnNewDocument();
    // The contents of a file: DeleteContents, not modified. The template sets the path afterwards unless the
    // document cleared it meanwhile (a template opened as untitled).
    virtual bool OnOpenDocument(const std::u16string& path);
    // Writes the contents; the default marks the document saved.
    virtual bool OnSaveDocument(const std::u16string& path);
    // Saves to path, asking for one when it is empty (Save As); replace makes it the document's path.
    virtual bool DoSave(const std::u16string& path, bool replace = true);
    // Save: to the document's own path, or as Save As without one.
    virtual bool DoFileSave();
    virtual void DeleteContents() {}

    virtual void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    bool IsModified() const { return modified_; }
    // The path and, from its file name, the title.
    virtual void SetPathName(const std::u16string& path);
    virtual void ClearPathName();
    virtual void SetTitle(const std::u16string& title);
    const std::u16string& GetPathName() const { return path_; }
    const std::u16string& GetTitle() const { return title_; }

    // The document's undo history; none by default.
    virtual CCommandHistory* GetCommandHistory() { return nullptr; }

    void setDocumentManager(DocumentManager* manager) { manager_ = manager; }
    DocumentManager* documentManager() const { return manager_; }
    // Counts ClearPathName calls, so the template sees whether an open cleared the path.
    unsigned pathClears() const { return pathClears_; }

private:
    DocumentManager* manager_ = nullptr;
    std::u16string path_;
    std::u16string title_;
    bool modified_ = false;
    unsigned pathClears_ = 0;
};
