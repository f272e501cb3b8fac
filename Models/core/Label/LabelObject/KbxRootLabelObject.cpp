/*
 * Creates and loads the root group, numbering it from the root kind's own counter, which the
 * constructor reads without advancing.
 */
#include "Models/core/Label/LabelObject/KbxRootLabelObject.h"

#include "Models/Common/KbxModelResult.h"

RootLabelObject::RootLabelObject() {
    objectNumber = objectSequenceCounters[LabelObjectKind::Root];
}

RefPtr<LabelObject> RootLabelObject::create(const void*) {
    return createObjectLogged<RootLabelObject>(__FILE_NAME__, __LINE__);
}

RefPtr<RootLabelObject> RootLabelObject::deserialize(Serializer& reader, bool countObjects) {
    RefPtr<LabelObject> loaded = loadKind(reader, LabelObjectKind::Root, countObjects);
    auto* root = dynamic_cast<RootLabelObject*>(loaded.get());
    // A failed load and an object of another type both give null here; otherwise the result shares
    // ownership before loaded lets go.
    return root ? RefPtr<RootLabelObject>::share(root) : nullptr;
}
