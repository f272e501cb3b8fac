#include "platform/barcode/ZintSymbol.h"

#include <cstring>
#include <utility>

namespace platform {

namespace {

// Every option precedes the output fields; ZBarcode_Clear resets the output only, and encoding writes some
// options back (the bar height, for one), so the options are copied from a newly created record.
constexpr std::size_t kOptionBytes = offsetof(zint_symbol, text);
static_assert(offsetof(zint_symbol, symbology) < kOptionBytes &&
              offsetof(zint_symbol, height) < kOptionBytes && offsetof(zint_symbol, primary) < kOptionBytes &&
              offsetof(zint_symbol, option_3) < kOptionBytes &&
              offsetof(zint_symbol, input_mode) < kOptionBytes && offsetof(zint_symbol, eci) < kOptionBytes &&
              offsetof(zint_symbol, structapp) < kOptionBytes && offsetof(zint_symbol, debug) < kOptionBytes);

struct Options {
    unsigned char bytes[kOptionBytes];
    bool valid = false;
};

const Options& defaultOptions() {
    static const Options options = [] {
        Options o;
        if (zint_symbol* fresh = ZBarcode_Create(); fresh != nullptr) {
            std::memcpy(o.bytes, fresh, kOptionBytes);
            o.valid = true;
            ZBarcode_Delete(fresh);
        }
        return o;
    }();
    return options;
}

} // namespace

void ZintSymbol::reset() {
    zint_symbol* z = symbol_.get();
    if (z == nullptr) {
        return;
    }
    ZBarcode_Clear(z);
    const Options& o = defaultOptions();
    if (!o.valid) {
        symbol_.reset(ZBarcode_Create());
        return;
    }
    std::memcpy(static_cast<void*>(z), o.bytes, kOptionBytes);
    // The colour pointers point into the record itself.
    z->fgcolor = z->fgcolour;
    z->bgcolor = z->bgcolour;
}

ZintSymbol& ZintSymbol::spare() {
    thread_local ZintSymbol symbol{nullptr};
    return symbol;
}

ZintSymbol ZintSymbol::reuse() {
    ZintSymbol z = std::move(spare());
    return z ? std::move(z) : ZintSymbol();
}

void ZintSymbol::recycle(ZintSymbol symbol) {
    if (symbol) {
        symbol.reset(); // frees the vector output now rather than at the next encoding
        spare() = std::move(symbol);
    }
}

} // namespace platform
