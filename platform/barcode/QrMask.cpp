#include "platform/barcode/QrMask.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

using Word = std::uint64_t;
constexpr int kMaxSize = 177; // version 40
constexpr int kMaxWords = (kMaxSize + 63) / 64;
static_assert(sizeof(zint_symbol::encoded_data[0]) >= kMaxWords * sizeof(Word), "a row is read in words");
static_assert(std::endian::native == std::endian::little, "module x of a row is bit x of its words");

// The mask the symbol is first encoded with: any would do.
constexpr int kFixedMask = 0;

// A row (or the same row's bit of every column) of up to W * 64 modules, module x in bit x.
template <int W> struct Bits {
    Word w[W];

    friend Bits operator&(const Bits& a, const Bits& b) {
        Bits r;
        for (int i = 0; i < W; ++i)
            r.w[i] = a.w[i] & b.w[i];
        return r;
    }
    friend Bits operator|(const Bits& a, const Bits& b) {
        Bits r;
        for (int i = 0; i < W; ++i)
            r.w[i] = a.w[i] | b.w[i];
        return r;
    }
    friend Bits operator^(const Bits& a, const Bits& b) {
        Bits r;
        for (int i = 0; i < W; ++i)
            r.w[i] = a.w[i] ^ b.w[i];
        return r;
    }
    Bits operator~() const {
        Bits r;
        for (int i = 0; i < W; ++i)
            r.w[i] = ~w[i];
        return r;
    }
    // Bit x of the result is bit x + k (down) or x - k (up) of this, zero beyond the ends; 0 < k < 64.
    Bits down(int k) const {
        Bits r;
        for (int i = 0; i < W; ++i)
            r.w[i] = (w[i] >> k) | (i + 1 < W ? w[i + 1] << (64 - k) : 0);
        return r;
    }
    Bits up(int k) const {
        Bits r;
        for (int i = 0; i < W; ++i)
            r.w[i] = (w[i] << k) | (i > 0 ? w[i - 1] >> (64 - k) : 0);
        return r;
    }
    [[gnu::always_inline]] int count() const {
        int n = 0;
        for (int i = 0; i < W; ++i)
            n += std::popcount(w[i]);
        return n;
    }
    bool any() const {
        Word a = 0;
        for (int i = 0; i < W; ++i)
            a |= w[i];
        return a != 0;
    }
    static Bits zero() {
        Bits r;
        for (int i = 0; i < W; ++i)
            r.w[i] = 0;
        return r;
    }
    // Bits 0 to n - 1.
    static Bits low(int n) {
        Bits r;
        for (int i = 0; i < W; ++i) {
            const int here = n - 64 * i;
            r.w[i] = here >= 64 ? ~Word{0} : here <= 0 ? 0 : (Word{1} << here) - 1;
        }
        return r;
    }
};

// zint 2.11's masks (qr_apply_bitmask), a module of the pattern dark where its data module is inverted. Each
// repeats every 12 rows at most.
constexpr bool maskedAt(int mask, int y, int x) {
    switch (mask) {
    case 0:
        return ((y + x) & 1) == 0;
    case 1:
        return (y & 1) == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (y + x) % 3 == 0;
    case 4:
        return (((y / 2) + (x / 3)) & 1) == 0;
    case 5:
        return (y * x) % 6 == 0;
    case 6:
        return ((((y * x) & 1) + ((y * x) % 3)) & 1) == 0;
    default:
        return ((((y + x) & 1) + ((y * x) % 3)) & 1) == 0;
    }
}

constexpr int kMaskPeriod = 12;
using MaskRows = std::array<std::array<std::array<Word, kMaxWords>, kMaskPeriod>, 8>;

constexpr MaskRows makeMaskRows() {
    MaskRows rows{};
    for (int mask = 0; mask < 8; ++mask)
        for (int y = 0; y < kMaskPeriod; ++y)
            for (int x = 0; x < kMaxWords * 64; ++x)
                if (maskedAt(mask, y, x))
                    rows[mask][y][x / 64] |= Word{1} << (x % 64);
    return rows;
}

constexpr MaskRows kMaskRows = makeMaskRows();

