/*
 * Turns two points and a kind number into a new label object with its place, size, anchor corner
 * and name filled in. objectCreate takes the kind's creator from the shared table, lets
 * modelObjectCreator fill an entry that is still empty, and runs the creator. A filled entry is
 * not replaced here, so a creator has to be in the table before its kind is first asked for; after
 * that the model's own creator occupies the slot.
 */
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/core/Label/LabelObject/KbxAddressLabelObject.h"
#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxDateTimeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxFrameLabelObject.h"
#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "Models/core/Label/LabelObject/KbxRootLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"

#include <algorithm>

std::array<LabelObjectCreator, kObjectKindSlots> ObjectDidovavTable{};

LabelObjectCreator modelObjectCreator(std::int32_t kind) {
    switch (kind) {
    case LabelObjectKind::Text:
        return &TextLabelObject::create;
    case LabelObjectKind::Picture:
        return &PictureLabelObject::create;
    case LabelObjectKind::Barcode:
        return &BarcodeLabelObject::create;
    case LabelObjectKind::Illust:
        return &IllustLabelObject::create;
    case LabelObjectKind::Frame:
        return &FrameLabelObject::create;
    case LabelObjectKind::DateTime:
        return &DateTimeLabelObject::create;
    case LabelObjectKind::Address:
        return &AddressLabelObject::create;
    case LabelObjectKind::Root:
        return &RootLabelObject::create;
    case LabelObjectKind::Group:
        return &GroupLabelObject::create;
    default:
        return nullptr;
    }
}

RefPtr<LabelObject> LabelObjectDidovav::objectCreate(LabelPoint first, LabelPoint second,
                                                     const char16_t* name, const void* creationArgument,
                                                     std::int32_t kind) {
    LabelObjectCreator creator = nullptr;
    // The range is tested before the index is formed, so a negative or too large kind leaves
    // creator null and ends in the logged failure below.
    if (kind >= 0 && static_cast<std::size_t>(kind) < kObjectKindSlots) {
        auto& entry = ObjectDidovavTable[static_cast<std::size_t>(kind)];
        // A slot whose kind the model does not know stays null and is looked up again on the next
        // call.
        if (!entry)
            entry = modelObjectCreator(kind);
        creator = entry;
    }
    RefPtr<LabelObject> object = creator ? creator(creationArgument) : nullptr;
    if (!object) {
        KBX_LOG_ERR(u"[1009] Failed to Create Label Object", u"", kbx::kLogAllocFailed);
        return nullptr;
    }
    // Position lives in the property record and is skipped without one, while size, corner and
    // name belong to the object itself.
    if (object->property) {
        object->property->x = std::min(first.x, second.x);
        object->property->y = std::min(first.y, second.y);
    }
    // Dragging from (30, 50) to (10, 80) stores position (10, 50), width 20 and height 30, and the
    // branch below picks corner 2. Equal coordinates take the >= side, so two identical points
    // give size 0 and corner 1.
    object->width = std::max(first.x, second.x) - std::min(first.x, second.x);
    object->height = std::max(first.y, second.y) - std::min(first.y, second.y);
    if (second.x >= first.x)
        object->anchorCorner = second.y >= first.y ? 1 : 3;
    else
        object->anchorCorner = second.y >= first.y ? 2 : 4;
    object->name.assign(name);
    return object;
}
