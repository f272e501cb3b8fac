#include "PrinterBarcodeData.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform {
namespace {

constexpr char kDigits[] = "0123456789";
constexpr char kCode39Set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%+-./";
constexpr char kCodabarSet[] = "0123456789ABCD$+-./:";
constexpr char kGs1Excluded[] = "#$@[\\]^`|}~";

enum class Charset { Digits, Code39, Codabar, Ascii, Gs1Expanded, Any };

constexpr std::uint32_t kUnbounded = 0xFFFFFFFF;

struct Type1D {
    const char16_t* name;
    std::uint8_t m; // the GS k symbology byte
    std::uint32_t minLength;
    std::uint32_t maxLength;
    Charset charset;
};

constexpr Type1D kTypes1D[] = {
    {u"0 UPC-A", 65, 11, 12, Charset::Digits},
    {u"1 UPC-E", 66, 11, 12, Charset::Digits},
    {u"2 EAN13", 67, 12, 13, Charset::Digits},
    {u"3 EAN8", 68, 7, 8, Charset::Digits},
    {u"4 CODE39", 69, 1, 150, Charset::Code39},
    {u"5 ITF", 70, 2, 150, Charset::Digits},
    {u"6 CODABAR", 71, 1, 150, Charset::Codabar}, // the maximum is chosen by the start rule
    {u"7 CODE128", 73, 2, kUnbounded, Charset::Ascii},
    {u"8 CODE93", 72, 1, kUnbounded, Charset::Ascii},
    {u"9 JAN13 add on 2", 87, 14, 15, Charset::Digits},
    {u"10 JAN13 add on 5", 87, 17, 18, Charset::Digits},
    {u"11 GS1 Databar Omni-directional", 75, 13, 13, Charset::Digits},
    {u"12 GS1 Databar Truncated", 76, 13, 13, Charset::Digits},
    {u"13 GS1 Databar Limited", 77, 13, 13, Charset::Digits},
    {u"14 GS1 Databar Expanded", 78, 2, 255, Charset::Gs1Expanded},
};

struct Type2D {
    const char16_t* name;
    std::uint32_t minLength;
    std::uint32_t maxLength; // 0: the setting's largest data length
    Charset charset;
};

constexpr Type2D kTypes2D[] = {
    {u"0 QR Code Model-2", 1, 0, Charset::Any},
    {u"1 PDF417", 1, 499, Charset::Any},
    {u"2 Data Matrix", 1, 3116, Charset::Any},
    {u"3 Maxi Code", 1, 138, Charset::Any}, // lengths by mode below
    {u"4 GS1 Databar Stacked", 13, 13, Charset::Digits},
    {u"5 GS1 Databar Stacked Omni-directional", 13, 13, Charset::Digits},
    {u"6 GS1 Databar Expanded Stacked", 1, 255, Charset::Gs1Expanded},
    {u"7 Aztec Code", 1, 3832, Charset::Any},
};

bool inSet(const char* set, std::uint8_t c) {
    return c != 0 && std::strchr(set, c) != nullptr;
}

bool allowed(Charset cs, std::uint8_t c) {
    switch (cs) {
    case Charset::Digits:
        return inSet(kDigits, c);
    case Charset::Code39:
        return inSet(kCode39Set, c);
    case Charset::Codabar:
        return inSet(kCodabarSet, c);
    case Charset::Ascii:
        return c <= 0x7F;
    case Charset::Gs1Expanded:
        return !inSet(kGs1Excluded, c);
    case Charset::Any:
        return true;
    }
    return false;
}

bool isCodabarEnd(std::uint8_t c) {
    return c >= 'A' && c <= 'D';
}

void checkCharacters(Charset cs, std::span<const std::uint8_t> data, std::vector<BarcodeDataFault>& faults) {
    const auto bad = std::find_if(data.begin(), data.end(), [&](std::uint8_t c) { return !allowed(cs, c); });
    if (bad != data.end())
        faults.push_back({BarcodeDataFaultKind::Character, 0, 0, 0, *bad,
                          std::uint32_t(std::distance(data.begin(), bad) + 1)});
}

bool checkLength(std::uint32_t minLength, std::uint32_t maxLength, std::size_t length,
                 std::vector<BarcodeDataFault>& faults) {
    if (length >= minLength && length <= maxLength)
        return true;
    faults.push_back({BarcodeDataFaultKind::Length, minLength, maxLength, std::uint32_t(length)});
    return false;
}

} // namespace

