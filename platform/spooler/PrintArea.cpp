#include "PrintArea.h"

#include "Spooler.h"

namespace platform {

namespace {
// The plug-in's private part follows the public device mode: the fit width in millimetres at 0x16 (0 none,
// 0xFF the scale applies), the scale in percent at 0x18 (16 bits, little-endian).
constexpr std::size_t kPublicSize = 220, kPrivateSize = 1844, kFitWidth = 0x16, kScale = 0x18;
} // namespace

double printAreaFactor(std::span<const std::uint8_t> devMode, int dotsPerInch, int acrossDots) {
    if (devMode.size() != kPublicSize + kPrivateSize)
        return 1.0;
    const std::span<const std::uint8_t> own = devMode.subspan(kPublicSize);
    const int fitWidth = own[kFitWidth];
    if (fitWidth != 0 && fitWidth != 0xFF)
        return acrossDots > 0 && dotsPerInch > 0 ? dotsPerInch * double(fitWidth) / 25.4 / acrossDots : 1.0;
    const int scale = own[kScale] | (own[kScale + 1] << 8);
    return scale > 0 ? scale / 100.0 : 1.0;
}

double printerAreaFactor(std::u16string_view printerName, int dotsPerInch, int acrossDots) {
    PrinterHandle printer;
    if (openPrinter(printerName, printer) != ERROR_SUCCESS)
        return 1.0;
    PrinterInfo info;
    const DWORD read = getPrinterInfo(printer, info);
    closePrinter(printer);
    if (read != ERROR_SUCCESS)
        return 1.0;
    return printAreaFactor(jobDevMode(info), dotsPerInch, acrossDots);
}

} // namespace platform