// Format information by (error correction bits << 3 | mask), zint's qr_annex_c; the error correction bits are
// L 1, M 0, Q 3, H 2.
constexpr std::uint16_t kFormat[32] = {0x5412, 0x5125, 0x5e7c, 0x5b4b, 0x45f9, 0x40ce, 0x4f97, 0x4aa0,
                                       0x77c4, 0x72f3, 0x7daa, 0x789d, 0x662f, 0x6318, 0x6c41, 0x6976,
                                       0x1689, 0x13be, 0x1ce7, 0x19d0, 0x0762, 0x0255, 0x0d0c, 0x083b,
                                       0x355f, 0x3068, 0x3f31, 0x3a06, 0x24b4, 0x2183, 0x2eda, 0x2bed};

// Centres of the alignment patterns by version from 2 (zint's qr_table_e1 and qr_align_loopsize).
constexpr std::uint8_t kAlignment[39][7] = {
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

struct Position {
    int row, column;
};

// Where zint puts bit i of the format information (qr_add_format_info): beside the top left finder, and
// split between the top right and the bottom left ones.
struct FormatPositions {
    Position first[15], second[15];
};

FormatPositions formatPositions(int n) {
    FormatPositions p{};
    for (int i = 0; i < 6; ++i)
        p.first[i] = {i, 8};
    p.first[6] = {7, 8};
    p.first[7] = {8, 8};
    p.first[8] = {8, 7};
    for (int i = 9; i < 15; ++i)
        p.first[i] = {8, 14 - i};
    for (int i = 0; i < 8; ++i)
        p.second[i] = {8, n - 1 - i};
    for (int i = 8; i < 15; ++i)
        p.second[i] = {n - 15 + i, 8};
    return p;
}

// The data modules of a symbol of side n (the modules zint fills and masks): all but the finders with their
// separators, the timing patterns, the alignment patterns and the format and version areas.
struct DataModules {
    int size = 0;
    Word rows[kMaxSize][kMaxWords];
};

void clearArea(DataModules& d, int top, int bottom, int left, int right) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            d.rows[y][x / 64] &= ~(Word{1} << (x % 64));
}

const DataModules& dataModules(int n) {
    thread_local DataModules d;
    if (d.size == n)
        return d;
    const int version = (n - 17) / 4;
    for (int y = 0; y < n; ++y)
        for (int i = 0; i < kMaxWords; ++i) {
            const int here = n - 64 * i;
            d.rows[y][i] = here >= 64 ? ~Word{0} : here <= 0 ? 0 : (Word{1} << here) - 1;
        }
    clearArea(d, 0, 8, 0, 8);         // finder, separator, format information
    clearArea(d, 0, 8, n - 8, n - 1); // finder, separator, format information below them
    clearArea(d, n - 8, n - 1, 0, 8); // finder, separator, dark module and format information beside them
    clearArea(d, 6, 6, 0, n - 1);     // timing patterns
    clearArea(d, 0, n - 1, 6, 6);
    if (version >= 2) {
        const std::uint8_t* centres = kAlignment[version - 2];
        const int count = version / 7 + 2;
        // zint leaves out a pattern whose centre lies on a finder or its separator.
        const auto onFinder = [n](int x, int y) {
            return (x <= 7 && y <= 7) || (x >= n - 8 && y <= 7) || (x <= 7 && y >= n - 8);
        };
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) {
                const int x = centres[i], y = centres[j];
                if (!onFinder(x, y))
                    clearArea(d, y - 2, y + 2, x - 2, x + 2);
            }
    }
    if (version >= 7) {
        clearArea(d, n - 11, n - 9, 0, 5);
        clearArea(d, 0, 5, n - 11, n - 9);
    }
    d.size = n;
    return d;
}

