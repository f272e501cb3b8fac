#pragma once
// FrameLabelObject (kind 5): a decoration frame; no data of its own beyond its DecoProperty.

#include "Models/core/Label/LabelObject/KbxKindLabelObject.h"

class FrameLabelObject : public KindLabelObject<LabelObjectKind::Frame, DecoProperty> {
public:
    FrameLabelObject();
    static RefPtr<LabelObject> create(const void* creationArgument);
};
