#include "app/render/MonoDots.h"

#include "app/render/DotBlocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KBX_X86_KERNELS 1
#endif

namespace kbxrender {

namespace {

// The black dots of eight pixels, the first in the top bit: each pixel's inverted top bit is moved to its
// place by one multiplication (the eight partial products never meet, so nothing carries).
std::uint8_t blackOfEight(const std::uint8_t* gray) {
    std::uint64_t v;
    std::memcpy(&v, gray, sizeof v);
    const std::uint64_t black = (~v & 0x8080808080808080ull) >> 7;
    return std::uint8_t((black * 0x8040201008040201ull) >> 56);
}

std::uint8_t blackOfColumn(const std::uint8_t* const rows[8], int x) {
    unsigned b = 0;
    for (int i = 0; i < 8; ++i)
        b |= unsigned(~rows[i][x] >> 7 & 1u) << i;
    return std::uint8_t(b);
}

void packRowPlain(const std::uint8_t* gray, int width, std::uint8_t* out, int x) {
    for (; x + 8 <= width; x += 8)
        out[x >> 3] = blackOfEight(gray + x);
    if (x < width) {
        std::uint8_t b = 0;
        for (int i = 0; x + i < width; ++i)
            b |= std::uint8_t((~gray[x + i] >> 7 & 1u) << (7 - i));
        out[x >> 3] = b;
    }
}

// Byte k of the turned rows x ... width - 1 for the pixel rows of the block (row 0 of the block, the
// rightmost of the byte's turned columns, in its bottom bit), eight columns at a time through a bit
// transpose.
void turnBlockPlain(const std::uint8_t* const rows[8], int x, int width, std::uint8_t* out,
                    std::size_t stride) {
    for (; x + 8 <= width; x += 8) {
        std::uint64_t block = 0;
        for (int i = 0; i < 8; ++i)
            block |= std::uint64_t(blackOfEight(rows[i] + x)) << (8 * i);
        block = transposeDots8x8(block);
        for (int j = 0; j < 8; ++j)
            out[std::size_t(x + j) * stride] = std::uint8_t(block >> (56 - 8 * j));
    }
    for (; x < width; ++x)
        out[std::size_t(x) * stride] = blackOfColumn(rows, x);
}

#ifdef KBX_X86_KERNELS

// Bit k of the index as bit 7 - k.
constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned k = 0; k < 8; ++k)
            r |= ((i >> k) & 1u) << (7 - k);
        table[i] = std::uint8_t(r);
    }
    return table;
}();

__attribute__((target("sse2"))) void packRowSse2(const std::uint8_t* gray, int width, std::uint8_t* out) {
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const unsigned white =
            unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + x))));
        out[x >> 3] = std::uint8_t(~kReversedBits[white & 0xFF]);
        out[(x >> 3) + 1] = std::uint8_t(~kReversedBits[white >> 8]);
    }
    packRowPlain(gray, width, out, x);
}

__attribute__((target("avx2"))) void packRowAvx2(const std::uint8_t* gray, int width, std::uint8_t* out) {
    // Each group of eight pixels reversed, so that the mask has the first pixel of a group in its top bit.
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4,
                                             3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gray + x));
        const std::uint32_t black = ~std::uint32_t(_mm256_movemask_epi8(_mm256_shuffle_epi8(g, reverse)));
        std::memcpy(out + (x >> 3), &black, sizeof black);
    }
    packRowPlain(gray, width, out, x);
}

// Sixteen columns of the block's eight rows gathered column by column (the eight pixels of a column side by
// side, row 0 first), so that one mask holds the turned bytes of two columns.
__attribute__((target("sse2"))) void turnBlockSse2(const std::uint8_t* const rows[8], int x, int width,
                                                   std::uint8_t* out, std::size_t stride) {
    for (; x + 16 <= width; x += 16) {
        __m128i r[8];
        for (int i = 0; i < 8; ++i)
            r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + x));
        const __m128i all =
            _mm_and_si128(_mm_and_si128(_mm_and_si128(r[0], r[1]), _mm_and_si128(r[2], r[3])),
                          _mm_and_si128(_mm_and_si128(r[4], r[5]), _mm_and_si128(r[6], r[7])));
        std::uint8_t* o = out + std::size_t(x) * stride;
        if (_mm_movemask_epi8(all) == 0xFFFF) { // all white, as most of a label is
            for (int j = 0; j < 16; ++j)
                o[std::size_t(j) * stride] = 0;
            continue;
        }
        __m128i a[8], b[8];
        for (int i = 0; i < 4; ++i) {
            a[2 * i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
            a[2 * i + 1] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
        }
        // b[0 ... 3]: rows 0 to 3 of columns 0-3, 4-7, 8-11, 12-15; b[4 ... 7] rows 4 to 7 of the same.
        for (int h = 0; h < 2; ++h) {
            b[4 * h] = _mm_unpacklo_epi16(a[4 * h], a[4 * h + 2]);
            b[4 * h + 1] = _mm_unpackhi_epi16(a[4 * h], a[4 * h + 2]);
            b[4 * h + 2] = _mm_unpacklo_epi16(a[4 * h + 1], a[4 * h + 3]);
            b[4 * h + 3] = _mm_unpackhi_epi16(a[4 * h + 1], a[4 * h + 3]);
        }
        for (int q = 0; q < 4; ++q) {
            const unsigned lo = ~unsigned(_mm_movemask_epi8(_mm_unpacklo_epi32(b[q], b[q + 4])));
            const unsigned hi = ~unsigned(_mm_movemask_epi8(_mm_unpackhi_epi32(b[q], b[q + 4])));
            o[std::size_t(4 * q) * stride] = std::uint8_t(lo);
            o[std::size_t(4 * q + 1) * stride] = std::uint8_t(lo >> 8);
            o[std::size_t(4 * q + 2) * stride] = std::uint8_t(hi);
            o[std::size_t(4 * q + 3) * stride] = std::uint8_t(hi >> 8);
        }
    }
    turnBlockPlain(rows, x, width, out, stride);
}

