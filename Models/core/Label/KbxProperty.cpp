#include "Models/core/Label/KbxProperty.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/SerializerFields.h"

#include <new>
#include <type_traits>
#include <typeinfo>

namespace {

constexpr std::u16string_view kWriteFailed = u"[3003] Failed to Write Serialize Data";
constexpr std::u16string_view kReadFailed = u"[3004] Failed to Read Serialize Data";
constexpr std::u16string_view kAllocFailed = u"[1005] Failed to Allocate Memory";

// Each record's own fields in their stored order (after the common part). One list serves writing, reading,
// measuring and comparing, so the four cannot drift apart.

struct TextFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return withTextStyleFields(r, [&](auto&... style) -> decltype(auto) {
            return f(r.postalFieldLink, r.postalBarcodeType, r.postalBarcodePosition, r.mailerId,
                     r.mailSerialNumber, r.barcodeIdentifier, r.serviceType, r.textControl, style...,
                     r.serialEnabled, r.serialReplace, r.serialStart, r.serialIncrement, r.serialLeadingZeros,
                     r.serialDigits, r.serialPrompt);
        });
    }
};

struct PictureFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return f(r.scaleMode, r.borderStyle, r.trackImageSize, r.imageSource, r.keepBrightness, r.brightness,
                 r.keepContrast, r.contrast, r.dither);
    }
};

struct IllustFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return f(r.lineType, r.lineWidth, r.keepAspect);
    }
};

struct DecoFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return f(r.frameName, r.keepAspect);
    }
};

// Items up to the field links; the MaxiCode tail is read only from data new enough to carry it.
struct BarcodeHeadFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return withShortFontFields(r, [&](auto&... font) -> decltype(auto) {
            return f(r.barcodeKind, r.barHeight, r.data, r.extraValue, r.barRatio, r.extraText, r.showText,
                     r.mode2D, r.security2D, font..., r.serialEnabled, r.serialReplace, r.serialStart,
                     r.serialIncrement, r.serialLeadingZeros, r.serialDigits, r.serialPrompt, r.fieldLinks);
        });
    }
};

struct BarcodeMaxiFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return f(r.maxiServiceClass, r.maxiCountryCode, r.maxiPostalCode, r.maxiServiceClassLink,
                 r.maxiCountryCodeLink, r.maxiPostalCodeLink);
    }
};

struct BarcodeFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return BarcodeHeadFields::apply(r, [&](auto&... head) -> decltype(auto) {
            return BarcodeMaxiFields::apply(
                r, [&](auto&... maxi) -> decltype(auto) { return f(head..., maxi...); });
        });
    }
};

struct DateTimeFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return withShortFontFields(r, [&](auto&... font) -> decltype(auto) {
            return f(r.dateSource, r.displayKind, r.dateFormat, r.stampValue, r.userValue, font...);
        });
    }
};

struct AddressFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return withShortFontFields(
            r, [&](auto&... font) -> decltype(auto) { return f(r.returnAddress, font...); });
    }
};

struct DateTimeValueFields {
    template <typename R, typename F> static decltype(auto) apply(R& r, F&& f) {
        return f(r.year, r.month, r.day, r.hour, r.minute);
    }
};

template <typename Fields, typename R> std::uint32_t writeOwnFields(Serializer& writer, const R& record) {
    return Fields::apply(record, [&](const auto&... values) { return writeFields(writer, values...); });
}

template <typename Fields, typename R> std::uint32_t readOwnFields(Serializer& reader, R& record) {
    return Fields::apply(record, [&](auto&... values) { return readFields(reader, values...); });
}

template <typename Fields, typename R> std::uint64_t ownStoredSize(const R& record) {
    return Fields::apply(record, [](const auto&... values) { return storedSizeOfFields(values...); });
}

template <typename Fields, typename R> bool ownFieldsEqual(const R& a, const R& b) {
    return Fields::apply(a, [&](const auto&... va) {
        return Fields::apply(b, [&](const auto&... vb) { return ((va == vb) && ...); });
    });
}

// The common part, then the record's own fields; one error line for the first value that fails.
template <typename Fields, typename R> std::uint32_t serializeRecord(Serializer& writer, const R& record) {
    std::uint32_t result = writeFields(writer, record.x, record.y, record.rotation);
    if (result == kbx::kResultOk)
        result = writeOwnFields<Fields>(writer, record);
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
    return result;
}

