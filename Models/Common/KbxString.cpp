/*
 * Keeps a text together with a list of style records, one per UTF-16 unit, and stores both through
 * a Serializer. The editing methods resize the list along with the text, and getAttribute derives
 * runs of equal style by comparing neighbours, since runs are not stored. The stream holds the
 * text, the record count and then the records in order; storedSize must add up the same bytes that
 * serialize writes. Loading builds a new text and list beside the old ones and replaces both at
 * the end.
 */
#include "Models/Common/KbxString.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/SerializerFields.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr std::u16string_view kWriteFailed = u"[3003] Failed to Write Serialize Data";
constexpr std::u16string_view kReadFailed = u"[3004] Failed to Read Serialize Data";
constexpr std::u16string_view kAllocFailed = u"[1005] Failed to Allocate Memory";

} // namespace

// fontWidth is left out, so characters of different widths can share a run when the rest of their
// style matches.
bool KBXStringAttribute::sameRun(const KBXStringAttribute& o) const {
    return fieldLinkMark == o.fieldLinkMark && faceName.samePresentText(o.faceName) &&
           fullName.samePresentText(o.fullName) && fontStyle == o.fontStyle && pointSize == o.pointSize &&
           effect == o.effect && underline == o.underline && strikeout == o.strikeout &&
           horizontalAlign == o.horizontalAlign && verticalAlign == o.verticalAlign && inverse == o.inverse &&
           charSet == o.charSet;
}

// Unlike sameRun this also compares fontWidth, so two records of one run may still be unequal
// here.
bool operator==(const KBXStringAttribute& a, const KBXStringAttribute& b) {
    return a.fieldLinkMark == b.fieldLinkMark && a.faceName == b.faceName && a.fullName == b.fullName &&
           a.fontStyle == b.fontStyle && a.pointSize == b.pointSize && a.effect == b.effect &&
           a.underline == b.underline && a.strikeout == b.strikeout &&
           a.horizontalAlign == b.horizontalAlign && a.verticalAlign == b.verticalAlign &&
           a.inverse == b.inverse && a.charSet == b.charSet && a.fontWidth == b.fontWidth;
}

// Names cost two bytes per unit: lengths of 5 and 10 add 30 bytes to the fixed part.
std::uint64_t KBXStringAttribute::storedSize() const {
    return kFixedStoredSize + 2 * (std::uint64_t{faceName.length()} + fullName.length());
}

// withTextStyleFields supplies the style fields here and in loadSerializeData, so both sides take
// them from one list. fieldLinkMark is passed ahead of them in both places and must stay there.
std::uint32_t KBXStringAttribute::serialize(Serializer& writer) const {
    const std::uint32_t result = withTextStyleFields(
        *this, [&](const auto&... values) { return writeFields(writer, fieldLinkMark, values...); });
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
    return result;
}

std::uint32_t KBXStringAttribute::loadSerializeData(Serializer& reader) {
    // Reads on a writer do nothing and return 0, so without this test the record would be replaced
    // by a fresh one.
    if (reader.isWriter())
        return kbx::kResultOk;
    KBXStringAttribute loaded;
    const std::uint32_t result = withTextStyleFields(
        loaded, [&](auto&... values) { return readFields(reader, loaded.fieldLinkMark, values...); });
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogReadFailed);
        return result;
    }
    *this = std::move(loaded);
    return kbx::kResultOk;
}

// Existing records keep their place from the front, and record styles just the added characters.
// Going from 3 to 5 characters appends two records; going from 5 to 3 drops the last two.
void KBXString::initialize(const char16_t* text, const KBXStringAttribute* record) {
    text_.assign(text);
    const std::size_t n = text_.length();
    if (records_.size() > n) {
        records_.resize(n);
        return;
    }
    // A copy: the given record may be one of this string's own, which growing the list would move.
    const KBXStringAttribute fill = record ? *record : KBXStringAttribute();
    try {
        records_.reserve(n);
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return;
    }
    while (records_.size() < n)
        records_.push_back(fill);
}

// Existing records stay aligned with the end of the text, the opposite of initialize. Going from 3
// to 5 characters puts two copies of the first record in front; going from 5 to 3 removes the
// first two.
void KBXString::setText(const char16_t* text) {
    const std::size_t m = wideLength(text);
    const std::size_t k = records_.size();
    if (m > k) {
        // An empty string has no first record to copy; it takes default records.
        const KBXStringAttribute first = records_.empty() ? KBXStringAttribute() : records_.front();
        records_.insert(records_.begin(), m - k, first);
    } else if (m < k) {
        records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(k - m));
    }
    // The text changes last, so if the insert throws, the old text is still there.
    text_.assign(text);
}

