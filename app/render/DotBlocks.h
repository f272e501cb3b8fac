#pragma once
// Blocks of 8 x 8 one-bit dots held in a 64-bit word, a row a byte, for turning images a block at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kbxrender {

// The block with rows and columns swapped: with row 0 in the top byte (first dot in its top bit), byte j of
// the result, counted from the top, holds column j, row 0 in its top bit.
inline std::uint64_t transposeDots8x8(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// Turns width x height dots (rows of inStride bytes, first dot in the top bit) by 90 degrees clockwise into
// out, height x width dots in rows of outStride bytes, all white before: source row y lands in column
// height - 1 - y, so the eight source rows ending 8k rows above the bottom fill byte k of eight turned rows.
inline void turnDotsClockwise(const std::uint8_t* in, std::size_t inStride, int width, int height,
                              std::uint8_t* out, std::size_t outStride) {
    const int sourceBytes = (width + 7) / 8, turnedBytes = (height + 7) / 8;
    for (int k = 0; k < turnedBytes; ++k) {
        const int y0 = height - 8 * (k + 1);
        const int first = std::max(0, -y0); // the top block may hold fewer rows
        for (int bx = 0; bx < sourceBytes; ++bx) {
            // Source row y0 + i in byte i: the lowest row in the top byte.
            std::uint64_t x = 0;
            if (first == 0) {
                const std::uint8_t* p = in + std::size_t(y0) * inStride + std::size_t(bx);
                x = std::uint64_t(p[0]) | std::uint64_t(p[inStride]) << 8 |
                    std::uint64_t(p[2 * inStride]) << 16 | std::uint64_t(p[3 * inStride]) << 24 |
                    std::uint64_t(p[4 * inStride]) << 32 | std::uint64_t(p[5 * inStride]) << 40 |
                    std::uint64_t(p[6 * inStride]) << 48 | std::uint64_t(p[7 * inStride]) << 56;
            } else {
                for (int i = first; i < 8; ++i)
                    x |= std::uint64_t(in[std::size_t(y0 + i) * inStride + std::size_t(bx)]) << (8 * i);
            }
            if (x == 0)
                continue;
            x = transposeDots8x8(x);
            std::uint8_t* q = out + std::size_t(bx) * 8 * outStride + std::size_t(k);
            const int rows = std::min(8, width - bx * 8);
            for (int j = 0; j < rows; ++j)
                q[std::size_t(j) * outStride] = std::uint8_t(x >> (56 - 8 * j));
        }
    }
}

} // namespace kbxrender
