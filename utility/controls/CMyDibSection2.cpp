/*
 * Holds a bitmap of 1, 4, 8, 24 or 32 bits per pixel with bottom-up rows, and draws, scales,
 * crops, turns and blends it. Drawing and scaling go through a QImage made from the rows, and
 * adopt writes a result back in the bitmap's own depth. Operations that change the size in place
 * first set the old picture aside, since Alloc discards it. Header, pixels, resolution and blend
 * table are dropped together by Free, so a failed reallocation leaves the object empty.
 */
#include "CMyDibSection2.h"

#include "DibLog.h"

#include "CommLib/Log.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <new>

#undef DIB_LOG_SOURCE
#define DIB_LOG_SOURCE ".\\driver\\oemui\\MyDibSection2.cpp"

namespace {

using diblog::kInvalidParameter;

#define DIB_ASSERT(code) OutputAssertLog(0, ".\\MyDibSection2", __func__, __LINE__, static_cast<int>(code))

int colours(int bits) {
    // Number of palette entries; 0 means the depth has no palette, which Alloc also uses to tell
    // valid depths.
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

} // namespace

CMyDibSection2::CMyDibSection2(DibBuild build) : m_build(build) {}

CMyDibSection2::CMyDibSection2(const CMyDibSection2& other) : m_build(other.m_build) {
    *this = other;
}

CMyDibSection2::~CMyDibSection2() {
    Free();
}

int CMyDibSection2::stride(int width, int bits) {
    // Multiplies in 64 bits, then rounds up to whole bytes and to four: 10 pixels take 4 bytes at
    // 1 bit and 32 at 24 bits.
    return static_cast<int>((static_cast<std::int64_t>(width) * bits + 7) / 8 + 3) / 4 * 4;
}

// The target keeps its own m_build. If its pixels cannot be allocated it stays without a bitmap.
CMyDibSection2& CMyDibSection2::operator=(const CMyDibSection2& source) {
    DIB_TRACE(m_build, "CMyDibSection2::operator=");
    if (this == &source)
        return *this;
    Free();
    if (source.HasBitmap() &&
        Alloc(source.Width(), source.Height(), source.BitCount(), source.m_resolution) == 0) {
        // Replaces the gray palette that Alloc has just set with the source's own.
        m_header = source.m_header;
        m_bits = source.m_bits;
    }
    if (source.m_blendTable) {
        m_blendTable.reset(new (std::nothrow) BYTE[65536]);
        if (m_blendTable)
            std::memcpy(m_blendTable.get(), source.m_blendTable.get(), 65536);
        else
            DIB_LOG(m_build, LOG_ERROR,
                    "CMyDibSection2::operator=", u"Failed to allocate memory area. [memory:%d]", 65536);
    }
    // Harmless without a table: Blend makes a new one and sets this back to -1 before it compares.
    m_tableAlpha = source.m_tableAlpha;
    return *this;
}

int CMyDibSection2::Alloc(int width, int height, int bits, int dpi) {
    DIB_TRACE(m_build, "CMyDibSection2::Alloc");
    if (dpi == 0)
        dpi = 96;
    // An unchanged shape returns early with the old pixels still in place, so success does not
    // mean a cleared bitmap.
    if (HasBitmap() && width == Width() && height == Height() && bits == BitCount() && dpi == m_resolution)
        return 0;
    Free();
    // A DIB section of an unknown depth or an empty or absurd size is not made.
    const std::int64_t size = static_cast<std::int64_t>(stride(width, bits)) * height;
    // A resolution must fit the header's pixels per metre.
    if (width <= 0 || height <= 0 || dpi < 0 || dpi > 1000000 ||
        (colours(bits) == 0 && bits != 24 && bits != 32) || size > (1LL << 28)) {
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Alloc", u"Failed to create DIB.[win:%lu]",
                kInvalidParameter);
        return 101;
    }
    // The pixel memory is this layer's one allocation: without memory the result is the memory code
    // that callers turn into their out-of-memory message, not the failed DIB's.
    try {
        // Zero-filled, so a newly allocated bitmap starts with all bytes 0, alpha included.
        m_bits.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Alloc", u"Failed to allocate memory area. [memory:%ld]",
                static_cast<long>(size));
        return oneOf(102, 220);
    }
    InitBitmapInfoHeader(&m_header.bmiHeader, width, height, static_cast<WORD>(bits),
                         static_cast<DWORD>(dpi));
    SetGrayPalette(&m_header);
    m_resolution = dpi;
    return 0;
}