// Reads into a copy and keeps it only when every field arrived, so damaged data changes nothing.
template <typename R, typename ReadInto>
std::uint32_t loadAtomically(Serializer& reader, R& record, ReadInto read) {
    if (reader.isWriter())
        return kbx::kResultOk;
    R loaded(record);
    const std::uint32_t result = read(loaded);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogReadFailed);
        return result;
    }
    record = std::move(loaded);
    return kbx::kResultOk;
}

template <typename Fields, typename R> std::uint32_t loadOwnFields(Serializer& reader, R& record) {
    return loadAtomically(reader, record, [&](R& loaded) { return readOwnFields<Fields>(reader, loaded); });
}

template <typename R> std::unique_ptr<R> deserializeRecord(Serializer& reader) {
    std::unique_ptr<R> record(new (std::nothrow) R());
    if (!record) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogAllocFailed);
        return nullptr;
    }
    std::uint32_t result = kbx::kResultOk;
    if constexpr (std::is_base_of_v<CommonProperty, R>)
        result = record->CommonProperty::loadSerializeData(reader);
    if (result == kbx::kResultOk)
        result = record->loadSerializeData(reader);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogReadFailed);
        return nullptr;
    }
    return record;
}

template <typename R> void assignSameKind(R& target, const CommonProperty& source) {
    if (&source == &target)
        return;
    if (const auto* same = dynamic_cast<const R*>(&source))
        target = *same;
    else
        target.copyCommon(source);
}

template <typename R> bool equalsSameKind(const R& self, const CommonProperty& other) {
    const auto* same = dynamic_cast<const R*>(&other);
    return same && self == *same;
}

bool commonEqual(const CommonProperty& a, const CommonProperty& b) {
    return a.x == b.x && a.y == b.y && a.rotation == b.rotation;
}

} // namespace

// CommonProperty

void CommonProperty::copyCommon(const CommonProperty& source) {
    x = source.x;
    y = source.y;
    rotation = source.rotation;
}

bool CommonProperty::equals(const CommonProperty& other) const {
    return typeid(other) == typeid(*this) && commonEqual(*this, other);
}

std::uint32_t CommonProperty::serialize(Serializer& writer) const {
    const std::uint32_t result = writeFields(writer, x, y, rotation);
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
    return result;
}

std::uint32_t CommonProperty::loadSerializeData(Serializer& reader) {
    if (reader.isWriter())
        return kbx::kResultOk;
    float nx = 0, ny = 0;
    std::int32_t nrotation = 0;
    const std::uint32_t result = readFields(reader, nx, ny, nrotation);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogReadFailed);
        return result;
    }
    x = nx;
    y = ny;
    rotation = nrotation;
    return kbx::kResultOk;
}

std::uint32_t CommonProperty::serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const {
    if (!size)
        return kbx::kResultBadArgument;
    if (!buffer) {
        *size = kStoredSize;
        return kbx::kResultOk;
    }
    auto writer = Serializer::memoryWriter(buffer, *size);
    return CommonProperty::serialize(writer);
}

// LabelProperty

std::uint32_t LabelProperty::serialize(Serializer& writer) const {
    // The type id is held in 32 bits but stored in 16.
    const auto storedTypeId = static_cast<std::uint16_t>(labelTypeId);
    const std::uint32_t result = writeFields(writer, labelTypeAttributes, storedTypeId, currentSeries,
                                             extraFlag, orientation, labelForm, density, useOwnDensity);
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
    return result;
}

std::uint32_t LabelProperty::loadSerializeData(Serializer& reader) {
    return loadAtomically(reader, *this, [&](LabelProperty& loaded) {
        std::uint16_t storedTypeId = 0;
        const std::uint32_t result = readFields(reader, loaded.labelTypeAttributes, storedTypeId,
                                                loaded.currentSeries, loaded.extraFlag, loaded.orientation,
                                                loaded.labelForm, loaded.density, loaded.useOwnDensity);
        loaded.labelTypeId = storedTypeId;
        return result;
    });
}

std::unique_ptr<LabelProperty> LabelProperty::deserialize(Serializer& reader) {
    return deserializeRecord<LabelProperty>(reader);
}

// TextProperty

