#define KBX_LOG_SOURCE ".\\OemHooks"
#include "OemHooks.h"

#include "CCommand.h"
#include "CFontData.h"
#include "COemPDEV.h"
#include "COutputRaw.h"
#include "CWmImage.h"
#include "OemLog.h"

#include <cstring>

namespace oemuni {
namespace {

template <class F> F drv(COemPDEV* p, ULONG index) {
    return p ? reinterpret_cast<F>(p->drv[index]) : nullptr;
}

COemPDEV* pdevOfSurface(SURFOBJ* pso) {
    return pdevOf(devobjOf(pso));
}

// The common road of the area-drawing calls: the data area grows, the pre-banding pass draws nothing.
template <class F, class... A>
BOOL areaDraw(SURFOBJ* pso, ULONG index, CLIPOBJ* pco, const RECTL* rect, BOOL white, A... args) {
    COemPDEV* p = pdevOfSurface(pso);
    if (!p)
        return FALSE;
    p->SetDataArea(pco, rect, white);
    if (p->preBanding)
        return TRUE;
    const F f = drv<F>(p, index);
    return f ? f(args...) : FALSE;
}

BOOL OEMAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclDst, RECTL* rclSrc,
                   BLENDOBJ* blend) {
    return areaDraw<PFN_DrvAlphaBlend>(dst, INDEX_DrvAlphaBlend, pco, rclDst, FALSE, dst, src, pco, pxlo,
                                       rclDst, rclSrc, blend);
}

BOOL OEMCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclDst, POINTL* ptlSrc) {
    return areaDraw<PFN_DrvCopyBits>(dst, INDEX_DrvCopyBits, pco, rclDst, FALSE, dst, src, pco, pxlo, rclDst,
                                     ptlSrc);
}

ULONG OEMDitherColor(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* pul) {
    const auto f = drv<PFN_DrvDitherColor>(pdevOf(static_cast<PDEVOBJ>(dhpdev)), INDEX_DrvDitherColor);
    return f ? f(dhpdev, mode, rgb, pul) : 0;
}

BOOL OEMFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix,
                 FLONG options) {
    return areaDraw<PFN_DrvFillPath>(pso, INDEX_DrvFillPath, pco, nullptr, FALSE, pso, ppo, pco, pbo, org,
                                     mix, options);
}

ULONG OEMFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG mode, ULONG cjIn, void* in, ULONG cjOut,
                        void* out) {
    const auto f = drv<PFN_DrvFontManagement>(pdevOfSurface(pso), INDEX_DrvFontManagement);
    return f ? f(pso, pfo, mode, cjIn, in, cjOut, out) : 0;
}

ULONG OEMGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    const auto f = drv<PFN_DrvGetGlyphMode>(pdevOf(static_cast<PDEVOBJ>(dhpdev)), INDEX_DrvGetGlyphMode);
    return f ? f(dhpdev, pfo) : 0;
}

BOOL OEMGradientFill(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* vertex, ULONG nVertex, void* mesh,
                     ULONG nMesh, RECTL* extents, POINTL* ditherOrg, ULONG mode) {
    return areaDraw<PFN_DrvGradientFill>(pso, INDEX_DrvGradientFill, pco, extents, FALSE, pso, pco, pxlo,
                                         vertex, nVertex, mesh, nMesh, extents, ditherOrg, mode);
}

BOOL OEMLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
               MIX mix) {
    return areaDraw<PFN_DrvLineTo>(pso, INDEX_DrvLineTo, pco, bounds, FALSE, pso, pco, pbo, x1, y1, x2, y2,
                                   bounds, mix);
}

BOOL OEMPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix) {
    return areaDraw<PFN_DrvPaint>(pso, INDEX_DrvPaint, pco, nullptr, FALSE, pso, pco, pbo, org, mix);
}

BOOL OEMPlgBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* org, POINTFIX* ptfx, RECTL* rcl, POINTL* ptl, ULONG mode) {
    return areaDraw<PFN_DrvPlgBlt>(trg, INDEX_DrvPlgBlt, pco, nullptr, FALSE, trg, src, mask, pco, pxlo, pca,
                                   org, ptfx, rcl, ptl, mode);
}

BOOL OEMQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG mode, HGLYPH* hg, void* widths, ULONG count) {
    const auto f =
        drv<PFN_DrvQueryAdvanceWidths>(pdevOf(static_cast<PDEVOBJ>(dhpdev)), INDEX_DrvQueryAdvanceWidths);
    return f ? f(dhpdev, pfo, mode, hg, widths, count) : FALSE;
}

