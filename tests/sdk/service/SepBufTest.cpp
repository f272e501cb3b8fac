// The receive rings: how bytes are split between the printer and the external ring, and what readers at
// their own positions get back.

#include "sdk/service/Analyze.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

class Rings : public CSepBuf {
public:
    Rings() : CSepBuf(u"USB001") {
        CreateSepBuf(&start[0], kPrinterRing);
        CreateSepBuf(&start[1], kExternalRing);
    }
    void save(const Bytes& b) { SaveToPollingBuf(b.data(), DWORD(b.size())); }
    Bytes readAll(int ring, sdk::SepBufInfo& pos, DWORD size = 65536, const Filter* filter = nullptr) {
        Bytes out(size);
        out.resize(ReadFromPollingBuf(out.data(), size, &pos, ring, filter));
        return out;
    }
    int scn = 0;
    sdk::SepBufInfo start[2];

protected:
    void RefreshPortEvent(DWORD kind) override {
        if (kind == kEventScn)
            ++scn;
    }
};

} // namespace

TEST(SdkRings, BytesSplitBetweenThePrinterAndTheExternalRing) {
    struct Row {
        Bytes in;
        Bytes printer;
        Bytes external;
        int scnEvents;
        const char* source;
    };
    const Row rows[] = {
        {{0x12, 0x2A, 0xE5, 0x30, 0x00, 0x41},
         {0x30, 0x41},
         {0x12, 0x2A, 0xE5, 0x00},
         1,
         "worked example: external block ends with 00, one SCN"},
        {{0x02, 0x12, 0x31},
         {0x02, 0x31},
         {0x12},
         0,
         "02 12 31: split state stays external, 31 is the printer's"},
        {{0x12, 0x3E, 0x0E, 0x20, 0x41},
         {0x0E, 0x20, 0x41},
         {0x12, 0x3E},
         0,
         "0E goes back to the printer ring at once"},
        {{0xC0, 0xD0, 0x12, 0x25, 0x00, 0x12, 0x25, 0x00},
         {0xC0, 0xD0},
         {0x12, 0x25, 0x00, 0x12, 0x25, 0x00},
         1,
         "status bytes stay with the printer; two external blocks in one chunk, one SCN"},
        {{0x00, 0x41}, {0x00, 0x41}, {}, 0, "00 in printer mode is printer data"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        Rings r;
        r.save(rows[i].in);
        sdk::SepBufInfo p = r.start[0], e = r.start[1];
        EXPECT_EQ(r.readAll(0, p), rows[i].printer) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(r.readAll(1, e), rows[i].external) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(r.scn, rows[i].scnEvents) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(p.counter, rows[i].printer.size()) << "row " << i;
    }
}

TEST(SdkRings, ReadersAtTheirOwnPositions) {
    Bytes big(70000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = BYTE(0x30 + i % 7); // printer bytes only
    struct Row {
        Bytes written;
        enum { Start, Foreign, Ahead } from;
        DWORD size;
        CSepBuf::Filter filter;
        Bytes expected; // empty with expectedCount: only the count is checked
        std::size_t expectedCount;
        DWORD counterAfter; // the reader's counter afterwards
        const char* source;
    };
    const Row rows[] = {
        {{1, 3, 4, 5}, Row::Start, 100, {}, {1, 3, 4, 5}, 4, 4, "everything behind the start"},
        {{1, 3, 4, 5}, Row::Start, 2, {}, {1, 3}, 2, 2, "at most the reply buffer"},
        {{0x21, 0x41, 0x2F, 0x30},
         Row::Start,
         100,
         {0xF0, 0x20},
         {0x21, 0x2F},
         2,
         4,
         "filter F0/20: only 2X bytes, the position moves past all walked"},
        {{0x21, 0x41, 0x2F, 0x30},
         Row::Start,
         1,
         {0xF0, 0x20},
         {0x21},
         1,
         1,
         "filter stops walking once the buffer is full"},
        {{1, 3}, Row::Foreign, 100, {}, {}, 0, 2, "another ring's id: nothing, the current position"},
        {big,
         Row::Start,
         65536,
         {},
         {},
         65536,
         70000,
         "worked example: 70000 written, a reader at 0 moves to 4464 and gets the last 65536"},
        {{1, 3, 4},
         Row::Ahead,
         100,
         {},
         {1, 3, 4},
         3,
         3,
         "an invalid position in a young ring starts at its first byte, never at unwritten room"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        Rings r;
        r.save(rows[i].written);
        sdk::SepBufInfo pos = r.start[0];
        if (rows[i].from == Row::Foreign)
            pos.CreateId += 1000;
        if (rows[i].from == Row::Ahead)
            pos.counter = 50000;
        const Bytes got = r.readAll(0, pos, rows[i].size, &rows[i].filter);
        EXPECT_EQ(got.size(), rows[i].expectedCount) << "row " << i << ": " << rows[i].source;
        if (!rows[i].expected.empty()) {
            EXPECT_EQ(got, rows[i].expected) << "row " << i << ": " << rows[i].source;
        }
        EXPECT_EQ(pos.counter, rows[i].counterAfter) << "row " << i << ": " << rows[i].source;
        if (rows[i].written.size() == 70000) {
            EXPECT_EQ(got.front(), big[4464]) << "row " << i << ": oldest byte kept";
            EXPECT_EQ(got.back(), big.back()) << "row " << i;
        }
    }
}

TEST(SdkRings, RawDataRequestsTakeRingFilterAndPositionFromTheHeader) {
    Rings r;
    r.save({0x12, 0x21, 0xE1, 0x00, 0x41, 0x42});
    sdk::SdkIpcHeader h;
    h.dwCtrlCode = sdk::CTL_GET_RAW_DATA | sdk::kCtrlExternalRing;
    h.dwRespBufSize = 16;
    h.BufInfo = r.start[1];
    h.qwParam = std::uint64_t(0xF0) << 32 | std::uint64_t(0xE0) << 40; // mask F0, value E0
    Bytes reply(16);
    EXPECT_EQ(r.ReadFromBuf(h, reply), 1u);
    EXPECT_EQ(reply[0], 0xE1);
    EXPECT_EQ(h.BufInfo.counter, 4u) << "all four external bytes walked";

    h.dwRespBufSize = 0;
    const sdk::SepBufInfo before = h.BufInfo;
    EXPECT_EQ(r.ReadFromBuf(h, reply), 0u);
    EXPECT_EQ(h.BufInfo, before) << "a buffer of 0 keeps the position";

    sdk::SdkIpcHeader fresh;
    fresh.dwCtrlCode = sdk::CTL_GET_RAW_DATA;
    fresh.dwRespBufSize = 16;
    EXPECT_EQ(r.ReadFromBuf(fresh, reply), 0u) << "no position yet";
    EXPECT_EQ(fresh.BufInfo.CreateId, r.start[0].CreateId);
    EXPECT_EQ(fresh.BufInfo.counter, 2u) << "the printer ring's current position";
    EXPECT_NE(r.start[0].CreateId, r.start[1].CreateId) << "the two rings never share an id";
}

namespace {

class AnalysedRings : public CAnalyze {
public:
    AnalysedRings() : CAnalyze(u"USB001") {
        CreateSepBuf(&start[0], kPrinterRing);
        CreateSepBuf(&start[1], kExternalRing);
    }
    void save(const Bytes& b) { SaveToPollingBuf(b.data(), DWORD(b.size())); }
    Bytes readAs(std::uint32_t reader, int ring) {
        sdk::SepBufInfo pos = start[ring];
        Bytes out(256);
        out.resize(ReadFromPollingBuf(out.data(), DWORD(out.size()), &pos, ring, nullptr, reader));
        return out;
    }
    sdk::SepBufInfo start[2];
};

} // namespace

// While a user's data to the printer is recent, what comes back is that user's answer; the printer's status
// blocks and a scanner's data belong to the port, for every reader.
TEST(SdkRings, StatusBlocksAndScannerDataReachEveryReaderAnswersOnlyTheirWriter) {
    const Bytes answer = {'A', 'B'};
    const Bytes doorOpen = {0xC8, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};
    const Bytes halfBlock = {0xC0, 0xD0, 0xD0}; // a block's first bytes inside an answer are still the answer
    const Bytes scanner = {0x12, 0x2A, 0xE5, 0x00};
    AnalysedRings s;
    s.NoteWriter(1000);
    Bytes printed = answer;
    printed.insert(printed.end(), doorOpen.begin(), doorOpen.end());
    printed.insert(printed.end(), halfBlock.begin(), halfBlock.end());
    printed.push_back('C');
    s.save(printed);
    s.save(scanner);

    EXPECT_EQ(s.readAs(2000, CSepBuf::kPrinterRing), doorOpen) << "another user: the status block alone";
    EXPECT_EQ(s.readAs(2000, CSepBuf::kExternalRing), scanner) << "another user: the scanner's data";
    EXPECT_EQ(s.readAs(1000, CSepBuf::kPrinterRing), printed) << "the writer reads everything";
    EXPECT_EQ(s.readAs(CSepBuf::kEveryReader, CSepBuf::kPrinterRing), printed);
}
