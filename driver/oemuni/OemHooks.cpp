#define KBX_LOG_SOURCE ".\\OemHooks"
#include "OemHooks.h"

#include "CCommand.h"
#include "CFontData.h"
#include "COemPDEV.h"
#include "COutputRaw.h"
#include "CWmImage.h"
#include "OemLog.h"

#include "CommLib/PrintSettingsLog.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace oemuni {
namespace {

template <class F> F drv(COemPDEV* p, ULONG index) {
    return p ? reinterpret_cast<F>(p->drv[index]) : nullptr;
}

COemPDEV* pdevOfSurface(SURFOBJ* pso) {
    return pdevOf(devobjOf(pso));
}

const char16_t* nameOf(const COemPDEV* p) {
    return p ? p->printerNameForLog() : u"";
}

int low32(const void* p) {
    return int(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu);
}

// A line under the hook's own name, as a support engineer follows a job through the hooks.
#define HOOK_LOG(flags, hook, ...)                                                                           \
    do {                                                                                                     \
        if (oemuni::logEnabled(flags))                                                                       \
            OutputLogEx((flags), nullptr, (hook), KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),         \
                        commlib::logThreadId(), __VA_ARGS__);                                                \
    } while (0)

// The entry and exit lines of a hook: document, page and band hooks at the information level, every other
// hook at the trace level.
class HookLines {
public:
    HookLines(DWORD level, const char* hook, const COemPDEV* p) : level_(level), hook_(hook) {
        HOOK_LOG(level_, hook_, u"[IN] [%s] [jobid:%d]", nameOf(p), p ? int(p->jobId) : 0);
    }
    // The entry line of the escape hook, which shows the escape and its input.
    HookLines(const char* hook, const COemPDEV* p, ULONG esc, ULONG in) : level_(LOG_TRACE), hook_(hook) {
        HOOK_LOG(level_, hook_, u"[IN] [%s] [jobid:%d, esc:0x%x, in:0x%x]", nameOf(p), p ? int(p->jobId) : 0,
                 unsigned(esc), unsigned(in));
    }
    template <class R> R out(R result) const {
        if constexpr (std::is_pointer_v<R>)
            HOOK_LOG(level_, hook_, u"[OUT] [ret:0x%08x]", low32(result));
        else
            HOOK_LOG(level_, hook_, u"[OUT] [ret:%d]", int(result));
        return result;
    }
    BOOL preBanding(BOOL result) const {
        HOOK_LOG(level_, hook_, u"[OUT] [mode:PreBanding, ret:%d]", int(result));
        return result;
    }
    const char* hook() const { return hook_; }

private:
    DWORD level_;
    const char* hook_;
};

// The geometry of a band as the core hands it over.
void logBand(const char* hook, const COemPDEV* p, const char16_t* format, const SURFOBJ* pso,
             const POINTL* ptl) {
    HOOK_LOG(LOG_DEBUG, hook, format, nameOf(p), pso ? int(pso->sizlBitmap.cx) : 0,
             pso ? int(pso->sizlBitmap.cy) : 0, pso ? int(pso->iBitmapFormat) : 0, pso ? int(pso->iType) : 0,
             pso ? int(pso->fjBitmap) : 0, ptl ? int(ptl->x) : 0, ptl ? int(ptl->y) : 0);
}

// The common road of the area-drawing calls: the data area grows, the pre-banding pass draws nothing.
template <class F, class... A>
BOOL areaDrawAs(const char* hook, bool plainPreBandingLine, SURFOBJ* pso, ULONG index, CLIPOBJ* pco,
                const RECTL* rect, BOOL white, A... args) {
    COemPDEV* p = pdevOfSurface(pso);
    const HookLines lines(LOG_TRACE, hook, p);
    if (!p)
        return lines.out(FALSE);
    p->SetDataArea(pco, rect, white);
    if (p->preBanding)
        return plainPreBandingLine ? lines.out(TRUE) : lines.preBanding(TRUE);
    const F f = drv<F>(p, index);
    return lines.out(f ? f(args...) : FALSE);
}

BOOL OEMAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclDst, RECTL* rclSrc,
                   BLENDOBJ* blend) {
    return areaDrawAs<PFN_DrvAlphaBlend>(__func__, false, dst, INDEX_DrvAlphaBlend, pco, rclDst, FALSE, dst,
                                         src, pco, pxlo, rclDst, rclSrc, blend);
}