// zint 2.11's qr_evaluate over the symbol's rows L[0] to L[n - 1], with four light rows before and after:
// across a row the modules are bits, down the columns each row is one step for all columns at once.
template <int W> [[gnu::always_inline]] inline int penalty(const Bits<W>* L, int n) {
    const Bits<W> valid = Bits<W>::low(n), validPairs = Bits<W>::low(n - 1);
    // Columns where row y and row y + 1 are alike.
    Bits<W> alike[kMaxSize];
    for (int y = 0; y + 1 < n; ++y)
        alike[y] = ~(L[y] ^ L[y + 1]) & valid;
    int runs = 0, blocks = 0, finders = 0, dark = 0;
    Bits<W> windowAbove = Bits<W>::zero();
    for (int y = 0; y < n; ++y) {
        const Bits<W> r = L[y];
        dark += r.count();
        // Test 1 across: a run of len >= 5 alike costs len - 2, that is one for each of its len - 4 windows
        // of five and two more for its first.
        const Bits<W> pairs = ~(r ^ r.down(1)) & validPairs;
        const Bits<W> windows = pairs & pairs.down(1) & pairs.down(2) & pairs.down(3);
        runs += windows.count() + 2 * (windows & ~windows.up(1)).count();
        // Test 3 across: dark light dark dark dark light dark, four light modules (or the edge) before or
        // after it.
        const Bits<W> pattern = r & ~r.down(1) & r.down(2) & r.down(3) & r.down(4) & ~r.down(5) & r.down(6);
        if (pattern.any()) {
            const Bits<W> before = ~(r.up(1) | r.up(2) | r.up(3) | r.up(4));
            const Bits<W> after = ~(r.down(7) | r.down(8) | r.down(9) | r.down(10));
            finders += (pattern & (before | after)).count();
        }
        if (y + 1 < n) {
            // Test 2: 2 x 2 blocks alike.
            blocks += (alike[y] & alike[y].down(1) & ~(r ^ r.down(1)) & validPairs).count();
        }
        if (y + 4 < n) {
            // Test 1 down.
            const Bits<W> w = alike[y] & alike[y + 1] & alike[y + 2] & alike[y + 3];
            runs += w.count() + 2 * (w & ~windowAbove).count();
            windowAbove = w;
        }
        if (y + 6 < n) {
            // Test 3 down.
            const Bits<W> p = L[y] & ~L[y + 1] & L[y + 2] & L[y + 3] & L[y + 4] & ~L[y + 5] & L[y + 6];
            if (p.any()) {
                const Bits<W> before = ~(L[y - 1] | L[y - 2] | L[y - 3] | L[y - 4]);
                const Bits<W> after = ~(L[y + 7] | L[y + 8] | L[y + 9] | L[y + 10]);
                finders += (p & (before | after)).count();
            }
        }
    }
    // Test 4, in zint's arithmetic.
    const double percentage = (100.0 * dark) / (n * n);
    const int k = static_cast<int>(std::fabs(percentage - 50.0) / 5.0);
    return runs + 3 * blocks + 40 * finders + 10 * k;
}

// What the symbol in z is: its side, the mask it carries and its error correction bits.
struct Read {
    int size = 0;
    int mask = -1;
    int ecc = 0; // the format information's error correction bits << 3
};

bool moduleAt(const zint_symbol* z, Position p) {
    return (z->encoded_data[p.row][p.column >> 3] >> (p.column & 7)) & 1;
}

Read readSymbol(const zint_symbol* z) {
    Read r;
    const int n = z->width;
    if (z->symbology != BARCODE_QRCODE || z->rows != n || n < 21 || n > kMaxSize || (n - 17) % 4 != 0)
        return r;
    const FormatPositions at = formatPositions(n);
    unsigned first = 0, second = 0;
    for (int i = 0; i < 15; ++i) {
        first |= unsigned(moduleAt(z, at.first[i])) << i;
        second |= unsigned(moduleAt(z, at.second[i])) << i;
    }
    if (first != second)
        return r;
    for (int format = 0; format < 32; ++format)
        if (kFormat[format] == first) {
            r.size = n;
            r.mask = format & 7;
            r.ecc = format & 0x18;
            return r;
        }
    return r;
}

