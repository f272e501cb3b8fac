/*
 * Changes a bitmap's pixels in place: fewer bits per pixel, a tone curve, rendering in pure black
 * and white, blurring, lightening and graying. Callers get 0 on success and an error number
 * otherwise. Dither and ErrorDiffusion first bring the picture to 8 bits with Convert_Bpp, and it
 * stays at that depth afterwards. Work that depends on old or neighbouring pixels reads from a
 * copy taken beforehand, while the simple per-byte operations at the end share eachByte for their
 * checks and row loop.
 */
#include "CMyDibSection2.h"

#include "DibLog.h"

#include <algorithm>
#include <new>

#undef DIB_LOG_SOURCE
#define DIB_LOG_SOURCE ".\\driver\\oemui\\MyDibSection2.cpp"

namespace {

// The ordered-dither thresholds for n = 2, 3, 4, 6 and 8 (column x mod n, row y mod n).
int bayerIndex(int x, int y, int levels) {
    // The lowest bits of x and y are taken first and so end up with the highest weight, which
    // gives neighbouring pixels numbers that lie far apart. With levels = 1 the cells (0,0),
    // (1,0), (0,1) and (1,1) get 0, 2, 3 and 1.
    int index = 0;
    for (int k = 0; k < levels; ++k) {
        const int xk = (x >> k) & 1, yk = (y >> k) & 1;
        index = index * 4 + 2 * (xk ^ yk) + yk;
    }
    return index;
}

// Spreads the cell numbers 0 to n * n - 1 over the gray range. The added 1 keeps black black,
// since a pixel turns white at or above its threshold, and the largest result, 252 for n = 8,
// still lets 255 turn white. For n = 2 the thresholds are 1, 64, 128 and 192.
int threshold(int n, int x, int y) {
    static constexpr int three[3][3] = {{1, 8, 4}, {5, 0, 7}, {2, 6, 3}};
    switch (n) {
    case 2:
        return bayerIndex(x % 2, y % 2, 1) * 255 / 4 + 1;
    case 4:
        return bayerIndex(x % 4, y % 4, 2) * 255 / 16 + 1;
    case 8:
        return bayerIndex(x % 8, y % 8, 3) * 255 / 64 + 1;
    case 3:
        return three[y % 3][x % 3] * 255 / 9 + 1;
    case 6: {
        const int bx = x % 6 / 3, by = y % 6 / 3;
        // Each base number occurs once in every quarter of the 6 x 6 cell; q tells the quarters
        // apart, so 4 * base + q covers 0 to 35 without a repeat.
        const int q = bx == 0 && by == 0 ? 0 : bx == 1 && by == 1 ? 1 : bx == 0 ? 2 : 3;
        return (4 * three[y % 3][x % 3] + q) * 255 / 36 + 1;
    }
    default:
        return -1;
    }
}

} // namespace

int CMyDibSection2::Convert_Bpp(int bits) {
    if (!HasBitmap() || (bits != 8 && bits != 1))
        return 107;
    if (bits == BitCount())
        return 0;
    // Free and Alloc replace the buffer the rows come from, so the pixels, size and resolution
    // have to be taken from a copy.
    const CMyDibSection2 old(*this);
    Free();
    if (const int error = Alloc(old.Width(), old.Height(), bits, old.Resolution()))
        return error;
    for (int y = 0; y < Height(); ++y) {
        const DWORD result = ::Convert_Bpp(Get_LinePtr(0, y), bits, old.Get_LinePtr(0, y), old.BitCount(),
                                           static_cast<DWORD>(Width()));
        if (result != 0)
            return static_cast<int>(result);
    }
    return 0;
}

