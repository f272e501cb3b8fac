// The automatic status analysis: which byte runs form status blocks, what the spooler sees, and the
// offline and online stand-ins.

#include "sdk/service/Analyze.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

class AnalyzeSession : public CAnalyze {
public:
    AnalyzeSession() : CAnalyze(u"USB001") {
        CreateSepBuf(&start[0], kPrinterRing);
        CreateSepBuf(&start[1], kExternalRing);
    }
    BOOL analyze(const Bytes& b, DWORD& status) { return AnalyzeRecData(b.data(), DWORD(b.size()), &status); }
    Bytes current(int type) {
        Bytes b(8);
        b.resize(GetCurAsb(1, b.data(), nullptr, type));
        return b;
    }
    Bytes ring(int k) {
        sdk::SepBufInfo p = start[k];
        Bytes out(256);
        out.resize(ReadFromPollingBuf(out.data(), 256, &p, k));
        return out;
    }
    int asbEvents = 0;
    sdk::SepBufInfo start[2];

protected:
    void RefreshPortEvent(DWORD kind) override {
        if (kind == kEventAsb)
            ++asbEvents;
    }
};

} // namespace

TEST(SdkStatusAnalysis, BlocksFoundInReceivedData) {
    struct Row {
        Bytes in;
        BOOL type0;
        DWORD portStatus;
        Bytes block0; // empty: none yet
        Bytes block1;
        const char* source;
    };
    const Row rows[] = {
        {{0xC1, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         TRUE,
         1,
         {0xC1, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         {},
         "worked example: bit 0 set, the spooler shows offline"},
        {{0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         TRUE,
         7,
         {0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         {},
         "worked example: door open"},
        {{0xC0, 0xD4, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         TRUE,
         2,
         {0xC0, 0xD4, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         {},
         "worked example: paper jam"},
        {{0xC0, 0xD1, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         TRUE,
         3,
         {0xC0, 0xD1, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         {},
         "worked example: paper out"},
        {{0xC0, 0xD0, 0xD0, 0xD1, 0xD0, 0xD0, 0xD0, 0xD0},
         TRUE,
         1,
         {0xC0, 0xD0, 0xD0, 0xD1, 0xD0, 0xD0, 0xD0, 0xD0},
         {},
         "byte 3 bit 0: offline"},
        {{0x41, 0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0x42},
         TRUE,
         0,
         {0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         {},
         "a block among other data, all clear"},
        {{0xC0, 0xD8, 0x41, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         FALSE,
         0,
         {},
         {},
         "worked example: broken by a foreign byte, dropped (and no half block is reported)"},
        {{0x12, 0x25, 0x00}, FALSE, 0, {}, {0x12, 0x25, 0x00}, "worked example: a second-type block"},
        {{0x12, 0x25, 0x26}, FALSE, 0, {}, {}, "worked example: a third follow byte spoils it"},
        {{0x12, 0x25, 0x26, 0x00}, FALSE, 0, {}, {}, "and a 00 after the spoiling byte does not revive it"},
        {{0x12, 0x25, 0x41, 0x00}, FALSE, 0, {}, {}, "nor a 00 after a foreign byte"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        AnalyzeSession s;
        DWORD status = 99;
        EXPECT_EQ(s.analyze(rows[i].in, status), rows[i].type0) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(status, rows[i].portStatus) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(s.current(0), rows[i].block0) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(s.current(1), rows[i].block1) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(s.asbEvents, rows[i].block0.empty() ? 0 : 1) << "row " << i << ": a new block signals ASB";
    }
}

TEST(SdkStatusAnalysis, ABlockBeingCollectedNeverShowsHalfOld) {
    AnalyzeSession s;
    DWORD status = 0;
    s.analyze({0xC0, 0xD1, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}, status);
    s.analyze({0xC0, 0xD8, 0xD0}, status); // the next block has begun
    EXPECT_EQ(s.current(0), (Bytes{0xC0, 0xD1, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}));
    s.analyze({0xD0, 0xD0, 0xD0, 0xD0, 0xD0}, status);
    EXPECT_EQ(status, 7u);
    EXPECT_EQ(s.current(0), (Bytes{0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}));
    EXPECT_EQ(s.asbEvents, 2);
    s.analyze({0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}, status);
    EXPECT_EQ(s.asbEvents, 2) << "the same block again is no change";
}

TEST(SdkStatusAnalysis, OfflineAndOnlineStandIns) {
    AnalyzeSession s;
    EXPECT_TRUE(s.current(0).empty()) << "before any data and before the first offline setting: nothing";
    EXPECT_EQ(s.CurrentValue(0), 0u) << "and the offline block is set";
    EXPECT_EQ(s.current(0), Bytes(8, 0)) << "which the next request gets";

    AnalyzeSession t;
    DWORD status = 0;
    const Bytes block = {0xC0, 0xD1, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};
    t.analyze(block, status);
    t.analyze({0x12, 0x24, 0x00}, status);
    t.SetOfflineAsb(5, 3);
    EXPECT_EQ(t.current(0), Bytes(8, 0));
    EXPECT_EQ(t.current(1), (Bytes{0x12, 0x20, 0x00}));
    Bytes printer = t.ring(0);
    EXPECT_EQ(Bytes(printer.end() - 8, printer.end()),
              (Bytes{0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}))
        << "the fake offline block goes into the printer ring";
    t.SetOfflineAsb(6, 3);
    EXPECT_EQ(t.ring(0).size(), printer.size()) << "already offline: nothing written again";
    t.SetOnlineAsb(7);
    EXPECT_EQ(t.current(0), block);
    EXPECT_EQ(t.current(1), (Bytes{0x12, 0x24, 0x00}));
    printer = t.ring(0);
    EXPECT_EQ(Bytes(printer.end() - 8, printer.end()), block) << "the last real block written again";
    BYTE b[8];
    EXPECT_EQ(t.GetCurAsb(1, b, nullptr, 2), 0u) << "no third type";
}

TEST(SdkStatusAnalysis, StatusBytesRemovedOrKept) {
    struct Row {
        Bytes in;
        Bytes withoutAsb;
        Bytes onlyAsb;
        const char* source;
    };
    const Row rows[] = {
        {{0x41, 0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0x42},
         {0x41, 0x42},
         {0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         "one block inside a reply"},
        {{0xD3, 0x41}, {0x41}, {}, "a follow byte is removed also outside a block, and kept only inside one"},
        {{0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         {},
         {0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0},
         "a ninth follow byte lies beyond the block"},
        {{0xC0, 0xD0, 0x41, 0xD0}, {0x41}, {0xC0, 0xD0}, "a foreign byte ends the run"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        AnalyzeSession s;
        Bytes a = rows[i].in;
        DWORD n = DWORD(a.size());
        s.RemoveAsbDataFromBuf(1, a.data(), &n);
        a.resize(n);
        EXPECT_EQ(a, rows[i].withoutAsb) << "row " << i << ": " << rows[i].source;
        Bytes b = rows[i].in;
        n = DWORD(b.size());
        s.RemoveNotAsbDataFromBuf(1, b.data(), &n);
        b.resize(n);
        EXPECT_EQ(b, rows[i].onlyAsb) << "row " << i << ": " << rows[i].source;
    }
}