bool deviceFontsAllowed(DHPDEV dhpdev) {
    const PDEVOBJ d = static_cast<PDEVOBJ>(dhpdev);
    COemPDEV* p = pdevOf(d);
    if (p && p->CheckQRMFontPossible(d))
        return true;
    OEM_LOG(LOG_TRACE, u"[OUT] [%s] QRM font can not be used.", p ? p->printerNameForLog() : u"");
    return false;
}

IFIMETRICS* OEMQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* id) {
    if (!deviceFontsAllowed(dhpdev))
        return nullptr;
    const auto f = drv<PFN_DrvQueryFont>(pdevOf(static_cast<PDEVOBJ>(dhpdev)), INDEX_DrvQueryFont);
    return f ? f(dhpdev, iFile, iFace, id) : nullptr;
}

LONG OEMQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG mode, HGLYPH hg, GLYPHDATA* gd, void* pv,
                      ULONG size) {
    if (!deviceFontsAllowed(dhpdev))
        return 0;
    const auto f = drv<PFN_DrvQueryFontData>(pdevOf(static_cast<PDEVOBJ>(dhpdev)), INDEX_DrvQueryFontData);
    return f ? f(dhpdev, pfo, mode, hg, gd, pv, size) : 0;
}

void* OEMQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG mode, ULONG_PTR* id) {
    if (!deviceFontsAllowed(dhpdev))
        return nullptr;
    const auto f = drv<PFN_DrvQueryFontTree>(pdevOf(static_cast<PDEVOBJ>(dhpdev)), INDEX_DrvQueryFontTree);
    return f ? f(dhpdev, iFile, iFace, mode, id) : nullptr;
}

BOOL OEMRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* pxlo,
                     ULONG hatch) {
    const auto f = drv<PFN_DrvRealizeBrush>(pdevOfSurface(target), INDEX_DrvRealizeBrush);
    return f ? f(pbo, target, pattern, mask, pxlo, hatch) : FALSE;
}

BOOL OEMStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* htOrg, RECTL* rclDst, RECTL* rclSrc, POINTL* ptlMask,
                   ULONG mode) {
    return areaDraw<PFN_DrvStretchBlt>(dst, INDEX_DrvStretchBlt, pco, rclDst, FALSE, dst, src, mask, pco,
                                       pxlo, pca, htOrg, rclDst, rclSrc, ptlMask, mode);
}

BOOL OEMStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* htOrg, RECTL* rclDst, RECTL* rclSrc, POINTL* ptlMask,
                      ULONG mode, BRUSHOBJ* pbo, ROP4 rop4) {
    return areaDraw<PFN_DrvStretchBltROP>(dst, INDEX_DrvStretchBltROP, pco, rclDst, FALSE, dst, src, mask,
                                          pco, pxlo, pca, htOrg, rclDst, rclSrc, ptlMask, mode, pbo, rop4);
}

BOOL OEMStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* stroke,
                          LINEATTRS* la, BRUSHOBJ* fill, POINTL* org, MIX mix, FLONG options) {
    return areaDraw<PFN_DrvStrokeAndFillPath>(pso, INDEX_DrvStrokeAndFillPath, pco, nullptr, FALSE, pso, ppo,
                                              pco, pxo, stroke, la, fill, org, mix, options);
}

BOOL OEMStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* org,
                   LINEATTRS* la, MIX mix) {
    return areaDraw<PFN_DrvStrokePath>(pso, INDEX_DrvStrokePath, pco, nullptr, FALSE, pso, ppo, pco, pxo, pbo,
                                       org, la, mix);
}

