// The encoders find runs a word at a time. Here they are checked against a literal, dot-by-dot reading of
// the two row codings (runs handed over at each colour change for the older family; the 256-entry
// leading-run table and 8-dot groups for the current series) on many generated rows.

#include "DNLKBXProcessBitmap.h"
#include "DNLQHProcessBitmap.h"

#include "tests/fixtures/PrintStreamDecoder.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Dots = std::vector<int>; // 1 black

// Packs the leftmost dot into the top bit and leaves the unused bits of the last byte white: 9
// black dots become FF 80. The input of both encoders and the raw form in record() come from here,
// so they share one bit order.
std::vector<std::uint8_t> pack(const Dots& dots) {
    std::vector<std::uint8_t> bytes((dots.size() + 7) / 8);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        if (dots[i]) {
            bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        }
    }
    return bytes;
}

// --- Older family, literally: raw form, and the run-length form built run by run.
class LiteralOlderLine {
public:
    // Only a reference is kept, so the dots must outlive the object. rle_ and first_ are not
    // reset, so an object is good for one call of record().
    explicit LiteralOlderLine(const Dots& dots) : dots_(dots) {}

    // Builds both forms and returns the shorter one. The row needs at least one black dot, because
    // the count byte patched at the end is first written by emitRun, which an all-white row never
    // reaches.
    std::vector<std::uint8_t> record() {
        const std::vector<std::uint8_t> bytes = pack(dots_);
        std::size_t k = bytes.size();
        // White bytes at the end are not part of the raw form: a row 80 00 is recorded as 04 01
        // 80.
        while (k > 0 && bytes[k - 1] == 0) {
            --k;
        }
        std::vector<std::uint8_t> raw = {0x04, static_cast<std::uint8_t>(k)};
        raw.insert(raw.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(k));

        const int total = static_cast<int>(dots_.size());
        int i = 0;
        while (i < total) {
            int j = i;
            while (j < total && dots_[j] == dots_[i]) {
                ++j;
            }
            const bool atChange = j < total;
            if (!atChange && !dots_[i]) {
                break; // the rest of the row stays white
            }
            // The next scan may start inside a later run, since a seven-dot code also takes dots
            // after the run it begins with. With 3 black, 17 white and 10 black dots, F0 covers
            // dots 0 to 6 and scanning resumes at 7 with 13 white dots left.
            i = emitRun(dots_[i] != 0, j - i, i, atChange);
        }
        // The count covers only the codes after it, not a leading skip or the 05 itself, and is
        // known only once the last run is out.
        rle_[countAt_] = static_cast<std::uint8_t>(rle_.size() - countAt_ - 1);
        // Strictly shorter, so a tie goes to the raw form.
        return rle_.size() < raw.size() ? rle_ : raw;
    }

private:
    // Returns where scanning goes on.
    int emitRun(bool black, int r, int start, bool atChange) {
        const int total = static_cast<int>(dots_.size());
        // Taken before r and start are changed below; it holds unless a seven-dot code moves it.
        int next = start + r;
        if (first_) {
            first_ = false;
            // Only the row's first run can become a skip, and only from 127 white dots on. A skip
            // holds at most 255, so 300 white dots give 09 FF and leave 45 for an ordinary code,
            // 2D. Exactly 127 leave nothing, and the loop below does not run.
            if (!black && r >= 127) {
                const int s = std::min(r, 255);
                rle_.push_back(0x09);
                rle_.push_back(static_cast<std::uint8_t>(s));
                r -= s;
                start += s;
            }
            rle_.push_back(0x05);
            countAt_ = rle_.size();
            rle_.push_back(0);
        }
        while (r > 0) {
            // Lengths stop at 63 so that white codes stay below 40 and black ones end at 7F, under
            // the 80 that marks seven-dot codes. A run of 66 black dots gives 7F and leaves 3,
            // which then go through the short-run choice.
            if (r >= 8) {
                const int c = std::min(r, 63);
                rle_.push_back(static_cast<std::uint8_t>(black ? 0x40 + c : c));
                r -= c;
                // The sum is simply the dots left in the row from start. With fewer than 7 of
                // them, or in a run that reaches the row's end, the short run keeps a plain length
                // code.
                start += c;
            } else if (atChange && r + (total - (start + r)) >= 7) {
                int code = 0x80;
                for (int d = 0; d < 7; ++d) {
                    code |= dots_[static_cast<std::size_t>(start + d)] << (6 - d);
                }
                rle_.push_back(static_cast<std::uint8_t>(code));
                next = start + 7;
                r = 0;
            } else {
                rle_.push_back(static_cast<std::uint8_t>(black ? 0x40 + r : r));
                r = 0;
            }
        }
        return next;
    }