void CMyDibSection2::Free() {
    DIB_TRACE(m_build, "CMyDibSection2::Free");
    std::vector<BYTE>().swap(m_bits);
    m_header = BitmapInfo256{};
    m_header.bmiHeader.biBitCount = 0;
    m_blendTable.reset();
    // Marks that no table has been computed, so the next Blend that needs one builds it.
    m_tableAlpha = -1;
    m_resolution = 0;
}

BYTE* CMyDibSection2::Get_LinePtr(int x, int line) {
    return const_cast<BYTE*>(std::as_const(*this).Get_LinePtr(x, line));
}

const BYTE* CMyDibSection2::Get_LinePtr(int x, int line) const {
    if (!HasBitmap())
        return nullptr;
    // Line -1 gives the start of the memory, the bottom row, whatever x is.
    if (line == -1)
        return m_bits.data();
    if (x >= Width() || line >= Height()) {
        DIB_ASSERT(87);
        if (x > Width())
            DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Get_LinePtr", u"Invalid argument.[x:%ld > width:%d]",
                    static_cast<long>(x), Width());
        else if (line > Height())
            DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Get_LinePtr",
                    u"Invalid argument.[nLine:%ld < height:%d]", static_cast<long>(line), Height());
    }
    // Top row last in memory, as the rows run bottom-up. At 24 bits x = 5 adds (120 + 7) / 8 = 15
    // bytes. For packed 1- and 4-bit rows, ToImage and adopt ask for x = 0 and pick out the pixels
    // themselves.
    return m_bits.data() + static_cast<std::ptrdiff_t>(Stride()) * (Height() - line - 1) +
           (static_cast<std::ptrdiff_t>(x) * BitCount() + 7) / 8;
}

void CMyDibSection2::Fill(std::uint32_t colour) {
    DIB_TRACE(m_build, "CMyDibSection2::Fill");
    if (!HasBitmap())
        return;
    // Red sits in the lowest byte and alpha in the highest, so 0x000000FF is red with alpha 0. In
    // memory the order becomes blue, green, red, alpha.
    const BYTE r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF, a = colour >> 24;
    const int bits = BitCount();
    if (bits != 8 && bits != 24 && bits != 32)
        return;
    const int bytes = bits / 8;
    const BYTE pixel[4] = {b, g, r, a};
    // When all bytes of a pixel are equal, a row can be set in one call. At 32 bits alpha must
    // match as well; at 8 bits the red byte is written as the pixel value.
    const bool same = bits == 8 || (b == g && g == r && (bits == 24 || r == a));
    for (int y = 0; y < Height(); ++y) {
        BYTE* row = Get_LinePtr(0, y);
        if (same) {
            // Covers the pixels of one row and leaves its padding alone.
            std::memset(row, bits == 8 ? r : b, static_cast<std::size_t>(Width()) * bytes);
            continue;
        }
        for (int x = 0; x < Width(); ++x)
            std::memcpy(row + x * bytes, pixel, bytes);
    }
}

