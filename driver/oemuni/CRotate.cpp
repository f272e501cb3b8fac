#include "CRotate.h"

#include "CImageData.h"
#include "COemPDEV.h"
#include "COutputRaw.h"

#include <algorithm>

namespace oemuni {

BOOL CRotate::RotateImage() {
    if (DevmodeView(pdevobj_).rotation() != 2)
        return TRUE;
    COutputRaw* out = pdev_.m_pOutputRaw.get();
    if (!out)
        return FALSE;
    const LONG w = pdev_.scaledPrintableWidth, s = out->xShift;
    for (DWORD i = 0; i < out->imageCount; ++i) {
        PageImage& image = out->image(i);
        if (!image.exists())
            return FALSE;
        const LONG row = image.rowSize(), height = image.header.biHeight;
        std::vector<BYTE> turned(image.bits.size(), 0);
        for (LONG y = 0; y < height; ++y) {
            const BYTE* src = image.bits.data() + std::size_t(height - 1 - y) * std::size_t(row);
            BYTE* dst = turned.data() + std::size_t(y) * std::size_t(row);
            for (LONG k = 0; k < w; ++k) {
                const LONG from = w + s - 1 - k;
                if (from < 0 || from / 8 >= row || k / 8 >= row)
                    continue;
                if (src[from / 8] & (0x80 >> (from & 7)))
                    dst[k / 8] |= BYTE(0x80 >> (k & 7));
            }
        }
        image.bits.swap(turned);
    }
    out->xShift = 0;
    return TRUE;
}

BOOL CRotate::RotateImageRect() {
    COutputRaw* out = pdev_.m_pOutputRaw.get();
    if (!out)
        return FALSE;
    const PageImage& image = out->image(0);
    const LONG c = image.header.biWidth, d = image.header.biHeight, l = pdev_.scaledPrintableWidth;
    const bool landscape =
        pdevobj_ && pdevobj_->pPublicDM && pdevobj_->pPublicDM->dmOrientation == DMORIENT_LANDSCAPE;
    RECTL& a = pdev_.dataArea;
    if (landscape)
        a = RECTL{std::max<LONG>(c - a.bottom, 0), std::max<LONG>(a.left, 0), std::min(c - a.top, c),
                  std::min(a.right, d)};
    if (DevmodeView(pdevobj_).rotation() != 2)
        return TRUE;
    const auto turn = [&](RECTL& r) {
        if (landscape)
            r = RECTL{c - r.right, d - r.bottom, c - r.left, d - r.top};
        else
            r = RECTL{std::max<LONG>(l - r.right, 0), d - r.bottom, std::min(l - r.left, l), d - r.top};
    };
    turn(a);
    if (pdev_.m_pImageData)
        for (RECTL& r : pdev_.m_pImageData->rects())
            turn(r);
    return TRUE;
}

} // namespace oemuni
