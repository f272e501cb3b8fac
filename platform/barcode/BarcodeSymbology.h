#pragma once
// What each library type number means over zint: the zint symbology (or two, by data length), the characters
// and lengths the data may have, and how the symbol is laid out. Rules are checked before zint sees the data
// so that zint never pads or changes it into another symbol.

#include <cstdint>
#include <string_view>

namespace platform {

enum class DataRule : std::uint8_t {
    Encoder,     // zint checks the data itself
    Digits,      // 0-9 only
    Code39,      // 0-9 A-Z space - . $ / + %
    Gs1,         // GS1 element strings with their AIs in brackets or parentheses
    PostalDigits // 0-9, lengths below, the last digit a check digit when checkDigit is set
};

enum class Layout : std::uint8_t {
    Linear, // bars stretched to the rectangle, text band below or above
    Matrix  // square modules, the symbol scaled evenly into the rectangle
};

struct Symbology {
    std::int32_t libraryType = 0;
    int zintType = 0;
    // With a non-zero lengthWithCheck, data of that length carries its check digit and uses
    // zintTypeWithCheck.
    int zintTypeWithCheck = 0;
    std::uint8_t lengthWithCheck = 0;
    DataRule rule = DataRule::Encoder;
    // Allowed data lengths: exact lengths (up to four, 0 = unused) or, when none is given,
    // minLength..maxLength.
    std::uint8_t lengths[4] = {0, 0, 0, 0};
    std::uint16_t minLength = 1, maxLength = 0; // 0: zint's own limit
    bool evenLength = false;
    bool checkDigit = false; // the last digit is a check digit to verify and leave to the encoder
    bool twoWidth = false;   // drawn with the element ratio
    Layout layout = Layout::Linear;
    int compositeType = 0;      // zint composite symbology, 0 none
    float barHeightModules = 0; // fixed bar height in modules (0: stretched)
};

// The row of a library type, or null when the type is not one this library draws.
const Symbology* findSymbology(std::int32_t libraryType);

} // namespace platform
