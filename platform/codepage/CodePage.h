#pragma once
// Code pages over iconv: the Windows code page numbers the system uses, and UTF-16 / UTF-8 conversion.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

inline constexpr std::uint32_t CP_ACP = 0;   // the system's "ANSI" page
inline constexpr std::uint32_t CP_OEMCP = 1; // the system's "OEM" page
inline constexpr std::uint32_t CP_UTF8 = 65001;

// The "ANSI" and "OEM" pages of the system language. The language comes from KBX_LANG, else LC_ALL, LC_CTYPE
// or LANG ("ja_JP.UTF-8" -> 932/932, "zh_CN" -> 936/936, "zh_TW" -> 950/950, "ko" -> 949/949, "ru" ->
// 1251/866, western languages -> 1252/850, "en_US" and "C" -> 1252/437, ...).
std::uint32_t ansiCodePage();
std::uint32_t oemCodePage();

// CP_ACP and CP_OEMCP resolved to their page numbers; other numbers unchanged.
std::uint32_t resolveCodePage(std::uint32_t codePage);

// True for the pages this layer converts: 437, 737, 775, 850, 852, 855, 857, 858, 860, 862-866, 874, 932,
// 936, 949, 950, 1250-1258, 65001, CP_ACP, CP_OEMCP. The single-byte pages are glibc's tables, which follow
// the published code page definitions byte for byte.
bool isCodePageSupported(std::uint32_t codePage);

// Bytes in a code page to UTF-16. Without a value when the page is unsupported or, with strict, when the
// bytes are not valid in that page; otherwise each invalid byte becomes U+FFFD.
std::optional<std::u16string> toUtf16(std::uint32_t codePage, std::string_view bytes, bool strict = false);

// UTF-16 to bytes in a code page. Characters the page cannot hold become '?' and set *usedDefault; without a
// value only when the page is unsupported (or, with strict, when a character cannot be converted).
std::optional<std::string> fromUtf16(std::uint32_t codePage, std::u16string_view text,
                                     bool* usedDefault = nullptr, bool strict = false);

// UTF-8 <-> UTF-16; invalid input becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

} // namespace platform
#pragma GCC visibility pop