void TextProperty::assign(const CommonProperty& source) {
    assignSameKind(*this, source);
}
bool TextProperty::equals(const CommonProperty& other) const {
    return equalsSameKind(*this, other);
}
bool operator==(const TextProperty& a, const TextProperty& b) {
    return commonEqual(a, b) && ownFieldsEqual<TextFields>(a, b);
}
std::uint64_t TextProperty::storedSize() const {
    return kStoredSize + ownStoredSize<TextFields>(*this);
}
std::uint32_t TextProperty::serialize(Serializer& writer) const {
    return serializeRecord<TextFields>(writer, *this);
}
std::uint32_t TextProperty::loadSerializeData(Serializer& reader) {
    return loadOwnFields<TextFields>(reader, *this);
}
std::unique_ptr<TextProperty> TextProperty::deserialize(Serializer& reader) {
    return deserializeRecord<TextProperty>(reader);
}

// PictureProperty

void PictureProperty::assign(const CommonProperty& source) {
    assignSameKind(*this, source);
}
bool PictureProperty::equals(const CommonProperty& other) const {
    return equalsSameKind(*this, other);
}
bool operator==(const PictureProperty& a, const PictureProperty& b) {
    return commonEqual(a, b) && ownFieldsEqual<PictureFields>(a, b);
}
std::uint64_t PictureProperty::storedSize() const {
    return kStoredSize + ownStoredSize<PictureFields>(*this);
}
std::uint32_t PictureProperty::serialize(Serializer& writer) const {
    return serializeRecord<PictureFields>(writer, *this);
}
std::uint32_t PictureProperty::loadSerializeData(Serializer& reader) {
    return loadOwnFields<PictureFields>(reader, *this);
}
std::unique_ptr<PictureProperty> PictureProperty::deserialize(Serializer& reader) {
    return deserializeRecord<PictureProperty>(reader);
}

// IllustProperty

void IllustProperty::assign(const CommonProperty& source) {
    assignSameKind(*this, source);
}
bool IllustProperty::equals(const CommonProperty& other) const {
    return equalsSameKind(*this, other);
}
bool operator==(const IllustProperty& a, const IllustProperty& b) {
    return commonEqual(a, b) && ownFieldsEqual<IllustFields>(a, b);
}
std::uint64_t IllustProperty::storedSize() const {
    return kStoredSize + ownStoredSize<IllustFields>(*this);
}
std::uint32_t IllustProperty::serialize(Serializer& writer) const {
    return serializeRecord<IllustFields>(writer, *this);
}
std::uint32_t IllustProperty::loadSerializeData(Serializer& reader) {
    return loadOwnFields<IllustFields>(reader, *this);
}
std::unique_ptr<IllustProperty> IllustProperty::deserialize(Serializer& reader) {
    return deserializeRecord<IllustProperty>(reader);
}

// DecoProperty

void DecoProperty::assign(const CommonProperty& source) {
    assignSameKind(*this, source);
}
bool DecoProperty::equals(const CommonProperty& other) const {
    return equalsSameKind(*this, other);
}
bool operator==(const DecoProperty& a, const DecoProperty& b) {
    return commonEqual(a, b) && ownFieldsEqual<DecoFields>(a, b);
}
std::uint64_t DecoProperty::storedSize() const {
    return kStoredSize + ownStoredSize<DecoFields>(*this);
}
std::uint32_t DecoProperty::serialize(Serializer& writer) const {
    return serializeRecord<DecoFields>(writer, *this);
}
std::uint32_t DecoProperty::loadSerializeData(Serializer& reader) {
    return loadOwnFields<DecoFields>(reader, *this);
}
std::unique_ptr<DecoProperty> DecoProperty::deserialize(Serializer& reader) {
    return deserializeRecord<DecoProperty>(reader);
}

// BarcodeProperty

void BarcodeProperty::assign(const CommonProperty& source) {
    assignSameKind(*this, source);
}
bool BarcodeProperty::equals(const CommonProperty& other) const {
    return equalsSameKind(*this, other);
}
bool operator==(const BarcodeProperty& a, const BarcodeProperty& b) {
    return commonEqual(a, b) && ownFieldsEqual<BarcodeFields>(a, b);
}
std::uint64_t BarcodeProperty::storedSize() const {
    return kStoredSize + ownStoredSize<BarcodeFields>(*this);
}
std::uint32_t BarcodeProperty::serialize(Serializer& writer) const {
    return serializeRecord<BarcodeFields>(writer, *this);
}