QImage CMyDibSection2::ToImage() const {
    if (!HasBitmap())
        return {};
    QImage::Format format = QImage::Format_Indexed8;
    switch (BitCount()) {
    case 1:
        format = QImage::Format_Mono;
        break;
    case 24:
        format = QImage::Format_BGR888;
        break;
    case 32:
        format = QImage::Format_ARGB32;
        break;
    default:
        break;
    }
    // Copied row by row, top row first: the bitmap's rows run bottom-up, which a QImage over its bits could
    // only show with a negative stride, and Qt's copies of such an image overrun it.
    QImage view;
    if (BitCount() != 4) {
        view = QImage(Width(), Height(), format);
        // The two row lengths may be padded differently, so the shorter one limits the copy.
        const auto rowBytes = static_cast<std::size_t>(std::min<qsizetype>(view.bytesPerLine(), Stride()));
        for (int y = 0; y < Height(); ++y)
            std::memcpy(view.scanLine(y), Get_LinePtr(0, y), rowBytes);
    } else {
        // Qt has no 4-bit form: expand each pixel to a byte.
        QImage expanded(Width(), Height(), QImage::Format_Indexed8);
        for (int y = 0; y < Height(); ++y) {
            const BYTE* row = Get_LinePtr(0, y);
            for (int x = 0; x < Width(); ++x)
                expanded.scanLine(y)[x] = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
        }
        view = expanded;
    }
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
        // Indexed pixels carry no colour of their own, so the bitmap's palette goes along, 2, 16
        // or 256 entries by depth.
        QList<QRgb> table;
        for (int i = 0; i < colours(BitCount()); ++i) {
            const RGBQUAD& c = m_header.bmiColors[static_cast<std::size_t>(i)];
            table.append(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
        }
        view.setColorTable(table);
    }
    return view;
}

int CMyDibSection2::Blt(QPainter* dc, int x, int y, int width, int height, std::uint32_t) {
    DIB_TRACE(m_build, "CMyDibSection2::Blt");
    if (!dc || !HasBitmap())
        return 0;
    // The size given here crops from the top left; this form does not scale.
    const QImage picture = ToImage().copy(0, 0, width, height);
    // 32-bit pictures are composited by their straight alpha; the others replace what is below.
    dc->save();
    dc->setCompositionMode(BitCount() == 32 ? QPainter::CompositionMode_SourceOver
                                            : QPainter::CompositionMode_Source);
    dc->drawImage(QPoint(x, y), picture);
    dc->restore();
    return 0;
}

