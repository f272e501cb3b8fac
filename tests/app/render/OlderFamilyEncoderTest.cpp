// The older family's stream: header commands, blank-row codes, the raw or run-length choice of each row and
// the end code, checked against the worked examples of the stream format and hand decodes.

#include "DNLKBXProcessBitmap.h"

#include "tests/fixtures/Bitmap.h"
#include "tests/fixtures/PrintStreamDecoder.h"
#include "tests/fixtures/RasterSamples.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using kbxfixture::Bitmap;
using kbxfixture::bytesFromHex;
using kbxfixture::dotText;
using kbxfixture::hexText;

namespace {

struct Job {
    RasterResult result;
    std::vector<std::uint8_t> bytes;
};

// Packs the image without row padding and runs a whole job. The raster only points into bits,
// which therefore has to stay alive until Encode returns.
Job encode(int model, const PrintSettingRecord& s, const Bitmap& image) {
    const std::vector<std::uint8_t> bits = image.packed();
    const RasterImage raster{image.width, image.height, (image.width + 7) / 8, bits.data()};
    Job job;
    job.result = DNLKBXProcessBitmap::Encode(model, s, raster, job.bytes);
    return job;
}

// The defaults are the neutral job: density 100 is sent as step 0 and content 0 as print mode 1,
// so a case spells out only the setting it is about.
PrintSettingRecord settings(int margin = 0, int density = 100, int content = 0) {
    PrintSettingRecord s;
    s.margin = margin;
    s.density = density;
    s.contentKind = content;
    return s;
}

// One row, as EncodeLine receives it: all its bytes, the dots beyond the row's width already clear.
struct LineCase {
    const char* source;
    std::string row; // '.' and '#', padded with white to whole bytes
    const char* expected;
};

// The rows sit on either side of each limit in the run-length form. In the tie, 3 black, 2 white
// and 11 black dots would be 05 02 E7 49, four bytes like the raw 04 02 E7 FF. With 258 white dots
// and one black, the skip takes 255 and the remaining 3 white dots open the pattern 0001000, sent
// as 88.
const LineCase kLineCases[] = {
    {"worked example: 130 white then 10 black of 140", dotText(130, 10), "09 82 05 01 4A"},
    {"worked example: 576 dots, one black at 300", dotText(300, 1) + dotText(275), "09 FF 05 02 2D C0"},
    {"worked example: 576 black dots", dotText(0, 576), "05 0A 7F 7F 7F 7F 7F 7F 7F 7F 7F 49"},
    {"worked example: 3 black, 2 white, 11 black; tie goes raw", dotText(0, 3) + dotText(2, 11),
     "04 02 E7 FF"},
    {"edge case: 10 black dots at the very end of the row", dotText(54, 10), "05 02 36 4A"},
    {"edge case: 3 black dots inside the row become a seven-dot code",
     dotText(0, 3) + dotText(17, 10) + dotText(34), "05 03 F0 0D 4A"},
    {"hand decode: the rest of a run after 63 dots takes the look-ahead", dotText(0, 66) + dotText(14),
     "05 02 7F F0"},
    {"hand decode: 126 leading white dots are no skip", dotText(126, 14), "05 03 3F 3F 4E"},
    {"hand decode: 127 leading white dots are a skip", dotText(127, 13), "09 7F 05 01 4D"},
    {"hand decode: the white left after a 255-dot skip joins a seven-dot code", dotText(258, 1) + dotText(5),
     "09 FF 05 01 88"},
    {"hand decode: a short black run at the row's end has no look-ahead", dotText(61, 3), "05 02 3D 43"},
    {"hand decode: look-ahead needs 7 dots left in the row", dotText(50, 2) + dotText(2, 1) + dotText(1),
     "05 04 32 42 02 41"},
    {"hand decode: first dot alone is shorter raw", dotText(0, 1) + dotText(15), "04 01 80"},
};

TEST(OlderFamilyEncoder, RowRecordsMatchWorkedExamples) {
    for (std::size_t i = 0; i < std::size(kLineCases); ++i) {
        const LineCase& c = kLineCases[i];
        std::string row = c.row;
        // Rounds up to whole bytes with white, because EncodeLine takes a byte count and knows no
        // dot width: the 140-dot example is encoded as 144 dots.
        row.resize((row.size() + 7) / 8 * 8, '.');
        const std::vector<std::uint8_t> bytes = Bitmap::fromRows({row}).packed();
        std::vector<std::uint8_t> out;
        DNLKBXProcessBitmap encoder(out);
        ASSERT_EQ(encoder.EncodeLine(bytes.data(), static_cast<int>(bytes.size())), 0) << "row " << i;
        const std::vector<std::uint8_t> expected = bytesFromHex(c.expected);
        EXPECT_EQ(out, expected) << "row " << i << " (" << c.source << "): got " << hexText(out) << "; "
                                 << kbxtest::firstDifference(expected, out);
    }
}

// One encoder takes both calls, and the output must still be empty afterwards: a refused row may
// not leave part of a record behind.
TEST(OlderFamilyEncoder, EncodeLineRefusesBlankAndOversizedRows) {
    std::vector<std::uint8_t> out;
    DNLKBXProcessBitmap encoder(out);
    const std::vector<std::uint8_t> blank(8, 0);
    const std::vector<std::uint8_t> wide(DNLKBXProcessBitmap::kMaxRowBytes + 1, 0xFF);
    EXPECT_NE(encoder.EncodeLine(blank.data(), 8), 0);
    EXPECT_NE(encoder.EncodeLine(wide.data(), static_cast<int>(wide.size())), 0);
    EXPECT_TRUE(out.empty());
}

// The one black dot in the last row forces the blank rows before it to be sent, since blank rows
// at the end of an image are not. That row is always the record 04 01 80.
Bitmap blankWithRow(int width, int blankRows) {
    Bitmap b(width, blankRows + 1);
    b.set(0, blankRows);
    return b;
}

// Yields jobs of header and end code only, which keeps the cases about offset, density and mode
// free of row data.
Bitmap blankImage(int width, int height) {
    return Bitmap(width, height);
}

// A whole job: the expected bytes are a six-byte header of offset, density and mode, then the
// rows, then 0C. Blank rows go out as 0A for one and 0B with a count for more, split at 255: 600
// rows are 255 + 255 + 90, or 0B FF 0B FF 0B 5A.
struct JobCase {
    const char* source;
    // Selects the head width: 0 has 384 dots, while 1 to 4 in these cases have 576. An offset too
    // large for one byte changes command and unit: 40 dots on the wide head leave (576 - 40) / 2 =
    // 268 dots, sent as 06 with 22 mm instead of 16 with dots.
    int model;
    // Density is sent as a signed step of 5, rounded upwards: 101 gives +1, 96 gives 0 and 95
    // gives -1, the byte FF. Values under 50 stay at -10. Content kinds 0, 1 and 2 are sent as
    // modes 1, 3 and 2, so the numbers do not run in parallel.
    PrintSettingRecord settings;
    Bitmap image;
    // Hex bytes; the bars only group them for the reader.
    const char* expected;
};

// 16 B8 is the offset of a 16-dot image on the 384-dot head: (384 - 16) / 2 = 184.
const JobCase kJobCases[] = {
    {"worked example of a whole job", 0, settings(),
     Bitmap::fromRows({dotText(16), dotText(0, 1) + dotText(15), dotText(16)}),
     "16 B8 | 0E 00 | 0D 01 | 0A | 04 01 80 | 0C"},
    {"edge case: an all-white image is the header and the end code", 0, settings(), blankImage(16, 3),
     "16 B8 0E 00 0D 01 0C"},
    {"edge case: 256 blank rows", 0, settings(), blankWithRow(16, 256),
     "16 B8 0E 00 0D 01 | 0B FF 0A | 04 01 80 | 0C"},
    {"edge case: 600 blank rows", 0, settings(), blankWithRow(16, 600),
     "16 B8 0E 00 0D 01 | 0B FF 0B FF 0B 5A | 04 01 80 | 0C"},
    {"hand decode: 255 blank rows are one code", 0, settings(), blankWithRow(16, 255),
     "16 B8 0E 00 0D 01 | 0B FF | 04 01 80 | 0C"},
    {"hand decode: 2 blank rows", 0, settings(), blankWithRow(16, 2),
     "16 B8 0E 00 0D 01 | 0B 02 | 04 01 80 | 0C"},
    {"edge case: image as wide as the head ignores the margin", 0, settings(5), blankImage(384, 1),
     "16 00 0E 00 0D 01 0C"},
    {"edge case: 203 dpi, 200 dots, margin +3", 0, settings(3), blankImage(200, 1), "16 73 0E 00 0D 01 0C"},
    {"edge case: margin -9 is limited to -8", 0, settings(-9), blankImage(200, 1), "16 1C 0E 00 0D 01 0C"},
    {"hand decode: margin -8", 0, settings(-8), blankImage(200, 1), "16 1C 0E 00 0D 01 0C"},
    {"edge case: 300 dpi, 40 dots: 268 dots sent as 22 mm", 1, settings(), blankImage(40, 1),
     "06 16 0E 00 0D 01 0C"},
    {"hand decode: 300 dpi, 540 dots leave room for 1 mm (+3 -> +1)", 3, settings(3), blankImage(540, 1),
     "16 1D 0E 00 0D 01 0C"},
    {"hand decode: 300 dpi, 540 dots leave room for 1 mm (-3 -> -1)", 4, settings(-3), blankImage(540, 1),
     "16 06 0E 00 0D 01 0C"},
    {"hand decode: 300 dpi, 560 dots leave no room", 2, settings(-1), blankImage(560, 1),
     "16 08 0E 00 0D 01 0C"},
    {"hand decode: a wider image is cut to the head", 0, settings(), blankImage(500, 1),
     "16 00 0E 00 0D 01 0C"},
    {"hand decode: 1 dot, margin +8 stays in dots", 0, settings(8), blankImage(1, 1), "16 FF 0E 00 0D 01 0C"},
    {"edge case: density 101 is step +1", 0, settings(0, 101), blankImage(384, 1), "16 00 0E 01 0D 01 0C"},
    {"edge case: density 150 is step +10", 0, settings(0, 150), blankImage(384, 1), "16 00 0E 0A 0D 01 0C"},
    {"hand decode: density 50 is step -10", 0, settings(0, 50), blankImage(384, 1), "16 00 0E F6 0D 01 0C"},
    {"hand decode: density below 50 is step -10", 0, settings(0, -5), blankImage(384, 1),
     "16 00 0E F6 0D 01 0C"},
    {"hand decode: density 96 is step 0", 0, settings(0, 96), blankImage(384, 1), "16 00 0E 00 0D 01 0C"},
    {"hand decode: density 95 is step -1", 0, settings(0, 95), blankImage(384, 1), "16 00 0E FF 0D 01 0C"},
    {"print mode: other objects", 0, settings(0, 100, 1), blankImage(384, 1), "16 00 0E 00 0D 03 0C"},
    {"print mode: barcodes", 0, settings(0, 100, 2), blankImage(384, 1), "16 00 0E 00 0D 02 0C"},
};

TEST(OlderFamilyEncoder, JobsMatchWorkedExamples) {
    for (std::size_t i = 0; i < std::size(kJobCases); ++i) {
        const JobCase& c = kJobCases[i];
        const Job job = encode(c.model, c.settings, c.image);
        ASSERT_EQ(job.result, RasterResult::Ok) << "row " << i << " (" << c.source << ")";
        const std::vector<std::uint8_t> expected = bytesFromHex(c.expected);
        EXPECT_EQ(job.bytes, expected) << "row " << i << " (" << c.source << "): got " << hexText(job.bytes)
                                       << "; " << kbxtest::firstDifference(expected, job.bytes);
    }
}

TEST(OlderFamilyEncoder, DotsBeyondTheWidthAreNotSent) {
    // 12 dots wide: the last 4 dots of the second byte are ignored although they are set in the image.
    const std::vector<std::uint8_t> bits = {0x00, 0x1F};
    const RasterImage image{12, 1, 2, bits.data()};
    std::vector<std::uint8_t> job;
    ASSERT_EQ(DNLKBXProcessBitmap::Encode(0, settings(), image, job), RasterResult::Ok);
    // The offset is (384 - 12) / 2 = 186, or BA, so it follows the real width and not the padded
    // one. 1F is masked to 10, and the run-length form 05 02 0B 41 is just as long as the raw one,
    // so raw is kept.
    EXPECT_EQ(hexText(job), "16 BA 0E 00 0D 01 04 02 00 10 0C");
}

// A long label's rows go into an output that grows as they are written: random rows (the longest records)
// with long blank runs between them, into an output already holding bytes and with no room reserved, so that
// it grows and moves many times. The job is printed back and the rows match those Encode wrote.
TEST(OlderFamilyEncoder, LongLabelsGrowTheOutputAsTheyGo) {
    kbxfixture::PackedImage img = kbxfixture::makeSample(kbxfixture::SampleKind::Random, 576, 2400, 3);
    for (int y = 0; y < img.height; ++y) {
        // Leaves rows 0 to 199 of each 600 printed, 800 rows in all, and makes the image end in
        // 400 blank ones.
        if (y % 600 >= 200) { // 400 blank rows after every 200 printed ones
            std::fill_n(img.bits.begin() + y * img.stride, img.stride, std::uint8_t{0});
        }
    }
    const RasterImage raster{img.width, img.height, img.stride, img.bits.data()};
    std::vector<std::uint8_t> job;
    ASSERT_EQ(DNLKBXProcessBitmap::Encode(1, settings(), raster, job), RasterResult::Ok);
    // 800 random rows at up to 74 bytes each come to about 59000 bytes, so the limit of 49152 is
    // within reach but would be missed if many rows were lost.
    ASSERT_GT(job.size(), 3 * 16384u); // several growth steps
    const kbxfixture::DecodedJob decoded = kbxfixture::decodeOlderFamilyJob(job, 576);
    ASSERT_TRUE(decoded.ok()) << decoded.error << " at offset " << decoded.errorOffset;
    const Bitmap expected = Bitmap::fromPacked(img.width, img.height, img.stride, img.bits.data());
    // Rows from 2000 on are blank and at the end, so they are not sent and the decoded image need
    // not contain them. Cropping gives both sides the same height.
    EXPECT_EQ(kbxfixture::firstDifference(expected.cropped(576, 2000), decoded.image.cropped(576, 2000)), "");

    std::vector<std::uint8_t> out = {0xAA, 0xBB, 0xCC};
    // Asks for the spare capacity to be dropped, so that the appended rows force reallocation from
    // the start and the three bytes have to survive each move.
    out.shrink_to_fit();
    DNLKBXProcessBitmap encoder(out);
    // Height comes before width here, the reverse of the order in RasterImage.
    ASSERT_EQ(encoder.EncodeBitmap(img.height, img.width, img.stride, img.bits.data()),
              DNLKBXProcessBitmap::kOk);
    const std::size_t header = 6;
    // EncodeBitmap appends the rows and the end code but no header, so the output is the job
    // without its first six bytes, behind the three that were there.
    ASSERT_EQ(out.size(), 3 + job.size() - header);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 3),
              (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC}));
    EXPECT_TRUE(std::equal(out.begin() + 3, out.end(), job.begin() + header))
        << kbxtest::firstDifference(std::vector<std::uint8_t>(job.begin() + header, job.end()),
                                    std::vector<std::uint8_t>(out.begin() + 3, out.end()));
}

