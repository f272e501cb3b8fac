/*
 * Creates random GUIDs and converts them to and from stored bytes and text. Text and libuuid put
 * the high byte of the first three fields first, the stored form puts the low byte first, and
 * Data4 is a plain run of bytes in all of them. Conversions go through the fields' numeric values,
 * so the host's byte order does not matter.
 */
#include "Uuid.h"

#include <uuid/uuid.h>

namespace platform {

GUID createGuid() {
    uuid_t raw;
    uuid_generate_random(raw);
    // libuuid gives the big-endian (RFC 4122) byte order; GUID fields hold the numbers.
    GUID g;
    // Bytes 00 11 22 33 give 0x00112233. The casts come before the shifts, since shifting a
    // promoted int by 24 could reach its sign bit.
    g.Data1 =
        (std::uint32_t(raw[0]) << 24) | (std::uint32_t(raw[1]) << 16) | (std::uint32_t(raw[2]) << 8) | raw[3];
    g.Data2 = std::uint16_t((raw[4] << 8) | raw[5]);
    g.Data3 = std::uint16_t((raw[6] << 8) | raw[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = raw[8 + i];
    return g;
}

std::array<std::uint8_t, 16> guidToBytes(const GUID& g) {
    std::array<std::uint8_t, 16> b{};
    // Low byte first: 0x00112233 is stored as 33 22 11 00.
    for (int i = 0; i < 4; ++i)
        b[i] = std::uint8_t(g.Data1 >> (8 * i));
    b[4] = std::uint8_t(g.Data2);
    b[5] = std::uint8_t(g.Data2 >> 8);
    b[6] = std::uint8_t(g.Data3);
    b[7] = std::uint8_t(g.Data3 >> 8);
    for (int i = 0; i < 8; ++i)
        b[8 + i] = g.Data4[i];
    return b;
}

// Reads 16 bytes without a length to check, so the caller must provide them all.
GUID guidFromBytes(const std::uint8_t* b) {
    GUID g;
    g.Data1 = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
              (std::uint32_t(b[3]) << 24);
    g.Data2 = std::uint16_t(b[4] | (b[5] << 8));
    g.Data3 = std::uint16_t(b[6] | (b[7] << 8));
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = b[8 + i];
    return g;
}

std::u16string guidToText(const GUID& g, bool braces, bool upperCase) {
    const char16_t* digits = upperCase ? u"0123456789ABCDEF" : u"0123456789abcdef";
    std::u16string s;
    // Writes exactly n digits, highest first, zeros included: 0x2A with n = 4 gives "002A".
    auto hex = [&](std::uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            s.push_back(digits[(v >> (4 * i)) & 0xF]);
    };
    if (braces)
        s.push_back(u'{');
    hex(g.Data1, 8);
    s.push_back(u'-');
    hex(g.Data2, 4);
    s.push_back(u'-');
    hex(g.Data3, 4);
    s.push_back(u'-');
    hex(g.Data4[0], 2);
    hex(g.Data4[1], 2);
    s.push_back(u'-');
    for (int i = 2; i < 8; ++i)
        hex(g.Data4[i], 2);
    if (braces)
        s.push_back(u'}');
    return s;
}

std::optional<GUID> guidFromText(std::u16string_view t) {
    // Braces come off only as a pair; with just one the length is 37 and the text is refused
    // below.
    if (t.size() == 38 && t.front() == u'{' && t.back() == u'}')
        t = t.substr(1, 36);
    // The length is tested first, which keeps the dash positions within the text.
    if (t.size() != 36 || t[8] != u'-' || t[13] != u'-' || t[18] != u'-' || t[23] != u'-')
        return std::nullopt;
    // 36 characters less 4 dashes fill exactly 32 entries.
    std::uint8_t nib[32];
    int n = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        char16_t c = t[i];
        int v = (c >= u'0' && c <= u'9')   ? c - u'0'
                : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                                           : -1;
        if (v < 0)
            return std::nullopt;
        nib[n++] = std::uint8_t(v);
    }
    auto val = [&](int from, int count) {
        std::uint64_t v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 4) | nib[from + i];
        return v;
    };
    GUID g;
    g.Data1 = std::uint32_t(val(0, 8));
    g.Data2 = std::uint16_t(val(8, 4));
    g.Data3 = std::uint16_t(val(12, 4));
    // Two digits per byte: i = 1 takes digits 18 and 19.
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = std::uint8_t(val(16 + 2 * i, 2));
    return g;
}

} // namespace platform
