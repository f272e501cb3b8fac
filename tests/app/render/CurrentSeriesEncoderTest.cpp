// The current series' job: head commands, the GS v 0 raster with its row compression, and the paper end of
// every cut choice on continuous paper and separate labels.

#include "DNLQHProcessBitmap.h"

#include "tests/fixtures/Bitmap.h"
#include "tests/fixtures/PrintStreamDecoder.h"
#include "tests/fixtures/RasterSamples.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kbxfixture::Bitmap;
using kbxfixture::bytesFromHex;
using kbxfixture::dotText;
using kbxfixture::hexText;

namespace {

// The defaults describe a run of one job on separate labels: label type 1 lies outside the
// continuous-paper codes, and job 0 of 1 is also the last, so jobs built from them end with GS FF
// and GS V 0, the five bytes 1D 0C 1D 56 00.
PrintSettingRecord settings(int margin = 0, int density = 100, int content = 0) {
    PrintSettingRecord s;
    s.margin = margin;
    s.density = density;
    s.contentKind = content;
    s.paperFeedAndCut = kCutEachLabel;
    s.totalJobs = 1;
    s.labelTypeCode = 1;
    return s;
}

// The raster only points at the packed bits, so they are kept in a local that outlives the Encode
// call. The stride is rounded up to whole bytes: 401 dots take 51. The check is an EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<std::uint8_t> encode(const PrintSettingRecord& s, const Bitmap& image, int jobNumber = 0) {
    const std::vector<std::uint8_t> bits = image.packed();
    const RasterImage raster{image.width, image.height, (image.width + 7) / 8, bits.data()};
    std::vector<std::uint8_t> job;
    EXPECT_EQ(DNLQHProcessBitmap::Encode(jobNumber, s, raster, job), RasterResult::Ok);
    return job;
}

TEST(CurrentSeriesEncoder, WholeJobMatchesWorkedExample) {
    // The job is 16 bytes of head commands, 8 of GS v 0 header, the data and the paper end. The
    // position D0 is (432 - 16) / 2 = 208. The 40 in the header marks compressed rows; it is
    // followed by 2 bytes per row and 2 rows, low byte first. Each blank row shrinks to a single
    // count byte of 0.
    const std::vector<std::uint8_t> expected =
        bytesFromHex("1B 6A 44 | 1B 4A 05 | 1B 24 D0 00 | 12 7E 64 | 1D 73 00 | "
                     "1D 76 30 40 02 00 02 00 | 00 00 | 1D 0C | 1D 56 00");
    const std::vector<std::uint8_t> job = encode(settings(), Bitmap(16, 2));
    EXPECT_EQ(job, expected) << hexText(job) << "; " << kbxtest::firstDifference(expected, job);
}

// CompressRows on packed rows: what each row becomes.
struct CompressCase {
    const char* source;
    // Dots from left to right, one string per row; dotText gives a number of white dots, then a
    // number of black ones. The rows of a case are equally wide, since one row length is passed
    // for all of them.
    std::vector<std::string> rows;
    const char* expected; // compressed data, or "" when the data stays uncompressed
};

// Each row becomes a count byte and that many codes. A code below 40 is a white run, 40 to 7F a
// black run, both with the length in the low six bits, and 80 upwards carries seven dots as they
// are. So 20 white and 21 black dots give 14 55, and three black dots followed by white give F0.
// In the "#." case 32 dots need 5 codes and a count, 6 bytes against 4, so the data stays as it
// is.
const CompressCase kCompressCases[] = {
    {"worked example: four 64-dot rows",
     {dotText(64), dotText(20, 21) + dotText(23), dotText(0, 64), dotText(0, 3) + dotText(61)},
     "00 | 02 14 55 | 02 7F C0 | 01 F0"},
    {"edge case: a black run longer than 63 is split", {dotText(0, 64), dotText(64)}, "02 7F C0 | 00"},
    {"edge case: the last dot black ends with a seven-dot code past the row", {dotText(63, 1)}, "02 3F C0"},
    {"hand decode: 7 white then black is a seven-dot code of white",
     {dotText(7, 1) + dotText(56)},
     "02 80 C0"},
    {"hand decode: white runs before a black one are sent", {dotText(100, 28) + dotText(0)}, "03 3F 25 5C"},
    {"hand decode: trailing white runs are not sent", {dotText(0, 10) + dotText(118)}, "01 4A"},
    {"hand decode: single dots take one code per 7 dots; not smaller",
     {"#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#."},
     ""},
    {"edge case: length of 2 bytes or less", {dotText(16)}, ""},
};

