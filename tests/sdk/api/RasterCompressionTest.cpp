// The run-length rows of GS v 0 mode 64: the worked examples byte for byte, round trips through the stream
// decoder of the test fixtures (written from the format, not from this encoder) and the refusals.

#include "CommLib/RasterCompression.h"

#include "tests/fixtures/PrintStreamDecoder.h"
#include "tests/fixtures/RasterSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using kbxfixture::bytesFromHex;
using kbxfixture::hexText;

std::vector<std::uint8_t> repeat(std::size_t n, std::uint8_t b) {
    return std::vector<std::uint8_t>(n, b);
}

// n1 bytes b1, then n2 bytes b2.
std::vector<std::uint8_t> twoParts(std::size_t n1, std::uint8_t b1, std::size_t n2, std::uint8_t b2) {
    std::vector<std::uint8_t> v(n1 + n2, b2);
    for (std::size_t i = 0; i < n1; ++i)
        v[i] = b1;
    return v;
}

struct Example {
    const char* source;
    std::vector<std::uint8_t> image;
    std::uint32_t rowBytes;
    const char* expected; // null: refused
};

TEST(CompressRasterData, WorkedExamples) {
    std::vector<std::uint8_t> alternating;
    for (int i = 0; i < 64; ++i)
        alternating.push_back(0x55);
    // Each row becomes a count of groups and then the groups. In "04 7F 7F 7F 73", 240 black dots
    // are three runs of 63 and one of 51, each 0x40 plus its length; the white rest of the row is
    // left out. In "02 3F C0", 63 white dots are the run 0x3F, and the last dot opens a seven-dot
    // literal marked by 0x80, which reaches six dots past the row.
    const std::vector<Example> rows = {
        {"three blank rows of 48 bytes", repeat(144, 0), 48, "00 00 00"},
        {"30 bytes black, 18 white", twoParts(30, 0xFF, 18, 0), 48, "04 7F 7F 7F 73"},
        {"16 black then 32 white dots", bytesFromHex("FF FF 00 00 00 00"), 6, "01 50"},
        {"two rows of FF FF: no saving", bytesFromHex("FF FF FF FF"), 2, nullptr},
        {"alternating dots: literals only, longer", alternating, 8, nullptr},
        {"4095 rows of 8 zero bytes", repeat(4095 * 8, 0), 8, ""},
        {"4096 rows", repeat(4096 * 8, 0), 8, nullptr},
        {"size below 3", bytesFromHex("00 00"), 1, nullptr},
        {"one dot at the row end: literal past it", bytesFromHex("00 00 00 00 00 00 00 01"), 8, "02 3F C0"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Example& e = rows[i];
        // The encoder works in place, so it gets a copy and the example's image stays available
        // for the comparison after a refusal.
        std::vector<std::uint8_t> image = e.image;
        auto size = static_cast<std::uint32_t>(image.size());
        const bool done = CompressRasterData(image.data(), &size, e.rowBytes);
        // A result of equal size counts as a refusal too: two rows of FF FF would become 01 50 01
        // 50, 4 bytes for 4.
        if (!e.expected) {
            EXPECT_FALSE(done) << "row " << i << " (" << e.source << ")";
            EXPECT_EQ(size, e.image.size()) << "row " << i;
            EXPECT_EQ(image, e.image) << "row " << i << ": a refused image is left as it was";
            continue;
        }
        ASSERT_TRUE(done) << "row " << i << " (" << e.source << ")";
        std::vector<std::uint8_t> expected = bytesFromHex(e.expected);
        // An expectation with no text is filled in here as 4095 zeros, one group count of 0 for
        // each blank row, instead of being spelled out in the table.
        if (std::string(e.expected).empty())
            expected = repeat(4095, 0);
        ASSERT_EQ(size, expected.size()) << "row " << i << " (" << e.source << ")";
        EXPECT_EQ(hexText({image.begin(), image.begin() + size}), hexText(expected)) << "row " << i;
        // The bytes between the new size and the original one must be cleared as well, so nothing
        // of the old image remains behind the result.
        for (std::size_t k = size; k < image.size(); ++k)
            ASSERT_EQ(image[k], 0) << "row " << i << ": byte " << k << " after the result is not cleared";
    }
}

TEST(CompressRasterData, ZeroWholeRowsGiveAnEmptyResult) {
    std::vector<std::uint8_t> image = bytesFromHex("FF 12 34");
    std::uint32_t size = 3;
    // 3 bytes do not fill a row of 8, so there are no rows to encode: the call succeeds, the size
    // becomes 0 and the whole buffer is cleared.
    ASSERT_TRUE(CompressRasterData(image.data(), &size, 8));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(image, repeat(3, 0));
}

// The number of groups in a row is stored in one byte, which sets the limit of 255.
TEST(CompressRasterData, ARowNeedingMoreThan255GroupsIsRefused) {
    // 2048 bytes of white rows need ceil(16384 / 63) = 261 white runs; a single dot at the row start keeps
    // the row from being blank, so its groups are counted to the end.
    std::vector<std::uint8_t> image(2048 * 2, 0);
    image[0] = 0x80;
    std::uint32_t size = static_cast<std::uint32_t>(image.size());
    EXPECT_FALSE(CompressRasterData(image.data(), &size, 2048));
    EXPECT_EQ(size, image.size());
    // Blank rows that wide are refused too: the printer could not take their runs either.
    std::vector<std::uint8_t> blank(2048 * 2, 0);
    // The first refusal left size at 4096, as checked above, so it is still the right length for
    // this second image.
    EXPECT_FALSE(CompressRasterData(blank.data(), &size, 2048));
}

// Round trips: what the encoder wrote, read back as the printer reads GS v 0 mode 64, is the image.
TEST(CompressRasterData, RoundTripsThroughThePrintersReading) {
    using kbxfixture::SampleKind;
    struct Case {
        SampleKind kind;
        int width, height;
        bool shrinks; // false: runs too short for the run codes, refused
    };
    const Case cases[] = {
        {SampleKind::Blank, 576, 800, true},
        {SampleKind::Full, 576, 800, true},
        {SampleKind::Random, 576, 100, false},
        {SampleKind::HorizontalStripes, 576, 200, true},
        {SampleKind::VerticalStripes, 432, 200, false}, // 5 black, 3 white: seven-dot groups only
        {SampleKind::Sparse, 576, 400, true},
        {SampleKind::Dense, 576, 400, true},
        {SampleKind::TextLike, 576, 800, true},
        {SampleKind::AddressLabel, 576, 800, true},
        {SampleKind::TextLike, 203, 300, true}, // a width that ends inside a byte
        {SampleKind::Checker, 64, 10, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const kbxfixture::PackedImage img = kbxfixture::makeSample(c.kind, c.width, c.height, 7);
        std::vector<std::uint8_t> data = img.bits;
        auto size = static_cast<std::uint32_t>(data.size());
        const auto rowBytes = static_cast<std::uint32_t>(img.stride);
        const std::string what = "row " + std::to_string(i) + " (" + kbxfixture::sampleName(c.kind) + ")";
        const bool done = CompressRasterData(data.data(), &size, rowBytes);
        // A refusal is an expected result for some samples, so both outcomes are compared with the
        // table before the loop skips the decoding.
        ASSERT_EQ(done, c.shrinks) << what;
        if (!done) {
            EXPECT_EQ(data, img.bits) << what << ": a refused image is left as it was";
            continue;
        }
        EXPECT_LT(size, img.bits.size()) << what;
        std::vector<std::uint8_t> job(8 + std::size_t(size));
        // The encoder writes only the rows, so the command header is put in front here. 0x40 is
        // mode 64, and the row bytes and height follow low byte first: 72 bytes and 800 rows give
        // 48 00 20 03.
        const std::uint8_t head[8] = {0x1D,
                                      0x76,
                                      0x30,
                                      0x40,
                                      static_cast<std::uint8_t>(rowBytes & 0xFF),
                                      static_cast<std::uint8_t>(rowBytes >> 8),
                                      static_cast<std::uint8_t>(c.height & 0xFF),
                                      static_cast<std::uint8_t>(c.height >> 8)};
        std::memcpy(job.data(), head, 8);
        std::memcpy(job.data() + 8, data.data(), size);
        const kbxfixture::DecodedJob decoded = kbxfixture::decodeCurrentSeriesJob(job);
        ASSERT_TRUE(decoded.ok()) << what << ": " << decoded.error << " at " << decoded.errorOffset;
        const kbxfixture::Bitmap expected =
            kbxfixture::Bitmap::fromPacked(img.width, img.height, img.stride, img.bits.data());
        // Rows are encoded in whole bytes, so the decoded image can be wider than the sample: 203
        // dots need 26 bytes, which hold 208. Cropping takes off the padding before the
        // comparison.
        EXPECT_EQ(kbxfixture::firstDifference(expected, decoded.image.cropped(img.width, img.height)), "")
            << what;
    }
}

TEST(CompressRasterData, RandomDataThatDoesNotShrinkIsLeftUntouched) {
    // The seed is fixed and the standard defines the generator's sequence, so the same 3600 bytes
    // are tested on each run and platform.
    std::mt19937 rng(3);
    std::vector<std::uint8_t> image(72 * 50);
    for (auto& b : image)
        b = static_cast<std::uint8_t>(rng());
    const std::vector<std::uint8_t> before = image;
    std::uint32_t size = static_cast<std::uint32_t>(image.size());
    EXPECT_FALSE(CompressRasterData(image.data(), &size, 72));
    EXPECT_EQ(size, before.size());
    EXPECT_EQ(image, before);
}

} // namespace