// The first two steps of a byte transpose of eight vectors, in each lane: b[q] (q < 4) holds bytes 4q ...
// 4q + 3 of r[0] to r[3] byte by byte (r[0] first), b[q + 4] the same of r[4] to r[7]; unpacking b[q] with
// b[q + 4] by 32 bits then lays the eight bytes of a position side by side.
__attribute__((target("avx2"))) void quadsOfEightAvx2(const __m256i r[8], __m256i b[8]) {
    __m256i a[8];
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm256_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        a[2 * i + 1] = _mm256_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    for (int h = 0; h < 2; ++h) {
        b[4 * h] = _mm256_unpacklo_epi16(a[4 * h], a[4 * h + 2]);
        b[4 * h + 1] = _mm256_unpackhi_epi16(a[4 * h], a[4 * h + 2]);
        b[4 * h + 2] = _mm256_unpacklo_epi16(a[4 * h + 1], a[4 * h + 3]);
        b[4 * h + 3] = _mm256_unpackhi_epi16(a[4 * h + 1], a[4 * h + 3]);
    }
}

// The turned bytes of 32 columns of one block (as turnBlockSse2 gathers them, the low lane holding columns
// 0-15 and the high lane 16-31), or zero where the block is white: dword 2q + h of the result holds the
// bytes of columns 4q + 2h and 4q + 2h + 1, then of the same columns plus 16.
__attribute__((target("avx2"))) __m256i blockOf32Avx2(const std::uint8_t* const rows[8], int x) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[i] + x));
    const __m256i all =
        _mm256_and_si256(_mm256_and_si256(_mm256_and_si256(r[0], r[1]), _mm256_and_si256(r[2], r[3])),
                         _mm256_and_si256(_mm256_and_si256(r[4], r[5]), _mm256_and_si256(r[6], r[7])));
    if (unsigned(_mm256_movemask_epi8(all)) == 0xFFFFFFFFu) // all white, as most of a label is
        return _mm256_setzero_si256();
    __m256i b[8];
    quadsOfEightAvx2(r, b);
    int m[8];
    for (int q = 0; q < 4; ++q) {
        m[2 * q] = ~_mm256_movemask_epi8(_mm256_unpacklo_epi32(b[q], b[q + 4]));
        m[2 * q + 1] = ~_mm256_movemask_epi8(_mm256_unpackhi_epi32(b[q], b[q + 4]));
    }
    return _mm256_setr_epi32(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
}

