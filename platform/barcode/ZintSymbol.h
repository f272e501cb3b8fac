#pragma once
// RAII over zint's symbol record: created on construction, deleted (with its vector output) on destruction.
// reuse() hands out a thread's spare record, put back with recycle() after a successful encoding: creating
// one clears some 30 KB, which costs more than encoding a short linear symbol. A record kept by its user
// between encodings goes through reset() instead.

#include <zint.h>

#include <cstddef>
#include <memory>

namespace platform {

class ZintSymbol {
public:
    ZintSymbol() : symbol_(ZBarcode_Create()) {}
    explicit ZintSymbol(std::nullptr_t) {} // no record
    explicit operator bool() const { return symbol_ != nullptr; }
    zint_symbol* operator->() const { return symbol_.get(); }
    zint_symbol* get() const { return symbol_.get(); }
    // Back to the state of a newly created record (options and output), keeping the allocation.
    void reset();

    // A record as newly created: the calling thread's spare one when it has one.
    static ZintSymbol reuse();
    // Keeps the record as the calling thread's spare. Only after an encoding that succeeded: zint clears
    // the rows it reports, and a failed encoding may have set modules in rows it never reported.
    static void recycle(ZintSymbol symbol);

private:
    static ZintSymbol& spare();
    struct Deleter {
        void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
    };
    std::unique_ptr<zint_symbol, Deleter> symbol_;
};

} // namespace platform
