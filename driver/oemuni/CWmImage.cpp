#define KBX_LOG_SOURCE ".\\WmImage"
#include "CWmImage.h"

#include "COemPDEV.h"
#include "OemHooks.h"
#include "OemLog.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace oemuni {
namespace {

std::u16string watermarkPath(const DevmodeView& dm) {
    std::u16string path;
    for (std::size_t i = 0; i < OEMDevmode::kWatermarkPathChars; ++i) {
        const char16_t c = char16_t(dm.u16(OEMDevmode::kOffWatermarkPath + 2 * i));
        if (c == 0)
            break;
        path += c;
    }
    return path;
}

// Placement of an image of `image` dots in a region of `region` dots: the offset into the region and the
// part of the image skipped.
void place(LONG region, LONG image, int part, LONG& offset, LONG& skip) {
    offset = skip = 0;
    if (image <= region) {
        offset = part == 0 ? 0 : part == 1 ? (region - image) / 2 : region - image;
    } else {
        skip = part == 0 ? 0 : part == 1 ? (image - region) / 2 : image - region;
    }
}

} // namespace

BOOL CWmImage::InitWatermark(SURFOBJ*) {
    const DevmodeView dm(pdevobj_);
    const std::u16string path = watermarkPath(dm);
    const BOOL prepared = prepare(dm, path);
    OEM_LOG(LOG_DEBUG, u"[OUT] [len:%d]", int(path.size()));
    return prepared;
}

BOOL CWmImage::prepare(const DevmodeView& dm, const std::u16string& path) {
    prepared_ = QImage();
    if (dm.watermarkMode() != 2 || path.empty())
        return TRUE;
    const QImage loaded(QString::fromStdU16String(path));
    if (loaded.isNull() || loaded.width() == 0 || loaded.height() == 0) {
        OEM_LOG(LOG_WARNING, u"Watermark File Error.");
        return FALSE;
    }
    const QImage argb = loaded.convertToFormat(QImage::Format_ARGB32);
    const int density = dm.u8(OEMDevmode::kOffWatermarkValue);
    QImage gray(argb.size(), QImage::Format_RGB888);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = gray.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int g = int(std::floor(0.59 * qGreen(in[x]) + 0.3 * qRed(in[x]) + 0.11 * qBlue(in[x])));
            const int v = 255 - (255 - g) * density / 100;
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = uchar(std::clamp(v, 0, 255));
        }
    }
    prepared_ = gray;
    return TRUE;
}

BOOL CWmImage::DriverWatermarkProc(SURFOBJ* pso) {
    if (!pso || rectEmpty(pdev_.dataArea) || prepared_.isNull())
        return TRUE;
    const DevmodeView dm(pdevobj_);
    const bool landscape = COemPDEV::IsLandscape(pdevobj_);
    const bool turned = dm.rotation() == 2;
    const LONG w = prepared_.width(), h = prepared_.height();
    BOOL topKept = FALSE, bottomKept = FALSE;
    pdev_.GetMarginSetting(pdevobj_, &topKept, &bottomKept);
    const POINTL o = pdev_.bandOrigin;
    const LONG limitX = landscape ? pdev_.scaledPrintableLength : pdev_.scaledPrintableWidth;
    const LONG limitY = landscape ? pdev_.scaledPrintableWidth : pdev_.scaledPrintableLength;
    const RECTL band{o.x, o.y, std::min(o.x + pso->sizlBitmap.cx, limitX),
                     std::min(o.y + pso->sizlBitmap.cy, limitY)};
    const LONG f = dm.u8(OEMDevmode::kOffWatermarkOption)
                       ? pdev_.scaledPrintableWidth * 100 / std::max<LONG>(1, landscape ? h : w)
                       : LONG(dm.u16(OEMDevmode::kOffWatermarkScale)) * dm.scale() / 100;
    const LONG W = w * f / 100, H = h * f / 100;
    if (W <= 0 || H <= 0)
        return TRUE;
    const bool startKept = turned ? bottomKept : topKept, endKept = turned ? topKept : bottomKept;
    const RECTL& a = pdev_.dataArea;
    RECTL region;
    if (!landscape)
        region = RECTL{0, startKept ? 0 : a.top, pdev_.scaledPrintableWidth,
                       endKept ? pdev_.scaledPrintableLength : a.bottom};
    else
        region = RECTL{startKept ? 0 : a.left, 0, endKept ? pdev_.scaledPrintableLength : a.right,
                       pdev_.scaledPrintableWidth};
    const int code =
        turned ? 8 - dm.u8(OEMDevmode::kOffWatermarkPosition) : dm.u8(OEMDevmode::kOffWatermarkPosition);
    const int column = code % 3, row = code / 3;
    LONG offX = 0, skipX = 0, offY = 0, skipY = 0;
    if (!landscape) {
        place(region.right - region.left, W, column, offX, skipX);
        place(region.bottom - region.top, H, row, offY, skipY);
    } else {
        // Across runs up the device's y: column 0 at the bottom.
        place(region.right - region.left, W, row, offX, skipX);
        place(region.bottom - region.top, H, 2 - column, offY, skipY);
    }
    RECTL mark{region.left + offX, region.top + offY, std::min(region.left + offX + W - skipX, region.right),
               std::min(region.top + offY + H - skipY, region.bottom)};
    if (mark.left < band.left) {
        skipX += band.left - mark.left;
        mark.left = band.left;
    }
    if (mark.top < band.top) {
        skipY += band.top - mark.top;
        mark.top = band.top;
    }
    const RECTL target{std::max(mark.left, band.left), std::max(mark.top, band.top),
                       std::min(mark.right, band.right), std::min(mark.bottom, band.bottom)};
    if (rectEmpty(target))
        return TRUE;
    const QImage scaled = prepared_.scaled(int(W), int(H), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_BGR888);
    SIZEL size{LONG(W), LONG(H)};
    HBITMAP bitmap = EngCreateBitmap(size, LONG(scaled.bytesPerLine()), BMF_24BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* source = bitmap ? EngLockSurface(bitmap) : nullptr;
    CLIPOBJ* clip = EngCreateClip();
    if (!source || !clip) {
        OEM_LOG(LOG_ERROR, u"[%s] Failed to create the watermark bitmap.", pdev_.printerNameForLog());
        if (source)
            EngUnlockSurface(source);
        if (bitmap)
            EngDeleteSurface(bitmap);
        if (clip)
            EngDeleteClip(clip);
        return FALSE;
    }
    for (int y = 0; y < scaled.height(); ++y)
        std::copy_n(scaled.constScanLine(y),
                    std::min<qsizetype>(scaled.bytesPerLine(), std::abs(source->lDelta)),
                    static_cast<BYTE*>(source->pvScan0) + std::ptrdiff_t(y) * source->lDelta);
    RECTL inBand{target.left - o.x, target.top - o.y, target.right - o.x, target.bottom - o.y};
    clip->iDComplexity = DC_RECT;
    clip->rclBounds = inBand;
    POINTL from{skipX, skipY};
    const BOOL ok =
        OEMBitBlt(pso, source, nullptr, clip, nullptr, &inBand, &from, nullptr, nullptr, nullptr, 0x8888);
    EngUnlockSurface(source);
    EngDeleteSurface(bitmap);
    EngDeleteClip(clip);
    return ok;
}

} // namespace oemuni