// Scores the eight masks of the symbol in z (read as r), zint's way; with out, that record's rows take the
// chosen one. Returns the chosen mask.
template <int W>
[[gnu::always_inline]] inline int chooseMask(const zint_symbol* z, const Read& r, int penalties[8],
                                             zint_symbol* out) {
    const int n = r.size;
    const DataModules& data = dataModules(n);
    const FormatPositions at = formatPositions(n);
    // The symbol as encoded, its format information taken out.
    Bits<W> base[kMaxSize];
    for (int y = 0; y < n; ++y)
        std::memcpy(base[y].w, z->encoded_data[y], sizeof base[y].w);
    for (int i = 0; i < 15; ++i)
        for (const Position p : {at.first[i], at.second[i]})
            base[p.row].w[p.column / 64] &= ~(Word{1} << (p.column % 64));
    // The symbol with another mask, four light rows before and after it.
    Bits<W> padded[kMaxSize + 8];
    for (int y = 0; y < 4; ++y)
        padded[y] = padded[n + 4 + y] = Bits<W>::zero();
    Bits<W>* L = padded + 4;
    const auto make = [&](int mask) {
        for (int y = 0; y < n; ++y) {
            const auto& was = kMaskRows[r.mask][y % kMaskPeriod];
            const auto& now = kMaskRows[mask][y % kMaskPeriod];
            for (int i = 0; i < W; ++i)
                L[y].w[i] = base[y].w[i] ^ (data.rows[y][i] & (was[i] ^ now[i]));
        }
        const unsigned format = kFormat[r.ecc | mask];
        for (int i = 0; i < 15; ++i)
            if ((format >> i) & 1)
                for (const Position p : {at.first[i], at.second[i]})
                    L[p.row].w[p.column / 64] |= Word{1} << (p.column % 64);
    };
    int best = 0;
    for (int mask = 0; mask < 8; ++mask) {
        make(mask);
        penalties[mask] = penalty<W>(L, n);
        if (penalties[mask] < penalties[best])
            best = mask;
    }
    if (out != nullptr && best != r.mask) {
        make(best);
        for (int y = 0; y < n; ++y)
            std::memcpy(out->encoded_data[y], L[y].w, sizeof L[y].w);
    }
    return best;
}

[[gnu::always_inline]] inline int chooseMaskOfSize(const zint_symbol* z, const Read& r, int penalties[8],
                                                   zint_symbol* out) {
    switch ((r.size + 63) / 64) {
    case 1:
        return chooseMask<1>(z, r, penalties, out);
    case 2:
        return chooseMask<2>(z, r, penalties, out);
    default:
        return chooseMask<3>(z, r, penalties, out);
    }
}

int chooseMaskGeneric(const zint_symbol* z, const Read& r, int penalties[8], zint_symbol* out) {
    return chooseMaskOfSize(z, r, penalties, out);
}

// The same with the processor's population count, where the build's target lacks it: counting the bits of
// each row is most of the scoring, and the library's count costs several times the instruction.
#if defined(__x86_64__) && !defined(__POPCNT__)
#define KBX_QR_POPCNT 1
[[gnu::target("popcnt")]] int chooseMaskPopcnt(const zint_symbol* z, const Read& r, int penalties[8],
                                               zint_symbol* out) {
    return chooseMaskOfSize(z, r, penalties, out);
}
#endif

int chooseMask(const zint_symbol* z, const Read& r, int penalties[8], zint_symbol* out) {
#if defined(KBX_QR_POPCNT)
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    if (popcnt)
        return chooseMaskPopcnt(z, r, penalties, out);
#endif
    return chooseMaskGeneric(z, r, penalties, out);
}

// The zint whose mask evaluation this follows, and the only one it was compared with module for module.
constexpr int kZintVersion = 21101;

} // namespace

bool qrMaskChosenHere(const zint_symbol* z) {
    static const bool sameZint = ZBarcode_Version() == kZintVersion;
    const int mask = (z->option_3 >> 8) & 0x0F; // zint: the mask + 1, values beyond 8 ignored
    return sameZint && z->symbology == BARCODE_QRCODE && (mask == 0 || mask > 8) && z->structapp.count == 0 &&
           z->debug == 0;
}

int qrMaskPenalties(const zint_symbol* z, int penalties[8]) {
    const Read r = readSymbol(z);
    if (r.mask < 0)
        return -1;
    return chooseMask(z, r, penalties, nullptr);
}

int encodeQrCode(zint_symbol* z, const unsigned char* data, int length) {
    if (!qrMaskChosenHere(z))
        return ZBarcode_Encode(z, data, length);
    const int option3 = z->option_3;
    const float height = z->height;
    z->option_3 = (option3 & ~0xF00) | ((kFixedMask + 1) << 8);
    const int result = ZBarcode_Encode(z, data, length);
    z->option_3 = option3;
    if (result >= ZINT_ERROR)
        return result; // refused before any mask: the same error as zint's own choice gives
    const Read r = readSymbol(z);
    if (r.mask == kFixedMask) {
        int penalties[8];
        chooseMask(z, r, penalties, z);
        return result;
    }
    // Not a symbol this reads: zint chooses after all.
    ZBarcode_Clear(z);
    z->height = height;
    return ZBarcode_Encode(z, data, length);
}

} // namespace platform
