#pragma once
// One raster row held as big-endian 64-bit words (first dot in the top bit), so that both encoders find runs
// of equal dots a word at a time instead of a dot at a time. The words beyond the row read as white, which is
// what both streams assume of the dots after a row's end.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kbxrender {

class RowBits {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Room for rows of up to maxBytes bytes (one allocation, reused for every row).
    explicit RowBits(std::size_t maxBytes);

    // Takes byteCount bytes of a row; the dots from widthDots on are cleared.
    void load(const std::uint8_t* row, std::size_t byteCount, std::size_t widthDots);

    // A row against the previous printed one (null for none), both of byteCount bytes, dots before widthDots
    // (which lies in the last byte) only: blank, the same dots as previous, or other. One pass over both
    // rows, cheaper than load() for the many blank and repeated rows of a label.
    enum class Kind { Blank, Same, Other };
    static Kind classify(const std::uint8_t* row, const std::uint8_t* previous, std::size_t byteCount,
                         std::size_t widthDots) {
        if (byteCount == 0) {
            return Kind::Blank;
        }
        const std::size_t whole = byteCount - 1;
        const auto lastMask = static_cast<std::uint8_t>(0xFF00u >> (widthDots - whole * 8));
        // Without a previous row the row is compared with itself and marked different here.
        const std::uint8_t* other = previous == nullptr ? row : previous;
        std::uint64_t any = row[whole] & lastMask;
        std::uint64_t diff = previous == nullptr ? 1 : (row[whole] ^ previous[whole]) & lastMask;
        // The whole bytes in 16-byte pieces, the last one overlapping bytes already seen; shorter rows in
        // words or bytes.
        if (whole >= 16) {
            Chunk anyChunk = loadChunk(row + whole - 16);
            Chunk diffChunk = anyChunk ^ loadChunk(other + whole - 16);
            for (std::size_t i = 0; i + 16 < whole; i += 16) {
                const Chunk a = loadChunk(row + i);
                anyChunk |= a;
                diffChunk |= a ^ loadChunk(other + i);
            }
            any |= anyChunk[0] | anyChunk[1];
            diff |= diffChunk[0] | diffChunk[1];
        } else if (whole >= 8) {
            const std::uint64_t a = loadWord(row);
            const std::uint64_t b = loadWord(row + whole - 8);
            any |= a | b;
            diff |= (a ^ loadWord(other)) | (b ^ loadWord(other + whole - 8));
        } else {
            for (std::size_t i = 0; i < whole; ++i) {
                any |= row[i];
                diff |= row[i] ^ other[i];
            }
        }
        if (any == 0) {
            return Kind::Blank;
        }
        return diff == 0 ? Kind::Same : Kind::Other;
    }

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

    // The codes that both printer families use inside a row (0x80 | seven dots with the first in bit 6,
    // 0x40 + n for n black dots, n for n white dots), from the dot p on while p <= stop: where the 8 dots
    // from p are mixed a seven-dot code of the first 7, else a run code of up to 63 dots. Writes at most nine
    // codes from o on and returns the end of them; p is moved past them. Needs p <= stop.
    //
    // The 64 dots from p are read once into a register and used up code by code; the block ends when fewer
    // than 8 of them are left, or when a run reaches their end (its length is then not yet known).
    std::uint8_t* codeBlock(std::size_t& p, std::size_t stop, std::uint8_t* o) const {
        std::size_t q = p;
        std::uint64_t v = peek(q);
        const std::size_t known = q + 64; // the first dot not in v
        if (stop > q + 56) {
            stop = q + 56;
        }
        for (;;) {
            // The leading dots equal to the first become zero.
            std::uint64_t x = leadingEqualCleared(v);
            while (x > 0x00FF'FFFF'FFFF'FFFFu) { // the first 8 dots are mixed
                *o++ = static_cast<std::uint8_t>(0x80u | (v >> 57));
                q += 7;
                if (q > stop) {
                    p = q;
                    return o;
                }
                v <<= 7;
                x = leadingEqualCleared(v);
            }
            // At most 63; at the block's first code all 64 dots are known, so 64 equal ones give 63.
            const auto n = static_cast<unsigned>(std::countl_zero(x | 1));
            if (q + n >= known) {
                break; // the run may go on beyond the known dots
            }
            *o++ = static_cast<std::uint8_t>(((v >> 63) << 6) | n);
            q += n;
            if (q > stop) {
                break;
            }
            v <<= n;
        }
        p = q;
        return o;
    }

private:
    // 16 bytes as two words: one vector register where the machine has them.
    using Chunk = std::uint64_t __attribute__((vector_size(16)));

    static std::uint64_t loadWord(const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    static Chunk loadChunk(const std::uint8_t* p) {
        Chunk v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    static std::uint64_t leadingEqualCleared(std::uint64_t v) {
        return v ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(v) >> 63);
    }

    std::vector<std::uint64_t> words_;
    std::size_t lastBlack_ = npos;
};

} // namespace kbxrender