    const Dots& dots_;
    std::vector<std::uint8_t> rle_;
    std::size_t countAt_ = 0;
    bool first_ = true;
};

// --- Current series, literally: table of leading runs, 8-dot groups, count byte after black codes.
std::array<int, 256> leadingRunTable() {
    // The sign carries the colour and the size the length: F0 gives 4, 0F gives -4, FF gives 8 and
    // 00 gives -8. No entry is 0, since the first dot always matches itself.
    std::array<int, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const int firstDot = (v >> 7) & 1;
        int k = 0;
        while (k < 8 && ((v >> (7 - k)) & 1) == firstDot) {
            ++k;
        }
        table[static_cast<std::size_t>(v)] = firstDot ? k : -k;
    }
    return table;
}

// Dots past the row's end read as white, so a black run can never be measured beyond the row.
int groupAt(const Dots& dots, std::size_t p) {
    int v = 0;
    for (std::size_t d = 0; d < 8; ++d) {
        v = (v << 1) | (p + d < dots.size() ? dots[p + d] : 0);
    }
    return v;
}

// false when compression fails.
bool literalCompressRows(const std::vector<Dots>& rows, std::size_t uncompressed,
                         std::vector<std::uint8_t>& out) {
    // On false, out may already hold some rows, so it has meaning only when the result is true.
    static const std::array<int, 256> table = leadingRunTable();
    if (uncompressed <= 2 || rows.size() > 4095) {
        return false;
    }
    for (const Dots& dots : rows) {
        std::vector<std::uint8_t> codes;
        std::size_t count = 0;
        std::size_t p = 0;
        while (p < dots.size()) {
            const int g = groupAt(dots, p);
            const int k = table[static_cast<std::size_t>(g)];
            // A mixed group sends its first 7 dots; the eighth is read again as the first dot of
            // the next group. Such a code always counts, even when those 7 dots are white.
            if (std::abs(k) < 8) {
                codes.push_back(static_cast<std::uint8_t>(0x80 | (g >> 1)));
                p += 7;
                count = codes.size();
                continue;
            }
            int sum = 8;
            // Extends a solid group by the leading runs of the groups after it, up to the first
            // change of colour. 21 black dots add up as 8 + 8 + 5 and give 55; seven full groups
            // and an eighth reach 64, which is cut to 63 below.
            for (std::size_t q = p + 8; sum < 63 && q < dots.size(); q += 8) {
                const int k2 = table[static_cast<std::size_t>(groupAt(dots, q))];
                if ((k2 > 0) != (k > 0)) {
                    break;
                }
                sum += std::abs(k2);
                if (std::abs(k2) < 8) {
                    break;
                }
            }
            sum = std::min(sum, 63);
            codes.push_back(static_cast<std::uint8_t>(k > 0 ? 0x40 + sum : sum));
            p += static_cast<std::size_t>(sum);
            // White codes after the last counted one are dropped by the insert below, so a blank
            // row costs a single 00 byte.
            if (k > 0) {
                count = codes.size();
            }
        }
        // The count has to fit its one byte.
        if (count > 255) {
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(count));
        out.insert(out.end(), codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(count));
        // Equal size already counts as failure. The check follows each row, so the result can be
        // false before the last row is read.
        if (out.size() >= uncompressed) {
            return false;
        }
    }
    return true;
}

// Rows of alternating runs whose lengths come from 1 ... longest: short ones make seven-dot codes, long ones
// skips and 63-dot splits.
Dots generatedRow(std::mt19937& rng, std::size_t dots, int longest) {
    Dots row(dots);
    int colour = static_cast<int>(rng() % 2);
    for (std::size_t x = 0; x < dots;) {
        const std::size_t len = 1 + rng() % static_cast<unsigned>(longest);
        for (std::size_t i = 0; i < len && x < dots; ++i, ++x) {
            row[x] = colour;
        }
        colour ^= 1;
    }
    return row;
}

