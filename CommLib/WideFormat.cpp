/*
 * Formats UTF-16 text in the manner of printf, one conversion at a time. The parser reads flags,
 * width, precision and size, then takes the matching argument from the list. Numbers are handed to
 * snprintf through a rebuilt narrow specification, while strings, characters and pointers are
 * padded here in UTF-16. Output goes straight into the caller's string, and the first malformed
 * conversion ends the run.
 */
#include "WideFormat.h"

#include "platform/codepage/CodePage.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

// The size decides which type is taken from the argument list and how far the value is then
// narrowed.
enum class Size { Default, Char, Short, Long, LongLong, SizeT, IntMax, PtrDiff, LongDouble };

// Width counts UTF-16 units, and padding is always spaces, even when the format has a "0" flag.
// Text longer than the width is not cut.
void appendPadded(std::u16string& out, std::u16string_view text, int width, bool left) {
    const int pad = width > int(text.size()) ? width - int(text.size()) : 0;
    if (!left)
        out.append(std::size_t(pad), u' ');
    out.append(text);
    if (left)
        out.append(std::size_t(pad), u' ');
}

std::u16string narrowArg(const char* s) {
    // A null argument prints as "(null)" and is then subject to precision and width like any text,
    // so "%.3s" gives "(nu".
    if (!s)
        return u"(null)";
    return platform::utf8ToUtf16(s);
}

std::u16string wideArg(const char16_t* s) {
    if (!s)
        return u"(null)";
    return std::u16string(s);
}

void appendAscii(std::u16string& out, const char* s) {
    for (; *s; ++s)
        out.push_back(char16_t(static_cast<unsigned char>(*s)));
}

} // namespace

