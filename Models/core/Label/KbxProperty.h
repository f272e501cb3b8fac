#pragma once
// Property records: the label-wide LabelProperty and one record per object kind, each derived from
// CommonProperty (position and rotation). Plain data with their stored forms; strings are owned and set as
// fresh copies. Object records write their common part first; reading takes two calls, the common part
// (CommonProperty::loadSerializeData) and then the record's own part (loadSerializeData).
//
// Every load is all or nothing: a record whose data fails to read keeps every value it had.

#include "Models/Common/KbxModelCodes.h"
#include "Models/Common/KbxSerializer.h"
#include "Models/Common/KbxString.h"
#include "Models/Common/ReplaceWideString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CommonProperty {
public:
    static constexpr std::uint32_t kStoredSize = 12;

    float x = 0;
    float y = 0;
    std::int32_t rotation = 0; // degrees: 0, 90, 180 or 270

    CommonProperty() = default;
    CommonProperty(const CommonProperty&) = default;
    CommonProperty(CommonProperty&&) = default;
    virtual ~CommonProperty() = default;
    // Copies only the common part (x, y, rotation).
    CommonProperty& operator=(const CommonProperty& source) {
        if (this != &source)
            copyCommon(source);
        return *this;
    }
    CommonProperty& operator=(CommonProperty&&) = default;

    virtual void copyCommon(const CommonProperty& source);
    // Every field of a record of the same kind; only the common part from a record of another kind.
    virtual void assign(const CommonProperty& source) { copyCommon(source); }
    // Same kind and every field equal (strings by text; null and empty alike, as stored).
    virtual bool equals(const CommonProperty& other) const;

    // Bytes the record's serialize writes, common part included.
    virtual std::uint64_t storedSize() const { return kStoredSize; }
    // The whole record: the common part, then the kind's own fields.
    virtual std::uint32_t serialize(Serializer& writer) const;
    // The common part only.
    std::uint32_t loadSerializeData(Serializer& reader);
    // Null buffer: size becomes 12. Otherwise the common part into the buffer, with size as its room.
    std::uint32_t serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const;
};

// Label-wide settings. Stored in 19 bytes, in an order other than the declared one.
class LabelProperty {
public:
    static constexpr std::uint32_t kStoredSize = 19;

    std::int32_t labelTypeAttributes = 0; // bit 0x10: the folded form is not allowed
    std::uint32_t labelTypeId = 0;        // stored in 16 bits
    std::uint8_t currentSeries = 0;
    std::uint8_t extraFlag = 0;
    std::int32_t orientation = kbx::kOrientationLandscape;
    std::int32_t labelForm = kbx::kLabelFormNormal;
    std::int16_t density = 0; // -5 .. +5
    std::uint8_t useOwnDensity = 0;

    friend bool operator==(const LabelProperty&, const LabelProperty&) = default;

    std::uint64_t storedSize() const { return kStoredSize; }
    std::uint32_t serialize(Serializer& writer) const;
    std::uint32_t loadSerializeData(Serializer& reader);
    // A new record read from the stream, or null when the data fails.
    static std::unique_ptr<LabelProperty> deserialize(Serializer& reader);
};

// Kind 1.
class TextProperty : public CommonProperty {
public:
    OwnedWideString postalFieldLink{u"NONE"}; // "NONE" or "FLD01" .. "FLD22"
    std::int32_t postalBarcodeType = 0;
    std::int32_t postalBarcodePosition = 0; // 0 not shown, 1 top, 2 bottom
    std::uint32_t mailerId = 0;
    std::uint32_t mailSerialNumber = 0;
    std::int32_t barcodeIdentifier = 0;
    std::int32_t serviceType = 700;
    // Text-style group: the fields of a KBXStringAttribute, with textControl in place of the field-link mark.
    std::int32_t textControl = 1; // 0 shrink to fit, else wrap
    OwnedWideString faceName;
    OwnedWideString fullName;
    std::int32_t fontStyle = 0;
    std::uint16_t pointSize = 12;
    std::int32_t effect = 0;
    std::int32_t underline = 0;
    std::int32_t strikeout = 0;
    std::int32_t horizontalAlign = kbx::kAlignLeft;
    std::int32_t verticalAlign = kbx::kAlignTop;
    std::uint8_t inverse = 0;
    std::uint32_t charSet = 1;
    std::int32_t fontWidth = 0;
    std::uint8_t serialEnabled = 0;
    OwnedWideString serialReplace;
    std::uint32_t serialStart = 1;
    std::uint32_t serialIncrement = 1;
    std::uint8_t serialLeadingZeros = 0;
    std::uint16_t serialDigits = 1;
    std::uint8_t serialPrompt = 0;

