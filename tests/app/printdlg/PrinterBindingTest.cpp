// The printer API binding and the memory-switch commands, against the test's printer API library.

#include "PrintDlgTestSupport.h"
#include "app/printdlg/binding/CKbxVqPrintCmdBuilder.h"
#include "platform/clock/Clock.h"
#include "platform/paths/InstalledFolders.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace printdlgtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

platform::ManualClock* testClock = nullptr;
void advanceClock(std::uint32_t ms) {
    if (testClock)
        testClock->tick += ms;
}

// A binding to the test's library with its printer opened, and a clock that the library's waits move on.
struct BindingFixture : ::testing::Test {
    FakeVqApi fake;
    platform::ManualClock clock;

    void SetUp() override {
        ASSERT_TRUE(fake.loaded()) << fakeLibraryFolder();
        testClock = &clock;
        platform::setClock(&clock);
        fake.setWaitHook(&advanceClock);
    }
    void TearDown() override {
        platform::setClock(nullptr);
        testClock = nullptr;
    }
    std::unique_ptr<CKbxVqPrintCmdBuilder> opened() {
        auto b = std::make_unique<CKbxVqPrintCmdBuilder>(fakeLibraryFolder());
        EXPECT_TRUE(b->IsPrinterReachable(u"VQ Printer"));
        return b;
    }
};

MemorySwitches someSwitches() {
    MemorySwitches s{};
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::uint8_t>(i * 37 + 5);
    return s;
}

Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

} // namespace

TEST(PrinterApiLibraryFolder, IsAbsoluteAndBesideTheSuite) {
    const fs::path folder = printerApiLibraryFolder();
    ASSERT_TRUE(folder.is_absolute()) << folder;
    const fs::path suite = platform::suiteLibraryFolder();
    EXPECT_TRUE(folder == suite || folder == suite.parent_path()) << folder;
}

// Every way the library can be missing leaves all entry points null: the printer is not connected, and
// nothing is read or written.
TEST(PrinterBinding, MissingOrForeignLibraryMeansNotConnected) {
    kbxtest::TempRoot root;
    const fs::path junk = root.path() / "junk";
    fs::create_directories(junk);
    std::ofstream(junk / platform::moduleFileName("KbxVqApi")) << "not a library";
    const fs::path relative = fs::relative(fakeLibraryFolder(), fs::current_path());
    const fs::path cases[] = {root.path() / "empty", junk, relative, fs::path()};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        CKbxVqPrintCmdBuilder b(cases[row]);
        EXPECT_FALSE(b.library.isLoaded()) << "row " << row;
        EXPECT_EQ(b.OpenMonPrinterW, nullptr) << "row " << row;
        EXPECT_EQ(b.CloseMonPrinter, nullptr) << "row " << row;
        EXPECT_EQ(b.DirectIOEx, nullptr) << "row " << row;
        EXPECT_EQ(b.GetStatus, nullptr) << "row " << row;
        EXPECT_FALSE(b.IsPrinterReachable(u"VQ Printer")) << "row " << row;
        MemorySwitches s{};
        EXPECT_EQ(b.ReadMemorySwitches(s), -1) << "row " << row;
        EXPECT_EQ(b.ApplyPaperSwitches(48100), 0) << "row " << row;
    }
}

TEST_F(BindingFixture, MissingEntryPointMeansNotConnectedAndTheOpenPrinterIsClosed) {
    FakeVqApi partial(fakeLibraryWithoutStatusFolder());
    ASSERT_TRUE(partial.loaded());
    {
        CKbxVqPrintCmdBuilder b(fakeLibraryWithoutStatusFolder());
        EXPECT_NE(b.OpenMonPrinterW, nullptr);
        EXPECT_NE(b.DirectIOEx, nullptr);
        EXPECT_EQ(b.GetStatus, nullptr);
        EXPECT_FALSE(b.IsPrinterReachable(u"VQ Printer"));
        EXPECT_EQ(partial.opens(), 1);
        EXPECT_EQ(partial.closes(), 0);
    }
    EXPECT_EQ(partial.closes(), 1);
}

// Reachable only with a handle and a status word other than 0 and "no status".
TEST_F(BindingFixture, ReachabilityByOpenAndStatus) {
    struct Row {
        const char16_t* printer;
        int status;
        bool reachable;
        int closes; // by the binding's destruction
    };
    const Row rows[] = {
        {u"VQ Printer", 0x40, true, 1},
        {u"VQ Printer", 0, false, 1},
        {u"VQ Printer", static_cast<int>(0x80000000u), false, 1},
        {u"VQ Printer", static_cast<int>(0x20000004u), true, 1},
        {u"Other Printer", 0x40, false, 0}, // the open fails: its error is closed harmlessly
    };
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        fake.reset();
        fake.setPrinter(u"VQ Printer", rows[row].status);
        {
            CKbxVqPrintCmdBuilder b(fakeLibraryFolder());
            EXPECT_EQ(b.IsPrinterReachable(rows[row].printer), rows[row].reachable) << "row " << row;
        }
        EXPECT_EQ(fake.closes(), rows[row].closes) << "row " << row;
    }
}