int CMyDibSection2::ToneCurve(int brightness, int contrast) {
    const int b = std::clamp(brightness * 125 / 100, -126, 126);
    // The limit of 126 keeps 255 - 2 * c at 3 or more, so the division below never meets a zero
    // divisor.
    const int c = std::clamp(contrast * 125 / 100, -126, 126);
    BYTE table[256];
    for (int i = 0; i < 256; ++i) {
        // Positive contrast stretches c..255 - c over the full range, negative contrast squeezes
        // the full range inwards. Contrast 40 gives c = 50, so 50 becomes 0 and 205 becomes 255;
        // contrast -40 turns 0 into 50 and 255 into 205.
        const int value = c >= 0 ? 255 * (i - c) / (255 - 2 * c) : (255 + 2 * c) * i / 255 - c;
        table[i] = static_cast<BYTE>(std::clamp(value + b, 0, 255));
    }
    if (!HasBitmap() || (BitCount() != 8 && BitCount() != 24))
        return 107;
    const int bytes = Width() * BitCount() / 8;
    for (int y = 0; y < Height(); ++y) {
        BYTE* row = Get_LinePtr(0, y);
        for (int i = 0; i < bytes; ++i)
            row[i] = table[row[i]];
    }
    return 0;
}

int CMyDibSection2::Dither(int n) {
    if (n == 0)
        return ErrorDiffusion();
    if (!HasBitmap())
        return 107;
    if (const int error = Convert_Bpp(8))
        return error;
    // The sign depends on n alone, so one cell is enough to refuse an n without a matrix. The
    // picture is already 8-bit by now.
    if (threshold(n, 0, 0) < 0)
        return 107;
    for (int y = 0; y < Height(); ++y) {
        BYTE* row = Get_LinePtr(0, y);
        for (int x = 0; x < Width(); ++x)
            row[x] = row[x] >= threshold(n, x, y) ? 255 : 0;
    }
    return 0;
}