bool FormatWideV(std::u16string& out, const char16_t* format, va_list args) {
    out.clear();
    if (!format)
        return false;
    va_list ap;
    // Arguments are taken from a copy, so the caller's list is not advanced.
    va_copy(ap, args);
    bool ok = true;
    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        // Only a second "%" directly after the first is a literal one; "%5%" reaches the default
        // case and is refused.
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        // Collects the flags in narrow form for snprintf; width, precision and size are added
        // later by the numeric cases.
        std::string spec = "%";
        bool left = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            left = left || *p == u'-';
            spec.push_back(char(*p++));
        }
        // -1 means that no width was given, which keeps it apart from an explicit 0.
        int width = -1;
        if (*p == u'*') {
            width = va_arg(ap, int);
            // As in printf, a negative "*" width means left alignment with the magnitude as width.
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') {
                width = (width < 0 ? 0 : width) * 10 + (*p++ - u'0');
                // Checked after each digit, so the number cannot grow until it overflows an int.
                if (width > 100000) {
                    ok = false;
                    break;
                }
            }
        }
        int precision = -1;
        if (*p == u'.') {
            ++p;
            // A dot without digits means precision 0, not a missing precision.
            precision = 0;
            if (*p == u'*') {
                // A negative value from "*" counts as no precision, because the later tests ask
                // for 0 or more.
                precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    precision = precision * 10 + (*p++ - u'0');
                    if (precision > 100000) {
                        ok = false;
                        break;
                    }
                }
            }
        }
        if (!ok)
            break;
        Size size = Size::Default;
        bool narrow = false, wide = false;
        if (*p == u'h') {
            ++p;
            size = Size::Short;
            narrow = true;
            if (*p == u'h') {
                ++p;
                size = Size::Char;
            }
        } else if (*p == u'l') {
            ++p;
            size = Size::Long;
            wide = true;
            if (*p == u'l') {
                ++p;
                size = Size::LongLong;
            }
        } else if (*p == u'w') {
            ++p;
            wide = true;
        } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
            p += 3;
            size = Size::LongLong;
        } else if (*p == u'I' && p[1] == u'3' && p[2] == u'2') {
            // "I32" keeps the default size, which is already 32 bits. It has to be tested before
            // the bare "I" below, which would take the letter alone and leave "32" behind.
            p += 3;
        } else if (*p == u'z' || *p == u'I') {
            ++p;
            size = Size::SizeT;
        } else if (*p == u'j') {
            ++p;
            size = Size::IntMax;
        } else if (*p == u't') {
            ++p;
            size = Size::PtrDiff;
        } else if (*p == u'L') {
            ++p;
            size = Size::LongDouble;
        }
        const char16_t conv = *p;
        // The format ended inside a conversion, as in "abc%"; "abc" stays in the output and the
        // result is false.
        if (!conv) {
            ok = false;
            break;
        }
        ++p;
        char buf[512];
        switch (conv) {
        case u's':
        case u'S': {
            std::u16string text;
            // "%s" is wide unless "h" was given and "%S" is narrow unless "l" or "w" was given.
            // The choice must match what the caller passed, since it fixes the pointer type that
            // is read.
            if ((conv == u's' && !narrow) || wide)
                text = wideArg(va_arg(ap, const char16_t*));
            else
                text = narrowArg(va_arg(ap, const char*));
            // Precision is applied after conversion and so counts UTF-16 units, not bytes of a
            // narrow argument.
            if (precision >= 0 && std::size_t(precision) < text.size())
                text.resize(std::size_t(precision));
            appendPadded(out, text, width, left);
            break;
        }
        case u'c':
        case u'C': {
            const int c = va_arg(ap, int);
            char16_t ch =
                ((conv == u'c' && !narrow) || wide) ? char16_t(c) : char16_t(static_cast<unsigned char>(c));
            // The view has a length of 1, so a zero character is written as well and does not end
            // the text.
            appendPadded(out, std::u16string_view(&ch, 1), width, left);
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            if (width >= 0)
                spec += std::to_string(width);
            if (precision >= 0) {
                spec += '.';
                spec += std::to_string(precision);
            }
            const bool isSigned = conv == u'd' || conv == u'i';
            // snprintf is always given a 64-bit value, whatever size the format named, so the
            // specification always says "ll".
            spec += "ll";
            spec.push_back(char(conv));
            long long sv = 0;
            unsigned long long uv = 0;
            switch (size) {
            case Size::LongLong:
            case Size::IntMax:
                sv = va_arg(ap, long long);
                uv = static_cast<unsigned long long>(sv);
                break;
            case Size::SizeT:
            case Size::PtrDiff:
                sv = va_arg(ap, long);
                uv = static_cast<unsigned long>(sv);
                break;
            default: {
                // "l" is 32 bits, as LONG and DWORD are in the callers' formats.
                const int v = va_arg(ap, int);
                // Both readings of the same 32 bits are prepared: -1 stays -1 for "%d" and becomes
                // 4294967295 for "%u".
                sv = v;
                uv = static_cast<unsigned int>(v);
                // Small types arrive promoted to int and are cut back here: 70000 prints as 4464
                // with "%hd", and 200 as -56 with "%hhd".
                if (size == Size::Short) {
                    sv = static_cast<short>(v);
                    uv = static_cast<unsigned short>(v);
                } else if (size == Size::Char) {
                    sv = static_cast<signed char>(v);
                    uv = static_cast<unsigned char>(v);
                }
            }
            }
            if (isSigned)
                std::snprintf(buf, sizeof buf, spec.c_str(), sv);
            else
                std::snprintf(buf, sizeof buf, spec.c_str(), uv);
            appendAscii(out, buf);
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            if (width >= 0)
                spec += std::to_string(width);
            if (precision >= 0) {
                spec += '.';
                spec += std::to_string(precision);
            }
            spec.push_back(char(conv));
            // A long double must be taken from the list as its own type; it is then narrowed
            // because the specification carries no "L".
            const double v = size == Size::LongDouble ? double(va_arg(ap, long double)) : va_arg(ap, double);
            std::snprintf(buf, sizeof buf, spec.c_str(), v);
            appendAscii(out, buf);
            break;
        }
        case u'p': {
            // Pointers print as 16 upper-case hexadecimal digits without a "0x" prefix, so 0x1234
            // becomes 0000000000001234.
            std::snprintf(
                buf, sizeof buf, "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(ap, void*))));
            appendPadded(out, platform::utf8ToUtf16(buf), width, left);
            break;
        }
        default:
            // "%n" and unknown conversions are refused: a format must never write through an argument.
            ok = false;
            break;
        }
        if (!ok)
            break;
    }
    va_end(ap);
    return ok;
}

bool FormatWide(std::u16string& out, const char16_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    const bool ok = FormatWideV(out, format, ap);
    va_end(ap);
    return ok;
}