// Bytes k0 ... k0 + count - 1 (count at most 8) of the turned rows, from the blocks' rows: 32 columns of the
// eight blocks are turned, and their bytes gathered column by column by the same byte transpose, so that
// each turned row takes one store of eight bytes instead of eight scattered ones.
__attribute__((target("avx2"))) void turnBandAvx2(const std::uint8_t* const rows[8][8], int count, int width,
                                                  std::uint8_t* out, std::size_t stride) {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i t[8];
        __m256i ink = _mm256_setzero_si256();
        for (int kk = 0; kk < 8; ++kk) {
            t[kk] = kk < count ? blockOf32Avx2(rows[kk], x) : _mm256_setzero_si256();
            ink = _mm256_or_si256(ink, t[kk]);
        }
        std::uint8_t* o = out + std::size_t(x) * stride;
        if (_mm256_testz_si256(ink, ink)) {
            const std::uint64_t zero = 0;
            if (count == 8)
                for (int j = 0; j < 32; ++j)
                    std::memcpy(o + std::size_t(j) * stride, &zero, 8);
            else
                for (int j = 0; j < 32; ++j)
                    std::memcpy(o + std::size_t(j) * stride, &zero, std::size_t(count));
            continue;
        }
        __m256i b[8];
        quadsOfEightAvx2(t, b);
        for (int q = 0; q < 4; ++q) {
            for (int h = 0; h < 2; ++h) {
                // Byte position 4q + 2h of t and the three after it in the lanes: columns 2q + 16h, the one
                // after it, and the same two plus 8.
                const __m256i c =
                    h == 0 ? _mm256_unpacklo_epi32(b[q], b[q + 4]) : _mm256_unpackhi_epi32(b[q], b[q + 4]);
                const __m128i low = _mm256_castsi256_si128(c), high = _mm256_extracti128_si256(c, 1);
                const int column = 2 * q + 16 * h;
                std::uint8_t* at[4] = {o + std::size_t(column) * stride, o + std::size_t(column + 1) * stride,
                                       o + std::size_t(column + 8) * stride,
                                       o + std::size_t(column + 9) * stride};
                if (count == 8) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(at[0]), low);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(at[1]), _mm_unpackhi_epi64(low, low));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(at[2]), high);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(at[3]), _mm_unpackhi_epi64(high, high));
                } else {
                    const std::uint64_t v[4] = {
                        std::uint64_t(_mm_cvtsi128_si64(low)), std::uint64_t(_mm_extract_epi64(low, 1)),
                        std::uint64_t(_mm_cvtsi128_si64(high)), std::uint64_t(_mm_extract_epi64(high, 1))};
                    for (int i = 0; i < 4; ++i)
                        std::memcpy(at[i], &v[i], std::size_t(count));
                }
            }
        }
    }
    for (int kk = 0; kk < count; ++kk)
        turnBlockPlain(rows[kk], x, width, out + kk, stride);
}

#endif

} // namespace

bool dotKernelRuns(DotKernel kernel) {
    switch (kernel) {
    case DotKernel::Plain:
        return true;
#ifdef KBX_X86_KERNELS
    case DotKernel::Sse2:
        return __builtin_cpu_supports("sse2");
    case DotKernel::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    default:
        return false;
#endif
    }
    return false;
}

DotKernel fastestDotKernel() {
    static const DotKernel fastest = dotKernelRuns(DotKernel::Avx2)   ? DotKernel::Avx2
                                     : dotKernelRuns(DotKernel::Sse2) ? DotKernel::Sse2
                                                                      : DotKernel::Plain;
    return fastest;
}

void packGrayRow(const std::uint8_t* gray, int width, std::uint8_t* out, DotKernel kernel) {
    switch (kernel) {
#ifdef KBX_X86_KERNELS
    case DotKernel::Avx2:
        packRowAvx2(gray, width, out);
        return;
    case DotKernel::Sse2:
        packRowSse2(gray, width, out);
        return;
#endif
    default:
        packRowPlain(gray, width, out, 0);
    }
}

void packGrayTurnedClockwise(const std::uint8_t* gray, std::size_t grayStride, int width, int height,
                             int firstColumn, std::uint8_t* out, std::size_t outStride, DotKernel kernel) {
    if (width <= 0 || height <= 0)
        return;
    thread_local std::vector<std::uint8_t> white;
    if (white.size() < std::size_t(width))
        white.assign(std::size_t(width), 0xFF);
    // Byte k of the turned rows holds turned columns 8k ... 8k + 7: pixel rows y0 + 7 down to y0. The rows
    // beyond the image read as white, so that the blocks at its edges take the same kernel as the others.
    auto blockRows = [&](std::size_t k, const std::uint8_t* rows[8]) {
        const int y0 = firstColumn + height - 8 - 8 * int(k);
        for (int i = 0; i < 8; ++i) {
            const int y = y0 + i;
            rows[i] = y < 0 || y >= height ? white.data() : gray + std::size_t(y) * grayStride;
        }
    };
#ifdef KBX_X86_KERNELS
    if (kernel == DotKernel::Avx2) {
        for (std::size_t k0 = 0; k0 < outStride; k0 += 8) {
            const std::uint8_t* rows[8][8];
            for (int kk = 0; kk < 8; ++kk)
                blockRows(k0 + std::size_t(kk), rows[kk]);
            turnBandAvx2(rows, int(std::min<std::size_t>(8, outStride - k0)), width, out + k0, outStride);
        }
        return;
    }
#endif
    for (std::size_t k = 0; k < outStride; ++k) {
        const std::uint8_t* rows[8];
        blockRows(k, rows);
#ifdef KBX_X86_KERNELS
        if (kernel == DotKernel::Sse2) {
            turnBlockSse2(rows, 0, width, out + k, outStride);
            continue;
        }
#endif
        turnBlockPlain(rows, 0, width, out + k, outStride);
    }
}

} // namespace kbxrender