TEST(CurrentSeriesEncoder, CompressRowsMatchesWorkedExamples) {
    for (std::size_t i = 0; i < std::size(kCompressCases); ++i) {
        const CompressCase& c = kCompressCases[i];
        const Bitmap image = Bitmap::fromRows(c.rows);
        std::vector<std::uint8_t> data = image.packed();
        // CompressRows works in place and changes the length too, so a copy is needed to show that
        // a refused image is left untouched.
        const std::vector<std::uint8_t> original = data;
        auto length = static_cast<std::uint32_t>(data.size());
        const int done = DNLQHProcessBitmap::CompressRows(data.data(), length, (image.width + 7) / 8);
        const std::vector<std::uint8_t> expected = bytesFromHex(c.expected);
        // An empty expectation can stand for "not compressed" because compressed data is never
        // empty: even a blank row leaves its count byte.
        if (expected.empty()) {
            EXPECT_EQ(done, 0) << "row " << i << " (" << c.source << ")";
            EXPECT_EQ(length, original.size()) << "row " << i;
            EXPECT_EQ(data, original) << "row " << i;
            continue;
        }
        // This has to stop the test, because length is the compressed size only after a success
        // and the slice below relies on it.
        ASSERT_EQ(done, 1) << "row " << i << " (" << c.source << ")";
        const std::vector<std::uint8_t> got(data.begin(), data.begin() + length);
        EXPECT_EQ(got, expected) << "row " << i << " (" << c.source << "): got " << hexText(got) << "; "
                                 << kbxtest::firstDifference(expected, got);
        // The buffer keeps its old size, and the part the compressed data no longer fills must be
        // zeroed, not left with old row bytes.
        for (std::size_t b = length; b < data.size(); ++b) {
            EXPECT_EQ(data[b], 0) << "row " << i << ": byte " << b << " after the compressed data";
        }
    }
}

