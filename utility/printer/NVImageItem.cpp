// Converts a printer key code between its forms: the packed number of an item, its one or two
// characters, and the display text that adds both bytes in hexadecimal. The first character sits
// in the low byte, so "12" packs to 0x3231. Display texts are read back either by their bytes in
// parentheses or by their leading decimal digits. A small helper also builds an item from a set of
// conversion values.
#define KBX_LOG_SOURCE ".\\utility\\printer\\NVImageItem.cpp"
#include "NVImageItem.h"

#include "UtlLog.h"

#include <cstdio>

namespace {

std::u16string ascii(const char* text) {
    std::u16string out;
    for (; *text; ++text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

} // namespace

std::u16string NvKeyText(std::int32_t keyNumber) {
    std::u16string text;
    for (int shift : {0, 8}) {
        const auto c = static_cast<char16_t>((keyNumber >> shift) & 0xFF);
        // A zero low byte ends the text at once, even when the high byte is set; 0x0031 gives "1".
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

std::int32_t NvKeyNumber(std::u16string_view keyText) {
    std::int32_t n = 0;
    if (!keyText.empty())
        n |= keyText[0] & 0xFF;
    if (keyText.size() > 1)
        n |= (keyText[1] & 0xFF) << 8;
    return n;
}

void Convert_DispHex(std::u16string_view keyText, std::u16string& out) {
    char hex[64];
    const unsigned c1 = keyText.empty() ? 0 : keyText[0] & 0xFF;
    const unsigned c2 = keyText.size() < 2 ? 0 : keyText[1] & 0xFF;
    if (keyText.size() == 1) {
        UTL_LOG(LOG_WARNING, u"[%s] One digit of key code.[%s]", LogPrefix(),
                std::u16string(keyText).c_str());
        // "5" becomes "05 ( 0x30, 0x35 )". out is overwritten before keyText is read, so keyText
        // must not be a view into out.
        std::snprintf(hex, sizeof hex, " ( 0x30, 0x%x )", c1);
        // Built in place: g++ 12 at -O3 reads a chain of temporaries here as an overlapping copy.
        out.assign(1, u'0');
        out.append(keyText);
        out.append(ascii(hex));
        return;
    }
    // Other lengths are logged but still formatted: an empty text gives " ( 0x0, 0x0 )", and a
    // longer one is kept whole with the bytes of its first two characters.
    if (keyText.size() != 2)
        UTL_LOG(LOG_ERROR, u"[%s] There is no key code.", LogPrefix());
    std::snprintf(hex, sizeof hex, " ( 0x%x, 0x%x )", c1, c2);
    out.assign(keyText);
    out.append(ascii(hex));
}

std::int32_t Get_Hex_From_DispHex(std::u16string_view displayText) {
    std::u16string_view two = displayText.substr(0, 2);
    std::size_t i = 0;
    while (i < two.size() && (two[i] == u' ' || two[i] == u'\t'))
        ++i;
    std::int32_t value = 0;
    // Stops at the first character that is no digit: "12 ( 0x31" gives 12, "7A" gives 7 and "A7"
    // gives 0.
    for (; i < two.size() && two[i] >= u'0' && two[i] <= u'9'; ++i)
        value = value * 10 + (two[i] - u'0');
    return value;
}

std::uint8_t Convert_ChrHex(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    return 0;
}

bool ParseNvDisplayKey(std::u16string_view displayText, std::uint8_t& kc1, std::uint8_t& kc2) {
    const std::size_t open = displayText.find(u'('), close = displayText.find(u')');
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || open < 1 || close < 1 ||
        close < open)
        return false;
    std::string inner;
    for (char16_t c : displayText.substr(open + 1, close - open - 1))
        if (c != u' ')
            inner += c < 0x80 ? static_cast<char>(c) : '?';
    // "0x31,0x32": the digits at 2, 3 and at 7, 8.
    if (inner.size() < 9)
        return false;
    // For "0x31,0x32" the first byte is 3 << 4 | 1 = 0x31. The prefixes and the comma are not
    // checked, and the outputs are written only on success.
    kc1 = static_cast<std::uint8_t>(Convert_ChrHex(inner[2]) << 4 | Convert_ChrHex(inner[3]));
    kc2 = static_cast<std::uint8_t>(Convert_ChrHex(inner[7]) << 4 | Convert_ChrHex(inner[8]));
    return true;
}

std::u16string NvDisplayTextOfBytes(std::uint8_t kc1, std::uint8_t kc2) {
    char hex[32];
    // Padding to two digits keeps the digits at the fixed positions ParseNvDisplayKey reads.
    std::snprintf(hex, sizeof hex, " ( 0x%02x, 0x%02x )", kc1, kc2);
    std::u16string text;
    text += static_cast<char16_t>(kc1);
    text += static_cast<char16_t>(kc2);
    return text + ascii(hex);
}

// d must point to at least eight values; no length is checked.
NVImageItem NvItemWithDefaults(const std::int32_t* d) {
    NVImageItem out;
    out.PaperFitting = d[0];
    out.LockScale = d[1];
    out.ScaleX = d[2];
    out.ScaleY = d[3];
    out.Rotate = d[4];
    out.Dither = d[5];
    out.Contrast = d[6];
    out.Lightness = d[7];
    return out;
}
