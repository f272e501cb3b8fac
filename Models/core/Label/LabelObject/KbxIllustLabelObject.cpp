/*
 * Makes illust objects and reads back their shape number, the four bytes stored after the common
 * fields.
 */
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"

IllustLabelObject::IllustLabelObject(const std::int32_t* shape)
    : KindLabelObject(__FILE_NAME__, u"Get User Default of Drawing Property:Call"),
      shape_(shape ? *shape : 0) {}

// The argument must be null or point to a std::int32_t; null gives shape 0, which is none of the
// named shapes.
RefPtr<LabelObject> IllustLabelObject::create(const void* creationArgument) {
    return createObjectLogged<IllustLabelObject>(__FILE_NAME__, __LINE__,
                                                 static_cast<const std::int32_t*>(creationArgument));
}

std::uint32_t IllustLabelObject::loadSerializeData(Serializer& reader, bool) {
    const std::uint32_t result = reader.read(shape_);
    if (result != kbx::kResultOk)
        KBX_LOG_OBJECT_READ_FAILED();
    return result;
}
