/*
 * Takes data to a picture and a picture back to text. buildBarcode runs the library calls on a
 * handle of its own and hands the picture to the caller; decode paints a picture through rasterize
 * and gives it to zxing-cpp. The picture passed to decode must already be in pixels, so callers
 * scale it in between.
 */
#pragma once
// Test helpers: drive the barcode library through the calls in the order the barcode creator makes them, and
// decode the result with zxing-cpp.

#include "platform/barcode/BarcodeLibrary.h"
#include "tests/platform/barcode/PictureRaster.h"

// Must come before the ZXing header, as it selects the std::string form of text() that Decoded
// stores.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <functional>
#include <memory>
#include <string>

namespace kbxtest {

using Configure = std::function<BCERR(HBARCODE)>;

// Builds one barcode; a failing call ends the run and its result comes back.
inline BCERR buildBarcode(std::int32_t type, std::u16string_view data, const Configure& configure, int width,
                          int height, std::unique_ptr<platform::BarcodePicture>& picture,
                          bool printText = false) {
    HBARCODE h = nullptr;
    BCERR r = BCAlloc(&h);
    if (r != BC_OK) {
        return r;
    }
    // Created only once allocation has succeeded, and frees the handle on every later return.
    std::unique_ptr<BarcodeHandle, BCERR (*)(HBARCODE)> guard(h, BCFree);
    // Each step runs only while the previous result is BC_OK, so the first error falls through
    // unchanged. The configure callback may be empty; it runs after text and type but before print
    // text and DPI, so those two settings override whatever it chose.
    const auto run = [&]() -> BCERR {
        BCERR step = BCSetTextW(h, data.data(), static_cast<std::int32_t>(data.size()));
        if (step == BC_OK)
            step = BCSetBCType(h, type);
        if (step == BC_OK && configure)
            step = configure(h);
        if (step == BC_OK)
            step = BCSetPrintText(h, printText ? 1 : 0, 0);
        if (step == BC_OK)
            step = type == BC_TYPE_JAPAN_POST ? BCSetFormatA(h, "J") : BCSetTranslateEsc(h, 1);
        if (step == BC_OK)
            step = BCCheck(h);
        if (step == BC_OK)
            step = BCCalcCD(h);
        if (step == BC_OK)
            step = BCSetDPI(h, 96, 96);
        if (step == BC_OK)
            step = BCCreate(h);
        if (step == BC_OK)
            step = BCGetEnhMetaFile(h, &picture, width, height);
        return step;
    };
    return run();
}

struct Decoded {
    std::string text;
    ZXing::BarcodeFormat format = ZXing::BarcodeFormat::None;
    std::string ecLevel;
};

inline Decoded decode(const platform::BarcodePicture& pixels, int margin, bool pure = false) {
    const GrayImage img = rasterize(pixels, margin);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setIsPure(pure);
    hints.setReturnCodabarStartEnd(true);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(img.pixels.data(), img.width, img.height, ZXing::ImageFormat::Lum), hints);
    // An unreadable image gives empty text and format None, so a comparison with the expected
    // values fails instead of throwing.
    if (!result.isValid()) {
        return {};
    }
    return {result.text(), result.format(), result.ecLevel()};
}

} // namespace kbxtest
