#pragma once
// The data rules of the printer's own barcode symbologies (the 1D and 2D types of the driver's barcode
// faces): which lengths and characters each takes. The driver's command builder tests data with them
// before it sends a barcode command, and the CUPS filter tests a page's barcode-face text with them, so
// that text the printer would refuse prints as the page draws it.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

enum class BarcodeDataFaultKind : std::uint8_t {
    UnknownType,
    Length,    // minLength to maxLength bytes, length given
    OddLength, // the symbology takes digit pairs
    Character, // byte at position (1-based) is not one of the symbology's
    StartCode, // a CODABAR start character the setting lacks (byte: the setting's)
    StopCode,  // CODABAR data that starts with its own start code ends without a stop code (byte: the last)
};

struct BarcodeDataFault {
    BarcodeDataFaultKind kind;
    std::uint32_t minLength = 0, maxLength = 0, length = 0;
    std::uint8_t byte = 0;
    std::uint32_t position = 0;
};

// The type's name with its number first, as the driver's log names it ("0 UPC-A"); empty for an unknown type.
std::u16string_view printerBarcode1DName(std::uint8_t type);
std::u16string_view printerBarcode2DName(std::uint8_t type);
// The GS k symbology byte of a 1D type (0 for an unknown type).
std::uint8_t printerBarcode1DSymbology(std::uint8_t type);

// The faults of data for a 1D type, in the order the rules test them: a start or stop code fault alone,
// else length faults, then the first character fault. Empty when the symbology takes the data.
std::vector<BarcodeDataFault> printerBarcode1DDataFaults(std::uint8_t type, std::uint8_t codabarStart,
                                                         std::span<const std::uint8_t> data);
// The first fault of data for a 2D type (mode: the MaxiCode mode; maxDataLength: the setting's largest data
// length, for QR Code). Empty when the symbology takes the data.
std::vector<BarcodeDataFault> printerBarcode2DDataFaults(std::uint8_t type, std::uint8_t mode,
                                                         std::uint32_t maxDataLength,
                                                         std::span<const std::uint8_t> data);

// Hexadecimal pairs to bytes, high digit first; a non-digit where a pair starts is skipped, a pair whose
// second character is no digit gives nothing.
std::vector<std::uint8_t> barcodeHexBytes(std::u16string_view text);

} // namespace platform
