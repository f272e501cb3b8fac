#pragma once
// One raster row held as big-endian 64-bit words (first dot in the top bit), so that both encoders find runs
// of equal dots a word at a time instead of a dot at a time. The words beyond the row read as white, which is
// what both streams assume of the dots after a row's end.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kbxrender {

class RowBits {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Room for rows of up to maxBytes bytes (one allocation, reused for every row).
    explicit RowBits(std::size_t maxBytes);

    // Takes byteCount bytes of a row; the dots from widthDots on are cleared.
    void load(const std::uint8_t* row, std::size_t byteCount, std::size_t widthDots);

    // Whether a row of byteCount bytes has no black dot before widthDots, which lies in its last byte.
    // Cheaper than load() for the many blank rows of a label.
    static bool isBlank(const std::uint8_t* row, std::size_t byteCount, std::size_t widthDots);

    // Index of the last black dot of the loaded row, npos for a blank row.
    std::size_t lastBlack() const { return lastBlack_; }

    bool dot(std::size_t p) const { return (words_[p >> 6] >> (63 - (p & 63))) & 1u; }

    // The 64 dots from p, the dot p in the top bit.
    std::uint64_t peek(std::size_t p) const {
        const std::size_t i = p >> 6;
        const unsigned s = p & 63;
        // Two shifts for the second word, so that s = 0 needs no branch.
        return (words_[i] << s) | ((words_[i + 1] >> 1) >> (63 - s));
    }

    // Number of dots of the given colour from p on, at most limit. A white run must end inside the row or be
    // limited to it; a black run always ends at the row's end.
    std::size_t run(std::size_t p, bool black, std::size_t limit) const {
        const std::uint64_t flip = black ? ~std::uint64_t{0} : 0;
        std::size_t n = 0;
        while (n < limit) {
            const std::uint64_t v = peek(p + n) ^ flip;
            if (v != 0) {
                n += static_cast<std::size_t>(std::countl_zero(v));
                break;
            }
            n += 64;
        }
        return n < limit ? n : limit;
    }

    // The run that starts at p, seen through the 64 dots from p: its colour and its length up to 64.
    struct Window {
        std::uint64_t dots;
        bool black;
        unsigned length;
    };
    Window window(std::size_t p) const {
        const std::uint64_t v = peek(p);
        const std::uint64_t black = v >> 63;
        return {v, black != 0, static_cast<unsigned>(std::countl_zero(v ^ (std::uint64_t{0} - black)))};
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t lastBlack_ = npos;
};

} // namespace kbxrender
