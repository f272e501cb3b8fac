/*
 * Converts text between legacy code pages and UTF-16 through iconv, and between UTF-8 and UTF-16
 * by hand. A page number first has its ANSI or OEM placeholder resolved from the environment's
 * language, then is mapped to an iconv name; a page without a name yields no value. Both iconv
 * directions drain the input through a fixed buffer, replace what cannot be converted unless
 * strict, and finish with a flush call. No state is kept between calls.
 */
#include "CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>

namespace platform {
namespace {

struct Pages {
    std::uint32_t ansi;
    std::uint32_t oem;
};

// Matches lower-cased prefixes, so region and encoding suffixes need no parsing: de_DE.UTF-8
// matches no test and ends at 1252 and 850.
Pages pagesForLanguage(std::string lang) {
    for (char& c : lang)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    auto is = [&](const char* p) { return lang.rfind(p, 0) == 0; };
    if (is("ja"))
        return {932, 932};
    // These must come before the plain zh test, which would otherwise send them to 936.
    if (is("zh_tw") || is("zh_hk") || is("zh-tw") || is("zh-hk") || is("zh_mo"))
        return {950, 950};
    if (is("zh"))
        return {936, 936};
    if (is("ko"))
        return {949, 949};
    if (is("th"))
        return {874, 874};
    if (is("ru") || is("uk") || is("be") || is("bg") || is("sr") || is("mk"))
        return {1251, 866};
    // cs has to be tested before the one-letter c prefix further down, which would give it 1252.
    if (is("pl") || is("cs") || is("sk") || is("hu") || is("sl") || is("hr") || is("ro"))
        return {1250, 852};
    if (is("el"))
        return {1253, 737};
    if (is("tr"))
        return {1254, 857};
    if (is("he"))
        return {1255, 862};
    if (is("ar") || is("fa"))
        return {1256, 720};
    if (is("lt") || is("lv") || is("et"))
        return {1257, 775};
    if (is("vi"))
        return {1258, 1258};
    if (is("en_us") || is("c") || is("posix") || lang.empty())
        return {1252, 437};
    return {1252, 850};
}

Pages systemPages() {
    // The first variable that is set and not empty decides alone; an empty one counts as unset.
    // The environment is read again on each call, so a changed variable takes effect at once.
    for (const char* var : {"KBX_LANG", "LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return pagesForLanguage(v);
    }
    return pagesForLanguage("");
}

const char* iconvName(std::uint32_t cp) {
    switch (cp) {
    case 437:
        return "CP437";
    // The OEM page chosen for ar and fa has no iconv name, so conversions with it return no value.
    case 720:
        return nullptr;
    case 737:
        return "CP737";
    case 775:
        return "CP775";
    case 850:
        return "CP850";
    case 852:
        return "CP852";
    case 855:
        return "CP855";
    case 857:
        return "CP857";
    case 858:
        return "CP858";
    case 860:
        return "CP860";
    case 862:
        return "CP862";
    case 863:
        return "CP863";
    case 864:
        return "CP864";
    case 865:
        return "CP865";
    case 866:
        return "CP866";
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// One iconv conversion; iconv descriptors are not thread safe, so each call opens its own.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as -1, not as null.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

std::uint32_t ansiCodePage() {
    return systemPages().ansi;
}
std::uint32_t oemCodePage() {
    return systemPages().oem;
}

// Numbers other than the two placeholders pass through unchecked; iconvName rejects the unknown
// ones later.
std::uint32_t resolveCodePage(std::uint32_t cp) {
    if (cp == CP_ACP)
        return ansiCodePage();
    if (cp == CP_OEMCP)
        return oemCodePage();
    return cp;
}

// Consults the name table only; a conversion can still return no value if iconv_open refuses the
// name.
bool isCodePageSupported(std::uint32_t cp) {
    return iconvName(resolveCodePage(cp)) != nullptr;
}

std::optional<std::u16string> toUtf16(std::uint32_t cp, std::string_view bytes, bool strict) {
    const char* name = iconvName(resolveCodePage(cp));
    if (!name)
        return std::nullopt;
    // Naming the byte order keeps iconv from writing a byte order mark at the front of the output.
    Iconv cv("UTF-16LE", name);
    if (!cv.ok())
        return std::nullopt;
    std::u16string out;
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char16_t buf[512];
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(buf);
        size_t oLeft = sizeof buf;
        // iconv advances in and inLeft past what it converted, even when it fails, so the output
        // so far is kept and in stands at the offending sequence.
        size_t r = iconv(cv.get(), &in, &inLeft, &o, &oLeft);
        out.append(buf, (sizeof buf - oLeft) / 2);
        if (r == size_t(-1)) {
            // The buffer was merely full; the next round starts with an empty one.
            if (errno == E2BIG)
                continue;
            if (strict)
                return std::nullopt;
            out.push_back(u'\uFFFD'); // EILSEQ or an incomplete sequence at the end
            // Dropping a single byte lets decoding resume at the next one. On page 932 the bytes
            // 41 81 give A, then U+FFFD for the lead byte without its trail byte.
            ++in;
            --inLeft;
            // Puts the converter back in its initial state before it goes on after the skipped
            // byte.
            iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Pages such as 1255 and 1258 hold a character back until they know no combining mark follows.
    char* o = reinterpret_cast<char*>(buf);
    size_t oLeft = sizeof buf;
    iconv(cv.get(), nullptr, nullptr, &o, &oLeft);
    out.append(buf, (sizeof buf - oLeft) / 2);
    return out;
}

std::optional<std::string> fromUtf16(std::uint32_t cp, std::u16string_view text, bool* usedDefault,
                                     bool strict) {
    // Cleared before any early return, so the flag is false when no value comes back, strict
    // failures included.
    if (usedDefault)
        *usedDefault = false;
    const char* name = iconvName(resolveCodePage(cp));
    if (!name)
        return std::nullopt;
    Iconv cv(name, "UTF-16LE");
    if (!cv.ok())
        return std::nullopt;
    std::string out;
    out.reserve(text.size());
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    size_t inLeft = text.size() * 2;
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cv.get(), &in, &inLeft, &o, &oLeft);
        out.append(buf, sizeof buf - oLeft);
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            if (strict)
                return std::nullopt;
            if (usedDefault)
                *usedDefault = true;
            out.push_back('?');
            // Skip one UTF-16 unit, or a whole surrogate pair (a lone high surrogate keeps what follows it).
            size_t skip = 2;
            // A second unit can be examined only if four bytes remain. A character outside the
            // page that takes a surrogate pair thus yields one question mark: D83D DE00 on page
            // 1252 skips 4 bytes at once.
            if (inLeft >= 4) {
                auto unit = [&](size_t k) {
                    // The unsigned casts prevent sign extension: bytes 3D D8 must give D83D.
                    return char16_t(static_cast<unsigned char>(in[k]) |
                                    (static_cast<unsigned char>(in[k + 1]) << 8));
                };
                if (unit(0) >= 0xD800 && unit(0) <= 0xDBFF && unit(2) >= 0xDC00 && unit(2) <= 0xDFFF)
                    skip = 4;
            }
            skip = std::min(skip, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* o = buf;
    size_t oLeft = sizeof buf;
    // A null input makes iconv write out whatever it still holds.
    iconv(cv.get(), nullptr, nullptr, &o, &oLeft);
    out.append(buf, sizeof buf - oLeft);
    return out;
}

// Never fails: each rejected byte becomes one U+FFFD and decoding restarts at the next byte, so
// the cut-off sequence E2 82 gives two. The result never has more units than the input has bytes,
// so the reserve suffices.
std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        unsigned c = byte(i);
        unsigned cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (i + len > n) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned b = byte(i + k);
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // Smallest code point that needs each length, indexed by length; it rejects overlong
        // forms. C0 80 decodes to 0, below 0x80, so it is not accepted as a NUL.
        static constexpr unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // For 1F600 this leaves F600, whose upper bits 3D and lower ten bits 200 give D83D
            // DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

// An unpaired surrogate becomes U+FFFD, so the output is well-formed UTF-8. The reserve is only a
// starting size, since one unit can take three bytes.
std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 10000 + F400 + 200 = 1F600; the extra increment then steps over the
            // low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three-byte form: 20AC splits into 2, 02 and 2C, written as E2 82 AC.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace platform
