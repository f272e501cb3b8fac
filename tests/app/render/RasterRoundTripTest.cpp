// Both encoders against the stream decoder: whatever the image, the printer must print exactly it.

#include "DNLKBXProcessBitmap.h"
#include "DNLQHProcessBitmap.h"

#include "tests/fixtures/Bitmap.h"
#include "tests/fixtures/PrintStreamDecoder.h"
#include "tests/fixtures/RasterSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kbxfixture::Bitmap;
using kbxfixture::SampleKind;

namespace {

const SampleKind kKinds[] = {SampleKind::Blank,           SampleKind::Full,    SampleKind::HorizontalStripes,
                             SampleKind::VerticalStripes, SampleKind::Checker, SampleKind::Random,
                             SampleKind::Sparse,          SampleKind::Dense,   SampleKind::TextLike,
                             SampleKind::AddressLabel};

// Widths around byte, word, run-code and head boundaries.
const int kWidths[] = {1,   7,   8,   9,   63,  64,  65,  127, 128, 140, 200,
                       255, 383, 384, 385, 431, 432, 575, 576, 577, 640, 832};

struct Sample {
    std::string name;
    kbxfixture::PackedImage packed;
    Bitmap image;
};

std::vector<Sample> samples(int height) {
    std::vector<Sample> out;
    std::uint32_t seed = 1;
    for (SampleKind kind : kKinds) {
        for (int width : kWidths) {
            // Stride padded to an even byte count, as the print engine's canvas rows are, and dirty padding
            // dots in the last byte would show up as black beyond the width.
            const int stride = ((width + 7) / 8 + 1) / 2 * 2;
            Sample s;
            s.name =
                kbxfixture::sampleName(kind) + " " + std::to_string(width) + " x " + std::to_string(height);
            s.packed = kbxfixture::makeSample(kind, width, height, seed++, stride);
            s.image = Bitmap::fromPacked(width, height, stride, s.packed.bits.data());
            out.push_back(std::move(s));
        }
    }
    return out;
}

RasterImage view(const kbxfixture::PackedImage& p) {
    return {p.width, p.height, p.stride, p.bits.data()};
}

TEST(RasterRoundTrip, OlderFamilyPrintsTheImage) {
    const std::vector<Sample> all = samples(37);
    for (int model : {0, 1}) {
        const int head = model == 0 ? 384 : 576;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Sample& s = all[i];
            PrintSettingRecord settings;
            settings.density = 100;
            std::vector<std::uint8_t> job;
            ASSERT_EQ(DNLKBXProcessBitmap::Encode(model, settings, view(s.packed), job), RasterResult::Ok)
                << "case " << i << " (" << s.name << ")";
            const kbxfixture::DecodedJob decoded = kbxfixture::decodeOlderFamilyJob(job, head);
            ASSERT_TRUE(decoded.ok()) << "case " << i << " (" << s.name << ", model " << model
                                      << "): " << decoded.error << " at offset " << decoded.errorOffset;
            ASSERT_GE(decoded.commands.size(), 4u);
            EXPECT_EQ(decoded.commands[1].name, "density") << "case " << i;
            EXPECT_EQ(decoded.commands[2].name, "mode") << "case " << i;
            // The image is cut to the head; blank rows at its end are not sent.
            ASSERT_LE(decoded.image.height, s.image.height) << "case " << i;
            const Bitmap expected =
                s.image.cropped(std::min(s.image.width, head), s.image.height).cropped(head, s.image.height);
            const Bitmap printed = decoded.image.cropped(head, s.image.height);
            EXPECT_EQ(kbxfixture::firstDifference(expected, printed), "")
                << "case " << i << " (" << s.name << ", model " << model << ")";
        }
    }
}

TEST(RasterRoundTrip, CurrentSeriesPrintsTheImage) {
    const std::vector<Sample> all = samples(37);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Sample& s = all[i];
        PrintSettingRecord settings;
        settings.density = 100;
        settings.totalJobs = 1;
        std::vector<std::uint8_t> job;
        ASSERT_EQ(DNLQHProcessBitmap::Encode(0, settings, view(s.packed), job), RasterResult::Ok)
            << "case " << i << " (" << s.name << ")";
        const kbxfixture::DecodedJob decoded = kbxfixture::decodeCurrentSeriesJob(job);
        ASSERT_TRUE(decoded.ok()) << "case " << i << " (" << s.name << "): " << decoded.error << " at offset "
                                  << decoded.errorOffset;
        const std::size_t raster = decoded.find("GS v 0");
        ASSERT_LT(raster, decoded.commands.size()) << "case " << i;
        const int bytesPerRow = (s.image.width + 7) / 8;
        EXPECT_EQ(decoded.commands[raster].args[1], bytesPerRow) << "case " << i;
        EXPECT_EQ(decoded.commands[raster].args[2], s.image.height) << "case " << i;
        const Bitmap expected = s.image.cropped(bytesPerRow * 8, s.image.height);
        EXPECT_EQ(kbxfixture::firstDifference(expected, decoded.image), "")
            << "case " << i << " (" << s.name << ")";
    }
}

