#pragma once
// The user's WIN.INI profile entries (GetProfileString / WriteProfileString). They live in the registry
// layer under HKCU "WinIni\<section>", one string value per key, so that they are per user as the Windows
// profile is.

#include <string>
#include <string_view>

namespace editing {

// The entry's text, at most maxChars characters; fallback when the entry is missing.
std::u16string getProfileString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view fallback, std::size_t maxChars);
bool writeProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view value);

} // namespace editing
