#include "app/frame/PropertyEditing.h"

#include "app/commands/CCommand.h"
#include "app/commands/CCommandHistory.h"
#include "app/editing/property/ObjectControllerTable.h"
#include "app/editing/property/PropertyEditCommand.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"

#include <memory>
#include <utility>

namespace {

// The document as the property dialogs see it.
class DocumentPropertyEditor final : public PropertyEditDocument {
public:
    explicit DocumentPropertyEditor(CKBXDoc& document) : document_(document) {}

    void Record(std::unique_ptr<PropertyEditCommand> command) override;
    void MoveObjects(LabelObject* object, int keepPlace) override { document_.MoveObjects(object, keepPlace); }
    void SetModifiedFlag() override { document_.SetModifiedFlag(true); }

    CKBXDoc& document() const { return document_; }

private:
    CKBXDoc& document_;
};

// One confirmed dialog in the history: its command puts back the exact states before and after.
class CCmdPropertyDialog final : public CCommand {
public:
    CCmdPropertyDialog(CKBXDoc& document, std::unique_ptr<PropertyEditCommand> command)
        : editor_(document), command_(std::move(command)) {}

    void Execute() override { run([this] { command_->Execute(editor_); }); }
    void Undo() override { run([this] { command_->Undo(editor_); }); }
    void Redo() override { run([this] { command_->Redo(editor_); }); }

private:
    template <typename Step> void run(Step step) {
        step();
        editor_.document().UpdateAllViews();
    }

    DocumentPropertyEditor editor_;
    std::unique_ptr<PropertyEditCommand> command_;
};

void DocumentPropertyEditor::Record(std::unique_ptr<PropertyEditCommand> command) {
    if (!command || command->empty())
        return;
    auto* step = new CCmdPropertyDialog(document_, std::move(command));
    if (CCommandHistory* history = document_.GetCommandHistory()) {
        history->AddCommand(step); // executes it and takes its own reference
    } else {
        step->Execute();
    }
    step->release();
    document_.SetModifiedFlag(true);
}

CKBXDoc* (*g_activeDocument)() = nullptr;
std::unique_ptr<DocumentPropertyEditor> g_editor;

PropertyEditDocument* activeEditor() {
    CKBXDoc* document = g_activeDocument ? g_activeDocument() : nullptr;
    if (!document) {
        g_editor.reset();
        return nullptr;
    }
    if (!g_editor || &g_editor->document() != document)
        g_editor = std::make_unique<DocumentPropertyEditor>(*document);
    return g_editor.get();
}

} // namespace

void installPropertyEditing(CKBXDoc* (*activeDocument)()) {
    g_activeDocument = activeDocument;
    g_editor.reset();
    setActiveEditDocumentProvider(activeDocument ? &activeEditor : ActiveEditDocumentProvider{});
    if (!activeDocument) {
        CKBXView::setPropertyStep({});
        return;
    }
    CKBXView::setPropertyStep([](std::int32_t kind, const std::vector<LabelObject*>& objects) {
        const ObjectControllerEntry* controller = FindObjectController(kind);
        if (!controller || !controller->editProperty || objects.empty())
            return 0;
        return controller->editProperty(objects) ? 1 : 0;
    });
}