// A refusal must also empty the caller's vector, so that nothing left in it can be sent as a job.
TEST(OlderFamilyEncoder, RefusesWhatItCannotEncodeAndLeavesNoJob) {
    const std::vector<std::uint8_t> bits(64, 0xFF);
    struct Case {
        const char* what;
        RasterImage image;
        PrintSettingRecord settings;
        RasterResult expected;
    };
    // Each entry breaks one condition and keeps the rest valid. A width of 17 needs 3 bytes per
    // row, one more than its stride. Density 151 is refused, although values that are too low are
    // limited instead. 60,000,000 rows of 72 bytes are 4,320,000,000 bytes, above the
    // 4,294,967,296 that 32 bits can count.
    const Case cases[] = {
        {"no bits", {16, 1, 2, nullptr}, settings(), RasterResult::BadArgument},
        {"no width", {0, 1, 2, bits.data()}, settings(), RasterResult::BadArgument},
        {"no rows", {16, 0, 2, bits.data()}, settings(), RasterResult::BadArgument},
        {"stride shorter than a row", {17, 2, 2, bits.data()}, settings(), RasterResult::BadArgument},
        {"negative stride", {16, 2, -2, bits.data()}, settings(), RasterResult::BadArgument},
        {"content kind outside the print modes",
         {16, 1, 2, bits.data()},
         settings(0, 100, 3),
         RasterResult::BadArgument},
        {"density above the table", {16, 1, 2, bits.data()}, settings(0, 151), RasterResult::BadArgument},
        // The bits are never read: the job would not fit a 32-bit size.
        {"job larger than 4 GB", {576, 60'000'000, 72, bits.data()}, settings(), RasterResult::NoMemory},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Starts with a byte in it, since an empty vector would pass the check below even if
        // Encode never touched it.
        std::vector<std::uint8_t> job = {0x55};
        EXPECT_EQ(DNLKBXProcessBitmap::Encode(1, cases[i].settings, cases[i].image, job), cases[i].expected)
            << "row " << i << " (" << cases[i].what << ")";
        EXPECT_TRUE(job.empty()) << "row " << i;
    }
}

} // namespace
