#include "Models/core/Label/LabelObject/KbxDateTimeLabelObject.h"

DateTimeLabelObject::DateTimeLabelObject()
    : KindLabelObject(__FILE_NAME__, u"Get User Default of Date-Time Property:Call") {}

RefPtr<LabelObject> DateTimeLabelObject::create(const void*) {
    return createObjectLogged<DateTimeLabelObject>(__FILE_NAME__, __LINE__);
}
