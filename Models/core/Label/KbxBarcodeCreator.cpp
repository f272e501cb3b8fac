#include "Models/core/Label/KbxBarcodeCreator.h"

#include "Models/Common/KbxBarcodeDidovav.h"
#include "Models/core/Label/LabelObject/KbxBarcodeBuildValues.h"
#include "platform/barcode/BarcodePicture.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace kbxmodel {

namespace {

// The last symbols made, newest first: a label opened again for every request (the label service) or drawn
// again after a reload makes the same symbols from the same values, and encoding a 2D symbol costs far more
// than copying its picture.
struct MadeSymbol {
    BarcodeBuildValues values;
    std::int32_t width = 0, height = 0;
    platform::BarcodePicture picture;
    std::int32_t barcodeWidth = 0, barcodeHeight = 0;
};
constexpr std::size_t kKeptSymbols = 16;

std::mutex& madeSymbolsLock() {
    static std::mutex lock;
    return lock;
}
std::deque<MadeSymbol>& madeSymbols() {
    static std::deque<MadeSymbol> symbols;
    return symbols;
}

// Equal as the creator sees them: a null text and an empty one are told apart here.
bool sameText(const OwnedWideString& a, const OwnedWideString& b) {
    return a.isNull() == b.isNull() && a.view() == b.view();
}
bool sameValues(const BarcodeBuildValues& a, const BarcodeBuildValues& b) {
    return a == b && sameText(a.text, b.text) && sameText(a.fontName, b.fontName) &&
           sameText(a.ratio, b.ratio) && sameText(a.maxiServiceClass, b.maxiServiceClass) &&
           sameText(a.maxiCountryCode, b.maxiCountryCode) && sameText(a.maxiPostalCode, b.maxiPostalCode);
}

std::uint32_t encode(const BarcodeBuildValues& values, std::unique_ptr<platform::BarcodePicture>* metafile,
                     std::int32_t width, std::int32_t height, std::int32_t* barcodeWidth,
                     std::int32_t* barcodeHeight) {
    BarcodeDidovav creator;
    creator.text = values.text;
    creator.barcodeType = values.barcodeType;
    creator.fontHeight = values.fontHeight;
    creator.fontName = values.fontName;
    creator.ratio = values.ratio;
    creator.printText = values.printText;
    creator.textAlignment = values.textAlignment;
    if (values.has2DSettings) {
        creator.mode2D = values.mode2D;
        creator.security2D = values.security2D;
        creator.maxiServiceClass = values.maxiServiceClass;
        creator.maxiCountryCode = values.maxiCountryCode;
        creator.maxiPostalCode = values.maxiPostalCode;
    }
    if (values.dpi > 0)
        creator.dpi = values.dpi;
    return static_cast<std::uint32_t>(
        creator.createBarcodeData(metafile, width, height, barcodeWidth, barcodeHeight));
}

} // namespace

std::uint32_t createBarcodeWithDidovav(const BarcodeBuildValues& values,
                                       std::unique_ptr<platform::BarcodePicture>* metafile,
                                       std::int32_t width, std::int32_t height, std::int32_t* barcodeWidth,
                                       std::int32_t* barcodeHeight) {
    if (!metafile)
        return encode(values, metafile, width, height, barcodeWidth, barcodeHeight);
    {
        std::lock_guard<std::mutex> hold(madeSymbolsLock());
        std::deque<MadeSymbol>& symbols = madeSymbols();
        const auto found = std::find_if(symbols.begin(), symbols.end(), [&](const MadeSymbol& made) {
            return made.width == width && made.height == height && sameValues(made.values, values);
        });
        if (found != symbols.end()) {
            *metafile = std::make_unique<platform::BarcodePicture>(found->picture);
            if (barcodeWidth)
                *barcodeWidth = found->barcodeWidth;
            if (barcodeHeight)
                *barcodeHeight = found->barcodeHeight;
            std::rotate(symbols.begin(), found, found + 1);
            return 0;
        }
    }
    std::int32_t madeWidth = 0, madeHeight = 0;
    const std::uint32_t result = encode(values, metafile, width, height, &madeWidth, &madeHeight);
    if (barcodeWidth)
        *barcodeWidth = madeWidth;
    if (barcodeHeight)
        *barcodeHeight = madeHeight;
    // Only symbols made whole are kept; a failure is tried again the next time.
    if (result == 0 && *metafile) {
        std::lock_guard<std::mutex> hold(madeSymbolsLock());
        std::deque<MadeSymbol>& symbols = madeSymbols();
        // The oldest entry is written over in place, so that its storage serves again.
        if (symbols.size() < kKeptSymbols)
            symbols.emplace_front();
        else
            std::rotate(symbols.begin(), symbols.end() - 1, symbols.end());
        MadeSymbol& made = symbols.front();
        made.values = values;
        made.width = width;
        made.height = height;
        made.picture = **metafile;
        made.barcodeWidth = madeWidth;
        made.barcodeHeight = madeHeight;
    }
    return result;
}

} // namespace kbxmodel