BOOL OEMTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* org, MIX mix) {
    COemPDEV* p = pdevOfSurface(pso);
    if (!p || !p->m_pFontData) {
        OEM_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", p ? p->printerNameForLog() : u"");
        return FALSE;
    }
    if (p->IsDeviceFont(pso, pfo)) {
        if (p->preBanding)
            return TRUE;
        if (pfo->iFace == kFaceControlA && pstro && pstro->pwszOrg)
            for (ULONG i = 0; i < pstro->cGlyphs; ++i)
                OEM_LOG(LOG_DEBUG, u"[%s] [ControlA:0x%02x, size:%d]", p->printerNameForLog(),
                        int(pstro->pwszOrg[i] & 0xFF), int(pstro->cGlyphs));
        if (p->ChackDFontSpace(pso, pstro, pfo)) {
            OEM_LOG(LOG_DEBUG, u"[%s] QRM font used for space 1 character.", p->printerNameForLog());
            p->joinFlag = 0;
            return TRUE;
        }
        return p->m_pFontData->SaveDeviceFontData(pso, pstro, pfo, pco);
    }
    p->joinFlag = 0;
    bool spacesOnly = false;
    if (pstro && pstro->cGlyphs > 0 && pstro->pwszOrg && !(pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) &&
        !opaque) {
        OEM_LOG(LOG_TRACE, u"[%s] QRM font used for space only.", p->printerNameForLog());
        spacesOnly = true;
        for (ULONG i = 0; i < pstro->cGlyphs; ++i)
            spacesOnly = spacesOnly && pstro->pwszOrg[i] == 0x20;
    }
    if (!spacesOnly)
        p->SetDataArea(pco, opaque, FALSE);
    if (p->preBanding)
        return TRUE;
    const auto f = drv<PFN_DrvTextOut>(p, INDEX_DrvTextOut);
    return f ? f(pso, pstro, pfo, pco, extra, opaque, fore, opaqueBrush, org, mix) : FALSE;
}

BOOL OEMTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclDst, RECTL* rclSrc,
                       ULONG trans, ULONG reserved) {
    return areaDraw<PFN_DrvTransparentBlt>(dst, INDEX_DrvTransparentBlt, pco, rclDst, FALSE, dst, src, pco,
                                           pxlo, rclDst, rclSrc, trans, reserved);
}

BOOL OEMStartDoc(SURFOBJ* pso, WCHAR* docName, DWORD jobId) {
    const PDEVOBJ d = devobjOf(pso);
    COemPDEV* p = pdevOf(d);
    if (!p)
        return FALSE;
    if (p->startDoc) {
        OEM_LOG(LOG_WARNING, u"[%s] StartDoc is passed.", p->printerNameForLog());
        return TRUE;
    }
    p->pageNumber = 0;
    p->jobId = jobId;
    if (!p->SetFriendlyName(d))
        OEM_LOG(LOG_WARNING, u"[%s] Failed get printer name.", p->printerNameForLog());
    const DevmodeView dm(d);
    OEM_LOG(LOG_DEBUG, u"[%s] [bfac:%d, width:%d, fac:%d, minf:%d, fbp:%d]", p->printerNameForLog(),
            int(dm.i16(OEMDevmode::kOffStartBackFeed)), int(dm.modelWidthBytes()),
            int(dm.u8(kOffFeedAfterCut)), int(dm.i16(OEMDevmode::kOffBackFeedLimit)),
            int(dm.i8(kOffFeedBeforePrint)));
    p->m_pCommand->SendStartDocCommand();
    p->startDoc = 1;
    const auto f = drv<PFN_DrvStartDoc>(p, INDEX_DrvStartDoc);
    const BOOL ok = f ? f(pso, docName, jobId) : FALSE;
    if (!ok)
        OEM_LOG(LOG_ERROR, u"[%s] Failed with OEMStartDoc.[jobid:%lu]", p->printerNameForLog(),
                (unsigned long)jobId);
    return ok;
}

BOOL OEMEndDoc(SURFOBJ* pso, FLONG flags) {
    COemPDEV* p = pdevOfSurface(pso);
    if (!p)
        return FALSE;
    p->m_pCommand->SendEndDocCommand();
    const auto f = drv<PFN_DrvEndDoc>(p, INDEX_DrvEndDoc);
    const BOOL ok = f ? f(pso, flags) : FALSE;
    if (ok)
        OEM_LOG(LOG_DEBUG, u"[%s] EndDoc return TRUE.", p->printerNameForLog());
    else
        OEM_LOG(LOG_WARNING, u"[%s] EndDoc return FALSE.", p->printerNameForLog());
    p->printerName.reset();
    p->startDoc = 0;
    return ok;
}

