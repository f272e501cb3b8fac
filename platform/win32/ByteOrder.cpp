/*
 * Converts UTF-16 text to little-endian bytes and back, two bytes per unit, by way of putU16 and
 * getU16, whatever the host's byte order.
 */
#include "ByteOrder.h"

namespace platform {

std::vector<std::uint8_t> utf16leBytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i)
        putU16(bytes, 2 * i, text[i]);
    return bytes;
}

std::u16string utf16FromLe(std::span<const std::uint8_t> bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(getU16(bytes, 2 * i));
    return text;
}

} // namespace platform
