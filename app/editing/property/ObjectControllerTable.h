#pragma once
// The object controllers: per object kind the operations through which the label view creates an object,
// edits its contents and runs its property dialog, found in one fixed table by kind. A confirmed property
// dialog records one edit of the active document: every selected object gets its own property back with
// only the confirmed fields replaced, its rotation when the rotation is common or was chosen, and a single
// object its position.

#include "app/editing/property/CommonFieldMask.h"

#include <array>
#include <cstdint>
#include <vector>

class LabelObject;

// The view's selection, first selected first; all of one kind.
using ObjectSelection = std::vector<LabelObject*>;

struct ObjectControllerEntry {
    std::int32_t kind;
    std::uint32_t menuCaption; // string id of the context menu's first item
    bool (*create)(LabelObject* object);
    bool (*editContents)(LabelObject* object);
    bool (*editProperty)(const ObjectSelection& selection);
    CommonFieldMask (*getCommonMask)(const ObjectSelection& selection);
};

// Eight records, in search order: text, date-time, picture, barcode, drawing, frame, address, group. The
// create and edit-contents operations live with the editing dialogs above this library, which put them in
// with SetObjectContentsOperations; until then those slots are null.
extern std::array<ObjectControllerEntry, 8> ObjectControllerTable;
void SetObjectContentsOperations(std::int32_t kind, bool (*create)(LabelObject* object),
                                 bool (*editContents)(LabelObject* object));

// The first record of the kind; null when the kind has no controller.
const ObjectControllerEntry* FindObjectController(std::int32_t kind);

bool EditTextObjectProperty(const ObjectSelection& selection);
bool EditDateTimeObjectProperty(const ObjectSelection& selection);
bool EditPictureObjectProperty(const ObjectSelection& selection);
bool EditBarcodeObjectProperty(const ObjectSelection& selection);
bool EditDrawingObjectProperty(const ObjectSelection& selection);
bool EditFrameObjectProperty(const ObjectSelection& selection);
bool EditAddressObjectProperty(const ObjectSelection& selection);
bool EditGroupObjectProperty(const ObjectSelection& selection);

// Both words 0 for an empty selection.
CommonFieldMask GetTextObjectsCommonMask(const ObjectSelection& selection);
CommonFieldMask GetDateTimeObjectsCommonMask(const ObjectSelection& selection);
CommonFieldMask GetBarcodeObjectsCommonMask(const ObjectSelection& selection);
CommonFieldMask GetAddressObjectsCommonMask(const ObjectSelection& selection);
// The masks the picture, drawing, frame and group dialogs compute inline (the drawing's with its shape
// hints).
CommonFieldMask GetPictureObjectsCommonMask(const ObjectSelection& selection);
CommonFieldMask GetDrawingObjectsCommonMask(const ObjectSelection& selection);
CommonFieldMask GetFrameObjectsCommonMask(const ObjectSelection& selection);
CommonFieldMask GetGroupObjectsCommonMask(const ObjectSelection& selection);