BOOL OEMCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclDst, POINTL* ptlSrc) {
    return areaDrawAs<PFN_DrvCopyBits>(__func__, false, dst, INDEX_DrvCopyBits, pco, rclDst, FALSE, dst, src,
                                       pco, pxlo, rclDst, ptlSrc);
}

ULONG OEMDitherColor(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* pul) {
    COemPDEV* p = pdevOf(static_cast<PDEVOBJ>(dhpdev));
    const HookLines lines(LOG_TRACE, __func__, p);
    const auto f = drv<PFN_DrvDitherColor>(p, INDEX_DrvDitherColor);
    return lines.out(f ? f(dhpdev, mode, rgb, pul) : 0);
}

BOOL OEMFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix,
                 FLONG options) {
    return areaDrawAs<PFN_DrvFillPath>(__func__, false, pso, INDEX_DrvFillPath, pco, nullptr, FALSE, pso, ppo,
                                       pco, pbo, org, mix, options);
}

ULONG OEMFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG mode, ULONG cjIn, void* in, ULONG cjOut,
                        void* out) {
    COemPDEV* p = pdevOfSurface(pso);
    const HookLines lines(LOG_TRACE, __func__, p);
    const auto f = drv<PFN_DrvFontManagement>(p, INDEX_DrvFontManagement);
    return lines.out(f ? f(pso, pfo, mode, cjIn, in, cjOut, out) : 0);
}

ULONG OEMGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    COemPDEV* p = pdevOf(static_cast<PDEVOBJ>(dhpdev));
    const HookLines lines(LOG_TRACE, __func__, p);
    const auto f = drv<PFN_DrvGetGlyphMode>(p, INDEX_DrvGetGlyphMode);
    return lines.out(f ? f(dhpdev, pfo) : 0);
}

BOOL OEMGradientFill(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* vertex, ULONG nVertex, void* mesh,
                     ULONG nMesh, RECTL* extents, POINTL* ditherOrg, ULONG mode) {
    return areaDrawAs<PFN_DrvGradientFill>(__func__, false, pso, INDEX_DrvGradientFill, pco, extents, FALSE,
                                           pso, pco, pxlo, vertex, nVertex, mesh, nMesh, extents, ditherOrg,
                                           mode);
}

BOOL OEMLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
               MIX mix) {
    return areaDrawAs<PFN_DrvLineTo>(__func__, false, pso, INDEX_DrvLineTo, pco, bounds, FALSE, pso, pco, pbo,
                                     x1, y1, x2, y2, bounds, mix);
}

BOOL OEMPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix) {
    return areaDrawAs<PFN_DrvPaint>(__func__, false, pso, INDEX_DrvPaint, pco, nullptr, FALSE, pso, pco, pbo,
                                    org, mix);
}

BOOL OEMPlgBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* org, POINTFIX* ptfx, RECTL* rcl, POINTL* ptl, ULONG mode) {
    return areaDrawAs<PFN_DrvPlgBlt>(__func__, false, trg, INDEX_DrvPlgBlt, pco, nullptr, FALSE, trg, src,
                                     mask, pco, pxlo, pca, org, ptfx, rcl, ptl, mode);
}

BOOL OEMQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG mode, HGLYPH* hg, void* widths, ULONG count) {
    COemPDEV* p = pdevOf(static_cast<PDEVOBJ>(dhpdev));
    const HookLines lines(LOG_TRACE, __func__, p);
    const auto f = drv<PFN_DrvQueryAdvanceWidths>(p, INDEX_DrvQueryAdvanceWidths);
    return lines.out(f ? f(dhpdev, pfo, mode, hg, widths, count) : FALSE);
}

// Whether the page settings let applications see the printer's device fonts; when not, the hook answers
// null without asking the core.
bool deviceFontsAllowed(DHPDEV dhpdev, const HookLines& lines, const char16_t* refused) {
    const PDEVOBJ d = static_cast<PDEVOBJ>(dhpdev);
    COemPDEV* p = pdevOf(d);
    if (p && p->CheckQRMFontPossible(d))
        return true;
    HOOK_LOG(LOG_TRACE, lines.hook(), refused, nameOf(p));
    return false;
}