// The tests step through these by round number, so rounds divisible by 5 get runs of at most 3
// dots. 300 is there to exceed both the 63-dot code and the 255-dot skip.
const int kLongestRuns[] = {3, 9, 20, 70, 300};

TEST(LiteralRowCoding, OlderFamilyRecordsMatchTheRunByRunReading) {
    std::mt19937 rng(2024);
    int compared = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::size_t bytes = 1 + rng() % DNLKBXProcessBitmap::kMaxRowBytes;
        const int longest = kLongestRuns[static_cast<std::size_t>(round) % std::size(kLongestRuns)];
        const Dots dots = generatedRow(rng, bytes * 8, longest);
        const std::vector<std::uint8_t> packed = pack(dots);
        // EncodeLine refuses blank rows, and the literal reading cannot form a record for them.
        if (std::all_of(packed.begin(), packed.end(), [](std::uint8_t b) { return b == 0; })) {
            continue;
        }
        std::vector<std::uint8_t> got;
        DNLKBXProcessBitmap encoder(got);
        ASSERT_EQ(encoder.EncodeLine(packed.data(), static_cast<int>(packed.size())), 0) << "round " << round;
        const std::vector<std::uint8_t> expected = LiteralOlderLine(dots).record();
        ASSERT_EQ(got, expected) << "round " << round << " (" << bytes << " bytes, runs up to " << longest
                                 << "): row " << kbxfixture::hexText(packed) << "; "
                                 << kbxtest::firstDifference(expected, got);
        ++compared;
    }
    // Keeps the test from passing on skipped rounds alone.
    EXPECT_GT(compared, 3500);
}

TEST(LiteralRowCoding, CurrentSeriesRowsMatchTheGroupReading) {
    std::mt19937 rng(4048);
    int compressed = 0;
    for (int round = 0; round < 3000; ++round) {
        // Mostly printer-wide rows; a few wide enough to pass 255 codes.
        const std::size_t bytesPerRow = round % 50 == 0 ? 1800 + rng() % 600 : 1 + rng() % 110;
        const int longest = kLongestRuns[static_cast<std::size_t>(round) % std::size(kLongestRuns)];
        // A generated row among blank ones, so that the data can come out smaller than it went in.
        std::vector<Dots> rows(1 + rng() % 3, Dots(bytesPerRow * 8));
        rows.push_back(generatedRow(rng, bytesPerRow * 8, longest));
        rows.resize(rows.size() + rng() % 40, Dots(bytesPerRow * 8));
        std::vector<std::uint8_t> data;
        for (const Dots& r : rows) {
            const std::vector<std::uint8_t> p = pack(r);
            data.insert(data.end(), p.begin(), p.end());
        }
        std::vector<std::uint8_t> expected;
        const bool expectDone = literalCompressRows(rows, data.size(), expected);
        const std::vector<std::uint8_t> original = data;
        // CompressRows works in place and lowers length to the compressed size; the vector keeps
        // its old size, so only the first length bytes are compared. On failure the data must be
        // unchanged.
        auto length = static_cast<std::uint32_t>(data.size());
        const int done =
            DNLQHProcessBitmap::CompressRows(data.data(), length, static_cast<std::uint32_t>(bytesPerRow));
        ASSERT_EQ(done, expectDone ? 1 : 0) << "round " << round << " (" << bytesPerRow << " bytes per row)";
        if (!expectDone) {
            ASSERT_EQ(data, original) << "round " << round;
            continue;
        }
        const std::vector<std::uint8_t> got(data.begin(), data.begin() + length);
        ASSERT_EQ(got, expected) << "round " << round << " (" << bytesPerRow << " bytes per row, runs up to "
                                 << longest << "): " << kbxtest::firstDifference(expected, got);
        ++compressed;
    }
    // Refused rounds compare no codes, so enough must compress. The wide rounds never do: round %
    // 50 == 0 also selects runs of at most 3 dots, and 14400 or more dots at 7 per code far exceed
    // 255 codes.
    EXPECT_GT(compressed, 2000);
}

} // namespace
