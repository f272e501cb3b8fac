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
// than copying its picture. The encoded symbol is kept beside its picture, so that the same values in
// another rectangle (a label object's picture at its drawing size) are laid out again, not encoded again.
struct MadeSymbol {
    BarcodeBuildValues values;
    BarcodeSymbol symbol;
    std::int32_t width = 0, height = 0;
    platform::BarcodePicture picture;
    std::int32_t barcodeWidth = 0, barcodeHeight = 0;
};
constexpr std::size_t kKeptSymbols = 16;

std::mutex& madeSymbolsLock() {
    static std::mutex lock;
    return lock;
}
// Never destroyed: the kept handles would go back to the barcode library after its thread's own state.
std::deque<MadeSymbol>& madeSymbols() {
    static auto* symbols = new std::deque<MadeSymbol>;
    return *symbols;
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

BarcodeDidovav creatorOf(const BarcodeBuildValues& values) {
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
    return creator;
}

} // namespace

std::uint32_t createBarcodeWithDidovav(const BarcodeBuildValues& values,
                                       std::unique_ptr<platform::BarcodePicture>* metafile,
                                       std::int32_t width, std::int32_t height, std::int32_t* barcodeWidth,
                                       std::int32_t* barcodeHeight) {
    if (!metafile)
        return static_cast<std::uint32_t>(
            creatorOf(values).createBarcodeData(metafile, width, height, barcodeWidth, barcodeHeight));
    std::int32_t madeWidth = 0, madeHeight = 0;
    const auto handOut = [&](std::int32_t result) {
        if (barcodeWidth)
            *barcodeWidth = madeWidth;
        if (barcodeHeight)
            *barcodeHeight = madeHeight;
        return static_cast<std::uint32_t>(result);
    };
    {
        std::lock_guard<std::mutex> hold(madeSymbolsLock());
        std::deque<MadeSymbol>& symbols = madeSymbols();
        const auto found = std::find_if(symbols.begin(), symbols.end(), [&](const MadeSymbol& made) {
            return sameValues(made.values, values);
        });
        if (found != symbols.end()) {
            std::rotate(symbols.begin(), found, found + 1);
            MadeSymbol& made = symbols.front();
            if (made.width == width && made.height == height) {
                *metafile = std::make_unique<platform::BarcodePicture>(made.picture);
                madeWidth = made.barcodeWidth;
                madeHeight = made.barcodeHeight;
                return handOut(0);
            }
            return handOut(made.symbol.layOut(metafile, width, height, &madeWidth, &madeHeight));
        }
    }
    BarcodeSymbol symbol;
    std::int32_t result = creatorOf(values).createSymbol(&symbol);
    if (result == 0)
        result = symbol.layOut(metafile, width, height, &madeWidth, &madeHeight);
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
        made.symbol = std::move(symbol);
        made.width = width;
        made.height = height;
        made.picture = **metafile;
        made.barcodeWidth = madeWidth;
        made.barcodeHeight = madeHeight;
    }
    return handOut(result);
}

} // namespace kbxmodel
