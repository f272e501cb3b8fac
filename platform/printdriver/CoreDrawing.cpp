// The core's own implementation of the hookable drawing calls, painting with QPainter into the device
// context's band bitmap (32-bit RGB, white = all ones), and the engine's surface and brush calls. What the
// core cannot draw it refuses (FALSE), never pretends.

#include "platform/printdriver/RenderJobState.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QString>

#include <mutex>
#include <set>

namespace platform {
namespace {

std::mutex surfacesMutex;
std::set<EngineSurface*>& surfaces() {
    static std::set<EngineSurface*> live;
    return live;
}

EngineSurface* surfaceOf(SURFOBJ* pso) {
    return pso ? static_cast<EngineSurface*>(pso->dhsurf) : nullptr;
}

// The image a source surface shows, rows top to bottom.
QImage sourceImage(SURFOBJ* pso) {
    EngineSurface* s = surfaceOf(pso);
    if (!s)
        return {};
    return s->topDown ? s->image : s->image.mirrored(false, true);
}

QColor colorOf(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRect toQRect(const RECTL& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void applyClip(QPainter& painter, const CLIPOBJ* pco) {
    if (pco && pco->iDComplexity != DC_TRIVIAL)
        painter.setClipRect(toQRect(pco->rclBounds));
}

// Fills the device bitmap white and starts its band at the page's top.
void clearDevice(RenderJob::State& job) {
    job.device.image.fill(0xFFFFFFFFu);
}

BOOL coreBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ*, RECTL* rclTrg,
                POINTL* ptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
    EngineSurface* target = surfaceOf(trg);
    if (!target || !rclTrg || mask)
        return FALSE;
    const QRect dst = toQRect(*rclTrg);
    const POINTL from = ptlSrc ? *ptlSrc : POINTL{0, 0};
    QPainter painter(&target->image);
    applyClip(painter, pco);
    switch (rop4) {
    case 0xCCCC:   // source copy
    case 0x8888: { // source AND destination
        const QImage source = sourceImage(src);
        if (source.isNull())
            return FALSE;
        if (rop4 == 0x8888)
            painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        painter.drawImage(dst.topLeft(), source, QRect(QPoint(from.x, from.y), dst.size()));
        return TRUE;
    }
    case 0xF0F0: // pattern copy (solid brushes)
        if (!pbo)
            return FALSE;
        painter.fillRect(dst, colorOf(BRUSHOBJ_ulGetBrushColor(pbo)));
        return TRUE;
    case 0x0000:
        painter.fillRect(dst, Qt::black);
        return TRUE;
    case 0xFFFF:
        painter.fillRect(dst, Qt::white);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL coreCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclDst, POINTL* ptlSrc) {
    return coreBitBlt(dst, src, nullptr, pco, pxlo, rclDst, ptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL coreStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ*, COLORADJUSTMENT*,
                    POINTL*, RECTL* rclDst, RECTL* rclSrc, POINTL*, ULONG) {
    EngineSurface* target = surfaceOf(dst);
    const QImage source = sourceImage(src);
    if (!target || source.isNull() || !rclDst || !rclSrc || mask)
        return FALSE;
    QPainter painter(&target->image);
    applyClip(painter, pco);
    painter.drawImage(toQRect(*rclDst), source, toQRect(*rclSrc));
    return TRUE;
}

BOOL corePaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX) {
    EngineSurface* target = surfaceOf(pso);
    if (!target || !pco || !pbo)
        return FALSE;
    QPainter painter(&target->image);
    painter.fillRect(toQRect(pco->rclBounds) & target->image.rect(), colorOf(BRUSHOBJ_ulGetBrushColor(pbo)));
    return TRUE;
}

BOOL coreLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL*, MIX) {
    EngineSurface* target = surfaceOf(pso);
    if (!target || !pbo)
        return FALSE;
    QPainter painter(&target->image);
    applyClip(painter, pco);
    painter.setPen(QPen(colorOf(BRUSHOBJ_ulGetBrushColor(pbo)), 1));
    painter.drawLine(x1, y1, x2, y2);
    return TRUE;
}

BOOL coreTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* rclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* ptlOrg, MIX) {
    EngineSurface* target = surfaceOf(pso);
    // Fonts need the GUI side of Qt; a process without it cannot draw text.
    if (!target || !pstro || !pfo || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return FALSE;
    QPainter painter(&target->image);
    applyClip(painter, pco);
    if (rclOpaque && pboOpaque)
        painter.fillRect(toQRect(*rclOpaque), colorOf(BRUSHOBJ_ulGetBrushColor(pboOpaque)));
    if (pstro->cGlyphs == 0 || !pstro->pwszOrg)
        return TRUE;
    const auto* run = static_cast<const TextRun*>(pfo->pvProducer);
    if (RenderJob::State* job = jobOfSurface(pso); job && run && run->face != 0)
        job->deviceRunsOfPage.insert(run);
    QFont font(run ? run->family : QStringLiteral("DejaVu Sans"));
    const LONG dpi = std::max<LONG>(1, pfo->sizLogResPpi.cy);
    font.setPixelSize(std::max<int>(1, run ? run->pixelSize : int(pfo->ulStyleSize * dpi / 72)));
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(colorOf(pboFore ? BRUSHOBJ_ulGetBrushColor(pboFore) : 0));
    if (pstro->pgp && pstro->ulCharInc > 0) {
        for (ULONG i = 0; i < pstro->cGlyphs; ++i)
            painter.drawText(QPoint(pstro->pgp[i].ptl.x, pstro->pgp[i].ptl.y),
                             QString(QChar(char16_t(pstro->pwszOrg[i]))));
        return TRUE;
    }
    const POINTL at = ptlOrg ? *ptlOrg : (pstro->pgp ? pstro->pgp[0].ptl : POINTL{});
    painter.drawText(QPoint(at.x, at.y), QString::fromUtf16(pstro->pwszOrg, pstro->cGlyphs));
    return TRUE;
}

BOOL coreStartDoc(SURFOBJ* pso, WCHAR*, DWORD) {
    RenderJob::State* job = jobOfSurface(pso);
    if (!job)
        return FALSE;
    // The output mode comes from the colour option's callback before the first page.
    if (job->commandCallback && job->setup.colorCallback != 0) {
        INT result = 0;
        job->plugin->CommandCallback(&job->devobj, job->setup.colorCallback, 0, nullptr, &result);
    }
    return TRUE;
}

BOOL coreEndDoc(SURFOBJ* pso, FLONG) {
    return jobOfSurface(pso) ? TRUE : FALSE;
}

BOOL coreStartPage(SURFOBJ* pso) {
    RenderJob::State* job = jobOfSurface(pso);
    if (!job)
        return FALSE;
    clearDevice(*job);
    job->coreBandOrigin = POINTL{0, 0};
    return TRUE;
}

BOOL coreSendPage(SURFOBJ* pso) {
    RenderJob::State* job = jobOfSurface(pso);
    if (!job)
        return FALSE;
    job->dumpBand(0, job->setup.page.printableHeight);
    clearDevice(*job);
    return TRUE;
}

BOOL coreStartBanding(SURFOBJ* pso, POINTL* ptl) {
    RenderJob::State* job = jobOfSurface(pso);
    if (!job || !ptl)
        return FALSE;
    clearDevice(*job);
    job->coreBandOrigin = POINTL{0, 0};
    *ptl = job->coreBandOrigin;
    return TRUE;
}

BOOL coreNextBand(SURFOBJ* pso, POINTL* ptl) {
    RenderJob::State* job = jobOfSurface(pso);
    if (!job || !ptl)
        return FALSE;
    const LONG top = job->bandStart(job->coreBandOrigin);
    job->dumpBand(top, std::min(job->bandRows, job->setup.page.printableHeight - top));
    clearDevice(*job);
    job->coreBandOrigin = job->bandOrigin(top + job->bandRows);
    if (top + job->bandRows >= job->setup.page.printableHeight)
        *ptl = POINTL{-1, -1};
    else
        *ptl = job->coreBandOrigin;
    return TRUE;
}

ULONG coreEscape(SURFOBJ*, ULONG, ULONG, void*, ULONG, void*) {
    return 0; // the core supports no escape of its own, QUERYESCSUPPORT included
}

ULONG coreDitherColor(DHPDEV, ULONG, ULONG, ULONG*) {
    return 0; // DCR_SOLID: the engine uses the nearest solid colour
}

BOOL coreRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    return FALSE; // only solid brushes, which need no realization
}

IFIMETRICS* coreQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) {
    return nullptr;
}
void* coreQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
    return nullptr;
}
LONG coreQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, void*, ULONG) {
    return -1;
}
BOOL coreQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, void*, ULONG) {
    return FALSE;
}
ULONG coreGetGlyphMode(DHPDEV, FONTOBJ*) {
    return 1; // FO_GLYPHBITS
}
ULONG coreFontManagement(SURFOBJ*, FONTOBJ*, ULONG, ULONG, void*, ULONG, void*) {
    return 0;
}

