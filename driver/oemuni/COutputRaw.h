#pragma once
// The page image and the page output: FilterGraphics blocks are kept in one 1-bit page image (rows top
// down, most significant bit leftmost, 1 = black) with the rectangles that hold ink; at the end of the page
// the rectangles, merged with the device-font text, are written from top to bottom with feeds over the blank
// stretches, the margins the user kept and a minimum page length.

#include "platform/printdriver/EngineObjects.h"

#include <vector>

namespace oemuni {

class COemPDEV;
struct DeviceFontRecord;

// A page image: its header and bits.
struct PageImage {
    BITMAPINFOHEADER header;
    std::vector<BYTE> bits;
    bool exists() const { return header.biWidth > 0 && header.biHeight > 0 && !bits.empty(); }
    LONG rowSize() const;
};

class COutputRaw {
public:
    COutputRaw(PDEVOBJ pdevobj, COemPDEV& pdev);
    virtual ~COutputRaw() = default;

    // 1: 1-bit blocks; 2: 24-bit blocks to be dithered; 0 until the colour callback.
    DWORD outputMode = 0;
    DWORD imageCount = 1;
    LONG xShift = 0;
    std::vector<BYTE> grayBuffer;

    // Page image `index`, allocated (white) when empty; null for an index out of range.
    PageImage* GetPageImage(DWORD index);
    void FreePageImages();
    BOOL SavePageImage(const BYTE* block, DWORD length);
    BOOL OutputImagePage(PageImage& image);
    BOOL OutputDFontPage(PageImage& image);
    BOOL OutputMonochromeImage(const BYTE* first, LONG stride, const RECTL& rect, DWORD rowAvail);

    PageImage& image(DWORD index) { return images_[index]; }

private:
    struct PageStart {
        LONG rowSize = 0, xLimit = 0, pageHeight = 0, minimumLength = 200;
        BOOL topKept = FALSE, bottomKept = FALSE;
        LONG leftMargin = 0, topMargin = 0, bottomMargin = 0;
        LONG fed = 0, position = 0;
        bool started = false;
    };
    PageStart commonStart(const PageImage& image);
    void feed(LONG dots);
    void finishMinimum(PageStart& s, bool log);
    void writeImagePart(PageImage& image, PageStart& s, const RECTL& part);

    PDEVOBJ pdevobj_;
    COemPDEV& pdev_;
    PageImage images_[4];
};

} // namespace oemuni
