/*
 * Converts each colour block to grey and dithers it to black and white by Floyd-Steinberg error
 * diffusion, writing straight into the page image. Two error rows take turns by the parity of the
 * page row, and they and lastRow_ outlive the call, so blocks must come in page order for the
 * pattern to run on without a seam.
 */
#include "CErrorDiff.h"

#include "COemPDEV.h"
#include "COutputRaw.h"

#include <algorithm>

namespace oemuni {

BOOL CErrorDiff::ErrorDiffusionProc(const BYTE* block, DWORD rowSize, DWORD rows, const RECTL& rect) {
    COutputRaw* out = pdev_.m_pOutputRaw.get();
    PageImage* page = out ? out->GetPageImage(0) : nullptr;
    if (!block || !page || !page->exists())
        return FALSE;
    const LONG n = rect.right - rect.left;
    if (n <= 0 || rows == 0)
        return TRUE;
    const std::size_t pixels = std::size_t(n) * rows;
    if (out->grayBuffer.size() < pixels)
        out->grayBuffer.resize(pixels);
    // The block's own first pixel is at the rectangle's left.
    const DWORD usable = std::min<DWORD>(DWORD(n), rowSize / 3);
    for (DWORD r = 0; r < rows; ++r)
        for (DWORD j = 0; j < DWORD(n); ++j) {
            const BYTE* px = block + std::size_t(r) * rowSize + std::size_t(j) * 3;
            // The weights add up to 256, so white stays 255. Pixels past the end of the source row
            // count as white.
            out->grayBuffer[std::size_t(r) * n + j] =
                j < usable ? BYTE((77 * px[0] + 150 * px[1] + 29 * px[2]) >> 8) : BYTE(255);
        }
    const std::size_t cells = std::size_t(std::max<LONG>(pdev_.printableWidth, rect.right)) + 3;
    if (rows_[0].size() < cells) {
        rows_[0].assign(cells, 0);
        rows_[1].assign(cells, 0);
    }
    // The initial lastRow_ of -2 makes a first block at row 0 start with clear errors.
    if (rect.top != lastRow_ + 1) {
        std::fill(rows_[0].begin(), rows_[0].end(), 0);
        std::fill(rows_[1].begin(), rows_[1].end(), 0);
    }
    const LONG rowBytes = page->rowSize();
    const LONG height = page->header.biHeight;
    for (DWORD i = 0; i < rows; ++i) {
        const LONG y = rect.top + LONG(i);
        std::vector<LONG>& cur = rows_[y & 1];
        std::vector<LONG>& next = rows_[(y + 1) & 1];
        const bool onPage = y >= 0 && y < height;
        BYTE* line = onPage ? page->bits.data() + std::size_t(y) * std::size_t(rowBytes) : nullptr;
        // Bytes the row touches are written whole.
        if (line)
            for (LONG b = std::max<LONG>(rect.left, 0) / 8; b <= (rect.right - 1) / 8 && b < rowBytes; ++b)
                line[b] = 0;
        for (LONG j = 0; j < n; ++j) {
            const LONG x = rect.left + j;
            const std::size_t c = std::size_t(x + 1); // error rows start one place before column 0
            if (x < 0 || c + 1 >= cur.size())
                continue;
            // Grey 100 with no carried error prints black and leaves e = 100: 43 goes right, 18,
            // 31 and 6 go to the row below. The divisions drop the remaining 2.
            const LONG v = out->grayBuffer[std::size_t(i) * n + j] + cur[c];
            const bool black = v < 128;
            const LONG e = black ? v : v - 255;
            cur[c + 1] += 7 * e / 16;
            next[c - 1] += 3 * e / 16;
            next[c] += 5 * e / 16;
            next[c + 1] += e / 16;
            if (black && line && x / 8 < rowBytes)
                line[x / 8] |= BYTE(0x80 >> (x & 7));
        }
        // This row becomes the next row's target, so old errors must not remain in it.
        std::fill(cur.begin(), cur.end(), 0);
    }
    lastRow_ = rect.top + LONG(rows) - 1;
    return TRUE;
}

} // namespace oemuni
