/*
 * Carries what the property dialogs confirm into the undo history of the active document. Record
 * first tries to express a dialog as the kinds' own apply commands in one group, and falls back to
 * a single step that holds the whole states. New picture contents take a separate path through
 * recordPictureContents. installPropertyEditing connects these routes, which ask g_activeDocument
 * for the document at each use.
 */
#include "app/frame/PropertyEditing.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "app/commands/CCommand.h"
#include "app/commands/CCommandHistory.h"
#include "app/commands/EditCommands.h"
#include "app/editing/EditingPages.h"
#include "app/editing/ImageFiles.h"
#include "app/editing/property/ObjectControllerTable.h"
#include "app/editing/property/PropertyEditCommand.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/UImage.h"
#include "platform/paths/KnownFolders.h"

#include <cstdlib>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The document as the property dialogs see it.
class DocumentPropertyEditor final : public PropertyEditDocument {
public:
    explicit DocumentPropertyEditor(CKBXDoc& document) : document_(document) {}

    void Record(std::unique_ptr<PropertyEditCommand> command) override;
    void MoveObjects(LabelObject* object, int keepPlace) override {
        document_.MoveObjects(object, keepPlace);
    }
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

    void Execute() override {
        run([this] { command_->Execute(editor_); });
    }
    void Undo() override {
        run([this] { command_->Undo(editor_); });
    }
    void Redo() override {
        run([this] { command_->Redo(editor_); });
    }

private:
    // Views are refreshed after the step has run, in all three directions, so they draw the new
    // state.
    template <typename Step> void run(Step step) {
        step();
        editor_.document().UpdateAllViews();
    }

    // The command has its own editor instead of sharing g_editor, which is replaced when another
    // document becomes active while this command may still sit in a history. It refers to the
    // document, which must therefore outlive the command.
    DocumentPropertyEditor editor_;
    std::unique_ptr<PropertyEditCommand> command_;
};

// The kind's apply command for an object's new property record; null for a kind that has none here (the
// text's runs and the group's members need the whole-state step below).
CCommand* applyCommandFor(CKBXDoc& document, LabelObject* object, const CommonProperty& property) {
    // The tag only carries the command type into the lambda; its value is unused. A property
    // record of another type makes the cast null, and the result is then null as for a kind
    // without a command.
    const auto make = [&](auto* typed, auto tag) -> CCommand* {
        using Command = typename decltype(tag)::type;
        return typed ? new Command(&document, object, *typed) : nullptr;
    };
    switch (object->getObjectKind()) {
    case LabelObjectKind::DateTime:
        return make(dynamic_cast<const DateTimeProperty*>(&property),
                    std::type_identity<CCmdApplyDateTimeProperty>{});
    case LabelObjectKind::Picture:
        return make(dynamic_cast<const PictureProperty*>(&property),
                    std::type_identity<CCmdApplyPictureProperty>{});
    case LabelObjectKind::Barcode:
        return make(dynamic_cast<const BarcodeProperty*>(&property),
                    std::type_identity<CCmdApplyBarcodeProperty>{});
    case LabelObjectKind::Illust:
        return make(dynamic_cast<const IllustProperty*>(&property),
                    std::type_identity<CCmdApplyIllustProperty>{});
    case LabelObjectKind::Frame:
        return make(dynamic_cast<const DecoProperty*>(&property),
                    std::type_identity<CCmdApplyFrameProperty>{});
    case LabelObjectKind::Address:
        return make(dynamic_cast<const AddressProperty*>(&property),
                    std::type_identity<CCmdApplyAddressProperty>{});
    default:
        return nullptr;
    }
}

// The dialog's steps as the kind's apply commands, turns and moves in one undo group; false (nothing done)
// when a step's kind has no apply command.
bool recordAsApplyCommands(CKBXDoc& document, CCommandHistory& history, const PropertyEditCommand& command) {
    // All property commands are made before any is added to the history. A kind without one can
    // thus still refuse the whole dialog while the document is untouched, and Record can take the
    // other way.
    std::vector<RefPtr<CCommand>> applies;
    for (const PropertyEditCommand::Step& step : command.steps()) {
        if (!step.property) {
            // The empty entry keeps applies[i] in line with steps()[i] for a step that only turns
            // or moves its object.
            applies.emplace_back();
            continue;
        }
        CCommand* apply = applyCommandFor(document, step.object.get(), *step.property);
        if (!apply)
            return false;
        // Adopting takes over the reference the new command was born with, so an early return also
        // frees the commands made so far.
        applies.push_back(RefPtr<CCommand>::adopt(apply));
    }
    // Inside the group of the event that ran the dialog, when there is one (the picture's new contents are
    // already in it).
    const bool ownGroup = !history.IsGroupOpen();
    if (ownGroup)
        history.BeginGroup();
    for (std::size_t i = 0; i < command.steps().size(); ++i) {
        const PropertyEditCommand::Step& step = command.steps()[i];
        LabelObject* object = step.object.get();
        if (applies[i]) {
            // Within a step the order is property, turn, move.
            history.AddCommand(applies[i].get());
            // The address and date-time commands leave the first drawing to the dialog.
            const std::int32_t kind = object->getObjectKind();
            if (kind == LabelObjectKind::Address || kind == LabelObjectKind::DateTime)
                if (CWinLabelObject* drawing = CWinLabelObject::from(object))
                    drawing->UpdateContents();
        }
        // The history takes its own reference, so the one from new is dropped here; without the
        // release the command would never be freed.
        const auto add = [&history](CCommand* made) {
            history.AddCommand(made);
            made->release();
        };
        if (step.rotate)
            add(new CCmdRotation(&document, object, step.rotation));
        if (step.move)
            add(new CCmdMove(&document, object, step.x, step.y, 1.0f, 1));
    }
    // A group opened by the caller stays open, since closing it here would split the caller's
    // single undo step.
    if (ownGroup)
        history.EndGroup();
    return true;
}

