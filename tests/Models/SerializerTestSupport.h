#pragma once
// Helpers of the serializer and record tests: annotated hex, and writing a record through a memory writer
// sized by its own measure.

#include "Models/Common/KbxSerializer.h"
#include "TempRoot.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace serialtest {

using Bytes = std::vector<unsigned char>;

// Bytes from annotated hex: pairs of hex digits; '|' separates fields; ';' starts a comment that runs to the
// end of the line.
inline Bytes hex(std::string_view text) {
    Bytes out;
    int high = -1;
    bool comment = false;
    for (char c : text) {
        if (c == '\n') {
            comment = false;
            continue;
        }
        if (comment)
            continue;
        if (c == ';') {
            comment = true;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            continue;
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A wide string's stored form: the byte count and the UTF-16LE text.
inline Bytes wstr(std::u16string_view text) {
    Bytes out;
    const auto n = static_cast<std::uint32_t>(text.size() * 2);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(n >> (8 * i)));
    for (char16_t c : text) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

struct Written {
    std::uint32_t result = 0;
    Bytes bytes;
};

// Serializes into a buffer of exactly the record's measured size; the bytes are what was written.
template <typename R> Written writeRecord(const R& record) {
    Written w;
    w.bytes.resize(static_cast<std::size_t>(record.storedSize()));
    auto writer = Serializer::memoryWriter(w.bytes.data(), static_cast<std::uint32_t>(w.bytes.size()));
    w.result = record.serialize(writer);
    w.bytes.resize(writer.position());
    return w;
}

} // namespace serialtest