IFIMETRICS* OEMQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* id) {
    COemPDEV* p = pdevOf(static_cast<PDEVOBJ>(dhpdev));
    const HookLines lines(LOG_TRACE, __func__, p);
    if (!deviceFontsAllowed(dhpdev, lines, u"[OUT] [%s] QRM font can not be used."))
        return nullptr;
    const auto f = drv<PFN_DrvQueryFont>(p, INDEX_DrvQueryFont);
    return lines.out(f ? f(dhpdev, iFile, iFace, id) : nullptr);
}

LONG OEMQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG mode, HGLYPH hg, GLYPHDATA* gd, void* pv,
                      ULONG size) {
    COemPDEV* p = pdevOf(static_cast<PDEVOBJ>(dhpdev));
    const HookLines lines(LOG_TRACE, __func__, p);
    if (!deviceFontsAllowed(dhpdev, lines, u"[OUT] [%s] QRM font can not be used.[ret:NULL]"))
        return 0;
    const auto f = drv<PFN_DrvQueryFontData>(p, INDEX_DrvQueryFontData);
    return lines.out(f ? f(dhpdev, pfo, mode, hg, gd, pv, size) : 0);
}

void* OEMQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG mode, ULONG_PTR* id) {
    COemPDEV* p = pdevOf(static_cast<PDEVOBJ>(dhpdev));
    const HookLines lines(LOG_TRACE, __func__, p);
    if (!deviceFontsAllowed(dhpdev, lines, u"[OUT] [%s] QRM font can not be used."))
        return nullptr;
    const auto f = drv<PFN_DrvQueryFontTree>(p, INDEX_DrvQueryFontTree);
    return lines.out(f ? f(dhpdev, iFile, iFace, mode, id) : nullptr);
}

BOOL OEMRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* pxlo,
                     ULONG hatch) {
    COemPDEV* p = pdevOfSurface(target);
    const HookLines lines(LOG_TRACE, __func__, p);
    const auto f = drv<PFN_DrvRealizeBrush>(p, INDEX_DrvRealizeBrush);
    return lines.out(f ? f(pbo, target, pattern, mask, pxlo, hatch) : FALSE);
}

BOOL OEMStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* htOrg, RECTL* rclDst, RECTL* rclSrc, POINTL* ptlMask,
                   ULONG mode) {
    return areaDrawAs<PFN_DrvStretchBlt>(__func__, false, dst, INDEX_DrvStretchBlt, pco, rclDst, FALSE, dst,
                                         src, mask, pco, pxlo, pca, htOrg, rclDst, rclSrc, ptlMask, mode);
}

BOOL OEMStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* htOrg, RECTL* rclDst, RECTL* rclSrc, POINTL* ptlMask,
                      ULONG mode, BRUSHOBJ* pbo, ROP4 rop4) {
    return areaDrawAs<PFN_DrvStretchBltROP>(__func__, false, dst, INDEX_DrvStretchBltROP, pco, rclDst, FALSE,
                                            dst, src, mask, pco, pxlo, pca, htOrg, rclDst, rclSrc, ptlMask,
                                            mode, pbo, rop4);
}

BOOL OEMStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* stroke,
                          LINEATTRS* la, BRUSHOBJ* fill, POINTL* org, MIX mix, FLONG options) {
    return areaDrawAs<PFN_DrvStrokeAndFillPath>(__func__, true, pso, INDEX_DrvStrokeAndFillPath, pco, nullptr,
                                                FALSE, pso, ppo, pco, pxo, stroke, la, fill, org, mix,
                                                options);
}

BOOL OEMStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* org,
                   LINEATTRS* la, MIX mix) {
    return areaDrawAs<PFN_DrvStrokePath>(__func__, false, pso, INDEX_DrvStrokePath, pco, nullptr, FALSE, pso,
                                         ppo, pco, pxo, pbo, org, la, mix);
}

BOOL doTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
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
    return areaDrawAs<PFN_DrvTransparentBlt>(__func__, false, dst, INDEX_DrvTransparentBlt, pco, rclDst,
                                             FALSE, dst, src, pco, pxlo, rclDst, rclSrc, trans, reserved);
}

