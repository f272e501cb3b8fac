// The stream decoder itself: it reads the worked examples as the printer would and rejects broken jobs with
// the offset of the fault.

#include "tests/fixtures/PrintStreamDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kbxfixture::bytesFromHex;

namespace {

TEST(PrintStreamDecoder, ReadsWorkedExamples) {
    // The skip and the run-length code after it make one row, so the blank, the raw record and
    // this pair give 3 rows. 82 skips 130 dots and 4A prints 10.
    const kbxfixture::DecodedJob older = kbxfixture::decodeOlderFamilyJob(
        bytesFromHex("16 B8 0E F6 0D 01 0A 04 01 80 09 82 05 01 4A 0C"), 384);
    ASSERT_TRUE(older.ok()) << older.error;
    EXPECT_EQ(older.commandText(),
              "offset-dots 184, density -10, mode 1, blank 1, raw 1, skip 130, run-length 1, end");
    ASSERT_EQ(older.image.height, 3);
    // The offset of 184 is reported as a command but does not shift the image: the raw row's dot
    // stands in column 0.
    const std::vector<std::string> rows = older.image.cropped(144, 3).rows();
    EXPECT_EQ(rows[0], std::string(144, '.'));
    EXPECT_EQ(rows[1], "#" + std::string(143, '.'));
    EXPECT_EQ(rows[2], std::string(130, '.') + std::string(10, '#') + std::string(4, '.'));

    // Two-byte numbers have the low byte first: D0 00 is 208, and the raster is 8 bytes wide and 4
    // rows high. In the third row 7F prints 63 dots and C0 one more; the six white dots of C0 past
    // the row's end are accepted.
    const kbxfixture::DecodedJob current = kbxfixture::decodeCurrentSeriesJob(
        bytesFromHex("1B 6A 44 1B 4A 05 1B 24 D0 00 12 7E 64 1D 73 00 1D 76 30 40 08 00 04 00 "
                     "00 | 02 14 55 | 02 7F C0 | 01 F0 | 1D 0C 1D 56 41 00"));
    ASSERT_TRUE(current.ok()) << current.error;
    EXPECT_EQ(current.commandText(),
              "ESC j 68, ESC J 5, ESC $ 208, DC2 ~ 100, GS s 0, GS v 0 64 8 4, GS FF, GS V 65 0");
    const std::vector<std::string> expected = {
        std::string(64, '.'),
        std::string(20, '.') + std::string(21, '#') + std::string(23, '.'),
        std::string(64, '#'),
        "###" + std::string(61, '.'),
    };
    EXPECT_EQ(current.image.rows(), expected);
}

struct BrokenCase {
    const char* what;
    // Picks the decoder; the older family is read with a 384-dot head, on which the case of black
    // beyond the head depends.
    bool older;
    const char* hex;
    // Only a part of the message, so the wording around it may change.
    const char* error;
    // Counted in bytes from 0. A faulty code inside a row is reported at the code itself, a record
    // cut short at its command byte, and something absent from the whole job at the job's length.
    std::size_t offset;
};

// Black beyond the head is 255 + 63 + 63 = 381 white dots and then 63 black ones on 384, so the
// fault lies at byte 6, the 7F. In the current series 47 is refused as a code, while 49 is a valid
// one whose 9 dots do not fit a row of 8.
const BrokenCase kBroken[] = {
    {"no end code", true, "16 00 0E 00 0D 01", "ends without", 6},
    {"bytes after the end code", true, "16 00 0E 00 0D 01 0C 0C", "after the end", 7},
    {"raw row cut short", true, "16 00 04 03 FF", "shorter", 2},
    {"unknown command", true, "16 00 99 0C", "unknown command 0x99", 2},
    {"run code 0x40", true, "05 02 41 40 0C", "0x40", 3},
    {"black beyond the head", true, "09 FF 05 03 3F 3F 7F 0C", "beyond", 6},
    {"skip without a row", true, "09 10 0C", "skip not followed", 0},
    {"repeat without a row", true, "07 0C", "repeated row", 0},
    {"raster cut short", false, "1D 76 30 00 02 00 02 00 FF FF FF", "shorter", 0},
    {"compressed row code 0x47", false, "1D 76 30 40 01 00 01 00 01 47", "0x47", 9},
    {"black run past the row", false, "1D 76 30 40 01 00 01 00 01 49", "beyond", 9},
    {"no raster", false, "1B 6A 44 1D 0C", "no raster", 5},
    {"two rasters", false, "1D 76 30 40 01 00 01 00 00 1D 76 30 40 01 00 01 00 00", "second raster", 9},
    {"unknown command", false, "1B 40", "unknown command", 0},
};

TEST(PrintStreamDecoder, RejectsBrokenJobs) {
    for (std::size_t i = 0; i < std::size(kBroken); ++i) {
        const BrokenCase& c = kBroken[i];
        const std::vector<std::uint8_t> bytes = bytesFromHex(c.hex);
        const kbxfixture::DecodedJob job = c.older ? kbxfixture::decodeOlderFamilyJob(bytes, 384)
                                                   : kbxfixture::decodeCurrentSeriesJob(bytes);
        // Stops at a job that was accepted, as the message and offset would then mean nothing.
        ASSERT_FALSE(job.ok()) << "row " << i << " (" << c.what << ")";
        EXPECT_NE(job.error.find(c.error), std::string::npos) << "row " << i << ": " << job.error;
        EXPECT_EQ(job.errorOffset, c.offset) << "row " << i << ": " << job.error;
    }
}

} // namespace
