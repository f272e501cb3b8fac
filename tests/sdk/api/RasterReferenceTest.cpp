// The compression as the printer's documentation walks it, eight dots at a time through the leading-run
// table, kept here as the oracle of the word-wise encoder: the same bytes for every image, or the same
// refusal.

#include "CommLib/RasterCompression.h"

#include "tests/fixtures/RasterSamples.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts how many dots from bit 7 downwards share its colour and puts the colour in the sign:
// positive for black (1), negative for white (0). The result is between 1 and 8 in size and never
// 0, so groupAt can use 0 for "no run yet". For example 0xE0 gives 3, 0x1F gives -3 and 0x00 gives
// -8.
int leadingRun(unsigned v) {
    const unsigned top = (v >> 7) & 1;
    int n = 0;
    while (n < 8 && ((v >> (7 - n)) & 1) == top)
        ++n;
    return top ? n : -n;
}

// Reads the eight dots that start at any bit by shifting a pair of neighbouring bytes: bit 11
// takes byte 1 and shifts the pair right by 5. The second byte is read even when the bit is
// byte-aligned, so the row needs one byte after its last.
unsigned windowAt(const std::vector<std::uint8_t>& row, std::uint32_t bit) {
    const std::uint32_t at = bit >> 3;
    const unsigned pair = (unsigned(row[at]) << 8) | row[at + 1];
    return (pair >> (8 - (bit & 7))) & 0xFF;
}

// One group from a bit position: its byte, and whether it is kept (seven dots or black) and how far it goes.
struct Group {
    std::uint8_t code;
    bool kept;
    std::uint32_t dots;
};

// Adds up whole windows of one colour until the colour changes, a window is only partly filled,
// the count reaches 63 or the row ends. A white run may count the zero padding, so dots can reach
// past rowBits; the caller's loop then simply ends.
Group groupAt(const std::vector<std::uint8_t>& row, std::uint32_t bit, std::uint32_t rowBits) {
    int c = 0;
    unsigned window = 0;
    for (std::uint32_t at = bit;;) {
        window = windowAt(row, at);
        const int f = leadingRun(window);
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
            // The count has six bits. A partial window adds at most 7 to 56 and still fits, but a
            // full one makes 64, so one dot is left for the next group.
            if (c >= 63) {
                c = 63;
                break;
            }
        } else {
            if (f > 0)
                break;
            c += f;
            if (f > -8)
                break;
            if (c <= -63) {
                c = -63;
                break;
            }
        }
        at += 8;
        if (at >= rowBits)
            break;
    }
    // A count below 8 can only come from the first window, so window still holds the dots at bit.
    // Its top seven go out as they are: 0xA5 becomes 0x80 | 0x52 = 0xD2.
    if (c > -8 && c < 8)
        return {static_cast<std::uint8_t>(0x80 | (window >> 1)), true, 7};
    if (c > 0)
        return {static_cast<std::uint8_t>(0x40 | c), true, std::uint32_t(c)};
    return {static_cast<std::uint8_t>(-c), false, std::uint32_t(-c)};
}

