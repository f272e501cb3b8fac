/*
 * Creates the document and its frame on the first New or Open and reuses both afterwards. The
 * document reports title changes back here, and they reach the window once it exists.
 */
#include "app/frame/DocumentManager.h"

#include "app/frame/FileDialogs.h"

#include <QMainWindow>

DocumentManager::DocumentManager(Template documentTemplate) : template_(std::move(documentTemplate)) {}

DocumentManager::~DocumentManager() {
    // A destructor body runs before the members are destroyed, so the frame goes while document_
    // still exists.
    delete frame_;
}

FrameDocument* DocumentManager::OpenDocumentFile(const std::u16string* path) {
    if (!document_) {
        document_ = template_.createDocument ? template_.createDocument() : nullptr;
        if (!document_)
            return nullptr;
        document_->setDocumentManager(this);
    }
    // When the frame cannot be made, document_ stays, and the next call tries only the frame
    // again.
    if (!frame_) {
        frame_ = template_.createFrame ? template_.createFrame(*document_) : nullptr;
        if (!frame_)
            return nullptr;
    }
    if (!path || path->empty())
        return document_->OnNewDocument() ? document_.get() : nullptr;
    // If the count is 3 before the open and 4 after it, the path was cleared meanwhile and is not
    // set.
    const unsigned clearsBefore = document_->pathClears();
    if (!document_->OnOpenDocument(*path))
        return nullptr;
    // A document that cleared its path while opening (a template opened as untitled) keeps it cleared.
    if (document_->pathClears() == clearsBefore)
        document_->SetPathName(*path);
    return document_.get();
}

bool DocumentManager::DoPromptFileName(std::u16string& path, bool save) {
    return PromptForFile(frame_, path, save);
}

void DocumentManager::titleChanged(const FrameDocument& document) {
    if (!frame_)
        return;
    QString title = QString::fromStdU16String(document.GetTitle());
    if (!template_.applicationTitle.empty()) {
        if (!title.isEmpty())
            title += QStringLiteral(" - ");
        title += QString::fromStdU16String(template_.applicationTitle);
    }
    frame_->setWindowTitle(title);
}
