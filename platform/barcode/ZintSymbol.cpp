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

// The output fields below are all there is after the module rows; a field added by another zint version
// must be cleared here too.
static_assert(offsetof(zint_symbol, vector) + sizeof(zint_symbol::vector) == sizeof(zint_symbol));

// The C library's copy and fill, called rather than expanded: the compiler turns a fixed-size memcpy or
// memset of a few hundred bytes into a string instruction that is slow to start.
void* (*volatile const libraryCopy)(void*, const void*, std::size_t) = std::memcpy;
void* (*volatile const libraryFill)(void*, int, std::size_t) = std::memset;

// What ZBarcode_Clear does to a record without raster or vector output, clearing each module row at once
// rather than module by module.
void clearModuleOutput(zint_symbol* z) {
    for (int row = 0; row < z->rows; ++row) {
        libraryFill(z->encoded_data[row], 0, sizeof(z->encoded_data[row]));
    }
    z->rows = 0;
    z->width = 0;
    libraryFill(z->row_height, 0, sizeof(z->row_height));
    libraryFill(z->text, 0, sizeof(z->text));
    z->errtxt[0] = '\0';
    z->bitmap_width = 0;
    z->bitmap_height = 0;
    z->bitmap_byte_length = 0;
}

} // namespace

void ZintSymbol::reset() {
    zint_symbol* z = symbol_.get();
    if (z == nullptr) {
        return;
    }
    if (z->bitmap == nullptr && z->alphamap == nullptr && z->vector == nullptr) {
        clearModuleOutput(z);
    } else {
        ZBarcode_Clear(z);
    }
    const Options& o = defaultOptions();
    if (!o.valid) {
        symbol_.reset(ZBarcode_Create());
        return;
    }
    libraryCopy(z, o.bytes, kOptionBytes);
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
