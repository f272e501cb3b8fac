#pragma once
// The document manager and its one single-document template: it makes the document, the frame window and the
// view once, on the first New or Open, and renews the document in place afterwards.

#include "app/frame/FrameDocument.h"

#include <functional>
#include <memory>
#include <string>

class QMainWindow;

class DocumentManager {
public:
    struct Template {
        std::function<std::unique_ptr<FrameDocument>()> createDocument;
        // The frame window for the document (it makes its view); null when it cannot be made.
        std::function<QMainWindow*(FrameDocument&)> createFrame;
        std::u16string applicationTitle; // the frame's title after the document's
        std::u16string untitledTitle = u"Untitled";
    };

    explicit DocumentManager(Template documentTemplate);
    virtual ~DocumentManager();

    // New (null path) or Open: the document, or null when it could not be made or the open failed.
    FrameDocument* OpenDocumentFile(const std::u16string* path);
    FrameDocument* document() const { return document_.get(); }
    QMainWindow* frame() const { return frame_; }

    // Asks for a file name (save: for Save As); false when the user cancelled.
    virtual bool DoPromptFileName(std::u16string& path, bool save);

    const std::u16string& untitledTitle() const { return template_.untitledTitle; }
    // The frame's title follows the document's.
    void titleChanged(const FrameDocument& document);

private:
    Template template_;
    std::unique_ptr<FrameDocument> document_;
    QMainWindow* frame_ = nullptr; // owned by Qt's widget tree once made
};
