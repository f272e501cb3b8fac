#pragma once
// Little-endian fields of stored records and values, as Windows lays them out. Every access is checked
// against the span: bytes beyond it read as zero and are not written.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

inline std::uint8_t getU8(std::span<const std::uint8_t> b, std::size_t at) {
    return at < b.size() ? b[at] : 0;
}
inline std::uint16_t getU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(getU8(b, at) | (getU8(b, at + 1) << 8));
}
inline std::int16_t getI16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int16_t>(getU16(b, at));
}
inline std::uint32_t getU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(getU16(b, at)) | (static_cast<std::uint32_t>(getU16(b, at + 2)) << 16);
}
inline std::int32_t getI32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(getU32(b, at));
}
inline std::uint64_t getU64(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint64_t>(getU32(b, at)) | (static_cast<std::uint64_t>(getU32(b, at + 4)) << 32);
}

inline void putU8(std::span<std::uint8_t> b, std::size_t at, std::uint8_t v) {
    if (at < b.size())
        b[at] = v;
}
inline void putU16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    putU8(b, at, static_cast<std::uint8_t>(v));
    putU8(b, at + 1, static_cast<std::uint8_t>(v >> 8));
}
inline void putI16(std::span<std::uint8_t> b, std::size_t at, std::int16_t v) {
    putU16(b, at, static_cast<std::uint16_t>(v));
}
inline void putU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    putU16(b, at, static_cast<std::uint16_t>(v));
    putU16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
inline void putI32(std::span<std::uint8_t> b, std::size_t at, std::int32_t v) {
    putU32(b, at, static_cast<std::uint32_t>(v));
}
inline void putU64(std::span<std::uint8_t> b, std::size_t at, std::uint64_t v) {
    putU32(b, at, static_cast<std::uint32_t>(v));
    putU32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// UTF-16 text as UTF-16LE bytes, and back (an odd last byte is dropped).
std::vector<std::uint8_t> utf16leBytes(std::u16string_view text);
std::u16string utf16FromLe(std::span<const std::uint8_t> bytes);

} // namespace platform
#pragma GCC visibility pop