    void assign(const CommonProperty& source) override;
    bool equals(const CommonProperty& other) const override;
    friend bool operator==(const TextProperty& a, const TextProperty& b);
    std::uint64_t storedSize() const override;
    std::uint32_t serialize(Serializer& writer) const override;
    // The record's own part; the common part is read before by CommonProperty::loadSerializeData.
    std::uint32_t loadSerializeData(Serializer& reader);
    static std::unique_ptr<TextProperty> deserialize(Serializer& reader);
};

// Kind 2.
class PictureProperty : public CommonProperty {
public:
    std::int32_t scaleMode = 2;   // 0 actual size, 1 fit, 2 keep aspect and fit
    std::int32_t borderStyle = 0; // 0 none, 1 thin, 2 thick
    std::uint8_t trackImageSize = 0;
    std::int32_t imageSource =
        0; // 0 embedded, 1 file link, 2 screen capture, 3 clipboard, 4 clip art, 5 camera
    std::uint8_t keepBrightness = 1;
    std::int16_t brightness = 0;
    std::uint8_t keepContrast = 1;
    std::int16_t contrast = 0;
    std::int32_t dither = 2; // 0 threshold, 1 Floyd-Steinberg, 2 Burkes, 3 ordered

    void assign(const CommonProperty& source) override;
    bool equals(const CommonProperty& other) const override;
    friend bool operator==(const PictureProperty& a, const PictureProperty& b);
    std::uint64_t storedSize() const override;
    std::uint32_t serialize(Serializer& writer) const override;
    std::uint32_t loadSerializeData(Serializer& reader);
    static std::unique_ptr<PictureProperty> deserialize(Serializer& reader);
};

// Kind 4: lines, rectangles and ellipses.
class IllustProperty : public CommonProperty {
public:
    std::int32_t lineType = 1;  // pattern 1 .. 4
    std::int32_t lineWidth = 1; // code 1 .. 10 for 0.25 .. 4.00
    std::uint8_t keepAspect = 0;

    void assign(const CommonProperty& source) override;
    bool equals(const CommonProperty& other) const override;
    friend bool operator==(const IllustProperty& a, const IllustProperty& b);
    std::uint64_t storedSize() const override;
    std::uint32_t serialize(Serializer& writer) const override;
    std::uint32_t loadSerializeData(Serializer& reader);
    static std::unique_ptr<IllustProperty> deserialize(Serializer& reader);
};

// Kind 5: decoration frames.
class DecoProperty : public CommonProperty {
public:
    OwnedWideString frameName;
    std::uint8_t keepAspect = 0;

    void assign(const CommonProperty& source) override;
    bool equals(const CommonProperty& other) const override;
    friend bool operator==(const DecoProperty& a, const DecoProperty& b);
    std::uint64_t storedSize() const override;
    std::uint32_t serialize(Serializer& writer) const override;
    std::uint32_t loadSerializeData(Serializer& reader);
    static std::unique_ptr<DecoProperty> deserialize(Serializer& reader);
};

// Kind 3.
class BarcodeProperty : public CommonProperty {
public:
    // Files older than this version carry no MaxiCode fields (version 0: the current form).
    static constexpr std::uint64_t kMaxiFieldsVersion = Serializer::packVersion(1, 0, 0, 1);

    std::int32_t barcodeKind = 2; // 1 .. 20; 2 is Code 39
    std::uint16_t barHeight = 28; // points
    OwnedWideString data;
    std::uint16_t extraValue = 0;
    std::int32_t barRatio = 2; // 0 fixed, 1 1:2, 2 1:2.2, 3 1:2.5, 4 1:3
    OwnedWideString extraText;
    std::uint8_t showText = 1;
    std::int16_t mode2D = 0;
    std::int16_t security2D = -1;
    // Short font group.
    OwnedWideString faceName;
    OwnedWideString fullName;
    std::int32_t fontStyle = 0;
    std::uint16_t pointSize = 12;
    std::int32_t horizontalAlign = kbx::kAlignLeft;
    std::int32_t verticalAlign = kbx::kAlignTop;
    std::uint32_t charSet = 1;
    std::int32_t fontWidth = 0;
    std::uint8_t serialEnabled = 0;
    OwnedWideString serialReplace;
    std::uint32_t serialStart = 0;
    std::uint32_t serialIncrement = 0;
    std::uint8_t serialLeadingZeros = 0;
    std::uint16_t serialDigits = 0;
    std::uint8_t serialPrompt = 0;
    // Positions in data of its field-link placeholders, in text order.
    std::vector<std::int32_t> fieldLinks;
    OwnedWideString maxiServiceClass;
    OwnedWideString maxiCountryCode;
    OwnedWideString maxiPostalCode;
    std::uint16_t maxiServiceClassLink = 0; // 0: the text above; 1 .. 22: field FLD01 .. FLD22
    std::uint16_t maxiCountryCodeLink = 0;
    std::uint16_t maxiPostalCodeLink = 0;

