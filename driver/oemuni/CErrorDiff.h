#pragma once
// Error diffusion of 24-bit colour blocks into the 1-bit page image; the error rows carry over from one
// block to the next when the next starts on the following row.

#include "platform/printdriver/EngineObjects.h"

#include <vector>

namespace oemuni {

class COemPDEV;

class CErrorDiff {
public:
    CErrorDiff(PDEVOBJ pdevobj, COemPDEV& pdev) : pdevobj_(pdevobj), pdev_(pdev) {}
    virtual ~CErrorDiff() = default;

    // Dithers a block of rows (rowSize bytes each, R G B) into page image 0 within rect.
    BOOL ErrorDiffusionProc(const BYTE* block, DWORD rowSize, DWORD rows, const RECTL& rect);

private:
    PDEVOBJ pdevobj_;
    COemPDEV& pdev_;
    std::vector<LONG> rows_[2];
    LONG lastRow_ = -2;
};

} // namespace oemuni