// Works on a separate buffer, so a refusal leaves image untouched. On success image keeps its
// length, with zeros after the compressed rows. rowBytes must not be zero.
bool referenceCompress(std::vector<std::uint8_t>& image, std::uint32_t rowBytes) {
    const std::size_t raw = image.size();
    if (raw < 3 || raw / rowBytes > 4095)
        return false;
    std::vector<std::uint8_t> out;
    for (std::size_t y = 0; y < raw / rowBytes; ++y) {
        std::vector<std::uint8_t> row(image.begin() + std::ptrdiff_t(y * rowBytes),
                                      image.begin() + std::ptrdiff_t((y + 1) * rowBytes));
        // The padding byte windowAt needs. Being white, it also makes white dots at the row's end
        // count as a run of at least 8, which can be dropped, instead of a seven-dot group, which
        // is kept.
        row.push_back(0);
        std::vector<std::uint8_t> groups;
        std::size_t kept = 0;
        for (std::uint32_t bit = 0; bit < rowBytes * 8;) {
            // The group count is written as one byte. The limit is tested before trailing white is
            // dropped, so a 256th group refuses the image even if it would not be kept.
            if (groups.size() == 255)
                return false;
            const Group g = groupAt(row, bit, rowBytes * 8);
            groups.push_back(g.code);
            // Remembers the length up to the last kept group: white, black, white stores two
            // groups, and a blank row is just the count 0.
            if (g.kept)
                kept = groups.size();
            bit += g.dots;
        }
        out.push_back(static_cast<std::uint8_t>(kept));
        out.insert(out.end(), groups.begin(), groups.begin() + std::ptrdiff_t(kept));
        // Equal size is refused too, since nothing would be saved.
        if (out.size() >= raw)
            return false;
    }
    out.resize(raw, 0);
    image = out;
    return true;
}

// Both encoders work in place on their own copy, so after a refusal the comparison also checks
// that CompressRasterData left the image as it was.
void expectSameAsReference(const std::vector<std::uint8_t>& image, std::uint32_t rowBytes,
                           const std::string& what) {
    std::vector<std::uint8_t> ours = image, theirs = image;
    auto size = static_cast<std::uint32_t>(ours.size());
    const bool done = CompressRasterData(ours.data(), &size, rowBytes);
    ASSERT_EQ(done, referenceCompress(theirs, rowBytes)) << what;
    ASSERT_EQ(kbxtest::firstDifference(theirs, ours), "") << what;
}

TEST(CompressRasterData, GivesTheBytesOfTheEightDotWalkOnLabels) {
    using kbxfixture::SampleKind;
    const SampleKind kinds[] = {SampleKind::Blank,  SampleKind::Full,        SampleKind::HorizontalStripes,
                                SampleKind::Sparse, SampleKind::Dense,       SampleKind::TextLike,
                                SampleKind::Random, SampleKind::AddressLabel};
    std::size_t row = 0;
    for (SampleKind kind : kinds) {
        // 576 dots fill whole bytes; the other widths end inside one.
        for (int width : {576, 203, 61, 9}) {
            const kbxfixture::PackedImage img = kbxfixture::makeSample(kind, width, 120, 5);
            expectSameAsReference(img.bits, static_cast<std::uint32_t>(img.stride),
                                  "case " + std::to_string(row++) + " (" + kbxfixture::sampleName(kind) +
                                      ", " + std::to_string(width) + " dots)");
        }
    }
}

TEST(CompressRasterData, GivesTheBytesOfTheEightDotWalkForEveryRun) {
    // A run of every length at every offset within a byte, black on white and white on black, up to the
    // row's end; three equal rows so that a saving is possible.
    for (std::uint32_t rowBytes : {2u, 8u, 9u}) {
        for (std::uint32_t start = 0; start < 8; ++start) {
            // In the 8-byte row a run of 64 from offset 0 passes the limit of 63: it gives 0x7F,
            // then 0xC0 for the last dot and its padding.
            for (std::uint32_t length = 1; length + start <= rowBytes * 8; ++length) {
                for (bool black : {true, false}) {
                    std::vector<std::uint8_t> image(rowBytes * 3, black ? 0 : 0xFF);
                    for (std::uint32_t r = 0; r < 3; ++r) {
                        for (std::uint32_t b = start; b < start + length; ++b) {
                            std::uint8_t& byte = image[r * rowBytes + b / 8];
                            const auto mask = static_cast<std::uint8_t>(0x80 >> (b % 8));
                            byte = static_cast<std::uint8_t>(black ? byte | mask : byte & ~mask);
                        }
                    }
                    expectSameAsReference(image, rowBytes,
                                          std::to_string(rowBytes) + " bytes, " +
                                              (black ? "black" : "white") + " run at " +
                                              std::to_string(start) + " of " + std::to_string(length));
                }
            }
        }
    }
}

} // namespace
