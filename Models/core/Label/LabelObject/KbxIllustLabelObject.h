#pragma once
// IllustLabelObject (kind 4): a line, rectangle or ellipse; its shape is fixed when it is made or loaded.

#include "Models/core/Label/LabelObject/KbxKindLabelObject.h"

class IllustLabelObject : public KindLabelObject<LabelObjectKind::Illust, IllustProperty> {
public:
    static constexpr std::int32_t kLine = 1;
    static constexpr std::int32_t kRectangle = 2;
    static constexpr std::int32_t kEllipse = 3;

    // The shape pointed to, or 0 without one.
    explicit IllustLabelObject(const std::int32_t* shape = nullptr);
    // The creation argument is an optional const std::int32_t* shape.
    static RefPtr<LabelObject> create(const void* creationArgument);

    std::int32_t shape() const { return shape_; }
    std::uint32_t loadSerializeData(Serializer& reader, bool countObjects) override;

protected:
    std::uint64_t ownDataSize() const override { return 4; }
    std::uint32_t serializeOwnData(Serializer& writer) const override { return writer.write(shape_); }

private:
    std::int32_t shape_ = 0;
};