// Worked by hand from ((second + 2) x 16 + first) mod 256.
TEST_F(BindingFixture, SwitchPairsDecode) {
    struct Row {
        std::uint8_t first, second, value;
    };
    const Row rows[] = {{0xE0, 0xE0, 0x00}, {0xEF, 0xEF, 0xFF}, {0xE4, 0xE0, 0x04},
                        {0xE0, 0xE4, 0x40}, {0xF3, 0xE1, 0x23}, {0xE3, 0xF1, 0x13}};
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        fake.reset();
        Bytes answer{0x0E};
        for (int i = 0; i < 40; ++i) {
            answer.push_back(i == 5 ? rows[row].first : 0xE0);
            answer.push_back(i == 5 ? rows[row].second : 0xE0);
        }
        answer.push_back(0x00);
        fake.scriptChunk(answer);
        auto b = opened();
        MemorySwitches s{};
        ASSERT_EQ(b->ReadMemorySwitches(s), 40) << "row " << row;
        EXPECT_EQ(s[5], rows[row].value) << "row " << row;
        EXPECT_EQ(s[4], 0) << "row " << row;
    }
}

TEST_F(BindingFixture, ReadSendsTheRequestAndReadsTheAnswer) {
    fake.setSwitches(someSwitches());
    auto b = opened();
    MemorySwitches s{};
    ASSERT_EQ(b->ReadMemorySwitches(s), 40);
    EXPECT_EQ(s, someSwitches());
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].written, (Bytes{0x12, 0x6C, 0x00}));
    EXPECT_EQ(calls[0].record.readLength, 1024u);
    EXPECT_EQ(calls[0].record.timeoutMs, 30000u);
    EXPECT_EQ(calls[0].record.flag, 1);
    EXPECT_EQ(calls[0].record.option, 0);
}

// An answer split over reads is collected across them; each later read sends nothing and waits only for
// what is left of the 30 seconds.
TEST_F(BindingFixture, AnswerSplitOverReads) {
    const Bytes answer = switchAnswer(someSwitches());
    fake.scriptChunk(slice(answer, 0, 21));
    fake.scriptChunk(slice(answer, 21, 51), 3000);
    fake.scriptChunk(slice(answer, 51, answer.size()), 5000);
    auto b = opened();
    MemorySwitches s{};
    ASSERT_EQ(b->ReadMemorySwitches(s), 40);
    EXPECT_EQ(s, someSwitches());
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 3u);
    const std::uint32_t timeouts[] = {30000, 30000, 27000};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].record.timeoutMs, timeouts[i]) << "call " << i;
        EXPECT_EQ(calls[i].written.size(), i == 0 ? 3u : 0u) << "call " << i;
    }
}

// Noise before the start byte and bytes of other forms are skipped; a second start byte restarts the answer.
TEST_F(BindingFixture, AnswerCollectionRules) {
    const Bytes answer = switchAnswer(someSwitches());
    Bytes noisy{0x41, 0xE5, 0x00, 0x0E, 0xE1, 0xE2, 0x0E};
    noisy.insert(noisy.end(), answer.begin() + 1, answer.begin() + 11);
    noisy.push_back(0x7F); // not of the answer's forms
    noisy.insert(noisy.end(), answer.begin() + 11, answer.end());
    fake.scriptChunk(noisy);
    auto b = opened();
    MemorySwitches s{};
    ASSERT_EQ(b->ReadMemorySwitches(s), 40);
    EXPECT_EQ(s, someSwitches());
}

TEST_F(BindingFixture, WrongOrEndlessAnswersAreRefused) {
    struct Row {
        const char* what;
        Bytes answer;
        int result;
    };
    Bytes shortAnswer = switchAnswer(someSwitches());
    shortAnswer.erase(shortAnswer.begin() + 1, shortAnswer.begin() + 3);
    Bytes longAnswer = switchAnswer(someSwitches());
    longAnswer.insert(longAnswer.begin() + 1, 0xE0);
    Bytes endless{0x0E};
    endless.insert(endless.end(), 1100, 0xE1); // beyond the 1024-byte collection, no end byte
    const Row rows[] = {{"two bytes short", shortAnswer, -2},
                        {"one byte long", longAnswer, -2},
                        {"endless", endless, -2},
                        {"no start byte", Bytes(200, 0xE1), -1}};
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        fake.reset();
        fake.scriptChunk(rows[row].answer);
        auto b = opened();
        MemorySwitches s{};
        EXPECT_EQ(b->ReadMemorySwitches(s), rows[row].result) << "row " << row << ": " << rows[row].what;
        EXPECT_LT(clock.tick, 40000u) << "row " << row;
        clock.tick = 1;
    }
}

