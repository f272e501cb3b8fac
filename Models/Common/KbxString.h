#pragma once
// Styled text: a UTF-16 text plus one KBXStringAttribute record per character. Runs of equal look are not
// stored; they are found by comparing neighbouring records (KBXString::getAttribute).

#include "Models/Common/CRefObject.h"
#include "Models/Common/KbxModelCodes.h"
#include "Models/Common/KbxSerializer.h"
#include "Models/Common/ReplaceWideString.h"

#include <cstdint>
#include <vector>

// The look of one character. Stored as 13 values: 47 bytes plus twice the length of the two names.
class KBXStringAttribute {
public:
    static constexpr std::uint32_t kFixedStoredSize = 47;

    std::int32_t fieldLinkMark = 0; // 1: a field-link placeholder
    OwnedWideString faceName;
    OwnedWideString fullName;
    std::int32_t fontStyle = 0; // 0 regular, 1 italic, 2 bold, 3 bold italic
    std::uint16_t pointSize = 12;
    std::int32_t effect = 0;    // 0 none, 1 shadow, 2 outline, 3 character border
    std::int32_t underline = 0; // 0 none, 1 single, 2 double
    std::int32_t strikeout = 0; // 0 none, 1 single, 2 double
    std::int32_t horizontalAlign = kbx::kAlignLeft;
    std::int32_t verticalAlign = kbx::kAlignTop;
    std::uint8_t inverse = 0;
    std::uint32_t charSet = 1;
    std::int32_t fontWidth = 0; // 0: the font's own width

    // Both records belong to one run: every field equal but fontWidth, with both names present (a record
    // with a null face or full name is never in a run with another).
    bool sameRun(const KBXStringAttribute& other) const;
    // Every field equal (names compared as text).
    friend bool operator==(const KBXStringAttribute& a, const KBXStringAttribute& b);

    std::uint64_t storedSize() const;
    std::uint32_t serialize(Serializer& writer) const;
    // Reads the 13 values; on a failure the record keeps all of its former values.
    std::uint32_t loadSerializeData(Serializer& reader);
};

class KBXString {
public:
    // Sets the text; then removes surplus records at the end, or appends copies of record (the default record
    // when null) until there is one per character. Records already there keep their values.
    void initialize(const char16_t* text, const KBXStringAttribute* record = nullptr);
    // Replaces the text, keeping the records of the last characters: a longer text gets copies of the first
    // record in front, a shorter one loses records from the front.
    void setText(const char16_t* text);
    // Records start .. start + count - 1 take every field of record but their own fontWidth; indices outside
    // the list are ignored.
    void setAttribute(std::int32_t start, std::int32_t count, KBXStringAttribute record);
    // A copy of the record at index and, in runLength, the length of the run that starts there. An index
    // outside the records gives the default record and a run length of 0.
    KBXStringAttribute getAttribute(std::int32_t index, std::int32_t* runLength) const;

    const char16_t* getText() const { return text_.get(); }
    const OwnedWideString& text() const { return text_; }
    std::size_t length() const { return text_.length(); }
    const std::vector<KBXStringAttribute>& attributes() const { return records_; }

    friend bool operator==(const KBXString& a, const KBXString& b) {
        return a.text_ == b.text_ && a.records_ == b.records_;
    }

    // 8 + 2 x text length + the records' sizes (the largest value when that does not fit in 32 bits).
    std::uint64_t storedSize() const;
    std::uint32_t serialize(Serializer& writer) const;
    // Null buffer: size becomes the stored size. Otherwise writes into the buffer with size as its room.
    std::uint32_t serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const;
    // All or nothing: on a failure the string keeps its former text and records.
    std::uint32_t loadSerializeData(Serializer& reader);

private:
    OwnedWideString text_;
    std::vector<KBXStringAttribute> records_;
};