    void assign(const CommonProperty& source) override;
    bool equals(const CommonProperty& other) const override;
    friend bool operator==(const BarcodeProperty& a, const BarcodeProperty& b);
    std::uint64_t storedSize() const override;
    std::uint32_t serialize(Serializer& writer) const override;
    // Reads the MaxiCode fields only from data of version 1.0.0.1 or later (or of no known version).
    std::uint32_t loadSerializeData(Serializer& reader);
    static std::unique_ptr<BarcodeProperty> deserialize(Serializer& reader);
};

// A moment (or, for an expiry date, an offset). Stored in 10 bytes.
class DateTimeValue {
public:
    static constexpr std::uint32_t kStoredSize = 10;

    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;

    DateTimeValue() = default;
    DateTimeValue(const DateTimeValue&) = default;
    DateTimeValue& operator=(const DateTimeValue&) = default;
    virtual ~DateTimeValue() = default;
    virtual void assign(const DateTimeValue& source) { *this = source; }
    friend bool operator==(const DateTimeValue& a, const DateTimeValue& b) {
        return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
               a.minute == b.minute;
    }

    std::uint64_t storedSize() const { return kStoredSize; }
    std::uint32_t serialize(Serializer& writer) const;
    std::uint32_t loadSerializeData(Serializer& reader);
    std::uint32_t serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const;
};

// Kind 6.
class DateTimeProperty : public CommonProperty {
public:
    std::int32_t dateSource = 1; // 1 stamped, 2 now, 3 user value, 18 now plus an offset
    std::int32_t displayKind = 1;
    std::int32_t dateFormat = 1;
    DateTimeValue stampValue;
    DateTimeValue userValue;
    OwnedWideString faceName;
    OwnedWideString fullName;
    std::int32_t fontStyle = 0;
    std::uint16_t pointSize = 12;
    std::int32_t horizontalAlign = kbx::kAlignLeft;
    std::int32_t verticalAlign = kbx::kAlignTop;
    std::uint32_t charSet = 1;
    std::int32_t fontWidth = 0;

    void assign(const CommonProperty& source) override;
    bool equals(const CommonProperty& other) const override;
    friend bool operator==(const DateTimeProperty& a, const DateTimeProperty& b);
    std::uint64_t storedSize() const override;
    std::uint32_t serialize(Serializer& writer) const override;
    std::uint32_t loadSerializeData(Serializer& reader);
    static std::unique_ptr<DateTimeProperty> deserialize(Serializer& reader);
};

// A return address: its list name and its styled lines.
class ReturnAddress {
public:
    OwnedWideString name;
    KBXString text;

    friend bool operator==(const ReturnAddress& a, const ReturnAddress& b) {
        return a.name == b.name && a.text == b.text;
    }

    std::uint64_t storedSize() const { return 4 + 2 * std::uint64_t{name.length()} + text.storedSize(); }
    std::uint32_t serialize(Serializer& writer) const;
    // All or nothing: the name is kept too when the styled text fails.
    std::uint32_t loadSerializeData(Serializer& reader);
};

// Kind 7.
class AddressProperty : public CommonProperty {
public:
    ReturnAddress returnAddress;
    OwnedWideString faceName;
    OwnedWideString fullName;
    std::int32_t fontStyle = 0;
    std::uint16_t pointSize = 12;
    std::int32_t horizontalAlign = kbx::kAlignLeft;
    std::int32_t verticalAlign = kbx::kAlignTop;
    std::uint32_t charSet = 1;
    std::int32_t fontWidth = 0;

    void assign(const CommonProperty& source) override;
    bool equals(const CommonProperty& other) const override;
    friend bool operator==(const AddressProperty& a, const AddressProperty& b);
    std::uint64_t storedSize() const override;
    std::uint32_t serialize(Serializer& writer) const override;
    std::uint32_t loadSerializeData(Serializer& reader);
    static std::unique_ptr<AddressProperty> deserialize(Serializer& reader);
};