// No complete answer within 30 s of the request: -1, however the answer trickles in.
TEST_F(BindingFixture, AnswerThatDoesNotEndInTime) {
    fake.scriptChunk({0x0E, 0xE1});
    fake.scriptChunk({0xE2}, 20000);
    fake.scriptChunk({0xE3}, 20000); // would come 40 s after the request
    auto b = opened();
    MemorySwitches s{};
    EXPECT_EQ(b->ReadMemorySwitches(s), -1);
    EXPECT_GT(clock.tick - 1, 30000u);
    EXPECT_LE(clock.tick - 1, 33000u);
    for (const auto& call : fake.calls())
        EXPECT_TRUE(call.record.timeoutMs <= 30000u);
}

// A library that fails at once (here: a handle it does not know) ends the read without waiting on.
TEST_F(BindingFixture, ReadOnAFailingLibraryStopsAtOnce) {
    CKbxVqPrintCmdBuilder b(fakeLibraryFolder());
    MemorySwitches s{};
    EXPECT_EQ(b.ReadMemorySwitches(s), -1); // printerHandle 0
    EXPECT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(b.ApplyPaperSwitches(48100), -1);
    EXPECT_EQ(fake.calls().size(), 2u) << "nothing is written after a failed read";
}

// Switch 1 by paper (bit 1 separate labels, bit 2 continuous paper without marks), bit 3 of switch 4,
// switch 7 (2 separate labels, 1 continuous paper), bit 2 of switch 17; only changed switches are written.
TEST(PaperSwitchCommands, ByLabelTypeCode) {
    struct Row {
        std::uint32_t code;
        std::uint8_t sw1, sw4, sw7, sw17;
        Bytes commands;
    };
    const Row rows[] = {
        // worked example: continuous paper, first switch 0x02 becomes 0x04
        {48100, 0x02, 0x08, 0x01, 0x04, {0x12, 0x77, 0x01, 0x04, 0x00}},
        // everything to change, separate labels
        {0, 0x00, 0x00, 0x00, 0x00, {0x12, 0x77, 0x01, 0x02, 0x00, 0x12, 0x77, 0x04, 0x08, 0x00,
                                     0x12, 0x77, 0x07, 0x02, 0x00, 0x12, 0x77, 0x11, 0x04, 0x00}},
        // the edges of the continuous range count as separate labels here
        {48000, 0x04, 0x08, 0x02, 0x04, {0x12, 0x77, 0x01, 0x02, 0x00}},
        {48299, 0xFF, 0xFF, 0x01, 0xFF, {0x12, 0x77, 0x01, 0xFB, 0x00, 0x12, 0x77, 0x07, 0x02, 0x00}},
        {48001, 0x02, 0x08, 0x02, 0x04, {0x12, 0x77, 0x01, 0x04, 0x00, 0x12, 0x77, 0x07, 0x01, 0x00}},
        {48200, 0x06, 0x08, 0x01, 0x04, {0x12, 0x77, 0x01, 0x04, 0x00}},
        // paper with marks: bits 1 and 2 cleared
        {48201, 0x06, 0x08, 0x01, 0x04, {0x12, 0x77, 0x01, 0x00, 0x00}},
        {48298, 0xFF, 0x08, 0x01, 0x04, {0x12, 0x77, 0x01, 0xF9, 0x00}},
        // nothing to change
        {12345, 0x02, 0x08, 0x02, 0x04, {}},
        {48201, 0x00, 0x08, 0x01, 0x04, {}},
    };
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        MemorySwitches s{};
        s[0] = rows[row].sw1;
        s[3] = rows[row].sw4;
        s[6] = rows[row].sw7;
        s[16] = rows[row].sw17;
        EXPECT_EQ(CKbxVqPrintCmdBuilder::PaperSwitchCommands(rows[row].code, s), rows[row].commands)
            << "row " << row;
    }
}

TEST_F(BindingFixture, ApplyReadsThenWritesTheChangedSwitches) {
    MemorySwitches start = someSwitches();
    start[0] = 0x02;
    fake.setSwitches(start);
    auto b = opened();
    EXPECT_EQ(b->ApplyPaperSwitches(48100), 0);
    MemorySwitches expected = start;
    expected[0] = 0x04;
    expected[3] |= 0x08;
    expected[6] = 1;
    expected[16] |= 0x04;
    EXPECT_EQ(fake.switches(), expected);
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].record.readLength, 0xFFFFFFFFu) << "the write reads nothing back";
    EXPECT_EQ(calls[1].record.timeoutMs, 30000u);
    EXPECT_EQ(slice(calls[1].written, 0, 5), (Bytes{0x12, 0x77, 0x01, 0x04, 0x00}));

    // Applied again, nothing changes: an empty write is sent all the same.
    EXPECT_EQ(b->ApplyPaperSwitches(48100), 0);
    const auto again = fake.calls();
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[3].record.writeLength, 0u);
    EXPECT_EQ(fake.switches(), expected);
}