int CMyDibSection2::ErrorDiffusion() {
    if (!HasBitmap())
        return 107;
    if (const int error = Convert_Bpp(8))
        return error;
    const int w = Width(), h = Height();
    // Signed 16-bit cells, because errors push values below 0 and above 255 before their pixel is
    // reached.
    std::vector<std::int16_t> work;
    try {
        work.resize(static_cast<std::size_t>(w) * h);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            work[static_cast<std::size_t>(y) * w + x] = Get_LinePtr(0, y)[x];
    struct Share {
        int dx, dy, weight;
    };
    // The weights add up to 16, and each share goes to a pixel the scan has not reached yet, so a
    // pixel is final once it is set. A value of 100 becomes 0 and passes on 100: 25 to the right
    // neighbour, 12 to the one after it.
    static constexpr Share shares[] = {{1, 0, 4}, {2, 0, 2}, {-2, 1, 1}, {-1, 1, 2},
                                       {0, 1, 4}, {1, 1, 2}, {2, 1, 1}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::int16_t& v = work[static_cast<std::size_t>(y) * w + x];
            const int value = v < 128 ? 0 : 255;
            const int e = v - value;
            v = static_cast<std::int16_t>(value);
            for (const Share& s : shares) {
                const int nx = x + s.dx, ny = y + s.dy;
                if (nx < 0 || nx >= w || ny >= h)
                    continue;
                std::int16_t& target = work[static_cast<std::size_t>(ny) * w + nx];
                target = static_cast<std::int16_t>(target + e * s.weight / 16);
            }
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Get_LinePtr(0, y)[x] = static_cast<BYTE>(work[static_cast<std::size_t>(y) * w + x]);
    return 0;
}

int CMyDibSection2::Blur(int width, int height, int radius) {
    if (!HasBitmap())
        return 107;
    width = std::clamp(width, 0, Width());
    height = std::clamp(height, 0, Height());
    radius = std::max(radius, 0);
    if (radius == 0 || width == 0 || height == 0)
        return 0;
    // The sum of the triangular weights, so an even area keeps its value: radius 1 weighs 1, 2, 1
    // and divides by 4.
    const int divisor = (radius + 1) * (radius + 1);
    const auto weight = [radius](int i) { return radius + 1 - std::abs(i); };
    // Vertical pass, every byte of the region's rows, edge rows repeated.
    const int rowBytes = static_cast<int>((static_cast<std::int64_t>(width) * BitCount() + 7) / 8);
    {
        // Rows already written would otherwise feed into the sums of later rows. Rows below the
        // region are still read, as the clamp uses the picture's height.
        const CMyDibSection2 before(*this);
        for (int y = 0; y < height; ++y) {
            BYTE* out = Get_LinePtr(0, y);
            for (int k = 0; k < rowBytes; ++k) {
                int sum = 0;
                for (int i = -radius; i <= radius; ++i)
                    sum += weight(i) * before.Get_LinePtr(0, std::clamp(y + i, 0, Height() - 1))[k];
                out[k] = static_cast<BYTE>(sum / divisor);
            }
        }
    }
    const int bits = BitCount();
    if (bits != 8 && bits != 24 && bits != 32)
        return 0;
    const int channels = bits / 8;
    // This second copy holds the vertically blurred rows, so the horizontal pass builds on the
    // first one.
    const CMyDibSection2 before(*this);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = before.Get_LinePtr(0, y);
        BYTE* out = Get_LinePtr(0, y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                int sum = 0;
                for (int i = -radius; i <= radius; ++i)
                    sum += weight(i) * in[std::clamp(x + i, 0, Width() - 1) * channels + c];
                out[x * channels + c] = static_cast<BYTE>(sum / divisor);
            }
    }
    return 0;
}

namespace {

// Runs f on every row, passing the pixel bytes without the stride padding. A 1-bit picture counts
// as success and stays as it is, and so does an 8-bit one when grayOnly24 is set.
template <typename F> int eachByte(CMyDibSection2& dib, const char* function, bool grayOnly24, F f) {
    DIB_TRACE(dib.Build(), function);
    if (!dib.HasBitmap()) {
        DIB_LOG(dib.Build(), LOG_ERROR, function, u"Failed in internal processing.");
        return 201;
    }
    const int bits = dib.BitCount();
    if (bits != 1 && bits != 8 && bits != 24) {
        DIB_LOG(dib.Build(), LOG_ERROR, function, u"Invalid argument.[bpp:%d]", bits);
        return 107;
    }
    if (bits == 1 || (grayOnly24 && bits != 24))
        return 0;
    for (int y = 0; y < dib.Height(); ++y)
        f(dib.Get_LinePtr(0, y), dib.Width() * bits / 8);
    return 0;
}

} // namespace

int CMyDibSection2::Convert_FillColor(int) {
    return eachByte(*this, "CMyDibSection2::Convert_FillColor", false,
                    [](BYTE* row, int bytes) { std::fill(row, row + bytes, BYTE{0xFF}); });
}

int CMyDibSection2::Density(int percent) {
    return eachByte(*this, "CMyDibSection2::Density", false, [percent](BYTE* row, int bytes) {
        // Scales the distance from white: at 50 percent 155 becomes 205, at 100 nothing changes,
        // and 0 or less gives white.
        for (int i = 0; i < bytes; ++i)
            row[i] = static_cast<BYTE>(255 - std::min(255, std::max(0, (255 - row[i]) * percent / 100)));
    });
}

int CMyDibSection2::Convert_Gray() {
    return eachByte(*this, "CMyDibSection2::Convert_Gray", true, [](BYTE* row, int bytes) {
        for (int i = 0; i + 2 < bytes; i += 3) {
            // The weights add up to 256, so the shift by 8 keeps 255 at 255 and the result always
            // fits a byte.
            const BYTE gray = static_cast<BYTE>((77 * row[i] + 150 * row[i + 1] + 29 * row[i + 2]) >> 8);
            row[i] = row[i + 1] = row[i + 2] = gray;
        }
    });
}
