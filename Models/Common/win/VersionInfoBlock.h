#pragma once
// A version block in the stored layout of the system's version resources: nested nodes of {WORD length,
// WORD value length, WORD type (0 binary, 1 text), zero-terminated UTF-16 key, padding to 4 bytes, value,
// padding, child nodes}. The root holds "StringFileInfo" (string tables keyed "llllcccc") and
// "VarFileInfo\Translation" (DWORDs: language in the low word, code page in the high word).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VersionInfoBlock {
public:
    struct StringTable {
        std::u16string key; // "040904b0"
        std::vector<std::pair<std::u16string, std::u16string>> strings;
    };

    // A block with the given translation words and string tables (and an all-zero fixed file info).
    static std::vector<std::uint8_t> build(const std::vector<std::uint32_t>& translations,
                                           const std::vector<StringTable>& tables);

    // The text value at a path such as "\StringFileInfo\040904b0\ProductVersion" (keys compared without
    // case, as the system does). Empty when the path or its value is missing or the block is damaged.
    static std::optional<std::u16string> queryText(std::span<const std::uint8_t> block,
                                                   std::u16string_view path);

    // The words of "\VarFileInfo\Translation".
    static std::vector<std::uint32_t> translations(std::span<const std::uint8_t> block);
};
