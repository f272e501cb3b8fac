#pragma once
// How the model's zip archives spell entry names: 8-bit text in the system's ANSI code page, both when
// writing and when reading. A name the page cannot hold is written as UTF-8 with the UTF-8 flag (bit 11), and
// flagged names are read as UTF-8, so no name is ever written as '?' or read back in another page.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kZipUtf8NameFlag = 0x0800;

struct ZipEntryNameBytes {
    std::string bytes;
    bool utf8 = false; // set bit 11 of the entry's flags
};

ZipEntryNameBytes encodeZipEntryName(std::u16string_view name);
std::u16string decodeZipEntryName(std::string_view bytes, bool utf8Flag);