BOOL doStartDoc(SURFOBJ* pso, WCHAR* docName, DWORD jobId) {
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
    if (d && d->pOEMDM)
        if (const auto settings =
                OEMDevmode::read(std::span(static_cast<const BYTE*>(d->pOEMDM), kOEMDevmodeSize)))
            OutputPrintSettingsLog(LOG_DEBUG, nullptr, "OEMStartDoc", KBX_LOG_SOURCE, __LINE__,
                                   p->printerNameForLog(), u"Print settings.", *settings,
                                   kPrintSettingsFormat | kPrintSettingsFont | kPrintSettingsWatermark);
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

BOOL doEndDoc(SURFOBJ* pso, FLONG flags) {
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

BOOL doStartPage(SURFOBJ* pso) {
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

BOOL doSendPage(SURFOBJ* pso) {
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

BOOL doStartBanding(SURFOBJ* pso, POINTL* ptl) {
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
    logBand("OEMStartBanding", p,
            u"[%s] Band settings.[bitmap:(cx:%d,cy:%d), bitmap format:%d, type:%d, fj:%d, pptl:(x:%d,y:%d)]",
            pso, ptl);
    p->SetBandCocoordinates(pso, ptl);
    if (ptl)
        p->bandOrigin = *ptl;
    return ok;
}

BOOL OEMNextBand(SURFOBJ* pso, POINTL* ptl) {
    COemPDEV* p = pdevOfSurface(pso);
    const HookLines lines(LOG_INFO, __func__, p);
    if (!p || !ptl)
        return lines.out(FALSE);
    ++p->bandIndex;
    if (p->preBanding) {
        if (p->bandIndex >= p->bandCount) {
            p->preBanding = 0;
            p->bandIndex = 0;
        }
        p->SetBandCocoordinates(pso, ptl);
        p->bandOrigin = *ptl;
        HOOK_LOG(LOG_INFO, __func__, u"[OUT] [mode:PreBanding, ret:%d, pptl->x:%d ,pptl->y:%d]", TRUE,
                 int(ptl->x), int(ptl->y));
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
    logBand(
        __func__, p,
        u"[%s] Next band settings.[bitmap:(cx:%d,cy:%d), bitmap format:%d, type:%d, fj:%d, pptl:(x:%d,y:%d)]",
        pso, ptl);
    return lines.out(ok);
}

ULONG doEscape(SURFOBJ* pso, ULONG esc, ULONG cjIn, void* in, ULONG cjOut, void* out) {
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

// The hooks' entry and exit lines around their work.
BOOL OEMTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* org, MIX mix) {
    const HookLines lines(LOG_TRACE, __func__, pdevOfSurface(pso));
    return lines.out(doTextOut(pso, pstro, pfo, pco, extra, opaque, fore, opaqueBrush, org, mix));
}

BOOL OEMStartDoc(SURFOBJ* pso, WCHAR* docName, DWORD jobId) {
    const HookLines lines(LOG_INFO, __func__, pdevOfSurface(pso));
    return lines.out(doStartDoc(pso, docName, jobId));
}

BOOL OEMEndDoc(SURFOBJ* pso, FLONG flags) {
    const HookLines lines(LOG_INFO, __func__, pdevOfSurface(pso));
    return lines.out(doEndDoc(pso, flags));
}

BOOL OEMStartPage(SURFOBJ* pso) {
    const HookLines lines(LOG_INFO, __func__, pdevOfSurface(pso));
    return lines.out(doStartPage(pso));
}

BOOL OEMSendPage(SURFOBJ* pso) {
    const HookLines lines(LOG_INFO, __func__, pdevOfSurface(pso));
    return lines.out(doSendPage(pso));
}

BOOL OEMStartBanding(SURFOBJ* pso, POINTL* ptl) {
    const HookLines lines(LOG_INFO, __func__, pdevOfSurface(pso));
    return lines.out(doStartBanding(pso, ptl));
}

ULONG OEMEscape(SURFOBJ* pso, ULONG esc, ULONG cjIn, void* in, ULONG cjOut, void* out) {
    // A support query shows the escape it asks about.
    DWORD shown = cjIn;
    if (esc == QUERYESCSUPPORT && in && cjIn >= 4)
        std::memcpy(&shown, in, 4);
    const HookLines lines(__func__, pdevOfSurface(pso), esc, shown);
    return lines.out(doEscape(pso, esc, cjIn, in, cjOut, out));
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
    return areaDrawAs<PFN_DrvBitBlt>(__func__, false, trg, INDEX_DrvBitBlt, pco, rclTrg, white, trg, src,
                                     mask, pco, pxlo, rclTrg, ptlSrc, ptlMask, pbo, ptlBrush, rop4);
}

const DRVFN* hookTable() {
    return kHooks;
}

ULONG hookCount() {
    return ULONG(std::size(kHooks));
}

} // namespace oemuni
