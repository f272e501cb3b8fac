#include "RasterCompression.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kMostRows = 4095;
constexpr unsigned kMostGroups = 255;
constexpr int kLongestRun = 63;

// The length of the run of equal bits at a byte's top end: positive for black, negative for white.
constexpr std::array<std::int16_t, 256> makeLeadingRuns() {
    std::array<std::int16_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        const int top = (v >> 7) & 1;
        int n = 0;
        while (n < 8 && ((v >> (7 - n)) & 1) == top)
            ++n;
        t[static_cast<std::size_t>(v)] = static_cast<std::int16_t>(top ? n : -n);
    }
    return t;
}
constexpr std::array<std::int16_t, 256> kLeadingRuns = makeLeadingRuns();
static_assert(kLeadingRuns[0x00] == -8 && kLeadingRuns[0x0F] == -4 && kLeadingRuns[0x80] == 1 &&
              kLeadingRuns[0xF0] == 4 && kLeadingRuns[0xFF] == 8);

// Eight dots from a bit position; row holds a zero byte after its end, so dots past the end read white.
inline unsigned windowAt(const std::uint8_t* row, std::uint32_t bit) {
    const std::uint32_t at = bit >> 3;
    const unsigned shift = bit & 7;
    const unsigned pair = (unsigned(row[at]) << 8) | row[at + 1];
    return (pair >> (8 - shift)) & 0xFF;
}

// One row's groups appended at out (after its count byte, which the caller writes). The number of groups
// emitted to the row's end, or more than 255 when the row cannot be carried.
struct RowResult {
    unsigned groups;  // emitted, white tail included
    unsigned written; // kept: up to and including the last seven-dot or black group
};

RowResult compressRow(const std::uint8_t* row, std::uint32_t rowBits, std::uint8_t* out) {
    std::uint32_t bit = 0;
    unsigned groups = 0, written = 0;
    while (bit < rowBits) {
        if (groups == kMostGroups)
            return {kMostGroups + 1, written};
        int c = 0;
        unsigned window = 0;
        std::uint32_t at = bit;
        for (;;) {
            window = windowAt(row, at);
            const int f = kLeadingRuns[window];
            if (c == 0) {
                c = f;
                if (f > -8 && f < 8)
                    break;
            } else if (c > 0) {
                if (f < 0)
                    break;
                c += f;
                if (f < 8)
                    break;
                if (c >= kLongestRun) {
                    c = kLongestRun;
                    break;
                }
            } else {
                if (f > 0)
                    break;
                c += f;
                if (f > -8)
                    break;
                if (c <= -kLongestRun) {
                    c = -kLongestRun;
                    break;
                }
            }
            at += 8;
            if (at >= rowBits)
                break;
        }
        ++groups;
        if (c > -8 && c < 8) {
            out[groups - 1] = static_cast<std::uint8_t>(0x80 | (window >> 1));
            bit += 7;
            written = groups;
        } else if (c > 0) {
            out[groups - 1] = static_cast<std::uint8_t>(0x40 | c);
            bit += std::uint32_t(c);
            written = groups;
        } else {
            out[groups - 1] = static_cast<std::uint8_t>(-c);
            bit += std::uint32_t(-c);
        }
    }
    return {groups, written};
}

bool allWhite(const std::uint8_t* row, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i)
        if (row[i])
            return false;
    return true;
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
        // The row, a zero byte after it (dots past the end read white) and a guard.
        rowBuffer.assign(std::size_t(rowBytes) + 2, 0);
        rowBuffer[rowBytes + 1] = 0xAA;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A blank row is the single count byte 0 whenever its white runs fit the group limit, which depends on
    // the width only: worked out once on the (still blank) row buffer.
    const bool blankRowFits = compressRow(rowBuffer.data(), rowBits, output.data()).groups <= kMostGroups;
    std::uint32_t length = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* source = image + std::size_t(y) * rowBytes;
        std::uint8_t* count = output.data() + length;
        if (allWhite(source, rowBytes)) {
            if (!blankRowFits)
                return false;
            *count = 0;
            length += 1;
        } else {
            std::memcpy(rowBuffer.data(), source, rowBytes);
            // Room: the output holds raw + 256 bytes and every finished row left it below raw.
            const RowResult r = compressRow(rowBuffer.data(), rowBits, count + 1);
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
