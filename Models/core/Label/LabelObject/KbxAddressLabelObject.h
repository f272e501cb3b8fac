#pragma once
// AddressLabelObject (kind 7): an address with the return address; no data of its own beyond its
// AddressProperty.

#include "Models/core/Label/LabelObject/KbxKindLabelObject.h"

class AddressLabelObject : public KindLabelObject<LabelObjectKind::Address, AddressProperty> {
public:
    AddressLabelObject();
    static RefPtr<LabelObject> create(const void* creationArgument);
};