BOOL OEMStartPage(SURFOBJ* pso) {
    const PDEVOBJ d = devobjOf(pso);
    COemPDEV* p = pdevOf(d);
    if (!p)
        return FALSE;
    if (!p->startDoc) {
        OEM_LOG(LOG_WARNING, u"[%s] The start page was called faster than the start dock.",
                p->printerNameForLog());
        p->m_pCommand->SendStartDocCommand();
        p->startDoc = 1;
    }
    p->InitParam(pso, d);
    p->m_pCommand->SendStartPageCommand();
    const auto f = drv<PFN_DrvStartPage>(p, INDEX_DrvStartPage);
    const BOOL ok = f ? f(pso) : FALSE;
    if (!ok)
        OEM_LOG(LOG_ERROR, u"[%s] Failed with OEMStartPage.[jobid:%lu]", p->printerNameForLog(),
                (unsigned long)p->jobId);
    OEM_LOG(LOG_DEBUG, u"[%s] Page settings.[paper:(%d,%d), printable:(%d,%d), scaled:(%d,%d)]",
            p->printerNameForLog(), int(p->paperWidth), int(p->paperLength), int(p->printableWidth),
            int(p->printableLength), int(p->scaledPrintableWidth), int(p->scaledPrintableLength));
    return ok;
}

void watermarkStep(SURFOBJ* pso, COemPDEV* p) {
    const DevmodeView dm(devobjOf(pso));
    if (dm.watermarkMode() == 2 && dm.u16(OEMDevmode::kOffWatermarkPath) != 0 && p->m_pWmImage)
        p->m_pWmImage->DriverWatermarkProc(pso);
}

BOOL OEMSendPage(SURFOBJ* pso) {
    COemPDEV* p = pdevOfSurface(pso);
    if (!p)
        return FALSE;
    watermarkStep(pso, p);
    const auto f = drv<PFN_DrvSendPage>(p, INDEX_DrvSendPage);
    const BOOL ok = f ? f(pso) : FALSE;
    p->EndPageProc(pso);
    if (!ok)
        OEM_LOG(LOG_ERROR, u"[%s] Failed with OEMSendPage.[jobid:%lu]", p->printerNameForLog(),
                (unsigned long)p->jobId);
    return ok;
}

BOOL OEMStartBanding(SURFOBJ* pso, POINTL* ptl) {
    COemPDEV* p = pdevOfSurface(pso);
    if (!p)
        return FALSE;
    p->bandIndex = 0;
    p->preBanding = 1;
    p->banding = 1;
    const auto f = drv<PFN_DrvStartBanding>(p, INDEX_DrvStartBanding);
    const BOOL ok = f ? f(pso, ptl) : FALSE;
    if (!ok)
        OEM_LOG(LOG_ERROR, u"[%s] Failed with OEMStartBanding.[jobid:%lu]", p->printerNameForLog(),
                (unsigned long)p->jobId);
    p->SetBandCocoordinates(pso, ptl);
    if (ptl)
        p->bandOrigin = *ptl;
    return ok;
}

BOOL OEMNextBand(SURFOBJ* pso, POINTL* ptl) {
    COemPDEV* p = pdevOfSurface(pso);
    if (!p || !ptl)
        return FALSE;
    ++p->bandIndex;
    if (p->preBanding) {
        if (p->bandIndex >= p->bandCount) {
            p->preBanding = 0;
            p->bandIndex = 0;
        }
        p->SetBandCocoordinates(pso, ptl);
        p->bandOrigin = *ptl;
        return TRUE;
    }
    watermarkStep(pso, p);
    const auto f = drv<PFN_DrvNextBand>(p, INDEX_DrvNextBand);
    const BOOL ok = f ? f(pso, ptl) : FALSE;
    if (ptl->x == -1 && ptl->y == -1)
        p->EndPageProc(pso);
    p->bandOrigin = *ptl;
    if (!ok)
        OEM_LOG(LOG_ERROR, u"[%s] Failed with OEMNextBand.[jobid:%lu]", p->printerNameForLog(),
                (unsigned long)p->jobId);
    return ok;
}

ULONG OEMEscape(SURFOBJ* pso, ULONG esc, ULONG cjIn, void* in, ULONG cjOut, void* out) {
    const PDEVOBJ d = devobjOf(pso);
    COemPDEV* p = pdevOf(d);
    if (!p)
        return 0;
    if (esc == QUERYESCSUPPORT && in && cjIn >= 4) {
        DWORD queried = 0;
        std::memcpy(&queried, in, 4);
        if (queried == EscapeGetPrivateSettings || queried == EscapeSetPrivateSettings)
            return TRUE;
    }
    // Both escapes move exactly the private device mode: a buffer of any other size is never read or written.
    if (esc == EscapeGetPrivateSettings && out && cjOut == kOEMDevmodeSize && d->pOEMDM) {
        std::memcpy(out, d->pOEMDM, kOEMDevmodeSize);
        return TRUE;
    }
    if (esc == EscapeSetPrivateSettings && in && cjIn == kOEMDevmodeSize && d->pOEMDM) {
        std::memcpy(d->pOEMDM, in, kOEMDevmodeSize);
        return TRUE;
    }
    const auto f = drv<PFN_DrvEscape>(p, INDEX_DrvEscape);
    return f ? f(pso, esc, cjIn, in, cjOut, out) : 0;
}

