#pragma once
// DateTimeLabelObject (kind 6): a date and time; no data of its own beyond its DateTimeProperty. Freezing
// the first drawing time into the property's stamp is the drawing side's and does not mark the document as
// modified.

#include "Models/core/Label/LabelObject/KbxKindLabelObject.h"

class DateTimeLabelObject : public KindLabelObject<LabelObjectKind::DateTime, DateTimeProperty> {
public:
    DateTimeLabelObject();
    static RefPtr<LabelObject> create(const void* creationArgument);
};