std::u16string_view printerBarcode1DName(std::uint8_t type) {
    return type < std::size(kTypes1D) ? kTypes1D[type].name : u"";
}

std::u16string_view printerBarcode2DName(std::uint8_t type) {
    return type < std::size(kTypes2D) ? kTypes2D[type].name : u"";
}

std::uint8_t printerBarcode1DSymbology(std::uint8_t type) {
    return type < std::size(kTypes1D) ? kTypes1D[type].m : 0;
}

std::vector<BarcodeDataFault> printerBarcode1DDataFaults(std::uint8_t type, std::uint8_t codabarStart,
                                                         std::span<const std::uint8_t> data) {
    std::vector<BarcodeDataFault> faults;
    if (type >= std::size(kTypes1D)) {
        faults.push_back({BarcodeDataFaultKind::UnknownType, 0, 0, 0, type});
        return faults;
    }
    const Type1D& t = kTypes1D[type];
    std::uint32_t maxLength = t.maxLength;
    if (type == 6) {
        // Data that carries its own start and stop characters may use the whole length.
        if (data.size() >= 2 && isCodabarEnd(data.front())) {
            if (!isCodabarEnd(data.back())) {
                faults.push_back({BarcodeDataFaultKind::StopCode, 0, 0, 0, data.back()});
                return faults;
            }
            maxLength = 150;
        } else {
            if (codabarStart == 0xFF) {
                faults.push_back({BarcodeDataFaultKind::StartCode, 0, 0, 0, codabarStart});
                return faults;
            }
            maxLength = 148;
        }
    }
    checkLength(t.minLength, maxLength, data.size(), faults);
    if (type == 5 && data.size() % 2 != 0)
        faults.push_back({BarcodeDataFaultKind::OddLength, 0, 0, std::uint32_t(data.size())});
    checkCharacters(t.charset, data, faults);
    return faults;
}

std::vector<BarcodeDataFault> printerBarcode2DDataFaults(std::uint8_t type, std::uint8_t mode,
                                                         std::uint32_t maxDataLength,
                                                         std::span<const std::uint8_t> data) {
    std::vector<BarcodeDataFault> faults;
    if (type >= std::size(kTypes2D)) {
        faults.push_back({BarcodeDataFaultKind::UnknownType, 0, 0, 0, type});
        return faults;
    }
    const Type2D& t = kTypes2D[type];
    std::uint32_t minLength = t.minLength;
    std::uint32_t maxLength = t.maxLength == 0 ? maxDataLength : t.maxLength;
    std::span<const std::uint8_t> checked = data;
    Charset cs = t.charset;
    if (type == 3 && (mode == 2 || mode == 3)) {
        // Modes 2 and 3 begin with a postal code of 6 digits.
        minLength = mode == 2 ? 16 : 13;
        maxLength = mode == 2 ? 123 : 126;
        checked = data.first(std::min<std::size_t>(data.size(), 6));
        cs = Charset::Digits;
    }
    if (checkLength(minLength, maxLength, data.size(), faults))
        checkCharacters(cs, checked, faults);
    return faults;
}

std::vector<std::uint8_t> barcodeHexBytes(std::u16string_view text) {
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        return -1;
    };
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size();) {
        const int hi = digit(text[i]);
        if (hi < 0) {
            ++i;
            continue;
        }
        const int lo = i + 1 < text.size() ? digit(text[i + 1]) : -1;
        if (lo >= 0)
            out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

} // namespace platform