// Which form the raster takes follows from its content; random dots never compress, lines and text do.
TEST(RasterRoundTrip, CurrentSeriesCompressesWhenSmaller) {
    struct Case {
        SampleKind kind;
        int mode;
    };
    const Case cases[] = {
        {SampleKind::Blank, 0x40},    {SampleKind::Full, 0x40},   {SampleKind::HorizontalStripes, 0x40},
        {SampleKind::TextLike, 0x40}, {SampleKind::Random, 0x00}, {SampleKind::Checker, 0x00}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const kbxfixture::PackedImage img = kbxfixture::makeSample(cases[i].kind, 576, 300, 3);
        PrintSettingRecord settings;
        settings.density = 100;
        std::vector<std::uint8_t> job;
        ASSERT_EQ(DNLQHProcessBitmap::Encode(0, settings, view(img), job), RasterResult::Ok) << "row " << i;
        const kbxfixture::DecodedJob decoded = kbxfixture::decodeCurrentSeriesJob(job);
        ASSERT_TRUE(decoded.ok()) << "row " << i << ": " << decoded.error;
        EXPECT_EQ(decoded.commands[decoded.find("GS v 0")].args[0], cases[i].mode)
            << "row " << i << " (" << kbxfixture::sampleName(cases[i].kind) << ")";
    }
}

// Older family: every record is the shorter form, so a row never costs more than its raw bytes plus two.
TEST(RasterRoundTrip, OlderFamilyRecordsAreNeverLongerThanRaw) {
    for (SampleKind kind : kKinds) {
        const kbxfixture::PackedImage img = kbxfixture::makeSample(kind, 576, 100, 5);
        PrintSettingRecord settings;
        settings.density = 100;
        std::vector<std::uint8_t> job;
        ASSERT_EQ(DNLKBXProcessBitmap::Encode(1, settings, view(img), job), RasterResult::Ok);
        EXPECT_LE(job.size(), 6u + 100u * 74u + 1u) << kbxfixture::sampleName(kind);
    }
}

// Rows equal to the one before reuse its codes; only the dots within the width may count for that.
TEST(RasterRoundTrip, RepeatedRowsAreComparedWithinTheWidth) {
    // 69 dots wide at a stride of 10 bytes: rows 1 and 2 differ from row 0 only in dots beyond the width,
    // row 3 in its last dot, row 4 in its 8th dot.
    constexpr int kWidth = 69;
    constexpr int kStride = 10;
    std::vector<std::uint8_t> bits(kStride * 5);
    Bitmap expected(kWidth, 5);
    auto set = [&](int x, int y) {
        bits[static_cast<std::size_t>(y * kStride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        if (x < kWidth) {
            expected.set(x, y);
        }
    };
    for (int y = 0; y < 5; ++y) {
        for (int x : {0, 1, 2, 3, 64, 65, 66, 67}) {
            set(x, y);
        }
    }
    set(70, 1);
    set(75, 2);
    set(68, 3);
    set(7, 4);
    const RasterImage raster{kWidth, 5, kStride, bits.data()};
    PrintSettingRecord settings;
    settings.density = 100;
    std::vector<std::uint8_t> job;
    ASSERT_EQ(DNLKBXProcessBitmap::Encode(1, settings, raster, job), RasterResult::Ok);
    const kbxfixture::DecodedJob older = kbxfixture::decodeOlderFamilyJob(job, 576);
    ASSERT_TRUE(older.ok()) << older.error;
    EXPECT_EQ(kbxfixture::firstDifference(expected, older.image.cropped(kWidth, 5)), "") << "older family";

    ASSERT_EQ(DNLQHProcessBitmap::Encode(0, settings, raster, job), RasterResult::Ok);
    const kbxfixture::DecodedJob current = kbxfixture::decodeCurrentSeriesJob(job);
    ASSERT_TRUE(current.ok()) << current.error;
    EXPECT_EQ(current.commands[current.find("GS v 0")].args[0], 0x40);
    EXPECT_EQ(kbxfixture::firstDifference(expected, current.image.cropped(kWidth, 5)), "")
        << "current series";
}

} // namespace
