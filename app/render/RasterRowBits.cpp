/*
 * Loads a raster row into big-endian words, clears the dots beyond its width and notes the last
 * black dot, which the inline readers of RowBits then rely on.
 */
#include "RasterRowBits.h"

#include <cstring>

namespace kbxrender {

static_assert(std::endian::native == std::endian::little,
              "rows are turned into big-endian words by swapping");

// Two spare words: one for peek() at the row's last dot, one for a look-ahead that starts beyond it.
RowBits::RowBits(std::size_t maxBytes) : words_((maxBytes + 7) / 8 + 2, 0) {}

void RowBits::load(const std::uint8_t* row, std::size_t byteCount, std::size_t widthDots) {
    const std::size_t full = byteCount / 8;
    const std::size_t rest = byteCount % 8;
    for (std::size_t i = 0; i < full; ++i) {
        words_[i] = __builtin_bswap64(loadWord(row + 8 * i));
    }
    std::size_t used = full;
    if (rest != 0) {
        // A whole-word load here could read past the row's end; the padded copy avoids that.
        std::uint8_t tail[8] = {};
        std::memcpy(tail, row + 8 * full, rest);
        words_[used++] = __builtin_bswap64(loadWord(tail));
    }
    words_[used] = 0;
    words_[used + 1] = 0;

    if (widthDots < byteCount * 8) {
        std::size_t w = widthDots >> 6;
        const unsigned keep = widthDots & 63;
        // For widthDots 70, w is 1 and keep is 6: the top six dots of that word survive.
        words_[w] = keep == 0 ? 0 : words_[w] & ~(~std::uint64_t{0} >> keep);
        while (++w < used) {
            words_[w] = 0;
        }
    }

    lastBlack_ = npos;
    // Must follow the clearing above, or dots beyond the width would count.
    for (std::size_t i = used; i-- > 0;) {
        if (words_[i] != 0) {
            lastBlack_ = i * 64 + 63 - static_cast<std::size_t>(std::countr_zero(words_[i]));
            break;
        }
    }
}

} // namespace kbxrender
