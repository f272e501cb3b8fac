#include "platform/barcode/BarcodeSymbology.h"

#include <zint.h>

#include <array>

namespace platform {
namespace {

constexpr Symbology linear(std::int32_t type, int zint, DataRule rule = DataRule::Encoder) {
    Symbology s;
    s.libraryType = type;
    s.zintType = zint;
    s.rule = rule;
    return s;
}
constexpr Symbology withLengths(Symbology s, std::uint8_t a, std::uint8_t b = 0, std::uint8_t c = 0) {
    s.lengths[0] = a;
    s.lengths[1] = b;
    s.lengths[2] = c;
    return s;
}
constexpr Symbology withCheckVariant(Symbology s, int zintWithCheck, std::uint8_t length) {
    s.zintTypeWithCheck = zintWithCheck;
    s.lengthWithCheck = length;
    return s;
}
constexpr Symbology withRange(Symbology s, std::uint16_t minLength, std::uint16_t maxLength) {
    s.minLength = minLength;
    s.maxLength = maxLength;
    return s;
}
constexpr Symbology twoWidth(Symbology s) {
    s.twoWidth = true;
    return s;
}
constexpr Symbology matrix(Symbology s) {
    s.layout = Layout::Matrix;
    return s;
}
constexpr Symbology composite(Symbology s, int zintComposite) {
    s.compositeType = zintComposite;
    return s;
}
constexpr Symbology postnet(std::int32_t type, std::uint8_t length, bool check) {
    Symbology s = withLengths(linear(type, BARCODE_POSTNET, DataRule::PostalDigits), length);
    s.checkDigit = check;
    return s;
}
constexpr Symbology even(Symbology s) {
    s.evenLength = true;
    return s;
}
constexpr Symbology fixedHeight(Symbology s, float modules) {
    s.barHeightModules = modules;
    return s;
}

// Sorted by library type. zint keeps most of the same numbers; EAN-8, UPC/EAN with their check digit, the
// PostNet lengths, the Australia Post customer forms and DataBar Truncated are the ones it spells otherwise.
constexpr std::array symbologies{
    even(twoWidth(withRange(linear(3, BARCODE_C25INTER, DataRule::Digits), 2, 90))),
    twoWidth(withRange(linear(8, BARCODE_CODE39, DataRule::Code39), 1, 85)),
    withCheckVariant(withLengths(linear(10, BARCODE_EANX, DataRule::Digits), 7, 8), BARCODE_EANX_CHK, 8),
    withCheckVariant(withLengths(linear(13, BARCODE_EANX, DataRule::Digits), 12, 13), BARCODE_EANX_CHK, 13),
    linear(16, BARCODE_GS1_128, DataRule::Gs1),
    twoWidth(linear(18, BARCODE_CODABAR)),
    linear(20, BARCODE_CODE128),
    composite(withRange(linear(29, BARCODE_DBAR_OMN, DataRule::Digits), 1, 14), BARCODE_DBAR_OMN_CC),
    composite(withRange(linear(30, BARCODE_DBAR_LTD, DataRule::Digits), 1, 14), BARCODE_DBAR_LTD_CC),
    composite(linear(31, BARCODE_DBAR_EXP, DataRule::Gs1), BARCODE_DBAR_EXP_CC),
    withCheckVariant(withLengths(linear(34, BARCODE_UPCA, DataRule::Digits), 11, 12), BARCODE_UPCA_CHK, 12),
    withCheckVariant(withLengths(linear(37, BARCODE_UPCE, DataRule::Digits), 6, 7, 8), BARCODE_UPCE_CHK, 8),
    postnet(40, 5, false),
    postnet(41, 6, true),
    postnet(42, 9, false),
    postnet(43, 10, true),
    postnet(44, 11, false),
    postnet(45, 12, true),
    linear(55, BARCODE_PDF417),
    matrix(linear(57, BARCODE_MAXICODE)),
    matrix(linear(58, BARCODE_QRCODE)),
    withLengths(linear(63, BARCODE_AUSPOST, DataRule::Digits), 8),
    withLengths(linear(64, BARCODE_AUSPOST), 13, 16),
    withLengths(linear(65, BARCODE_AUSPOST), 18, 23),
    withLengths(linear(66, BARCODE_AUSREPLY, DataRule::Digits), 8),
    withLengths(linear(67, BARCODE_AUSROUTE, DataRule::Digits), 8),
    withLengths(linear(68, BARCODE_AUSREDIRECT, DataRule::Digits), 8),
    linear(70, BARCODE_RM4SCC),
    matrix(linear(71, BARCODE_DATAMATRIX)),
    linear(76, BARCODE_JAPANPOST),
    fixedHeight(
        composite(withRange(linear(78, BARCODE_DBAR_OMN, DataRule::Digits), 1, 14), BARCODE_DBAR_OMN_CC),
        13.0f),
    composite(withRange(linear(79, BARCODE_DBAR_STK, DataRule::Digits), 1, 14), BARCODE_DBAR_STK_CC),
    composite(withRange(linear(80, BARCODE_DBAR_OMNSTK, DataRule::Digits), 1, 14), BARCODE_DBAR_OMNSTK_CC),
    composite(linear(81, BARCODE_DBAR_EXPSTK, DataRule::Gs1), BARCODE_DBAR_EXPSTK_CC),
    linear(85, BARCODE_USPS_IMAIL),
    linear(90, BARCODE_KIX),
    linear(96, BARCODE_DPD),
};

constexpr bool sortedByType() {
    for (std::size_t i = 1; i < symbologies.size(); ++i) {
        if (symbologies[i - 1].libraryType >= symbologies[i].libraryType) {
            return false;
        }
    }
    return true;
}
static_assert(sortedByType());

} // namespace

const Symbology* findSymbology(std::int32_t libraryType) {
    std::size_t low = 0, high = symbologies.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (symbologies[mid].libraryType < libraryType) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low < symbologies.size() && symbologies[low].libraryType == libraryType) {
        return &symbologies[low];
    }
    return nullptr;
}

} // namespace platform
