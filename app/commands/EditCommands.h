#pragma once
// The edit commands: every change of a label that can be undone. Each captures in its constructor what it
// needs, captures the state to restore when it first executes, and applies the saved states on undo and redo.
// Positions and sizes are kept in label units (the caller's zoom divided out), so a step stays right when the
// zoom changes before it is undone. Documents and views are not counted: they outlive their history.

#include "Models/Common/KbxString.h"
#include "Models/Common/ReplaceWideString.h"
#include "Models/core/Label/KbxProperty.h"
#include "Models/core/Label/LabelObject/KbxAddressLabelObject.h"
#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxDateTimeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxFrameLabelObject.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "app/commands/CCommand.h"
#include "app/commands/EditDocument.h"
#include "app/commands/ObjectGeometry.h"
#include "app/commands/PropertyCopy.h"
#include "app/render/CWinTextLabelObject.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCmdAddObject : public CCommand {
public:
    CCmdAddObject(EditDocument* document, LabelObject* object);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    EditDocument* document_;
    int index_ = -1;
};

class CCmdRemoveObject : public CCommand {
public:
    CCmdRemoveObject(EditDocument* document, LabelObject* object);
    void Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }

    // Shared with CCmdAddObject, whose undo removes and whose redo puts back.
    static void remove(EditDocument* document, LabelObject* object, int& index);
    static void putBack(EditDocument* document, LabelObject* object, int index);

private:
    EditDocument* document_;
    int index_ = -1;
};

// clearOnUndo 0: clears the selection on execute and redo; 1: on undo only.
class CCmdDeselectAll : public CCommand {
public:
    CCmdDeselectAll(EditView* view, std::uint32_t clearOnUndo);
    void Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }

private:
    EditView* view_;
    std::uint32_t clearOnUndo_;
};

class CCmdMove : public CCommand {
public:
    CCmdMove(EditDocument* document, LabelObject* object, float x, float y, float scale,
             std::uint32_t keepPlace);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    EditDocument* document_;
    float newX_, newY_;
    float oldX_, oldY_;
    std::uint32_t keepPlace_;
    ObjectGeometry before_;
};

class CCmdResize : public CCommand {
public:
    CCmdResize(EditDocument* document, LabelObject* object, float width, float height, float scale);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    EditDocument* document_;
    float newWidth_, newHeight_;
    float oldWidth_, oldHeight_;
    ObjectGeometry before_;
};

class CCmdRotation : public CCommand {
public:
    CCmdRotation(EditDocument* document, LabelObject* object, std::int32_t degrees);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    EditDocument* document_;
    std::int32_t newRotation_;
    std::int32_t oldRotation_;
    // Turning back about the centre would not undo the placement after the turn.
    ObjectGeometry before_;
};

class CCmdChangeOrder : public CCommand {
public:
    CCmdChangeOrder(EditDocument* document, LabelObject* object, std::int32_t newIndex);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    EditDocument* document_;
    std::int32_t newIndex_;
    std::int32_t oldIndex_;
};

class CCmdGroup : public CCommand {
public:
    CCmdGroup(EditDocument* document, const std::vector<LabelObject*>& objects);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    EditDocument* document_;
    std::vector<RefPtr<LabelObject>> objects_;
    RefPtr<LabelObject> group_;
    std::int32_t index_ = -1;
    // Where each member stood before grouping: undo puts it back there, not only next to the group's place.
    std::vector<std::int32_t> memberIndexes_;
    // Making a group lays its members out anew; each step puts back the members' geometry of its state.
    std::vector<ObjectGeometry> membersBefore_;
    std::vector<ObjectGeometry> membersAfter_;
};

class CCmdUngroup : public CCommand {
public:
    CCmdUngroup(EditDocument* document, LabelObject* group);
    void Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }

private:
    EditDocument* document_;
    std::vector<RefPtr<LabelObject>> children_;
    RefPtr<LabelObject> group_;
    std::int32_t index_ = -1;
};

// The anchor corner of a drawing object (a line's start).
class CCmdChangeBeginPos : public CCommand {
public:
    CCmdChangeBeginPos(EditDocument* document, LabelObject* object, std::int32_t newCorner);
    void Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }

private:
    void apply(std::int32_t corner);

    EditDocument* document_;
    std::int32_t newCorner_;
    std::int32_t oldCorner_;
};

// One format-toolbar change of one object: the masked attribute groups of the new record.
class CCmdFormatTollbar : public CCommand {
public:
    CCmdFormatTollbar(LabelObject* object, EditView* view, EditDocument* document,
                      const TextFormatInfo& newInfo, std::uint64_t mask, const TextFormatInfo& oldInfo);
    void Execute() override;
    void Undo() override;
    void Redo() override;

    // The old record's format code rewritten so that applying it restores only the changed group.
    static std::uint32_t undoFormatCode(std::uint32_t oldCode, std::uint32_t newCode, std::uint64_t mask);

private:
    EditView* view_;
    EditDocument* document_;
    TextFormatInfo new_;
    std::uint64_t mask_;
    TextFormatInfo old_;
    std::unique_ptr<KBXString> savedText_;
};

// Built before a text object's text changes, added after: undo and redo swap the two texts.
class CCmdTextObjectChange : public CCommand {
public:
    CCmdTextObjectChange(EditDocument* document, LabelObject* object);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    EditDocument* document_;
    std::unique_ptr<KBXString> before_;
    std::unique_ptr<KBXString> after_;
};

