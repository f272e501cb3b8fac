#pragma once
// RAII over zint's symbol record: created on construction, deleted (with its vector output) on destruction.

#include <zint.h>

#include <memory>

namespace platform {

class ZintSymbol {
public:
    ZintSymbol() : symbol_(ZBarcode_Create()) {}
    explicit operator bool() const { return symbol_ != nullptr; }
    zint_symbol* operator->() const { return symbol_.get(); }
    zint_symbol* get() const { return symbol_.get(); }
    // Back to zint's defaults for another encoding, keeping the allocation.
    void reset() { ZBarcode_Clear(symbol_.get()); }

private:
    struct Deleter {
        void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
    };
    std::unique_ptr<zint_symbol, Deleter> symbol_;
};

} // namespace platform