void DocumentPropertyEditor::Record(std::unique_ptr<PropertyEditCommand> command) {
    // A dialog that changed nothing leaves no undo step and does not mark the document as
    // modified.
    if (!command || command->empty())
        return;
    // The command is only lent to recordAsApplyCommands, so after a refusal it is still whole and
    // can be moved into the fallback step.
    if (CCommandHistory* history = document_.GetCommandHistory();
        history && recordAsApplyCommands(document_, *history, *command)) {
        document_.UpdateAllViews();
        document_.SetModifiedFlag(true);
        return;
    }
    auto* step = new CCmdPropertyDialog(document_, std::move(command));
    if (CCommandHistory* history = document_.GetCommandHistory()) {
        history->AddCommand(step); // executes it and takes its own reference
    } else {
        // Without a history the step runs once and is freed by the release below, so the change
        // cannot be undone.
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
    // The editor is kept while the same document stays active. The pointer returned is good only
    // until the active document changes or the provider is installed anew.
    if (!g_editor || &g_editor->document() != document)
        g_editor = std::make_unique<DocumentPropertyEditor>(*document);
    return g_editor.get();
}

// The picture source page's new image as a change of the lead picture's contents, in the dialog's undo
// group. A clip art is embedded from the clip-art folder; false when it cannot be read.
bool recordPictureContents(LabelObject* lead, PictureSourceData& source) {
    CKBXDoc* document = g_activeDocument ? g_activeDocument() : nullptr;
    // With no document or object there is nothing to record, and that is no failure; false is kept
    // for an image that cannot be turned into contents.
    if (!document || !lead)
        return true;
    if (source.sourceKind == 4) {
        std::u16string name = source.filePath.toStdU16String();
        const auto* picture = dynamic_cast<const PictureLabelObject*>(lead);
        const PictureProperty* own = picture ? picture->kindProperty() : nullptr;
        // When the page names no file, the picture's own stored path is used, but only if its
        // image source is 1 or 4.
        if (name.empty() && own && (own->imageSource == 1 || own->imageSource == 4) &&
            picture->imagePath.get())
            name = picture->imagePath.get();
        // A name from a label file is taken only as a file of the clip-art folder itself.
        std::u16string folder;
        if (!editing::isBareFileName(name) || !getAppDataFolder(folder))
            return false;
        folder += u"\\Clipart\\";
        folder += name;
        // The folder is put together as Windows text and mapped to a Linux path only here, at the
        // end.
        source.filePath = QString::fromStdU16String(platform::toNativePath(folder).u16string());
        // source belongs to the caller, who sees the new path, kind and flag even if the load
        // below fails.
        source.sourceKind = 0;
        source.flag = 1;
        if (!editing::loadImageFile(source.filePath, source.image))
            return false;
    }
    // Read after the clip-art branch on purpose: a clip art arrives here as kind 0, no longer 4.
    const std::int32_t kind = source.sourceKind;
    PictureImageBlock block;
    std::u16string path;
    // Either the path or the pixel block is filled, depending on whether the kind keeps its path.
    if (CCmdChangePictureContents::keepsPath(kind)) {
        path = platform::toWindowsPath(std::filesystem::path(source.filePath.toStdString()));
    } else {
        RawGrayImage* raw = UImage::CreateRawImage(&source.image, 0);
        if (!raw)
            return false;
        block.width = raw->width;
        block.height = raw->height;
        // The pixels are copied out before the raw image is freed; it is released with free, not
        // delete.
        block.bytes.assign(raw->pixels(), raw->pixels() + raw->pixelCount);
        std::free(raw);
        kbxlog::debug(QString::asprintf("Image Data (Width = %u, Height = %u, Size = %u)",
                                        unsigned(block.width), unsigned(block.height),
                                        unsigned(block.bytes.size()))
                          .toStdU16String());
    }
    // Exactly one of block and path is passed, and the other is null; an empty path selects the
    // block.
    auto* step = new CCmdChangePictureContents(document, lead, path.empty() ? &block : nullptr, kind,
                                               path.empty() ? nullptr : path.c_str());
    if (CCommandHistory* history = document->GetCommandHistory())
        history->AddCommand(step);
    else
        step->Execute();
    step->release();
    return true;
}

} // namespace

void installPropertyEditing(CKBXDoc* (*activeDocument)()) {
    g_activeDocument = activeDocument;
    // Drops the editor made for a document of the earlier provider. The next request makes a new
    // one.
    g_editor.reset();
    setActiveEditDocumentProvider(activeDocument ? &activeEditor : ActiveEditDocumentProvider{});
    // Null disconnects everything: the provider, the picture recorder and the view's property step
    // are all emptied.
    if (!activeDocument) {
        setPictureContentsRecorder({});
        CKBXView::setPropertyStep({});
        return;
    }
    setPictureContentsRecorder(recordPictureContents);
    CKBXView::setPropertyStep([](std::int32_t kind, const std::vector<LabelObject*>& objects) {
        const ObjectControllerEntry* controller = FindObjectController(kind);
        // A kind without a controller or without an edit function, and an empty selection, answer
        // 0 without opening anything.
        if (!controller || !controller->editProperty || objects.empty())
            return 0;
        return controller->editProperty(objects) ? 1 : 0;
    });
}
