#include "Models/core/Label/LabelObject/KbxAddressLabelObject.h"

AddressLabelObject::AddressLabelObject()
    : KindLabelObject(__FILE_NAME__, u"Get User Default of Return-Address Property:Call") {}

RefPtr<LabelObject> AddressLabelObject::create(const void*) {
    return createObjectLogged<AddressLabelObject>(__FILE_NAME__, __LINE__);
}
