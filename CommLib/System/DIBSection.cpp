/*
 * Fills in bitmap headers and gray palettes and converts single pixel rows between bit depths. The
 * palette step reads the bit count from the header, so the header has to be filled in first. Row
 * conversion is independent of both and keeps no state: small readers pick each source pixel
 * apart, and the loop writes it in the target layout. A table of depth pairs is consulted before
 * the loop, which therefore has no errors of its own to report.
 */
#include "DIBSection.h"

#define KBX_LOG_SOURCE ".\\DIBSection"
#include "CommLib/LogCall.h"

#include <cstring>

void InitBitmapInfoHeader(BITMAPINFOHEADER* h, LONG width, LONG height, WORD bits, DWORD dpi) {
    if (!h)
        return;
    *h = BITMAPINFOHEADER{};
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = bits;
    h->biCompression = 0;
    // Rounds a row up to whole bytes and then to a multiple of four, as DIB rows require: 10
    // pixels of 24 bits are 240 bits, 30 bytes, stride 32. The 64-bit type keeps width times bits
    // from overflowing a LONG.
    const std::int64_t stride = ((static_cast<std::int64_t>(width) * bits + 7) / 8 + 3) / 4 * 4;
    // A negative height marks a top-down bitmap, so the size takes its magnitude; negating in 64
    // bits works even for the smallest LONG.
    h->biSizeImage = static_cast<DWORD>(stride * (height < 0 ? -static_cast<std::int64_t>(height) : height));
    // Dots per inch become dots per metre, cut to a whole number: 300 dpi gives 11811.
    const LONG perMetre = static_cast<LONG>(static_cast<double>(dpi) * 1000.0 / 25.4);
    h->biXPelsPerMeter = perMetre;
    h->biYPelsPerMeter = perMetre;
    h->biClrUsed = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    h->biClrImportant = 0;
}

void SetGrayPalette(BitmapInfo256* bitmap) {
    if (!bitmap)
        return;
    bitmap->bmiColors.fill(RGBQUAD{});
    const WORD bits = bitmap->bmiHeader.biBitCount;
    const unsigned n = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    for (unsigned i = 0; i < n; ++i) {
        // The first level is 0 and the last 255; with 16 entries the step is 17, so entry 5 is 85.
        // Inside the loop n is at least 2, so the divisor is never zero.
        const BYTE level = static_cast<BYTE>(i * 255 / (n - 1));
        bitmap->bmiColors[i] = RGBQUAD{level, level, level, 0};
    }
}

namespace {

bool bitAt(const BYTE* row, DWORD i) {
    return (row[i / 8] >> (7 - i % 8)) & 1;
}

void setBit(BYTE* row, DWORD i) {
    row[i / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
}

WORD word(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

void putWord(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

int luminance(int blue, int green, int red) {
    // The weights add up to 256, so white stays 255 and the result fits a byte.
    return (77 * red + 153 * green + 26 * blue) / 256;
}

// The 8-bit gray value of a pixel of a gray or colour depth.
int grayOf(const BYTE* src, int bpp, DWORD i) {
    switch (bpp) {
    case 8:
        return src[i];
    case 16:
        // The second byte of a little-endian sample is its high half; the low half is dropped.
        return src[2 * i + 1];
    case 24:
        return luminance(src[3 * i], src[3 * i + 1], src[3 * i + 2]);
    case 48:
        return luminance(src[6 * i + 1], src[6 * i + 3], src[6 * i + 5]);
    default:
        return 0;
    }
}

bool converts(int to, int from) {
    switch (to) {
    case 24:
        return from == 1 || from == 8 || from == 16 || from == 48;
    case 1:
        return from == 8 || from == 16 || from == 24 || from == 48;
    case 8:
        return from == 1 || from == 16 || from == 24;
    case 48:
        return from == 1 || from == 8 || from == 16 || from == 24;
    default:
        return false;
    }
}

} // namespace

DWORD Convert_Bpp(BYTE* dst, int dstBpp, const BYTE* src, int srcBpp, DWORD count, int threshold) {
    if (!dst || !src) {
        KBX_CASSERT("Convert_Bpp", ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    if (dstBpp == srcBpp) {
        // The bit count is rounded up to bytes, so 10 one-bit pixels copy 2 bytes. memmove allows
        // the rows to overlap.
        if (dst != src)
            std::memmove(dst, src, (static_cast<std::size_t>(srcBpp) * count + 7) / 8);
        return ERROR_SUCCESS;
    }
    // Growing a row in place would overwrite pixels before they are read.
    if ((dst == src && dstBpp > srcBpp) || !converts(dstBpp, srcBpp)) {
        KBX_CASSERT("Convert_Bpp", ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    for (DWORD i = 0; i < count; ++i) {
        switch (dstBpp) {
        case 24: {
            BYTE b = 0, g = 0, r = 0;
            if (srcBpp == 1) {
                b = g = r = bitAt(src, i) ? 255 : 0;
            } else if (srcBpp == 48) {
                b = src[6 * i + 1], g = src[6 * i + 3], r = src[6 * i + 5];
            } else {
                b = g = r = static_cast<BYTE>(grayOf(src, srcBpp, i));
            }
            dst[3 * i] = b, dst[3 * i + 1] = g, dst[3 * i + 2] = r;
            break;
        }
        case 1:
            // The comparison is strict: with the default threshold a gray of 128 leaves the bit
            // clear and 129 sets it.
            if (grayOf(src, srcBpp, i) > threshold)
                setBit(dst, i);
            break;
        case 8:
            dst[i] = srcBpp == 1 ? (bitAt(src, i) ? 255 : 0) : static_cast<BYTE>(grayOf(src, srcBpp, i));
            break;
        case 48: {
            // Multiplying a byte by 0x101 repeats it in both halves, so 0x80 becomes 0x8080 and
            // 0xFF becomes 0xFFFF, which keeps full white full.
            WORD b = 0, g = 0, r = 0;
            if (srcBpp == 1)
                b = g = r = bitAt(src, i) ? 0xFFFF : 0;
            else if (srcBpp == 8)
                b = g = r = static_cast<WORD>(src[i] * 0x101);
            else if (srcBpp == 16)
                b = g = r = word(src + 2 * i);
            else
                b = static_cast<WORD>(src[3 * i] * 0x101), g = static_cast<WORD>(src[3 * i + 1] * 0x101),
                r = static_cast<WORD>(src[3 * i + 2] * 0x101);
            putWord(dst + 6 * i, b), putWord(dst + 6 * i + 2, g), putWord(dst + 6 * i + 4, r);
            break;
        }
        default:
            break;
        }
    }
    return ERROR_SUCCESS;
}
