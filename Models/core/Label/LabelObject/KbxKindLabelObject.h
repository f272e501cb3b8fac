#pragma once
// What every drawable kind shares: its kind number, its property record class and its stored form (the head
// of LabelObject, then the kind's own data). A kind class derives from KindLabelObject<kind, record> and adds
// its own data; the drawing classes derive from the kind classes.

#include "Models/Common/KbxModelResult.h"
#include "Models/core/Label/LabelObject/KbxLabelObject.h"

#include <cstdint>
#include <memory>
#include <string_view>

template <std::int32_t Kind, typename Property> class KindLabelObject : public LabelObject {
public:
    using PropertyType = Property;
    static constexpr std::int32_t kKind = Kind;

    std::int32_t getObjectKind() const override { return Kind; }
    // The property record, or null when the object was made without a user default of its kind.
    Property* kindProperty() const { return propertyAs<Property>(); }

    std::uint64_t storedSize() const override { return headStoredSize() + ownDataSize(); }
    std::uint32_t serialize(Serializer& writer) const override {
        std::uint32_t result = serializeHead(writer, sourceFile_);
        if (result == kbx::kResultOk && (result = serializeOwnData(writer)) != kbx::kResultOk)
            logObjectWriteFailure(sourceFile_, __LINE__);
        return result;
    }
    // Kinds without data of their own read nothing.
    std::uint32_t loadSerializeData(Serializer&, bool) override { return kbx::kResultOk; }

protected:
    // sourceFile names the kind's source in its log lines; debugLine is its user default debug line.
    KindLabelObject(const char* sourceFile, std::u16string_view debugLine) : sourceFile_(sourceFile) {
        initializeKind(Kind, debugLine);
    }

    std::unique_ptr<CommonProperty> makeDefaultProperty() const override {
        return std::make_unique<Property>();
    }
    std::uint32_t loadPropertyPart(Serializer& reader) override {
        Property* record = kindProperty();
        return record ? record->loadSerializeData(reader) : kbx::kResultFailure;
    }
    virtual std::uint64_t ownDataSize() const { return 0; }
    virtual std::uint32_t serializeOwnData(Serializer&) const { return kbx::kResultOk; }

    const char* sourceFile_;
};