class CCmdApplyLabelProperty : public CCommand {
public:
    CCmdApplyLabelProperty(EditDocument* document, const LabelProperty& property);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    void apply(const LabelProperty* property);

    EditDocument* document_;
    std::unique_ptr<LabelProperty> new_;
    std::unique_ptr<LabelProperty> old_;
};

// The refreshes a property kind asks for after each step.
struct PropertyStepUpdates {
    bool refreshOnExecute;
    bool refreshOnUndoRedo;
    bool toolbarOnUndoRedo;
};

// The property record of one object kind replaced by a copy of the given one.
template <typename Object, typename Record, Record* (*Copy)(Record*, const Record*),
          PropertyStepUpdates Updates>
class CCmdApplyProperty : public CCommand {
public:
    CCmdApplyProperty(EditDocument* document, LabelObject* object, const Record& property)
        : CCommand(object), document_(document), new_(Copy(nullptr, &property)) {}

    void Execute() override {
        Object* object = targetAs<Object>();
        if (!object)
            return;
        if (Record* record = object->kindProperty()) {
            old_.reset(Copy(old_.release(), record));
            Copy(record, new_.get());
            document_->SetModifiedFlag(true);
        }
        if (Updates.refreshOnExecute)
            refresh(object);
    }
    void Undo() override { step(old_.get()); }
    void Redo() override { step(new_.get()); }

private:
    void step(const Record* source) {
        Object* object = targetAs<Object>();
        if (!object)
            return;
        if (Record* record = object->kindProperty(); record && source) {
            Copy(record, source);
            document_->SetModifiedFlag(true);
        }
        if (Updates.refreshOnUndoRedo)
            refresh(object);
        if (Updates.toolbarOnUndoRedo)
            if (EditView* view = document_->GetFirstView())
                view->UpdateFormatToolBar();
    }
    static void refresh(LabelObject* object) {
        if (CWinLabelObject* drawing = CWinLabelObject::from(object))
            drawing->UpdateContents();
    }

    EditDocument* document_;
    std::unique_ptr<Record> new_;
    std::unique_ptr<Record> old_;
};

using CCmdApplyTextProperty = CCmdApplyProperty<TextLabelObject, TextProperty, &CopyTextProperty,
                                                PropertyStepUpdates{true, true, true}>;
using CCmdApplyBarcodeProperty = CCmdApplyProperty<BarcodeLabelObject, BarcodeProperty, &CopyBarcodeProperty,
                                                   PropertyStepUpdates{true, true, false}>;
using CCmdApplyIllustProperty = CCmdApplyProperty<IllustLabelObject, IllustProperty, &CopyIllustProperty,
                                                  PropertyStepUpdates{true, true, false}>;
using CCmdApplyPictureProperty = CCmdApplyProperty<PictureLabelObject, PictureProperty, &CopyPictureProperty,
                                                   PropertyStepUpdates{true, true, false}>;
using CCmdApplyFrameProperty = CCmdApplyProperty<FrameLabelObject, DecoProperty, &CopyDecoProperty,
                                                 PropertyStepUpdates{true, true, false}>;
// The address and date-time dialogs refresh the object themselves after the first execute; undo and redo
// have nobody else to redraw them.
using CCmdApplyAddressProperty = CCmdApplyProperty<AddressLabelObject, AddressProperty, &CopyAddressProperty,
                                                   PropertyStepUpdates{false, true, true}>;
using CCmdApplyDateTimeProperty =
    CCmdApplyProperty<DateTimeLabelObject, DateTimeProperty, &CopyDateTimeProperty,
                      PropertyStepUpdates{false, true, false}>;

// A picture's pixels as the object reports them.
struct PictureImageBlock {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

// A picture's contents: its source kind with either a file path (linked files and clip art) or pixels.
class CCmdChangePictureContents : public CCommand {
public:
    CCmdChangePictureContents(EditDocument* document, LabelObject* object, const PictureImageBlock* image,
                              std::int32_t sourceKind, const char16_t* filePath);
    void Execute() override;
    void Undo() override;
    void Redo() override;

    static bool keepsPath(std::int32_t sourceKind) { return sourceKind == 1 || sourceKind == 4; }

private:
    void apply(PictureLabelObject* object, std::int32_t kind, const PictureImageBlock* image,
               const OwnedWideString& path);
    static void refresh(LabelObject* object);

    EditDocument* document_;
    std::unique_ptr<PictureImageBlock> newImage_;
    std::int32_t newKind_;
    OwnedWideString newPath_;
    std::unique_ptr<PictureImageBlock> oldImage_;
    std::int32_t oldKind_ = 0;
    OwnedWideString oldPath_;
};

// A snapshot of a frame's package name; the frame controller adds one before and one after the change.
class CCmdChangeFrameContents : public CCommand {
public:
    CCmdChangeFrameContents(EditDocument* document, LabelObject* object, const char16_t* frameName);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    void apply(const OwnedWideString& name);

    EditDocument* document_;
    OwnedWideString nameA_;
    OwnedWideString nameB_;
};

// The label's default text object, by id.
class CCmdDefaultText : public CCommand {
public:
    CCmdDefaultText(EditDocument* document, const GUID& objectId);
    void Execute() override;
    void Undo() override;
    void Redo() override;

private:
    void apply(const GUID& id);

    EditDocument* document_;
    GUID new_;
    GUID old_;
};