int CMyDibSection2::Blt(QPainter* dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
    DIB_TRACE(m_build, "CMyDibSection2::Blt");
    if (!dc || !HasBitmap())
        return 0;
    // The stretch forms draw no alpha: a 32-bit picture is drawn as its colours.
    if (BitCount() == 32) {
        DIB_ASSERT(32);
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Blt", u"Unusable format.[bpp:%d]", 32);
    }
    // In this build the source corner is ignored and drawing starts at the picture's top left.
    // Clip does likewise.
    if (m_build == DibBuild::Utility)
        sx = sy = 0;
    QImage picture = ToImage();
    if (BitCount() == 32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    dc->save();
    dc->setCompositionMode(QPainter::CompositionMode_Source);
    dc->drawImage(QRect(dx, dy, dw, dh), picture, QRect(sx, sy, sw, sh));
    dc->restore();
    return 0;
}

int CMyDibSection2::Blt(QPainter* dc, int dw, int dh, int sx, int sy, int sw, int sh) {
    return Blt(dc, 0, 0, dw, dh, sx, sy, sw, sh);
}

int CMyDibSection2::Blt(CMyDibSection2* target, int dw, int dh, int sx, int sy, int sw, int sh) {
    DIB_TRACE(m_build, "CMyDibSection2::Blt");
    if (!target || !HasBitmap())
        return 0;
    // An empty target takes the requested size and this bitmap's depth; one that already has a
    // bitmap keeps its own.
    if (!target->HasBitmap() && target->Alloc(dw, dh, BitCount(), 96) != 0)
        return 0;
    QImage canvas = target->ToImage();
    // QPainter cannot draw on an 8-bit indexed image, so such a canvas is widened here and adopt
    // brings it back to the target's depth.
    if (canvas.format() == QImage::Format_Indexed8 || canvas.format() == QImage::Format_Mono)
        canvas = canvas.convertToFormat(QImage::Format_RGB32);
    {
        // The painter lives in its own block so that it has finished with the canvas before adopt
        // reads it.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        Blt(&painter, dw, dh, sx, sy, sw, sh);
    }
    target->adopt(canvas);
    return 0;
}

// Writes a picture drawn by Qt back into this bitmap's own depth and size.
int CMyDibSection2::adopt(const QImage& picture) {
    const int bits = BitCount();
    QImage source = picture;
    if (bits == 24)
        source = picture.convertToFormat(QImage::Format_BGR888);
    else if (bits == 32)
        source = picture.convertToFormat(QImage::Format_ARGB32);
    else
        source = picture.convertToFormat(QImage::Format_Grayscale8);
    const int rows = std::min(Height(), source.height());
    for (int y = 0; y < rows; ++y) {
        BYTE* row = Get_LinePtr(0, y);
        const uchar* from = source.constScanLine(y);
        if (bits == 24 || bits == 32 || bits == 8) {
            std::memcpy(row, from, static_cast<std::size_t>(std::min(Width(), source.width())) * (bits / 8));
        } else if (bits == 1) {
            // The row is cleared first because the loop below sets bits and clears none.
            std::memset(row, 0, static_cast<std::size_t>(Stride()));
            for (int x = 0; x < std::min(Width(), source.width()); ++x)
                if (from[x] >= 128)
                    row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    }
    return 0;
}

// Lays the source over this bitmap at x, y. Alpha runs from 0, which changes nothing, to 256,
// which is full strength. Returns 1 when the table cannot be allocated, and 0 otherwise, also when
// there was nothing to do.
int CMyDibSection2::Blend(int x, int y, int width, int height, const CMyDibSection2* source, int alpha) {
    if (!HasBitmap() || !source || !source->HasBitmap())
        return 0;
    int sx = 0, sy = 0;
    if (x < 0) {
        // What sticks out at the left is cut from the source too: x = -3 with width 10 becomes x =
        // 0, width 7, starting at source column 3.
        width += x;
        sx = -x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        sy = -y;
        y = 0;
    }
    // These limits are what keep the row loops below inside both bitmaps, so they must come before
    // any pointer is taken.
    width = std::min(width, Width() - x);
    height = std::min(height, Height() - y);
    // The source is held to its own size too: a region larger than the source is cut, not overread.
    width = std::min(width, source->Width() - sx);
    height = std::min(height, source->Height() - sy);
    const int dbits = BitCount(), sbits = source->BitCount();
    if (dbits != 8 && dbits != 24 && dbits != 32) {
        DIB_ASSERT(dbits);
        return 0;
    }
    if (alpha == 0 || width <= 0 || height <= 0)
        return 0;
    if (!m_blendTable) {
        m_blendTable.reset(new (std::nothrow) BYTE[65536]);
        if (!m_blendTable)
            return 1;
        m_tableAlpha = -1;
    }
    // The table depends on alpha alone, so repeated blends at one strength reuse it. Strength 256
    // does without it, as 255 - alpha would be negative.
    if (alpha != 256 && alpha != m_tableAlpha) {
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s)
                m_blendTable[d * 256 + s] = static_cast<BYTE>((d * (255 - alpha) + s * alpha) >> 8);
        m_tableAlpha = alpha;
    }
    const double o = alpha / 256.0;
    for (int row = 0; row < height; ++row) {
        BYTE* d = Get_LinePtr(x, y + row);
        const BYTE* s = source->Get_LinePtr(sx, sy + row);
        // Equal depths without alpha are blended byte by byte. For 8 bits this mixes the pixel
        // values themselves, without a look at either palette.
        if (dbits == sbits && dbits != 32) {
            const int bytes = width * dbits / 8;
            if (alpha == 256)
                std::memcpy(d, s, static_cast<std::size_t>(bytes));
            else
                for (int i = 0; i < bytes; ++i)
                    d[i] = m_blendTable[d[i] * 256 + s[i]];
            continue;
        }
        // The remaining pairs that can be mixed; anything else is reported and ends the call at
        // its first row.
        const bool known =
            (dbits == 32 && (sbits == 32 || sbits == 24 || sbits == 8)) || (dbits == 24 && sbits == 32);
        if (!known) {
            DIB_ASSERT(sbits);
            return 0;
        }
        const int db = dbits / 8, sb = sbits / 8;
        for (int i = 0; i < width; ++i) {
            BYTE* dp = d + i * db;
            const BYTE* sp = s + i * sb;
            const int sa = sbits == 32 ? sp[3] : 255;
            if (dbits == 24 && sa == 0)
                continue;
            // Full strength and an opaque pixel need no arithmetic, so the colour is copied
            // exactly.
            if (dbits == 24 && alpha == 256 && sa == 255) {
                std::memcpy(dp, sp, 3);
                continue;
            }
            // Share of the source, from 0 to 1, out of both the overall strength and the pixel's
            // own alpha. Alpha 128 with an opaque pixel gives 0.5, so 100 over 200 becomes 150.
            const double c = o * sa / 255.0;
            for (int k = 0; k < 3; ++k) {
                // An 8-bit source pixel serves as one gray level for all three colours.
                const int sv = sbits == 8 ? sp[0] : sp[k];
                dp[k] = static_cast<BYTE>(static_cast<int>((dp[k] - sv) * (1.0 - c) + sv));
            }
            // The coverage of a 32-bit destination grows by what was laid over it.
            if (dbits == 32)
                dp[3] = static_cast<BYTE>(std::min(255, static_cast<int>(dp[3] + (255 - dp[3]) * c + 0.5)));
        }
    }
    return 0;
}

// Mode 0 treats width and height as a box to fit the picture into with its proportions kept; other
// modes take them as they are. Given sizeOut, the resulting size is reported and the bitmap stays
// unchanged.
int CMyDibSection2::Resize(int width, int height, int mode, int* sizeOut) {
    DIB_TRACE(m_build, "CMyDibSection2::Resize");
    if (!HasBitmap()) {
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Resize", u"Failed in internal processing.");
        return 107;
    }
    const int w = Width(), h = Height();
    if (mode == 0) {
        // Compares the proportions by cross-multiplying in 64 bits. A 200 x 100 picture fits a 300
        // x 100 box as 200 x 100, and a 100 x 100 box as 100 x 50.
        if (static_cast<std::int64_t>(width) * h >= static_cast<std::int64_t>(height) * w && height != 0)
            width = static_cast<int>(static_cast<std::int64_t>(height) * w / h);
        else
            height = static_cast<int>(static_cast<std::int64_t>(width) * h / w);
        // A very long, thin picture could otherwise round down to 0, which Alloc refuses.
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    if (sizeOut) {
        sizeOut[0] = width;
        sizeOut[1] = height;
        return 0;
    }
    if (width == w && height == h)
        return 0;
    // The copy must be made before Alloc, which throws the present pixels away.
    const CMyDibSection2 old(*this);
    if (const int error = Alloc(width, height, old.BitCount(), old.m_resolution))
        return error;
    // The cast is needed because Blt is not const. The target already has its new size, so Blt
    // scales into it and does not allocate.
    const_cast<CMyDibSection2&>(old).Blt(this, width, height, 0, 0, w, h);
    return 0;
}

int CMyDibSection2::Clip(int x, int y, int width, int height) {
    DIB_TRACE(m_build, "CMyDibSection2::Clip");
    if (!HasBitmap()) {
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Clip", u"Failed in internal processing.");
        return 107;
    }
    if (m_build == DibBuild::Utility)
        x = y = 0;
    if (width == Width() && height == Height() && x == 0 && y == 0)
        return 0;
    CMyDibSection2 old(*this);
    if (const int error = Alloc(width, height, old.BitCount(), old.m_resolution))
        return error;
    // Code 0 copies the rectangle unturned. Parts of it outside the old picture are skipped.
    old.Rotation(this, QPoint(0, 0), QRect(x, y, width, height), 0);
    return 0;
}

// Turns or mirrors the bitmap in place. An empty bitmap gives 107, except for code 0, which
// returns first.
int CMyDibSection2::Rotation(int code) {
    DIB_TRACE(m_build, "CMyDibSection2::Rotation");
    if (code == 0)
        return 0;
    if (!HasBitmap())
        return 107;
    CMyDibSection2 old(m_build);
    // Swapping hands the pixels over without copying them. It also leaves this object empty, so
    // Alloc cannot take its shortcut for an unchanged shape.
    std::swap(old.m_header, m_header);
    std::swap(old.m_bits, m_bits);
    std::swap(old.m_resolution, m_resolution);
    // Mirrors keep the size; only turns swap it.
    const bool swaps = code == 90 || code == 270 || code == 91 || code == 271;
    const int w = swaps ? old.Height() : old.Width();
    const int h = swaps ? old.Width() : old.Height();
    Free();
    if (const int error = Alloc(w, h, old.BitCount(), old.m_resolution))
        return error;
    if (old.BitCount() != 1)
        old.Rotation(this, QPoint(0, 0), QRect(0, 0, old.Width(), old.Height()), code);
    return 0;
}

// Copies a rectangle of this bitmap, turned by code, to origin in the destination. Pixels are
// moved as whole bytes, so depths below 8 are left out and the destination must have the same
// depth as this bitmap.
int CMyDibSection2::Rotation(CMyDibSection2* destination, QPoint origin, QRect source, int code) const {
    if (!destination || !destination->HasBitmap() || !HasBitmap() || BitCount() < 8)
        return 0;
    switch (code) {
    case 0:
    case 1:
    case 180:
    case 181:
    case 90:
    case 270:
    case 91:
    case 271:
        break;
    default:
        DIB_ASSERT(code);
        DIB_LOG(m_build, LOG_ERROR, "CMyDibSection2::Rotation", u"Invalid argument.[rotate:%d]", code);
        // An unknown code is reported and then handled as a plain copy.
        code = 0;
    }
    const int bytes = (BitCount() + 7) / 8;
    const int W = source.width(), H = source.height();
    for (int y = source.top(); y < source.top() + H; ++y) {
        for (int x = source.left(); x < source.left() + W; ++x) {
            // Position within the source rectangle. For a 3 x 2 rectangle the top left pixel goes
            // to the top right of a 2 x 3 result with code 90, a clockwise turn, and to the bottom
            // left with 270.
            const int u = x - source.left(), v = y - source.top();
            int dx = origin.x() + u, dy = origin.y() + v;
            switch (code) {
            // Codes 1 and 181 mirror left to right and top to bottom.
            case 1:
                dx = origin.x() + W - 1 - u;
                break;
            case 180:
                dx = origin.x() + W - 1 - u;
                dy = origin.y() + H - 1 - v;
                break;
            case 181:
                dy = origin.y() + H - 1 - v;
                break;
            case 90:
                dx = origin.x() + H - 1 - v;
                dy = origin.y() + u;
                break;
            case 270:
                dx = origin.x() + v;
                dy = origin.y() + W - 1 - u;
                break;
            // Codes 91 and 271 mirror across a diagonal: the top left pixel goes to the bottom
            // right with 91 and stays in its corner with 271.
            case 91:
                dx = origin.x() + H - 1 - v;
                dy = origin.y() + W - 1 - u;
                break;
            case 271:
                dx = origin.x() + v;
                dy = origin.y() + u;
                break;
            default:
                break;
            }
            // Pixels that fall outside either bitmap are left out rather than written past it.
            if (x < 0 || y < 0 || x >= Width() || y >= Height() || dx < 0 || dy < 0 ||
                dx >= destination->Width() || dy >= destination->Height())
                continue;
            std::memcpy(destination->Get_LinePtr(dx, dy), Get_LinePtr(x, y), static_cast<std::size_t>(bytes));
        }
    }
    return 0;
}

int CMyDibSection2::Scale_ScreenDpi() {
    if (!HasBitmap())
        return 107;
    // Without an application or a screen these values stand, and the bitmap keeps its size.
    int dpiX = 96, dpiY = 96;
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            dpiX = static_cast<int>(screen->logicalDotsPerInchX());
            dpiY = static_cast<int>(screen->logicalDotsPerInchY());
        }
    }
    // At 120 dpi a width of 100 becomes 125; fractions are cut off.
    const int w = static_cast<int>(Width() * static_cast<double>(dpiX) / 96.0);
    const int h = static_cast<int>(Height() * static_cast<double>(dpiY) / 96.0);
    if (w == Width() && h == Height())
        return 0;
    // Kept as the source of the scaling, since Alloc discards the pixels held here.
    CMyDibSection2 old(*this);
    if (const int error = Alloc(w, h, old.BitCount(), old.m_resolution))
        return error;
    QImage scaled = old.ToImage().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return 104;
    // An 8-bit picture comes back as gray levels, because adopt converts it and Alloc has set a
    // gray palette.
    return adopt(scaled);
}
