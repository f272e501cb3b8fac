#pragma once
// Field lists for record readers and writers: each value in order, stopping at the first that fails.

#include "Models/Common/KbxSerializer.h"

#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

inline std::uint32_t writeField(Serializer& writer, const std::vector<std::int32_t>& list);
inline std::uint32_t readField(Serializer& reader, std::vector<std::int32_t>& list);

// One value: a record with its own stored form, or a value of the Serializer.
template <typename V> std::uint32_t writeField(Serializer& writer, const V& value) {
    if constexpr (requires { value.serialize(writer); })
        return value.serialize(writer);
    else
        return writer.write(value);
}

template <typename V> std::uint32_t readField(Serializer& reader, V& value) {
    if constexpr (requires { value.loadSerializeData(reader); })
        return value.loadSerializeData(reader);
    else
        return reader.read(value);
}

// Writes the values in order; the first non-zero result ends the list and is returned.
template <typename... V> std::uint32_t writeFields(Serializer& writer, const V&... values) {
    std::uint32_t result = kbx::kResultOk;
    (void)((result = writeField(writer, values), result == kbx::kResultOk) && ...);
    return result;
}

// Reads the values in order; the first non-zero result ends the list and is returned.
template <typename... V> std::uint32_t readFields(Serializer& reader, V&... values) {
    std::uint32_t result = kbx::kResultOk;
    (void)((result = readField(reader, values), result == kbx::kResultOk) && ...);
    return result;
}

// The 12 values that follow the first one (field-link mark or text control) in a text-style group, in their
// stored order.
template <typename R, typename F> decltype(auto) withTextStyleFields(R& record, F&& apply) {
    return apply(record.faceName, record.fullName, record.fontStyle, record.pointSize, record.effect,
                 record.underline, record.strikeout, record.horizontalAlign, record.verticalAlign,
                 record.inverse, record.charSet, record.fontWidth);
}

// The short font group of the barcode, date-time and address records, in its stored order.
template <typename R, typename F> decltype(auto) withShortFontFields(R& record, F&& apply) {
    return apply(record.faceName, record.fullName, record.fontStyle, record.pointSize, record.horizontalAlign,
                 record.verticalAlign, record.charSet, record.fontWidth);
}

// A list of signed 32-bit values: a uint32 count, then the values.
inline std::uint32_t writeField(Serializer& writer, const std::vector<std::int32_t>& list) {
    if (list.size() > std::numeric_limits<std::uint32_t>::max())
        return kbx::kResultNoMemory;
    const auto count = static_cast<std::uint32_t>(list.size());
    std::uint32_t result = writer.write(count);
    for (std::size_t i = 0; result == kbx::kResultOk && i < list.size(); ++i)
        result = writer.write(list[i]);
    return result;
}

// Replaces the list by the values read; on a failure the list keeps its former values.
inline std::uint32_t readField(Serializer& reader, std::vector<std::int32_t>& list) {
    if (reader.isWriter())
        return kbx::kResultOk;
    std::uint32_t count = 0;
    std::uint32_t result = reader.read(count);
    if (result == kbx::kResultOk)
        result = reader.requireAvailable(std::uint64_t{count} * 4);
    if (result != kbx::kResultOk)
        return result;
    std::vector<std::int32_t> values;
    try {
        values.reserve(count);
    } catch (const std::bad_alloc&) {
        return kbx::kResultNoMemory;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t value = 0;
        if ((result = reader.read(value)) != kbx::kResultOk)
            return result;
        values.push_back(value);
    }
    list = std::move(values);
    return kbx::kResultOk;
}

inline std::uint64_t storedSizeOf(const OwnedWideString& text) {
    return 4 + 2 * std::uint64_t{text.length()};
}
inline std::uint64_t storedSizeOf(const std::vector<std::int32_t>& list) {
    return 4 + 4 * std::uint64_t{list.size()};
}
template <typename V> std::uint64_t storedSizeOf(const V& value) {
    if constexpr (std::is_arithmetic_v<V>)
        return sizeof(V);
    else
        return value.storedSize();
}

template <typename... V> std::uint64_t storedSizeOfFields(const V&... values) {
    return (std::uint64_t{0} + ... + storedSizeOf(values));
}
