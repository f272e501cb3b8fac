// The document and page sequences driven by the private device mode, against the bytes they write.

#include "OemTestDevice.h"

#include "CommLib/OEMDevmode.h"
#include "driver/oemuni/OemDevmodeView.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using oemtest::TestDevice;
using oemuni::CCommand;
namespace off = oemuni;

constexpr std::size_t kPrintStart = OEMDevmode::kOffEvents;
constexpr std::size_t kPageStart = OEMDevmode::kOffEvents + 160;
constexpr std::size_t kPageEnd = OEMDevmode::kOffEvents + 320;

// What a job of the model's defaults writes at each step (centring model, top margin kept, full cut with feed
// to the cutting position after the job, feed before print 5).
constexpr const char* kStartDoc = "1B 40 1D 50 CB CB 12 3D 01 1B 53";
constexpr const char* kStartPage1 = "1D 4C 00 00 1D 57 B0 01 1B 4A 05 1B 61 00";
constexpr const char* kJobEnd = "1B 4A 00 1D 56 41 00 1B 4A 00 1B 40";

TEST(Sequence, EachSequenceOfADefaultJobWritesItsBytes) {
    struct Case {
        const char* what;
        std::function<void(TestDevice&)> setup;
        std::function<void(CCommand&)> call;
        const char* bytes;
    } const cases[] = {
        {"start of document", nullptr, [](CCommand& c) { c.SendStartDocCommand(); }, kStartDoc},
        {"start of the first page", nullptr, [](CCommand& c) { c.SendStartPageCommand(); }, kStartPage1},
        {"feed before print -5 feeds back", [](TestDevice& d) { d.set8(off::kOffFeedBeforePrint, 0xFB); },
         [](CCommand& c) { c.SendStartPageCommand(); }, "1D 4C 00 00 1D 57 B0 01 1B 6A 05 1B 61 00"},
        {"positioning feed adds to the feed before print", [](TestDevice& d) { d.pdev.positioningFeed = 19; },
         [](CCommand& c) { c.SendStartPageCommand(); }, "1D 4C 00 00 1D 57 B0 01 1B 4A 18 1B 61 00"},
        {"a Print Start feed of -30 feeds back in one step",
         [](TestDevice& d) { d.set16(kPrintStart + 6, -30); }, [](CCommand& c) { c.SendStartPageCommand(); },
         "1D 4C 00 00 1D 57 B0 01 1B 6A 1E 1B 4A 05 1B 61 00"},
        {"the Print Start drawer pulse, not the Page Start one",
         [](TestDevice& d) {
             d.set8(kPrintStart + 8, 1);
             d.set16(kPrintStart + 10, 50);
             d.set16(kPrintStart + 12, 200);
             d.set8(kPageStart + 8, 2);
         },
         [](CCommand& c) { c.SendStartDocCmdInternal(); }, "1B 70 00 19 64"},
        {"a Page Start logo stays aligned",
         [](TestDevice& d) {
             d.set8(kPageStart + 0, 1);
             d.set8(kPageStart + 1, '0');
             d.set8(kPageStart + 2, '2');
             d.set8(kPageStart + 3, 1);
             d.pdev.pageNumber = 2;
             d.pdev.totalPages = 2;
         },
         [](CCommand& c) { c.SendStartPageCommand(); },
         "1D 4C 00 00 1D 57 B0 01 1B 61 01 1D 28 4C 06 00 30 45 30 32 01 01 1B 4A 05 1B 61 00"},
        {"end of a job whose page count was never known", nullptr, [](CCommand& c) { c.SendEndDocCommand(); },
         kJobEnd},
        {"no cutter with feed to cut", [](TestDevice& d) { d.set8(OEMDevmode::kOffCutTiming, 255); },
         [](CCommand& c) { c.SendEndDocCommand(); }, kJobEnd},
        {"partial cut between pages: the last page gets a full cut",
         [](TestDevice& d) { d.set8(OEMDevmode::kOffCutTiming, 5); },
         [](CCommand& c) { c.SendEndDocCommand(); }, kJobEnd},
        {"partial cut between pages at the next page start",
         [](TestDevice& d) {
             d.set8(OEMDevmode::kOffCutTiming, 5);
             d.pdev.pageNumber = 2;
         },
         [](CCommand& c) { c.SendStartPageCommand(); },
         "1D 56 42 00 1B 4A 00 1D 4C 00 00 1D 57 B0 01 1B 4A 05 1B 61 00"},
        {"a known count writes nothing at the end of the document",
         [](TestDevice& d) { d.pdev.totalPages = 1; }, [](CCommand& c) { c.SendEndDocCommand(); }, ""},
        {"marked paper each page",
         [](TestDevice& d) {
             d.set8(OEMDevmode::kOffMarkMode, 1);
             d.set16(OEMDevmode::kOffMarkAdjustment, 12);
             d.set8(OEMDevmode::kOffCutTiming, 0);
             d.set16(kPageEnd + 6, 20);
         },
         [](CCommand& c) { c.SendEndDocCommand(); }, "1B 4A 00 1D 0C 1D 41 00 0C 1B 4A 14 1B 40"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TestDevice device;
        device.pdev.pageNumber = 1;
        if (cases[i].setup)
            cases[i].setup(device);
        cases[i].call(device.command());
        EXPECT_EQ(device.take(), cases[i].bytes) << "row " << i << " (" << cases[i].what << ")";
    }
}

TEST(Sequence, AOnePageJobWithAKnownCountEndsAtItsPage) {
    TestDevice device;
    ASSERT_TRUE(device.addJob(1));
    device.pdev.pageNumber = 1;
    device.command().SendStartDocCommand();
    EXPECT_EQ(device.pdev.totalPages, 1u);
    device.take();
    device.command().SendEndPageCommand();
    EXPECT_EQ(device.take(), kJobEnd);
    device.command().SendEndDocCommand();
    EXPECT_EQ(device.take(), "");
}

TEST(Sequence, WithoutTheModelTheDocumentStartsWithoutPrintStartAndPagesWithoutCentring) {
    TestDevice device(false);
    device.pdev.pageNumber = 1;
    device.set8(OEMDevmode::kOffPrintDensity, 0x64);
    device.set16(kPrintStart + 6, 10);
    device.command().SendStartDocCommand();
    EXPECT_EQ(device.take(), "1B 40 1D 50 CB CB 12 3D 01 1B 53 12 7E 64");
    device.command().SendStartPageCommand();
    EXPECT_EQ(device.take(), "1B 4A 05 1B 61 00");
}

} // namespace
