/*
 * Records content changes of label objects as commands on the active document's undo history and
 * supplies the label view with its create and edit steps. The installed function is asked for the
 * active document on each recorder request, and one shared recorder is bound to the answer. Its
 * changes go through add, which also marks the document modified. The two view steps find a
 * controller by object kind and hand it the first object of the list.
 */
#include "app/frame/ContentsEditing.h"

#include "Models/core/Label/LabelObject/KbxFrameLabelObject.h"
#include "app/commands/CCommandHistory.h"
#include "app/commands/EditCommands.h"
#include "app/editing/ObjectContents.h"
#include "app/editing/property/ObjectControllerTable.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/UImage.h"

namespace {

CKBXDoc* (*g_activeDocument)() = nullptr;

class DocumentContentsRecorder final : public ContentsRecorder {
public:
    void changePicture(LabelObject* object, const RawGrayImage& image, std::int32_t sourceKind,
                       const std::u16string& filePath) override {
        // The block is a copy on the stack that lasts until add returns. An image with pixelCount
        // 0 is passed as a null block, whatever its width and height, and an empty path as a null
        // pointer.
        PictureImageBlock block;
        block.width = image.width;
        block.height = image.height;
        block.bytes.assign(image.pixels(), image.pixels() + image.pixelCount);
        add(new CCmdChangePictureContents(document_, object, image.pixelCount ? &block : nullptr, sourceKind,
                                          filePath.empty() ? nullptr : filePath.c_str()));
    }
    void applyBarcode(LabelObject* object, const BarcodeProperty& record) override {
        history_->BeginGroup();
        add(new CCmdApplyBarcodeProperty(document_, object, record));
        history_->EndGroup();
    }
    void changeFrame(LabelObject* object, const std::u16string& oldName,
                     const std::u16string& newName) override {
        // The first keeps the old name for undo, the second carries the change: each takes the name the
        // object holds when it is added, so the new name goes in between.
        add(new CCmdChangeFrameContents(document_, object, oldName.c_str()));
        // For an object that is not a frame, or a frame without a property, this step is skipped
        // but both commands are still added.
        if (auto* frame = dynamic_cast<FrameLabelObject*>(object))
            if (DecoProperty* property = frame->kindProperty())
                property->frameName.assign(newName.c_str());
        add(new CCmdChangeFrameContents(document_, object, newName.c_str()));
    }
    void updateFormatToolBar() override {
        if (EditView* view = document_->GetFirstView())
            view->UpdateFormatToolBar();
    }

    // Points the recorder at a document, or returns null when there is no document or it has no
    // history. The recording methods use both pointers unchecked, so they may run only after a
    // bind that succeeded.
    DocumentContentsRecorder* bind(CKBXDoc* document) {
        document_ = document;
        history_ = document ? document->GetCommandHistory() : nullptr;
        return history_ ? this : nullptr;
    }

private:
    void add(CCommand* command) {
        history_->AddCommand(command);
        // The recorder gives up its own reference once the history has the command, so command
        // must not be used after this line.
        command->release();
        document_->SetModifiedFlag(true);
    }

    CKBXDoc* document_ = nullptr;
    CCommandHistory* history_ = nullptr;
};

// The recorder is a single static object, so a later call rebinds the one handed out earlier. Ask
// for it again for each edit instead of keeping the pointer.
ContentsRecorder* activeRecorder() {
    static DocumentContentsRecorder recorder;
    return recorder.bind(g_activeDocument ? g_activeDocument() : nullptr);
}

} // namespace

void installContentsEditing(CKBXDoc* (*activeDocument)()) {
    g_activeDocument = activeDocument;
    // A null function clears the recorder source and both view steps.
    if (!activeDocument) {
        setContentsRecorderSource(nullptr);
        CKBXView::setCreateStep({});
        CKBXView::setEditContentsStep({});
        return;
    }
    setContentsRecorderSource(&activeRecorder);
    InstallObjectContentsOperations();
    CKBXView::setCreateStep([](std::int32_t kind, const std::vector<LabelObject*>& objects) {
        const ObjectControllerEntry* entry = FindObjectController(kind);
        // A kind with no create function has nothing to ask the user, so the answer is 1 and the
        // new object is kept. Only a create function that returns false leads to 0, which discards
        // it.
        if (!entry || !entry->create || objects.empty())
            return 1;
        if (!entry->create(objects.front()))
            return 0;
        // The contents were written straight into the record: the drawing follows them.
        if (CWinLabelObject* drawing = CWinLabelObject::from(objects.front()))
            drawing->UpdateContents();
        return 1;
    });
    CKBXView::setEditContentsStep([](std::int32_t kind, const std::vector<LabelObject*>& objects) {
        const ObjectControllerEntry* entry = FindObjectController(kind);
        // Here the default is the reverse of the create step: with no controller, no edit function
        // or no object, nothing was edited and the result is 0.
        if (!entry || !entry->editContents || objects.empty())
            return 0;
        return entry->editContents(objects.front()) ? 1 : 0;
    });
}
