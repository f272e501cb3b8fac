/*
 * Makes frame objects and leaves storing and loading to KindLabelObject; the argument of create is
 * ignored.
 */
#include "Models/core/Label/LabelObject/KbxFrameLabelObject.h"

FrameLabelObject::FrameLabelObject()
    : KindLabelObject(__FILE_NAME__, u"Get User Default of Frame Property:Call") {}

RefPtr<LabelObject> FrameLabelObject::create(const void*) {
    return createObjectLogged<FrameLabelObject>(__FILE_NAME__, __LINE__);
}