// Calls the core draws nothing for: the page's content never takes them.
BOOL refuseAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
    return FALSE;
}
BOOL refuseFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return FALSE;
}
BOOL refuseGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, void*, ULONG, RECTL*, POINTL*,
                        ULONG) {
    return FALSE;
}
BOOL refusePlgBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*,
                  RECTL*, POINTL*, ULONG) {
    return FALSE;
}
BOOL refuseStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                         RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4) {
    return FALSE;
}
BOOL refuseStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                             POINTL*, MIX, FLONG) {
    return FALSE;
}
BOOL refuseStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
    return FALSE;
}
BOOL refuseTransparentBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG) {
    return FALSE;
}

template <class F> PFN asPfn(F f) {
    return reinterpret_cast<PFN>(f);
}

ULONG formatOf(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Mono:
        return BMF_1BPP;
    case QImage::Format_Grayscale8:
        return BMF_8BPP;
    case QImage::Format_BGR888:
        return BMF_24BPP;
    default:
        return BMF_32BPP;
    }
}

} // namespace

PFN coreFunction(ULONG index) {
    switch (index) {
    case INDEX_DrvAlphaBlend:
        return asPfn(&refuseAlphaBlend);
    case INDEX_DrvBitBlt:
        return asPfn(&coreBitBlt);
    case INDEX_DrvCopyBits:
        return asPfn(&coreCopyBits);
    case INDEX_DrvDitherColor:
        return asPfn(&coreDitherColor);
    case INDEX_DrvFillPath:
        return asPfn(&refuseFillPath);
    case INDEX_DrvFontManagement:
        return asPfn(&coreFontManagement);
    case INDEX_DrvGetGlyphMode:
        return asPfn(&coreGetGlyphMode);
    case INDEX_DrvGradientFill:
        return asPfn(&refuseGradientFill);
    case INDEX_DrvLineTo:
        return asPfn(&coreLineTo);
    case INDEX_DrvPaint:
        return asPfn(&corePaint);
    case INDEX_DrvPlgBlt:
        return asPfn(&refusePlgBlt);
    case INDEX_DrvQueryAdvanceWidths:
        return asPfn(&coreQueryAdvanceWidths);
    case INDEX_DrvQueryFont:
        return asPfn(&coreQueryFont);
    case INDEX_DrvQueryFontData:
        return asPfn(&coreQueryFontData);
    case INDEX_DrvQueryFontTree:
        return asPfn(&coreQueryFontTree);
    case INDEX_DrvRealizeBrush:
        return asPfn(&coreRealizeBrush);
    case INDEX_DrvStretchBlt:
        return asPfn(&coreStretchBlt);
    case INDEX_DrvStretchBltROP:
        return asPfn(&refuseStretchBltROP);
    case INDEX_DrvStrokeAndFillPath:
        return asPfn(&refuseStrokeAndFillPath);
    case INDEX_DrvStrokePath:
        return asPfn(&refuseStrokePath);
    case INDEX_DrvTextOut:
        return asPfn(&coreTextOut);
    case INDEX_DrvTransparentBlt:
        return asPfn(&refuseTransparentBlt);
    case INDEX_DrvStartDoc:
        return asPfn(&coreStartDoc);
    case INDEX_DrvEndDoc:
        return asPfn(&coreEndDoc);
    case INDEX_DrvStartPage:
        return asPfn(&coreStartPage);
    case INDEX_DrvSendPage:
        return asPfn(&coreSendPage);
    case INDEX_DrvStartBanding:
        return asPfn(&coreStartBanding);
    case INDEX_DrvNextBand:
        return asPfn(&coreNextBand);
    case INDEX_DrvEscape:
        return asPfn(&coreEscape);
    default:
        return nullptr;
    }
}