// A row of 63-dot runs, black first: the count byte holds at most 255 codes.
std::vector<std::uint8_t> alternatingRuns(std::uint32_t bytesPerRow) {
    // Dot 0 is the highest bit of byte 0. With 2008 bytes the 16064 dots make 254 runs of 63 and
    // one of 62, which is 255 codes; with 2024 bytes there are 257 full runs and one white dot.
    std::vector<std::uint8_t> row(bytesPerRow);
    for (std::uint32_t x = 0; x < bytesPerRow * 8; ++x) {
        if ((x / 63) % 2 == 0) {
            row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return row;
}

// runs runs of 63 dots, then 51 dots of the other colour and white by turns (8 seven-dot codes, which the
// encoder writes together), white to the byte's end.
std::vector<std::uint8_t> runsThenSevenDotCodes(std::uint32_t runs) {
    const std::uint32_t runDots = runs * 63;
    // 51 dots are seven groups of seven and two more. Those last two hold a black dot whichever
    // colour the tail starts with, so the eighth code is always needed and cannot fall away as
    // trailing white.
    const std::uint32_t tailDots = 51;
    std::vector<std::uint8_t> row = alternatingRuns((runDots + tailDots + 7) / 8);
    // The tail has to start with the colour opposite to the last run. The same colour would make
    // that run 64 dots long and shift the seven-dot groups, and the code count would no longer be
    // runs + 8.
    const std::uint32_t firstBlack = runs % 2; // the last run is black when runs is odd
    for (std::uint32_t x = runDots; x < row.size() * 8; ++x) {
        const bool black = x < runDots + tailDots && (x - runDots) % 2 == firstBlack;
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        // Bits are cleared as well as set, because alternatingRuns has already filled the row to
        // its end with further runs that must not show through in the tail.
        row[x / 8] = static_cast<std::uint8_t>(black ? row[x / 8] | bit : row[x / 8] & ~bit);
    }
    return row;
}

TEST(CurrentSeriesEncoder, CompressRowsLimits) {
    struct Case {
        const char* source;
        std::vector<std::uint8_t> data;
        std::uint32_t bytesPerRow;
        int expected;
    };
    const std::vector<std::uint8_t> codes255 = runsThenSevenDotCodes(247);
    const std::vector<std::uint8_t> codes256 = runsThenSevenDotCodes(248);
    // The pairs sit on both sides of a limit: 247 + 8 codes pass and 248 + 8 fail. Both blank-row
    // cases would halve in size, so the refusal at 4096 comes from a limit and not from the rule
    // that the result must be smaller. A row length of 0 is refused with a result of 0.
    const Case cases[] = {
        {"edge: 255 codes in a row (254 runs of 63 and one of 62)", alternatingRuns(2008), 2008, 1},
        {"edge: a row needing 257 codes", alternatingRuns(2024), 2024, 0},
        {"edge: 255 codes, the last 8 seven-dot codes", codes255, static_cast<std::uint32_t>(codes255.size()),
         1},
        {"edge: 256 codes, the last 8 seven-dot codes", codes256, static_cast<std::uint32_t>(codes256.size()),
         0},
        {"edge: 4095 blank rows", std::vector<std::uint8_t>(4095 * 2), 2, 1},
        {"edge: 4096 blank rows", std::vector<std::uint8_t>(4096 * 2), 2, 0},
        {"edge: 3 bytes", std::vector<std::uint8_t>(3), 3, 1},
        {"no row bytes", std::vector<std::uint8_t>(8), 0, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<std::uint8_t> data = cases[i].data;
        auto length = static_cast<std::uint32_t>(data.size());
        EXPECT_EQ(DNLQHProcessBitmap::CompressRows(data.data(), length, cases[i].bytesPerRow),
                  cases[i].expected)
            << "row " << i << " (" << cases[i].source << ")";
        // The data must survive a refusal unchanged, since Encode then sends the rows raw.
        if (cases[i].expected == 0) {
            EXPECT_EQ(data, cases[i].data) << "row " << i;
        }
    }
    // The fullest row that still fits: 2008 bytes shrink to the count byte 255 and its 255 codes,
    // 256 bytes together.
    std::vector<std::uint8_t> many = alternatingRuns(2008);
    auto length = static_cast<std::uint32_t>(many.size());
    ASSERT_EQ(DNLQHProcessBitmap::CompressRows(many.data(), length, 2008), 1);
    EXPECT_EQ(length, 256u);
    EXPECT_EQ(many[0], 255);
}

// runs runs of 63 dots, black first, then white to the end of a row of bytesPerRow bytes.
std::vector<std::uint8_t> runsThenWhite(std::uint32_t runs, std::uint32_t bytesPerRow) {
    std::vector<std::uint8_t> row(bytesPerRow);
    // The second bound keeps the writes inside the row when the runs asked for are longer than it.
    // An odd number of runs ends in black, so the white that follows starts a run of its own.
    for (std::uint32_t x = 0; x < runs * 63 && x < bytesPerRow * 8; ++x) {
        if ((x / 63) % 2 == 0) {
            row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return row;
}

// dots single black dots on even positions (seven-dot codes), then white to the end of the row.
std::vector<std::uint8_t> singleDotsThenWhite(std::uint32_t dots, std::uint32_t bytesPerRow) {
    std::vector<std::uint8_t> row(bytesPerRow);
    // Only dots limits this loop, so it must not exceed bytesPerRow * 8. Alternating dots offer no
    // long runs, so 1750 dots take 1750 / 7 = 250 codes.
    for (std::uint32_t x = 0; x < dots; x += 2) {
        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return row;
}

TEST(CurrentSeriesEncoder, CompressRowsCountsTheWhiteCodesToTheRowsEnd) {
    // A row is walked to its end: the white run codes after its last black dot are not sent, but a row that
    // needs a 256th code on the way fails the compression.
    struct Case {
        const char* source;
        std::vector<std::uint8_t> row;
        int expected;
    };
    // White to the row's end is counted in runs of 63: after 1750 of 2400 dots, 650 remain, which
    // is 11 codes and 261 in all. In the 2008-dot row the total is just 255, but with the count
    // byte that makes 256 bytes against 251, so it fails for its size. 573 white dots are 10 codes
    // and 245 + 10 passes; 637 are 11 and do not.
    const Case cases[] = {
        {"step 5: 2400 dots, 250 seven-dot codes and 11 white codes", singleDotsThenWhite(1750, 300), 0},
        {"step 5: 2008 dots, 250 seven-dot codes and 5 white codes; not smaller",
         singleDotsThenWhite(1750, 251), 0},
        {"step 5: 245 runs and 10 white codes (573 dots) to the end", runsThenWhite(245, 2001), 1},
        {"step 5: 245 runs and 11 white codes (637 dots) to the end", runsThenWhite(245, 2009), 0},
        {"step 5: a blank row of 16064 dots is 255 white codes", std::vector<std::uint8_t>(2008), 1},
        {"step 5: a blank row of 16128 dots is 256 white codes", std::vector<std::uint8_t>(2016), 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<std::uint8_t> data = cases[i].row;
        auto length = static_cast<std::uint32_t>(data.size());
        EXPECT_EQ(
            DNLQHProcessBitmap::CompressRows(data.data(), length, static_cast<std::uint32_t>(data.size())),
            cases[i].expected)
            << "row " << i << " (" << cases[i].source << ")";
        if (cases[i].expected == 0) {
            EXPECT_EQ(data, cases[i].row) << "row " << i;
        } else {
            // The count covers only the codes sent, not those walked: the 245 runs give a count of
            // 245, and the blank row a count of 0 and a length of 1.
            EXPECT_EQ(length, 1u + data[0]) << "row " << i << ": the count byte and its codes";
        }
    }

    // The job of such a row is sent raw.
    const std::vector<std::uint8_t> row = singleDotsThenWhite(1750, 300);
    const RasterImage raster{2400, 1, 300, row.data()};
    std::vector<std::uint8_t> job;
    ASSERT_EQ(DNLQHProcessBitmap::Encode(0, settings(), raster, job), RasterResult::Ok);
    // The fourth byte is 00 for raw rows where compressed ones have 40. 2C 01 is 300 bytes per
    // row, low byte first.
    EXPECT_EQ(hexText(job, 16, 8), "1D 76 30 00 2C 01 01 00");
    ASSERT_GE(job.size(), 24u + row.size());
    EXPECT_EQ(std::vector<std::uint8_t>(job.begin() + 24, job.begin() + 24 + 300), row);
}

TEST(CurrentSeriesEncoder, CompressRowsTakesTheLengthAsGiven) {
    // A length that is not whole rows: the rows are the whole ones within it, and the "2 bytes or less" and
    // "smaller" rules take the length itself.
    struct Case {
        const char* source;
        std::vector<std::uint8_t> data;
        std::uint32_t bytesPerRow;
        const char* expected; // compressed data, or "" when the data stays uncompressed
    };
    // In the first case 3 / 2 leaves one whole row, and the 77 behind it is dropped and zeroed. AA
    // A0 splits into the dots 1010101 and 0101000, which with the high bit set are D5 and A8; the
    // last two dots are white and not sent. With the blank row that makes 4 bytes, enough to beat
    // a length of 5 but not one of 4.
    const Case cases[] = {
        {"3 bytes, one blank row of 2: 1 byte", {0x00, 0x00, 0x77}, 2, "00"},
        {"5 bytes, rows of 2: 4 bytes are smaller than 5",
         {0xAA, 0xA0, 0x00, 0x00, 0x55},
         2,
         "02 D5 A8 | 00"},
        {"4 bytes, rows of 2: the same rows, 4 bytes are not smaller", {0xAA, 0xA0, 0x00, 0x00}, 2, ""},
        {"2 bytes, rows of 1", {0x00, 0x00}, 1, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<std::uint8_t> data = c.data;
        auto length = static_cast<std::uint32_t>(data.size());
        const int done = DNLQHProcessBitmap::CompressRows(data.data(), length, c.bytesPerRow);
        const std::vector<std::uint8_t> expected = bytesFromHex(c.expected);
        if (expected.empty()) {
            EXPECT_EQ(done, 0) << "row " << i << " (" << c.source << ")";
            EXPECT_EQ(data, c.data) << "row " << i;
            continue;
        }
        ASSERT_EQ(done, 1) << "row " << i << " (" << c.source << ")";
        const std::vector<std::uint8_t> got(data.begin(), data.begin() + length);
        EXPECT_EQ(got, expected) << "row " << i << ": got " << hexText(got);
        for (std::size_t b = length; b < data.size(); ++b) {
            EXPECT_EQ(data[b], 0) << "row " << i << ": byte " << b << " after the compressed data";
        }
    }
}

TEST(CurrentSeriesEncoder, BlankLabelCompressesToCountBytes) {
    // Edge case: 432 dots wide, 200 rows, all white.
    const std::vector<std::uint8_t> job = encode(settings(), Bitmap(432, 200));
    // 24 bytes of head and raster header, one count byte for each of the 200 rows, and 5 bytes of
    // paper end; the raw image would be 54 * 200 = 10800 bytes.
    ASSERT_EQ(job.size(), 24u + 200u + 5u) << hexText(job, 0, 40);
    EXPECT_EQ(hexText(job, 16, 8), "1D 76 30 40 36 00 C8 00");
    for (std::size_t i = 24; i < 24 + 200; ++i) {
        ASSERT_EQ(job[i], 0) << "offset " << i;
    }
    EXPECT_EQ(hexText(job, 224), "1D 0C 1D 56 00");
}

TEST(CurrentSeriesEncoder, IncompressibleImageIsSentRaw) {
    // Random dots have few long runs, and a row of 64 dots sent in seven-dot codes takes 10 codes
    // and a count byte, 11 bytes against 8 raw ones.
    const kbxfixture::PackedImage img = kbxfixture::makeSample(kbxfixture::SampleKind::Random, 64, 4, 7);
    const RasterImage raster{img.width, img.height, img.stride, img.bits.data()};
    std::vector<std::uint8_t> job;
    ASSERT_EQ(DNLQHProcessBitmap::Encode(0, settings(), raster, job), RasterResult::Ok);
    const std::vector<std::uint8_t> head = bytesFromHex("1D 76 30 00 08 00 04 00");
    // The size is checked first because the slices below would otherwise run past the end of a
    // short job.
    ASSERT_GE(job.size(), 24u + 32u);
    EXPECT_EQ(std::vector<std::uint8_t>(job.begin() + 16, job.begin() + 24), head) << hexText(job, 16, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(job.begin() + 24, job.begin() + 56), img.bits);
}

TEST(CurrentSeriesEncoder, DotsBeyondTheWidthAreNotSent) {
    // 12 dots wide at a stride of 4: the padding dots of the second byte and the padding bytes are left out.
    const std::vector<std::uint8_t> bits = {0xAA, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};
    const RasterImage raster{12, 2, 4, bits.data()};
    std::vector<std::uint8_t> job;
    ASSERT_EQ(DNLQHProcessBitmap::Encode(0, settings(), raster, job), RasterResult::Ok);
    EXPECT_EQ(hexText(job, 16), "1D 76 30 00 02 00 02 00 AA F0 55 F0 1D 0C 1D 56 00");
}

// Head commands: feed values, print position, density and speed.
struct HeadCase {
    const char* source;
    int width;
    PrintSettingRecord settings;
    const char* expected; // the 16 bytes before GS v 0
};

// The values go into the two feed commands as given, except that 0 selects the defaults of 68 (44)
// and 5: a reverse feed of 0x30 appears as 30 and a forward feed of 24 as 18.
PrintSettingRecord withFeeds(int reverse, int forward) {
    PrintSettingRecord s = settings();
    s.reverseFeed = reverse;
    s.forwardFeed = forward;
    return s;
}

// The position after 1B 24 is (432 - width) / 2 - 8 * margin, low byte first, and is held at 0
// when it would be negative. Width 400 with margin -8 gives 16 + 64 = 80, or 50 00; margin 8 gives
// 16 - 64 and so 0; width 8 with margin -8 gives 212 + 64 = 276, or 14 01. Content kinds 1 and 2
// both set the last byte to 01.
const HeadCase kHeadCases[] = {
    {"edge case: width 432, margin 0", 432, settings(), "1B 6A 44 1B 4A 05 1B 24 00 00 12 7E 64 1D 73 00"},
    {"edge case: width 400, margin -8", 400, settings(-8), "1B 6A 44 1B 4A 05 1B 24 50 00 12 7E 64 1D 73 00"},
    {"edge case: width 400, margin 8 is below 0", 400, settings(8),
     "1B 6A 44 1B 4A 05 1B 24 00 00 12 7E 64 1D 73 00"},
    {"hand decode: width 401 truncates", 401, settings(), "1B 6A 44 1B 4A 05 1B 24 0F 00 12 7E 64 1D 73 00"},
    {"hand decode: width 433 truncates toward zero", 433, settings(),
     "1B 6A 44 1B 4A 05 1B 24 00 00 12 7E 64 1D 73 00"},
    {"hand decode: width 8, margin -8", 8, settings(-8), "1B 6A 44 1B 4A 05 1B 24 14 01 12 7E 64 1D 73 00"},
    {"edge case: feed values 0 give 68 and 5", 16, withFeeds(0, 0),
     "1B 6A 44 1B 4A 05 1B 24 D0 00 12 7E 64 1D 73 00"},
    {"feed values of the label type", 16, withFeeds(0x30, 24),
     "1B 6A 30 1B 4A 18 1B 24 D0 00 12 7E 64 1D 73 00"},
    {"density 70, other objects", 16, settings(0, 70, 1), "1B 6A 44 1B 4A 05 1B 24 D0 00 12 7E 46 1D 73 01"},
    {"density 130, barcodes", 16, settings(0, 130, 2), "1B 6A 44 1B 4A 05 1B 24 D0 00 12 7E 82 1D 73 01"},
};

TEST(CurrentSeriesEncoder, HeadCommands) {
    for (std::size_t i = 0; i < std::size(kHeadCases); ++i) {
        const HeadCase& c = kHeadCases[i];
        // One blank row is enough, since only the 16 bytes in front of the raster are compared.
        const std::vector<std::uint8_t> job = encode(c.settings, Bitmap(c.width, 1));
        EXPECT_EQ(hexText(job, 0, 16), c.expected) << "row " << i << " (" << c.source << ")";
    }
}

// The paper end after the raster, for each paper kind, cut choice and place of the job in its run.
struct PaperEndCase {
    const char* source;
    int labelType;
    // 0 cuts each label and 1 only after the last; 2 and 3 are the same choices for paper with
    // marks.
    int cut;
    // Counted from 0, so the last job of a run of 3 is number 2.
    int jobNumber;
    int totalJobs;
    // The decoder's text for all commands after the raster, with the parameters in decimal.
    const char* expected;
};

constexpr int kContinuous = 48100;
constexpr int kSeparate = 1;

// The same choice can end a job differently by paper: choice 1 before the last job feeds 100 on
// continuous paper, but on separate labels only moves to the next one. The range rows use choice 1
// on a first job and choice 0 on an only job, so each edge is tested both without and with a cut.
const PaperEndCase kPaperEndCases[] = {
    // Continuous paper: cut, or feed 100 between the labels of a run cut at its end; marks first feed to one.
    {"continuous, cut each label, first of 3", kContinuous, 0, 0, 3, "GS V 65 0"},
    {"continuous, cut each label, last of 3", kContinuous, 0, 2, 3, "GS V 65 0"},
    {"edge case: continuous, cut after the last, first of 3", kContinuous, 1, 0, 3, "ESC J 100"},
    {"edge case: continuous, cut after the last, second of 3", kContinuous, 1, 1, 3, "ESC J 100"},
    {"edge case: continuous, cut after the last, last of 3", kContinuous, 1, 2, 3, "GS V 65 0"},
    {"continuous, cut each label with marks, first of 3", kContinuous, 2, 0, 3, "GS FF, GS V 65 0"},
    {"continuous, cut each label with marks, last of 3", kContinuous, 2, 2, 3, "GS FF, GS V 65 0"},
    {"edge case: continuous, cut after the last with marks, first of 3", kContinuous, 3, 0, 3,
     "GS FF, ESC J 100"},
    {"edge case: continuous, cut after the last with marks, last of 3", kContinuous, 3, 2, 3,
     "GS FF, GS V 65 0"},
    {"continuous, cut after the last, only job", kContinuous, 1, 0, 1, "GS V 65 0"},
    // Separate labels: always fed to the next label; cut unless only the run's end is cut.
    {"separate, cut each label, first of 3", kSeparate, 0, 0, 3, "GS FF, GS V 0"},
    {"separate, cut each label, last of 3", kSeparate, 0, 2, 3, "GS FF, GS V 0"},
    {"edge case: separate, cut after the last, first of 3", kSeparate, 1, 0, 3, "GS FF"},
    {"edge case: separate, cut after the last, second of 3", kSeparate, 1, 1, 3, "GS FF"},
    {"edge case: separate, cut after the last, last of 3", kSeparate, 1, 2, 3, "GS FF, GS V 0"},
    {"edge case: separate, cut each label with marks, first of 3", kSeparate, 2, 0, 3, "GS FF, GS V 0"},
    {"edge case: separate, cut each label with marks, last of 3", kSeparate, 2, 2, 3, "GS FF, GS V 0"},
    {"edge case: separate, cut after the last with marks, first of 3", kSeparate, 3, 0, 3, "GS FF, GS V 0"},
    {"edge case: separate, cut after the last with marks, last of 3", kSeparate, 3, 2, 3, "GS FF, GS V 0"},
    {"separate, cut after the last, only job", kSeparate, 1, 0, 1, "GS FF, GS V 0"},
    // The continuous-paper codes are 48000 ... 48299, both ends included.
    {"range edge: 47999 is separate labels", 47999, 1, 0, 3, "GS FF"},
    {"range edge: 48000 is continuous paper", 48000, 1, 0, 3, "ESC J 100"},
    {"range edge: 48299 is continuous paper", 48299, 1, 0, 3, "ESC J 100"},
    {"range edge: 48300 is separate labels", 48300, 1, 0, 3, "GS FF"},
    {"range edge: 47999 last job", 47999, 0, 0, 1, "GS FF, GS V 0"},
    {"range edge: 48000 last job", 48000, 0, 0, 1, "GS V 65 0"},
    {"range edge: 48299 last job", 48299, 0, 0, 1, "GS V 65 0"},
    {"range edge: 48300 last job", 48300, 0, 0, 1, "GS FF, GS V 0"},
};

TEST(CurrentSeriesEncoder, PaperEndMatrix) {
    for (std::size_t i = 0; i < std::size(kPaperEndCases); ++i) {
        const PaperEndCase& c = kPaperEndCases[i];
        PrintSettingRecord s = settings();
        s.labelTypeCode = c.labelType;
        s.paperFeedAndCut = c.cut;
        s.totalJobs = c.totalJobs;
        // The job is decoded instead of compared byte by byte, so these rows depend only on the
        // order and parameters of the commands, not on the head or the raster data.
        const kbxfixture::DecodedJob job =
            kbxfixture::decodeCurrentSeriesJob(encode(s, Bitmap(16, 2), c.jobNumber));
        ASSERT_TRUE(job.ok()) << "row " << i << ": " << job.error;
        const std::size_t raster = job.find("GS v 0");
        // Without a raster in the job there would be no valid place to start from, so the row's
        // text is compared only once the raster is found.
        ASSERT_LT(raster, job.commands.size()) << "row " << i;
        EXPECT_EQ(job.commandText(raster + 1), c.expected) << "row " << i << " (" << c.source << ")";
    }
}

TEST(CurrentSeriesEncoder, RefusesWhatItCannotEncodeAndLeavesNoJob) {
    // Far smaller than some of the images below claim to be: 65536 rows of 2 bytes would be 131072
    // bytes. Encode therefore has to refuse those sizes before it reads any bits.
    const std::vector<std::uint8_t> bits(64, 0);
    struct Case {
        const char* what;
        RasterImage image;
        PrintSettingRecord settings;
    };
    PrintSettingRecord dense = settings(0, 256);
    PrintSettingRecord negative = settings(0, -5);
    PrintSettingRecord feed = withFeeds(0, 256);
    // The position would be 208 + 8 * 9000 = 72208, more than the 65535 that two bytes can hold.
    PrintSettingRecord farMargin = settings(-9000);
    const std::vector<std::uint8_t> codes255 = runsThenSevenDotCodes(247);
    const std::vector<std::uint8_t> codes256 = runsThenSevenDotCodes(248);
    // Most cases are one step past what fits: 17 dots need 3 bytes but the stride is 2, the GS v 0
    // counts end at 65535, and density and feed at 255.
    const Case cases[] = {
        {"no bits", {16, 1, 2, nullptr}, settings()},
        {"no width", {0, 1, 2, bits.data()}, settings()},
        {"no rows", {16, 0, 2, bits.data()}, settings()},
        {"stride shorter than a row", {17, 1, 2, bits.data()}, settings()},
        {"more rows than GS v 0 carries", {16, 65536, 2, bits.data()}, settings()},
        {"more row bytes than GS v 0 carries", {65536 * 8, 1, 65536, bits.data()}, settings()},
        {"density above a byte", {16, 1, 2, bits.data()}, dense},
        {"density below 0 (a dialog step)", {16, 1, 2, bits.data()}, negative},
        {"feed value above a byte", {16, 1, 2, bits.data()}, feed},
        {"print position beyond 16 bits", {16, 1, 2, bits.data()}, farMargin},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The job starts with a byte in it, so finding it empty afterwards shows that Encode
        // clears old content on a refusal and does not merely add nothing.
        std::vector<std::uint8_t> job = {0x55};
        EXPECT_EQ(DNLQHProcessBitmap::Encode(0, cases[i].settings, cases[i].image, job),
                  RasterResult::BadArgument)
            << "row " << i << " (" << cases[i].what << ")";
        EXPECT_TRUE(job.empty()) << "row " << i;
    }
}

} // namespace
