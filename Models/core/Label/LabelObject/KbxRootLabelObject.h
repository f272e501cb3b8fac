#pragma once
// RootLabelObject: the root group of a label's tree; a group with its own kind number and counter.

#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"

class RootLabelObject : public GroupLabelObject {
public:
    RootLabelObject();

    static RefPtr<LabelObject> create(const void* creationArgument);
    // The root's stored form at the reader's position; its tag is skipped without being looked at.
    static RefPtr<RootLabelObject> deserialize(Serializer& reader, bool countObjects);

    std::int32_t getObjectKind() const override { return LabelObjectKind::Root; }
};
