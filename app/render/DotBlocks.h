#pragma once
// Blocks of 8 x 8 one-bit dots held in a 64-bit word, a row a byte, for turning images a block at a time.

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

} // namespace kbxrender
