#pragma once
// printf over UTF-16 format texts with the meaning the wide Windows printf family gives them: in a wide
// format "%s" and "%c" take UTF-16 (char16_t) arguments, "%S", "%hs" and "%hc" narrow ones; "%ls"/"%ws" are
// UTF-16 too. Integer sizes: h, hh, l (32 bits, as
// on Windows), ll, I64, I32, z, j, t.

#include <cstdarg>
#include <string>

// Formats into out (replacing it). False for a malformed conversion; what came before it is kept.
bool FormatWideV(std::u16string& out, const char16_t* format, va_list args);
bool FormatWide(std::u16string& out, const char16_t* format, ...);
