#define KBX_LOG_SOURCE ".\\OutputRaw"
#include "COutputRaw.h"

#include "CCommand.h"
#include "CErrorDiff.h"
#include "CFontData.h"
#include "CImageData.h"
#include "COemPDEV.h"
#include "CommLib/ModelDefinition.h"
#include "OemLog.h"

#include <algorithm>
#include <cstring>

namespace oemuni {
namespace {

constexpr LONG kChunkRows = 256;

bool barcodeOrControl(ULONG face) {
    return face >= kFaceControl && face <= kFaceBarcodeLast;
}

} // namespace

LONG PageImage::rowSize() const {
    return COemPDEV::DibWidthBytes(header);
}

COutputRaw::COutputRaw(PDEVOBJ pdevobj, COemPDEV& pdev) : pdevobj_(pdevobj), pdev_(pdev) {}

PageImage* COutputRaw::GetPageImage(DWORD index) {
    if (index >= imageCount || index >= std::size(images_)) {
        OEM_LOG(LOG_ERROR, u"[%s] Invalid argument.[index:%u, count:%u]", pdev_.printerNameForLog(),
                unsigned(index), unsigned(imageCount));
        return nullptr;
    }
    PageImage& image = images_[index];
    if (!image.exists()) {
        image.header = BITMAPINFOHEADER{};
        image.header.biWidth = pdev_.printableWidth;
        image.header.biHeight = pdev_.scaledPrintableLength;
        image.header.biBitCount = 1;
        image.header.biClrUsed = 2;
        const LONG row = image.rowSize();
        image.header.biSizeImage = DWORD(row) * DWORD(std::max<LONG>(0, image.header.biHeight));
        if (row <= 0 || image.header.biHeight <= 0)
            return nullptr;
        image.bits.assign(image.header.biSizeImage, 0);
    }
    return &image;
}

void COutputRaw::FreePageImages() {
    // The bits keep their allocation for the next page of the same size.
    for (PageImage& image : images_) {
        image.bits.clear();
        image.header = BITMAPINFOHEADER{};
    }
}

BOOL COutputRaw::SavePageImage(const BYTE* block, DWORD length) {
    const LONG W = standardVariable(pdevobj_, SVI_WIDTHINBYTES, 0);
    LONG H = standardVariable(pdevobj_, SVI_HEIGHTINPIXELS, 0);
    LONG x = standardVariable(pdevobj_, SVI_DESTX, 0);
    LONG y = standardVariable(pdevobj_, SVI_DESTY, 0);
    // A block whose size the core's variables do not account for is not read.
    if (!block || W <= 0 || H <= 0 || std::uint64_t(W) * std::uint64_t(H) > length)
        return FALSE;
    LONG xMargin = 0, yMargin = 0;
    pdev_.GetRotateMargin(pdevobj_, &xMargin, &yMargin, nullptr, nullptr, nullptr, nullptr);
    if (x >= xMargin)
        x -= xMargin;
    if (y >= yMargin)
        y -= yMargin;
    const bool landscape =
        pdevobj_ && pdevobj_->pPublicDM && pdevobj_->pPublicDM->dmOrientation == DMORIENT_LANDSCAPE;
    xShift = landscape ? std::max<LONG>(0, pdev_.printableWidth - pdev_.scaledPrintableWidth) : 0;
    LONG rectX = x, w = 0;
    if (outputMode == 1) {
        w = W * 8;
        if (landscape) {
            LONG first = -1, lastCol = -1;
            for (LONG r = 0; r < H; ++r) {
                const BYTE* row = block + std::size_t(r) * std::size_t(W);
                for (LONG b = 0; b < W; ++b) {
                    if (!row[b])
                        continue;
                    for (int bit = 0; bit < 8; ++bit)
                        if (row[b] & (0x80 >> bit)) {
                            const LONG col = b * 8 + bit;
                            first = first < 0 ? col : std::min(first, col);
                            lastCol = std::max(lastCol, col);
                        }
                }
            }
            if (first < 0)
                return TRUE;
            rectX = x + first;
            w = lastCol - first + 1;
        }
    } else if (outputMode == 2) {
        w = W / 3;
    } else {
        return FALSE;
    }
    RECTL rect{std::max<LONG>(rectX, 0), y, rectX + w, y + H};
    if (rect.bottom > pdev_.scaledPrintableLength) {
        if (y >= pdev_.scaledPrintableLength)
            return TRUE;
        H = pdev_.scaledPrintableLength - y;
        rect.bottom = pdev_.scaledPrintableLength;
    }
    if (rect.right > pdev_.printableWidth) {
        if (rect.left >= pdev_.printableWidth)
            return TRUE;
        rect.right = pdev_.printableWidth;
    }
    BOOL answer = TRUE;
    if (outputMode == 1) {
        PageImage* page = GetPageImage(0);
        if (page && page->exists()) {
            const LONG rowSize = page->rowSize();
            const LONG height = page->header.biHeight;
            const LONG top = std::max<LONG>(y, 0);
            const LONG rows = std::min<LONG>(H, height - top);
            const LONG destByte = std::max<LONG>(x, 0) / 8;
            const LONG bytes = std::min<LONG>(W, rowSize - destByte);
            for (LONG r = 0; r < rows && bytes > 0; ++r)
                std::memcpy(page->bits.data() + std::size_t(top + r) * std::size_t(rowSize) +
                                std::size_t(destByte),
                            block + std::size_t(r) * std::size_t(W), std::size_t(bytes));
        }
    } else {
        answer = pdev_.m_pErrorDiff ? pdev_.m_pErrorDiff->ErrorDiffusionProc(block, DWORD(W), DWORD(H), rect)
                                    : FALSE;
    }
    if (pdev_.m_pImageData)
        pdev_.m_pImageData->SaveImageRect(rect);
    return answer;
}

void COutputRaw::feed(LONG dots) {
    if (dots > 0)
        pdev_.m_pCommand->SendFeedCommand(dots);
}

COutputRaw::PageStart COutputRaw::commonStart(const PageImage& image) {
    PageStart s;
    s.rowSize = pdev_.GetDIBWidthBytes(image.header);
    s.xLimit = pdev_.GetPaperWidth(pdevobj_);
    s.pageHeight = image.header.biHeight;
    pdev_.GetMarginSetting(pdevobj_, &s.topKept, &s.bottomKept);
    pdev_.GetRotateMargin(pdevobj_, nullptr, nullptr, &s.leftMargin, &s.topMargin, nullptr, &s.bottomMargin);
    if (s.leftMargin != 0 || pdev_.leftOffset != 0)
        pdev_.m_pCommand->SendLeftMarginCommand(s.leftMargin + pdev_.leftOffset);
    const ModelDefinition* model = pdev_.model(pdevobj_);
    if (model && model->device)
        s.minimumLength = 200 - LONG(BYTE(model->device->other6));
    else
        OEM_LOG(LOG_WARNING, u"[%s] Failed to acquire model dependent information.",
                pdev_.printerNameForLog());
    if (s.topKept && s.topMargin != 0) {
        feed(s.topMargin);
        s.fed = s.topMargin;
    }
    s.started = s.topKept;
    return s;
}

void COutputRaw::finishMinimum(PageStart& s, bool log) {
    if (s.fed < s.minimumLength) {
        if (log)
            OEM_LOG(LOG_DEBUG, u"[%s] Feed for the minimum paper length (%d dot)", pdev_.printerNameForLog(),
                    int(s.minimumLength - s.fed));
        feed(s.minimumLength - s.fed);
    }
}

BOOL COutputRaw::OutputMonochromeImage(const BYTE* first, LONG stride, const RECTL& rect, DWORD rowAvail) {
    LONG rows = rect.bottom - rect.top;
    if (rows <= 0)
        return TRUE;
    const DWORD widthBytes = DWORD(std::max<LONG>(0, (rect.right + 7) / 8 - rect.left / 8));
    const LONG shift = (xShift + rect.left) % 8;
    const DevmodeView dm(pdevobj_);
    while (rows > 0) {
        const LONG chunk = std::min(rows, kChunkRows);
        pdev_.m_pCommand->SendAbsPosCommand(rect.left);
        // What the printer prints this chunk with.
        OEM_LOG(LOG_DEBUG, u"[%s] Print settings.[head:%d, speed:%d, density:%d, scale:%d, rotate:%d]",
                pdev_.printerNameForLog(), int(dm.u8(OEMDevmode::kOffHeadDivision)),
                int(dm.u8(OEMDevmode::kOffPrintSpeed)), int(dm.u8(OEMDevmode::kOffPrintDensity)),
                int(dm.scale()), int(dm.u8(kOffRotation)));
        OEM_LOG(LOG_DEBUG, u"[%s] Print settings.[mode:%d, keycode:0x%02x,0x%02x, pos:%d]",
                pdev_.printerNameForLog(), int(dm.watermarkMode()), int(dm.u8(OEMDevmode::kOffWatermarkKey)),
                int(dm.u8(OEMDevmode::kOffWatermarkKey + 1)), int(dm.u8(OEMDevmode::kOffWatermarkPosition)));
        pdev_.m_pCommand->SendRasterImage(first, widthBytes, DWORD(stride), DWORD(chunk), shift, rowAvail);
        pdev_.m_pCommand->SendFeedCommand(0);
        first += std::size_t(chunk) * std::size_t(stride);
        rows -= chunk;
    }
    return TRUE;
}

BOOL COutputRaw::OutputImagePage(PageImage& image) {
    PageStart s = commonStart(image);
    const DevmodeView dm(pdevobj_);
    const RECTL& area = pdev_.dataArea;
    if (dm.watermarkMode() == 1)
        pdev_.m_pCommand->SendNVWtermarkCommand(
            dm.u8(OEMDevmode::kOffWatermarkKey), dm.u8(OEMDevmode::kOffWatermarkKey + 1),
            dm.u8(OEMDevmode::kOffWatermarkPosition),
            (s.bottomKept ? pdev_.scaledPrintableLength : area.bottom) - (s.topKept ? 0 : area.top));
    CImageData& rects = *pdev_.m_pImageData;
    if (rects.count() > 0) {
        rects.rewind();
        while (const RECTL* r = rects.GetNextImageData()) {
            LONG left = r->left - xShift, right = r->right - xShift, skipped = 0;
            if (left < 0) {
                skipped = -left;
                left = 0;
            }
            if (r->top >= s.pageHeight || r->bottom <= 0)
                continue;
            const LONG top = std::max<LONG>(r->top, 0), bottom = std::min(r->bottom, s.pageHeight);
            if (!s.started)
                s.position = top;
            right = std::min(right, s.xLimit);
            if (left < right) {
                feed(top - s.position);
                const std::size_t firstByte = std::size_t((r->left + skipped) / 8);
                OutputMonochromeImage(
                    image.bits.data() + std::size_t(top) * std::size_t(s.rowSize) + firstByte, s.rowSize,
                    RECTL{left, top, right, bottom}, DWORD(s.rowSize - LONG(firstByte)));
                s.fed += bottom - top;
                s.position = bottom;
            } else {
                feed(bottom - s.position);
                s.position = bottom;
            }
            s.started = true;
        }
        if (s.bottomKept) {
            if (area.bottom < s.pageHeight)
                feed(s.pageHeight - area.bottom);
            feed(s.bottomMargin);
        }
        finishMinimum(s, true);
    } else {
        if (s.topKept && s.bottomKept)
            feed(s.pageHeight + s.bottomMargin);
        else if (s.bottomKept)
            feed(s.bottomMargin);
        finishMinimum(s, false);
    }
    return TRUE;
}

void COutputRaw::writeImagePart(PageImage& image, PageStart& s, const RECTL& part) {
    if (part.left < s.xLimit) {
        const std::size_t firstByte = std::size_t(std::max<LONG>(part.left, 0) / 8);
        const RECTL clipped{std::max<LONG>(part.left, 0), part.top, std::min(part.right, s.xLimit),
                            part.bottom};
        OutputMonochromeImage(image.bits.data() + std::size_t(part.top) * std::size_t(s.rowSize) + firstByte,
                              s.rowSize, clipped, DWORD(s.rowSize - LONG(firstByte)));
        s.fed += part.bottom - part.top;
    } else if (s.started) {
        feed(part.bottom - part.top);
    }
}

BOOL COutputRaw::OutputDFontPage(PageImage& image) {
    PageStart s = commonStart(image);
    CFontData& fonts = *pdev_.m_pFontData;
    CImageData& rects = *pdev_.m_pImageData;
    rects.rewind();
    DeviceFontRecord text;
    BOOL sameLine = FALSE;
    bool haveText = fonts.GetDFontData(text, &sameLine);
    // The current image part, clipped to the page.
    RECTL img{};
    bool haveImage = false;
    auto nextImage = [&] {
        haveImage = false;
        while (const RECTL* r = rects.GetNextImageData()) {
            if (r->top >= s.pageHeight || r->bottom <= 0)
                continue;
            img = RECTL{r->left - xShift, std::max<LONG>(r->top, 0), r->right - xShift,
                        std::min(r->bottom, s.pageHeight)};
            haveImage = img.bottom > img.top;
            if (haveImage)
                return;
        }
    };
    nextImage();
    if (!haveText && !haveImage) {
        if (s.topKept && s.bottomKept)
            feed(s.pageHeight + s.bottomMargin);
        else if (s.bottomKept)
            feed(s.bottomMargin);
        finishMinimum(s, true);
        return TRUE;
    }
    LONG lineBottom = 0, overlap = 0;
    bool inTextLine = false;
    auto stepT = [&] {
        if (inTextLine && barcodeOrControl(text.face)) {
            OEM_LOG(LOG_DEBUG, u"[%s] Different device fonts are on the same line.[iface:%d]",
                    pdev_.printerNameForLog(), int(text.face));
            feed(lineBottom - s.position);
            s.position = std::max(s.position, lineBottom);
        }
        pdev_.m_pCommand->OutputFontData(text);
        s.started = true;
        inTextLine = !barcodeOrControl(text.face);
        lineBottom = std::max(lineBottom, text.position.bottom);
        if (isBarcodeFace(text.face)) {
            pdev_.m_pCommand->SendFeedCommand(0);
            s.position = text.lowestBottom;
            lineBottom = text.lowestBottom;
        }
        haveText = fonts.GetDFontData(text, &sameLine);
    };
    auto stepA = [&] {
        if (!s.started)
            s.position = text.position.top;
        if (text.position.top > s.position) {
            if (s.started)
                feed(text.position.top - s.position);
            s.position = text.position.top;
            inTextLine = false;
        }
        stepT();
    };
    auto stepI = [&](LONG splitAt) {
        inTextLine = false;
        if (!s.started)
            s.position = img.top;
        if (s.started)
            feed(overlap != 0 ? lineBottom - s.position : img.top - s.position);
        overlap = 0;
        RECTL part = img;
        if (splitAt > img.top && splitAt < img.bottom)
            part.bottom = splitAt;
        writeImagePart(image, s, part);
        s.position = part.bottom;
        s.started = true;
        if (part.bottom < img.bottom)
            img.top = part.bottom;
        else
            nextImage();
    };
    while (haveText || haveImage) {
        if (haveText && sameLine) {
            stepT();
        } else if (haveText && !haveImage) {
            stepA();
        } else if (!haveText) {
            // Image rows beside the last text line still go out apart from the rows below it.
            stepI(overlap != 0 && img.bottom - img.top > overlap ? img.top + overlap : 0);
        } else if (text.position.top <= img.top) {
            if (text.position.bottom > img.top)
                overlap = text.position.bottom - img.top;
            stepA();
        } else {
            LONG split = 0;
            if (overlap != 0 && img.bottom - img.top > overlap)
                split = img.top + overlap;
            else if (overlap == 0 && img.bottom > text.position.top)
                split = text.position.top;
            stepI(split);
        }
    }
    feed(lineBottom - s.position);
    s.position = std::max(s.position, lineBottom);
    if (s.bottomKept) {
        if (s.position < s.pageHeight)
            feed(s.pageHeight - s.position);
        feed(s.bottomMargin);
    }
    finishMinimum(s, true);
    return TRUE;
}

} // namespace oemuni
