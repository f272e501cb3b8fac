/*
 * Holds one 24-bit bitmap, fills it from a picture resource and draws it pixel by pixel, leaving
 * white out. The header and the pixel memory are set and cleared together, and a non-empty pixel
 * vector is what counts as having a bitmap. Loading allocates when there is no bitmap yet; drawing
 * then reads the rows through the same line lookup that loading wrote them with.
 */
#include "CMyDibSection.h"

#include "DibLog.h"
#include "DibResources.h"

#include <QPainter>

#include <algorithm>
#include <new>

#undef DIB_LOG_SOURCE
#define DIB_LOG_SOURCE ".\\driver\\oemui\\MyDibSection.cpp"

namespace {

using diblog::kInvalidParameter;
using diblog::kNotEnoughMemory;

int stride24(int width) {
    // Rows are padded to four bytes: 5 pixels take 15 bytes and a stride of 16.
    return ((width * 24 + 7) / 8 + 3) / 4 * 4;
}

} // namespace

CMyDibSection::~CMyDibSection() {
    DIB_TRACE(m_build, "CMyDibSection::~CMyDibSection");
    Free();
}

int CMyDibSection::Alloc(int width, int height) {
    DIB_TRACE(m_build, "CMyDibSection::Alloc");
    Free();
    if (width <= 0 || height <= 0 || static_cast<long long>(stride24(width)) * height > (1LL << 28)) {
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection::Alloc", u"Failed to create DIB.[win:%lu]",
                kInvalidParameter);
        return -1;
    }
    try {
        m_bits.assign(static_cast<std::size_t>(stride24(width)) * height, 0);
    } catch (const std::bad_alloc&) {
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection::Alloc", u"Failed to create DIB.[win:%lu]",
                kNotEnoughMemory);
        return -1;
    }
    InitBitmapInfoHeader(&m_header, width, height, 24, 96);
    return 0;
}

void CMyDibSection::Free() {
    DIB_TRACE(m_build, "CMyDibSection::Free");
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<BYTE>().swap(m_bits);
    m_header = BITMAPINFOHEADER{};
}

BYTE* CMyDibSection::Get_LinePtr(int line) {
    if (!HasBitmap())
        return nullptr;
    // Line -1 stands for the start of the memory, which is the bottom row.
    if (line == -1)
        return m_bits.data();
    return m_bits.data() + static_cast<std::ptrdiff_t>(stride24(Width())) * (Height() - line - 1);
}

int CMyDibSection::LoadBitamp(unsigned resourceId) {
    DIB_TRACE(m_build, "CMyDibSection::LoadBitamp");
    const DibResources* resources = CurrentDibResources();
    QImage picture = resources ? resources->Bitmap(resourceId) : QImage();
    if (picture.isNull()) {
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection::LoadBitamp", u"Failed to load resource.[res:%u]",
                resourceId);
        return -1;
    }
    // A bitmap already allocated keeps its size, and the picture is cut to it from the top left.
    if (!HasBitmap())
        if (const int error = Alloc(picture.width(), picture.height()))
            return error;
    // This format has the bitmap's own blue, green, red byte order, so rows can be copied whole.
    picture = picture.convertToFormat(QImage::Format_BGR888);
    const int w = std::min(Width(), picture.width()), h = std::min(Height(), picture.height());
    for (int y = 0; y < h; ++y)
        std::copy_n(picture.constScanLine(y), static_cast<std::size_t>(w) * 3, Get_LinePtr(y));
    return 0;
}

int CMyDibSection::TransBlt(QPainter* dc, int x, int y, int width, int height) {
    DIB_TRACE(m_build, "CMyDibSection::TransBlt");
    if (!dc || !HasBitmap())
        return 0;
    width = std::min(width, Width());
    height = std::min(height, Height());
    for (int i = 0; i < height; ++i) {
        const BYTE* row = Get_LinePtr(i);
        for (int j = 0; j < width; ++j) {
            const BYTE* p = row + 3 * j;
            // Pure white alone is transparent; a pixel of FE FF FF is drawn.
            if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF)
                continue;
            dc->setPen(QColor(p[2], p[1], p[0]));
            dc->drawPoint(x + j, y + i);
        }
    }
    return 0;
}
