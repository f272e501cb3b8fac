// The network status protocol's frames and power-on filter, against bytes worked out from the frame tables.

#include "sdk/service/port/LanStatus.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lanstatus;

// Compares a whole request once, then just the bytes that differ for a status request, and the
// command that belongs to each of the modes 0 to 2.
TEST(LanStatusFrames, RequestsFieldByField) {
    // magic "DNL" 00, 00, C0, command, 00 00, value (LE), length (LE)
    const auto raw = EncodeLanOptionRequest(OPT_REC_RAW, 0x0123, 4096);
    // Both numbers go low byte first: 0x0123 becomes 23 01, and 4096, which is 0x1000, becomes 00
    // 10.
    const std::array<BYTE, 13> expected = {0x44, 0x4E, 0x4C, 0x00, 0x00, 0xC0, 0x80,
                                           0x00, 0x00, 0x23, 0x01, 0x00, 0x10};
    EXPECT_EQ(raw, expected);
    const auto asb = EncodeLanOptionRequest(OPT_GET_ASB, 0, 8);
    // Byte 6 is the command and byte 11 the low byte of the length.
    EXPECT_EQ(asb[6], 0x00);
    EXPECT_EQ(asb[11], 8);
    EXPECT_EQ(CommandOfMode(0), OPT_RESET);
    EXPECT_EQ(CommandOfMode(1), OPT_GET_ASB);
    EXPECT_EQ(CommandOfMode(2), OPT_REC_RAW);
}

TEST(LanStatusFrames, ReplyHeadsChecked) {
    struct Row {
        std::vector<BYTE> head;
        BYTE request;
        HeadCheck check;
        std::uint16_t counter, length;
        const char* why;
    };
    // In the first row 34 12 reads as 0x1234 and 2C 01 as 0x012C, which is 300. The nines stand in
    // positions the check has to ignore.
    const Row rows[] = {
        {{'D', 'N', 'L', 0, 9, 9, 0x80, 9, 9, 0x34, 0x12, 0x2C, 0x01},
         OPT_REC_RAW,
         HeadCheck::Ok,
         0x1234,
         300,
         "bytes 4, 5, 7, 8 are not tested"},
        {{'D', 'N', 'L', 0, 0, 0, 0x40, 0, 0, 0, 0, 8, 0},
         OPT_GET_ASB,
         HeadCheck::BadCommand,
         0,
         8,
         "worked example: 40 in reply to a status request"},
        {{'D', 'N', 'X', 0, 0, 0, 0x00, 0, 0, 0, 0, 8, 0},
         OPT_GET_ASB,
         HeadCheck::BadMagic,
         0,
         0,
         "wrong magic"},
        {{'D', 'N', 'L', 0, 0, 0, 0x00, 0, 0, 0, 0, 8}, OPT_GET_ASB, HeadCheck::BadSize, 0, 0, "12 bytes"},
        {{}, OPT_GET_ASB, HeadCheck::BadSize, 0, 0, "nothing"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ReplyHead head;
        EXPECT_EQ(DecodeReplyHead(rows[i].head, rows[i].request, head), rows[i].check)
            << "row " << i << ": " << rows[i].why;
        // A wrong command is found in a head that is otherwise well formed, so its counter and
        // length are filled in and compared. For a bad size or magic the zeros in the rows are
        // placeholders and are not tested.
        if (rows[i].check == HeadCheck::Ok || rows[i].check == HeadCheck::BadCommand) {
            EXPECT_EQ(head.counter, rows[i].counter) << "row " << i;
            EXPECT_EQ(head.length, rows[i].length) << "row " << i;
        }
    }
}

TEST(LanStatusFrames, PowerOnFilterDropsOnlyLeadingZeros) {
    struct Row {
        DWORD armed;
        std::uint16_t counter;
        std::vector<BYTE> in;
        std::vector<BYTE> out;
        DWORD zeroLeft;
        const char* why;
    };
    // 100 zeros and one data byte. Counter 4000 opens a window of 4096 - 4000 = 96, so 4 zeros and
    // the 41 have to remain.
    std::vector<BYTE> zeros100(100, 0);
    zeros100.push_back(0x41);
    const Row rows[] = {
        {1,
         4000,
         zeros100,
         {0, 0, 0, 0, 0x41},
         0,
         "worked example: counter 4000 drops 96 zeros, keeps the rest"},
        {1,
         4000,
         {0, 0, 0x41, 0x42},
         {0, 0, 0x41, 0x42},
         0,
         "worked example: a non-zero byte within the window keeps everything and ends the filter"},
        {1, 4090, {0, 0, 0}, {}, 3, "all zero: dropped, 3 of the window of 6 left"},
        {0, 0, {0, 0, 0x41}, {0, 0, 0x41}, 0, "not armed: nothing dropped"},
        {1, 5000, {0, 0x41}, {0, 0x41}, 0, "a counter of 4096 or more arms nothing"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // A new filter for each row, because the window and the armed flag carry over from one
        // call to the next.
        PowerOnFilter f;
        f.bCheckPwrOnGbg = rows[i].armed;
        std::vector<BYTE> data = rows[i].in;
        DWORD count = DWORD(data.size());
        // Any start value above the largest drop will do; the first row takes 96 off it and leaves
        // 904.
        DWORD expected = 1000;
        const DWORD dropped = FilterPwrOnGbg(f, data.data(), rows[i].counter, count, expected);
        // The filter moves the kept bytes to the front of the buffer and lowers count, so the
        // vector is cut to count before it is compared.
        data.resize(count);
        EXPECT_EQ(data, rows[i].out) << "row " << i << ": " << rows[i].why;
        EXPECT_EQ(dropped + count, rows[i].in.size()) << "row " << i;
        EXPECT_EQ(expected, 1000 - dropped) << "row " << i << ": the dropped bytes are no longer expected";
        EXPECT_EQ(f.m_nZeroRsp, rows[i].zeroLeft) << "row " << i << ": " << rows[i].why;
        // The flag is down after one call in all rows, also in the third, where part of the window
        // is still open: from then on m_nZeroRsp alone carries the filter.
        EXPECT_EQ(f.bCheckPwrOnGbg, 0u) << "row " << i;
    }
}

TEST(LanStatusFrames, PowerOnFilterLogsItsWindowItsDropsAndItsEnd) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    PowerOnFilter f;
    std::vector<BYTE> zeros = {0, 0, 0};
    DWORD count = 3, expected = 10;
    // The window is 4096 - 4090 = 6 and all 3 bytes are zero, so 3 are dropped and 3 of the window
    // remain for the next call.
    EXPECT_EQ(FilterPwrOnGbg(f, zeros.data(), 4090, count, expected, u"IP_10.0.0.5"), 3u);
    const std::string dropped = log.taken();
    EXPECT_NE(dropped.find("[IP_10.0.0.5] [m_nZeroRsp:6,4090]"), std::string::npos) << dropped;
    EXPECT_NE(dropped.find("[IP_10.0.0.5] [OPT_REC_RAW (ignore null)] (3byte)"), std::string::npos)
        << dropped;
    // The same filter goes on with its remaining window of 3. The 41 behind the zero ends it, so
    // nothing is dropped, the leading zero included, and the logged [3] matches what was left.
    std::vector<BYTE> data = {0, 0x41};
    count = 2;
    EXPECT_EQ(FilterPwrOnGbg(f, data.data(), 4090, count, expected, u"IP_10.0.0.5"), 0u);
    EXPECT_NE(log.taken().find("[IP_10.0.0.5] Non zero data found.[3]"), std::string::npos);
}