template <class F> PFN asPfn(F f) {
    return reinterpret_cast<PFN>(f);
}

const DRVFN kHooks[] = {
    {INDEX_DrvAlphaBlend, asPfn(&OEMAlphaBlend)},
    {INDEX_DrvBitBlt, asPfn(&OEMBitBlt)},
    {INDEX_DrvCopyBits, asPfn(&OEMCopyBits)},
    {INDEX_DrvDitherColor, asPfn(&OEMDitherColor)},
    {INDEX_DrvFillPath, asPfn(&OEMFillPath)},
    {INDEX_DrvFontManagement, asPfn(&OEMFontManagement)},
    {INDEX_DrvGetGlyphMode, asPfn(&OEMGetGlyphMode)},
    {INDEX_DrvGradientFill, asPfn(&OEMGradientFill)},
    {INDEX_DrvLineTo, asPfn(&OEMLineTo)},
    {INDEX_DrvPaint, asPfn(&OEMPaint)},
    {INDEX_DrvPlgBlt, asPfn(&OEMPlgBlt)},
    {INDEX_DrvQueryAdvanceWidths, asPfn(&OEMQueryAdvanceWidths)},
    {INDEX_DrvQueryFont, asPfn(&OEMQueryFont)},
    {INDEX_DrvQueryFontData, asPfn(&OEMQueryFontData)},
    {INDEX_DrvQueryFontTree, asPfn(&OEMQueryFontTree)},
    {INDEX_DrvRealizeBrush, asPfn(&OEMRealizeBrush)},
    {INDEX_DrvStretchBlt, asPfn(&OEMStretchBlt)},
    {INDEX_DrvStretchBltROP, asPfn(&OEMStretchBltROP)},
    {INDEX_DrvStrokeAndFillPath, asPfn(&OEMStrokeAndFillPath)},
    {INDEX_DrvStrokePath, asPfn(&OEMStrokePath)},
    {INDEX_DrvTextOut, asPfn(&OEMTextOut)},
    {INDEX_DrvTransparentBlt, asPfn(&OEMTransparentBlt)},
    {INDEX_DrvStartDoc, asPfn(&OEMStartDoc)},
    {INDEX_DrvEndDoc, asPfn(&OEMEndDoc)},
    {INDEX_DrvStartPage, asPfn(&OEMStartPage)},
    {INDEX_DrvSendPage, asPfn(&OEMSendPage)},
    {INDEX_DrvStartBanding, asPfn(&OEMStartBanding)},
    {INDEX_DrvNextBand, asPfn(&OEMNextBand)},
    {INDEX_DrvEscape, asPfn(&OEMEscape)},
};
static_assert(std::size(kHooks) == 29);

} // namespace

BOOL OEMBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclTrg,
               POINTL* ptlSrc, POINTL* ptlMask, BRUSHOBJ* pbo, POINTL* ptlBrush, ROP4 rop4) {
    const BOOL white = rop4 == 0xF0F0 && pbo && BRUSHOBJ_ulGetBrushColor(pbo) == 0xFFFFFF;
    if (rclTrg)
        OEM_LOG(LOG_DEBUG, u"OEMBitBlt:[left:%ld, top:%ld, right:%ld, bottom:%ld, bWhite:%d]",
                long(rclTrg->left), long(rclTrg->top), long(rclTrg->right), long(rclTrg->bottom), int(white));
    return areaDraw<PFN_DrvBitBlt>(trg, INDEX_DrvBitBlt, pco, rclTrg, white, trg, src, mask, pco, pxlo,
                                   rclTrg, ptlSrc, ptlMask, pbo, ptlBrush, rop4);
}

const DRVFN* hookTable() {
    return kHooks;
}

ULONG hookCount() {
    return ULONG(std::size(kHooks));
}

} // namespace oemuni
