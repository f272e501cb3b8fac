#include "RasterCompression.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kMostRows = 4095;
constexpr unsigned kMostGroups = 255;
constexpr std::uint32_t kLongestRun = 63;
// Zero bytes after a row in its buffer: dots past the end read white, and two words can always be loaded.
constexpr std::size_t kRowPadding = 16;

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

// 64 dots from a bit position, the first in the top bit.
inline std::uint64_t dotsAt(const std::uint8_t* row, std::uint32_t bit) {
    const std::uint8_t* p = row + (bit >> 3);
    const unsigned shift = bit & 7;
    const std::uint64_t hi = load64(p);
    return shift ? (hi << shift) | (load64(p + 8) >> (64 - shift)) : hi;
}

// The groups of a row's white tail from a bit position to its end: runs of whole bytes of dots from each
// run's start (dots past the end are white), at most 63 each; counted against the limit, never written.
unsigned whiteTailGroups(std::uint32_t bit, std::uint32_t rowBits) {
    unsigned groups = 0;
    while (bit < rowBits && groups <= kMostGroups) {
        bit += std::min<std::uint32_t>((rowBits - bit + 7) / 8 * 8, kLongestRun);
        ++groups;
    }
    return groups;
}

struct RowResult {
    unsigned groups;  // emitted to the row's end, the white tail included
    unsigned written; // kept: up to and including the last seven-dot or black group
};

// A row's groups from out on. Groups are read eight dots at a time in the printer's terms: a group is a run
// when its first eight dots are equal, else seven dots as they are; a run takes every equal dot after them
// up to 63.
RowResult compressRow(const std::uint8_t* row, std::uint32_t rowBits, std::uint32_t lastBlackBit,
                      std::uint8_t* out) {
    std::uint32_t bit = 0;
    unsigned groups = 0;
    while (bit <= lastBlackBit) {
        // 64 dots in a register, consumed group by group while enough of them are known: the next group's
        // place then depends on a shift, not on a load.
        std::uint64_t v = dotsAt(row, bit);
        std::uint32_t known = 64;
        do {
            if (groups == kMostGroups)
                return {kMostGroups + 1, groups};
            // The leading dots equal to the first become zero.
            const std::uint64_t x = v ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(v) >> 63);
            if (x > 0x00FF'FFFF'FFFF'FFFFu) { // the first eight dots are mixed
                out[groups++] = static_cast<std::uint8_t>(0x80 | (v >> 57));
                bit += 7;
                v <<= 7;
                known -= 7;
                continue;
            }
            // At most 63; the run may go on past the known dots, which are then loaded afresh.
            const auto n = static_cast<std::uint32_t>(std::countl_zero(x | 1));
            if (n >= known)
                break;
            out[groups++] = static_cast<std::uint8_t>(((v >> 63) << 6) | n);
            bit += n;
            v <<= n;
            known -= n;
        } while (known >= 8 && bit <= lastBlackBit);
    }
    return {groups + whiteTailGroups(bit, rowBits), groups};
}

// The last black dot of a row, or false for a blank row; blank stretches are skipped eight bytes at a time.
bool lastBlack(const std::uint8_t* row, std::uint32_t bytes, std::uint32_t& bit) {
    std::uint32_t end = bytes;
    while (end >= 8) {
        std::uint64_t word;
        std::memcpy(&word, row + end - 8, sizeof word);
        if (word)
            break;
        end -= 8;
    }
    for (std::uint32_t i = end; i-- > 0;) {
        if (row[i]) {
            bit = i * 8 + 7 - static_cast<std::uint32_t>(std::countr_zero(static_cast<unsigned>(row[i])));
            return true;
        }
    }
    return false;
}

} // namespace

bool CompressRasterData(std::uint8_t* image, std::uint32_t* size, std::uint32_t rowBytes) {
    if (!image || !size || rowBytes == 0 || *size < 3)
        return false;
    const std::uint32_t raw = *size;
    const std::uint32_t rows = raw / rowBytes;
    if (rows > kMostRows)
        return false;
    const std::uint32_t rowBits = rowBytes * 8;
    std::vector<std::uint8_t> output, rowBuffer;
    try {
        output.resize(std::size_t(raw) + 256);
        rowBuffer.assign(std::size_t(rowBytes) + kRowPadding, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A blank row is the single count byte 0 whenever its white runs fit the group limit, which depends on
    // the width only.
    const bool blankRowFits = whiteTailGroups(0, rowBits) <= kMostGroups;
    std::uint32_t length = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* source = image + std::size_t(y) * rowBytes;
        std::uint8_t* count = output.data() + length;
        std::uint32_t lastBit = 0;
        if (!lastBlack(source, rowBytes, lastBit)) {
            if (!blankRowFits)
                return false;
            *count = 0;
            length += 1;
        } else {
            std::memcpy(rowBuffer.data(), source, rowBytes);
            // Room: the output holds raw + 256 bytes and every finished row left it below raw.
            const RowResult r = compressRow(rowBuffer.data(), rowBits, lastBit, count + 1);
            if (r.groups > kMostGroups)
                return false;
            *count = static_cast<std::uint8_t>(r.written);
            length += r.written + 1;
        }
        if (length >= raw)
            return false;
    }
    std::memcpy(image, output.data(), length);
    std::memset(image + length, 0, raw - length);
    *size = length;
    return true;
}