// The range is cut to the records that exist: start -2 with count 5 covers indexes 0 to 2. The
// 64-bit sum cannot overflow, and a negative count changes nothing.
void KBXString::setAttribute(std::int32_t start, std::int32_t count, KBXStringAttribute record) {
    const std::int64_t first = std::max<std::int64_t>(start, 0);
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{start} + count, std::ssize(records_));
    for (std::int64_t i = first; i < end; ++i) {
        auto& target = records_[static_cast<std::size_t>(i)];
        // The width belongs to the character and not to the style, so each target keeps its own.
        // record is a by-value copy, which makes it free to change here.
        record.fontWidth = target.fontWidth;
        target = record;
    }
}

// The run is counted from index onwards, not from where the style began. With styles A A B B B,
// index 1 gives 1 and index 2 gives 3, so adding runLength to index reaches the next run. The
// returned fontWidth is that of index alone.
KBXStringAttribute KBXString::getAttribute(std::int32_t index, std::int32_t* runLength) const {
    if (index < 0 || static_cast<std::size_t>(index) >= records_.size()) {
        // Outside the records: a run of one, so that a walk over the text still ends.
        if (runLength)
            *runLength = 1;
        return KBXStringAttribute();
    }
    const auto& base = records_[static_cast<std::size_t>(index)];
    std::size_t next = static_cast<std::size_t>(index) + 1;
    while (next < records_.size() && base.sameRun(records_[next]))
        ++next;
    if (runLength)
        *runLength = static_cast<std::int32_t>(next - static_cast<std::size_t>(index));
    return base;
}

std::uint64_t KBXString::storedSize() const {
    // The 8 bytes are the text's byte count and the record count, 4 each.
    std::uint64_t size = 8 + 2 * std::uint64_t{text_.length()};
    for (const auto& record : records_)
        size += record.storedSize();
    return size;
}

std::uint32_t KBXString::serialize(Serializer& writer) const {
    if (records_.size() > std::numeric_limits<std::uint32_t>::max()) {
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
        return kbx::kResultNoMemory;
    }
    const auto count = static_cast<std::uint32_t>(records_.size());
    std::uint32_t result = writeFields(writer, text_, count);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
        return result;
    }
    for (const auto& record : records_) {
        if ((result = record.serialize(writer)) != kbx::kResultOk)
            return result;
    }
    return kbx::kResultOk;
}

// Meant for two calls: with a null buffer it puts the needed size into *size, and with a buffer it
// takes *size as the capacity and leaves it unchanged. A buffer that is too small fails, with the
// part that fitted already written.
std::uint32_t KBXString::serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const {
    if (!size)
        return kbx::kResultBadArgument;
    if (!buffer) {
        const std::uint64_t measured = storedSize();
        if (measured > std::numeric_limits<std::uint32_t>::max()) {
            KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
            return kbx::kResultNoMemory;
        }
        *size = static_cast<std::uint32_t>(measured);
        return kbx::kResultOk;
    }
    auto writer = Serializer::memoryWriter(buffer, *size);
    return serialize(writer);
}

std::uint32_t KBXString::loadSerializeData(Serializer& reader) {
    if (reader.isWriter())
        return kbx::kResultOk;
    OwnedWideString text;
    std::uint32_t count = 0;
    std::uint32_t result = readFields(reader, text, count);
    // Every record takes at least its fixed bytes, so a count beyond what is left is damage.
    if (result == kbx::kResultOk)
        result = reader.requireAvailable(std::uint64_t{count} * KBXStringAttribute::kFixedStoredSize);
    // One record per character is what every writer keeps; other counts would send the drawing side past
    // its records.
    if (result == kbx::kResultOk && count != text.length())
        result = kbx::kResultBadFile;
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogReadFailed);
        return result;
    }
    std::vector<KBXStringAttribute> records;
    try {
        records.reserve(count);
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return kbx::kResultNoMemory;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        KBXStringAttribute record;
        if ((result = record.loadSerializeData(reader)) != kbx::kResultOk)
            return result;
        records.push_back(std::move(record));
    }
    // Earlier returns have touched neither member, so a failed load keeps the old string. The
    // count was checked against the text length, so the new pair again has one record per
    // character.
    text_ = std::move(text);
    records_ = std::move(records);
    return kbx::kResultOk;
}