std::uint32_t BarcodeProperty::loadSerializeData(Serializer& reader) {
    return loadAtomically(reader, *this, [&](BarcodeProperty& loaded) {
        std::uint32_t result = readOwnFields<BarcodeHeadFields>(reader, loaded);
        if (result != kbx::kResultOk)
            return result;
        const std::uint64_t version = reader.packedFormatVersion();
        if (version != 0 && version < kMaxiFieldsVersion) {
            loaded.maxiServiceClass.reset();
            loaded.maxiCountryCode.reset();
            loaded.maxiPostalCode.reset();
            loaded.maxiServiceClassLink = loaded.maxiCountryCodeLink = loaded.maxiPostalCodeLink = 0;
            return result;
        }
        return readOwnFields<BarcodeMaxiFields>(reader, loaded);
    });
}

std::unique_ptr<BarcodeProperty> BarcodeProperty::deserialize(Serializer& reader) {
    return deserializeRecord<BarcodeProperty>(reader);
}

// DateTimeValue

std::uint32_t DateTimeValue::serialize(Serializer& writer) const {
    const std::uint32_t result = writeOwnFields<DateTimeValueFields>(writer, *this);
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
    return result;
}

std::uint32_t DateTimeValue::loadSerializeData(Serializer& reader) {
    return loadOwnFields<DateTimeValueFields>(reader, *this);
}

std::uint32_t DateTimeValue::serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const {
    if (!size)
        return kbx::kResultBadArgument;
    if (!buffer) {
        *size = kStoredSize;
        return kbx::kResultOk;
    }
    auto writer = Serializer::memoryWriter(buffer, *size);
    return serialize(writer);
}

// DateTimeProperty

void DateTimeProperty::assign(const CommonProperty& source) {
    assignSameKind(*this, source);
}
bool DateTimeProperty::equals(const CommonProperty& other) const {
    return equalsSameKind(*this, other);
}
bool operator==(const DateTimeProperty& a, const DateTimeProperty& b) {
    return commonEqual(a, b) && ownFieldsEqual<DateTimeFields>(a, b);
}
std::uint64_t DateTimeProperty::storedSize() const {
    return kStoredSize + ownStoredSize<DateTimeFields>(*this);
}
std::uint32_t DateTimeProperty::serialize(Serializer& writer) const {
    return serializeRecord<DateTimeFields>(writer, *this);
}
std::uint32_t DateTimeProperty::loadSerializeData(Serializer& reader) {
    return loadOwnFields<DateTimeFields>(reader, *this);
}
std::unique_ptr<DateTimeProperty> DateTimeProperty::deserialize(Serializer& reader) {
    return deserializeRecord<DateTimeProperty>(reader);
}

// ReturnAddress

std::uint32_t ReturnAddress::serialize(Serializer& writer) const {
    const std::uint32_t result = writeFields(writer, name);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
        return result;
    }
    return text.serialize(writer);
}

std::uint32_t ReturnAddress::loadSerializeData(Serializer& reader) {
    return loadAtomically(
        reader, *this, [&](ReturnAddress& loaded) { return readFields(reader, loaded.name, loaded.text); });
}

// AddressProperty

void AddressProperty::assign(const CommonProperty& source) {
    assignSameKind(*this, source);
}
bool AddressProperty::equals(const CommonProperty& other) const {
    return equalsSameKind(*this, other);
}
bool operator==(const AddressProperty& a, const AddressProperty& b) {
    return commonEqual(a, b) && ownFieldsEqual<AddressFields>(a, b);
}
std::uint64_t AddressProperty::storedSize() const {
    return kStoredSize + ownStoredSize<AddressFields>(*this);
}
std::uint32_t AddressProperty::serialize(Serializer& writer) const {
    return serializeRecord<AddressFields>(writer, *this);
}
std::uint32_t AddressProperty::loadSerializeData(Serializer& reader) {
    return loadOwnFields<AddressFields>(reader, *this);
}
std::unique_ptr<AddressProperty> AddressProperty::deserialize(Serializer& reader) {
    return deserializeRecord<AddressProperty>(reader);
}