void bindSurface(EngineSurface& surface, DHPDEV dhpdev) {
    SURFOBJ& so = surface.so;
    QImage& image = surface.image;
    so.dhsurf = &surface;
    so.hsurf = &surface;
    so.dhpdev = dhpdev;
    so.sizlBitmap = SIZEL{image.width(), image.height()};
    so.cjBits = ULONG(image.sizeInBytes());
    // A source is never written by the core; the device bitmap is the image's own.
    so.pvBits = dhpdev ? image.bits() : const_cast<uchar*>(image.constBits());
    const LONG stride = LONG(image.bytesPerLine());
    if (surface.topDown || image.height() == 0) {
        so.pvScan0 = so.pvBits;
        so.lDelta = stride;
    } else {
        so.pvScan0 = static_cast<uchar*>(so.pvBits) + std::ptrdiff_t(stride) * (image.height() - 1);
        so.lDelta = -stride;
    }
    so.iBitmapFormat = formatOf(image);
    so.iType = STYPE_BITMAP;
    so.fjBitmap = surface.topDown ? BMF_TOPDOWN : 0;
}

} // namespace platform

using platform::EngineSurface;

extern "C" HBITMAP EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, void* bits) {
    QImage::Format qformat;
    switch (format) {
    case BMF_1BPP:
        qformat = QImage::Format_Mono;
        break;
    case BMF_8BPP:
        qformat = QImage::Format_Grayscale8;
        break;
    case BMF_24BPP:
        qformat = QImage::Format_BGR888; // GDI's 24-bit rows are blue, green, red
        break;
    case BMF_32BPP:
        qformat = QImage::Format_RGB32;
        break;
    default:
        return nullptr;
    }
    if (size.cx <= 0 || size.cy <= 0 || size.cx > 65536 || size.cy > 65536)
        return nullptr;
    auto surface = std::make_unique<EngineSurface>();
    surface->topDown = (flags & BMF_TOPDOWN) != 0;
    if (bits) {
        if (width <= 0)
            return nullptr;
        surface->image = QImage(static_cast<uchar*>(bits), size.cx, size.cy, width, qformat);
    } else {
        surface->image = QImage(size.cx, size.cy, qformat);
        if (!surface->image.isNull() && !(flags & BMF_NOZEROINIT))
            surface->image.fill(0);
    }
    if (surface->image.isNull())
        return nullptr;
    if (qformat == QImage::Format_Mono)
        surface->image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    platform::bindSurface(*surface, nullptr);
    std::lock_guard lock(platform::surfacesMutex);
    EngineSurface* raw = surface.release();
    platform::surfaces().insert(raw);
    return raw;
}

extern "C" SURFOBJ* EngLockSurface(HSURF handle) {
    std::lock_guard lock(platform::surfacesMutex);
    auto it = platform::surfaces().find(static_cast<EngineSurface*>(handle));
    return it == platform::surfaces().end() ? nullptr : &(*it)->so;
}

extern "C" void EngUnlockSurface(SURFOBJ*) {}

extern "C" BOOL EngDeleteSurface(HSURF handle) {
    std::unique_ptr<EngineSurface> doomed;
    {
        std::lock_guard lock(platform::surfacesMutex);
        auto it = platform::surfaces().find(static_cast<EngineSurface*>(handle));
        if (it == platform::surfaces().end())
            return FALSE;
        doomed.reset(*it);
        platform::surfaces().erase(it);
    }
    return TRUE;
}

extern "C" CLIPOBJ* EngCreateClip() {
    auto* clip = new CLIPOBJ{};
    clip->iDComplexity = DC_TRIVIAL;
    return clip;
}

extern "C" void EngDeleteClip(CLIPOBJ* pco) {
    delete pco;
}

extern "C" ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
    return pbo ? pbo->iSolidColor : 0xFFFFFFFFu;
}
