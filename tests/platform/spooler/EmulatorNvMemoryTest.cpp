// The printer emulator's NV graphics memory: logos defined under their keys, listed, printed, deleted, what
// they cost of the user memory, the defragmentation's progress and the flash-busy bit of the status.

#include "TempRoot.h"
#include "emulator/EmulatorDevice.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace kbxfixture;

namespace {

using Bytes = std::vector<std::uint8_t>;

// GS 8 L define, raster format: rows of (x + 7) / 8 bytes. Built in place, which g++ 12 at -O2 reads
// without a false bounds warning.
Bytes define(std::uint8_t kc1, std::uint8_t kc2, int x, int y, const Bytes& rows) {
    const std::uint32_t p = static_cast<std::uint32_t>(rows.size()) + 11;
    const std::uint8_t head[18] = {0x1D,
                                   0x38,
                                   0x4C,
                                   std::uint8_t(p),
                                   std::uint8_t(p >> 8),
                                   std::uint8_t(p >> 16),
                                   std::uint8_t(p >> 24),
                                   0x30,
                                   0x43,
                                   0x30,
                                   kc1,
                                   kc2,
                                   0x01,
                                   std::uint8_t(x),
                                   std::uint8_t(x >> 8),
                                   std::uint8_t(y),
                                   std::uint8_t(y >> 8),
                                   0x31};
    Bytes b(sizeof head + rows.size());
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = i < sizeof head ? head[i] : rows[i - sizeof head];
    return b;
}

const Bytes kList = {0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x40, 0x4B, 0x43};
const Bytes kFree = {0x12, 0x2A, 0x32}, kFreeAfterDefrag = {0x12, 0x2A, 0x36};

Bytes hexFrameOf(std::uint32_t v) {
    Bytes out{0x0E};
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<std::uint8_t>(v >> (8 * i));
        out.push_back(static_cast<std::uint8_t>(0xE0 | (b & 0x0F)));
        out.push_back(static_cast<std::uint8_t>(0xF0 | (b >> 4)));
    }
    out.push_back(0x00);
    return out;
}

struct Printer {
    explicit Printer(std::uint32_t memory = EmulatorNvMemory::kCapacity) : device(options(memory)) {}
    static EmulatorDevice::Options options(std::uint32_t memory) {
        EmulatorDevice::Options o;
        o.answerInline = true;
        o.userMemory = memory;
        return o;
    }
    // The answers of one connection's data, and the pages it printed.
    Bytes send(const Bytes& data) {
        Bytes answers;
        auto input = device.openInput();
        for (auto& label : device.take(input, data, answers))
            labels.push_back(std::move(label));
        for (auto& label : device.close(input))
            labels.push_back(std::move(label));
        return answers;
    }
    // What the record ring holds from `from` on, as the status protocol reads it.
    Bytes recorded(std::uint16_t from) {
        const Bytes request = {
            'D', 'N', 'L', 0, 0, 0xC0, 0x80, 0, 0, std::uint8_t(from), std::uint8_t(from >> 8), 0x00, 0x10};
        const Bytes reply = device.statusReply(request);
        return Bytes(reply.begin() + EmulatorDevice::kStatusHeadSize, reply.end());
    }
    EmulatorDevice device;
    std::vector<EmulatorDevice::PrintedLabel> labels;
};

// The NV graphics and the user code pages share the user memory: a registration of either kind that does not
// fit beside what the other kind takes is not kept, whichever came first.
TEST(EmulatorNvMemory, RegistrationsOfBothKindsShareTheWholeMemory) {
    constexpr std::uint32_t kMemory = 20000;
    const Bytes logo = define('0', '1', 800, 100, Bytes(10000, 0x55)); // costs 10014
    Bytes codePage = {0x12, 0x12, 0x53, 0x57, 0xFF};                   // standard, 24 dots: costs 10826
    codePage.resize(codePage.size() + 64, ' ');
    codePage.push_back(0x00);
    codePage.resize(codePage.size() + 10752, 0x0F);
    struct Row {
        const Bytes* first;
        const Bytes* second;
        std::uint32_t firstCost;
    } rows[] = {{&codePage, &logo, 10826}, {&logo, &codePage, 10014}};
    for (const Row& row : rows) {
        Printer printer(kMemory);
        printer.send(*row.first);
        ASSERT_EQ(printer.send(kFree), hexFrameOf(kMemory - row.firstCost)) << row.firstCost;
        printer.send(*row.second);
        EXPECT_EQ(printer.send(kFree), hexFrameOf(kMemory - row.firstCost)) << "the second is not kept";
        EXPECT_EQ(printer.device.nvMemory().images().size(), row.first == &logo ? 1u : 0u);
    }
}

TEST(EmulatorNvMemory, DefineListPrintDeleteAndTheMemoryTheyUse) {
    kbxtest::TempRoot root;
    Printer printer;
    // Key 01, 12 x 2 dots: 2 bytes a row; the cost is 4 + 14.
    const Bytes rows = {0xF0, 0x30, 0x0F, 0xC0};
    EXPECT_TRUE(printer.send(define('0', '1', 12, 2, rows)).empty());
    EXPECT_EQ(printer.send(kList), (Bytes{0x02, 0x40, '0', '1', 0x00}));
    EXPECT_EQ(printer.send(kFree), hexFrameOf(1048576 - 18));
    const auto& image = printer.device.nvMemory().images().at(0);
    EXPECT_EQ(image.picture.rows(), (std::vector<std::string>{"####......##", "....######.."}));

    // Printed inside a job: the page shows the logo at its left edge.
    printer.send(
        {0x1B, 0x40, 0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, '0', '1', 0x01, 0x01, 0x1B, 0x4A, 0x10});
    ASSERT_EQ(printer.labels.size(), 1u);
    EXPECT_EQ(firstDifference(image.picture, printer.labels[0].image.cropped(12, 2)), "");
    EXPECT_EQ(printer.labels[0].notes.find("NV"), std::string::npos) << printer.labels[0].notes;

    // A deletion leaves a hole until the memory is defragmented.
    printer.send({0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x42, '0', '1'});
    EXPECT_EQ(printer.send(kList), (Bytes{0x02, 0x40, 0x00}));
    EXPECT_EQ(printer.send(kFree), hexFrameOf(1048576 - 18));
    EXPECT_EQ(printer.send(kFreeAfterDefrag), hexFrameOf(1048576));
    printer.send({0x1B, 0x40, 0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, '0', '1', 0x01, 0x01, 0x0A});
    EXPECT_EQ(printer.labels.size(), 1u) << "a deleted key prints nothing";
}

TEST(EmulatorNvMemory, KeysThatCannotBeListedAndLogosThatDoNotFitAreNotKept) {
    kbxtest::TempRoot root;
    Printer printer(100);
    printer.send(define(0x05, '1', 8, 1, {0xFF}));
    printer.send(define('A', 'B', 8, 100, Bytes(100, 0xFF))); // 114 bytes of 100
    printer.send(define('A', 'C', 8, 80, Bytes(80, 0xFF)));   // 94
    ASSERT_EQ(printer.device.nvMemory().images().size(), 1u);
    EXPECT_EQ(printer.device.nvMemory().images()[0].kc2, 'C');
    // A new logo under a key it holds replaces it when it fits with the old one's room.
    printer.send(define('A', 'C', 8, 86, Bytes(86, 0x0F)));
    EXPECT_EQ(printer.device.nvMemory().images()[0].picture.height, 86);
    EXPECT_EQ(printer.device.nvMemory().freeAfterDefragment(), 0u);
}

TEST(EmulatorNvMemory, DefragmentationProgressAndTheFlashBusyBit) {
    kbxtest::TempRoot root;
    Printer printer;
    printer.send({0x1D, 0x61, 0xFF}); // automatic status on
    const Bytes before = printer.recorded(0);
    printer.send(define('0', '0', 8, 1, {0x80}));
    EXPECT_EQ(printer.device.automaticStatus()[4] & 0x01, 0x01) << "writing the flash";
    std::this_thread::sleep_for(EmulatorNvMemory::kFlashWrite + std::chrono::milliseconds(50));
    const Bytes ring = printer.recorded(0);
    EXPECT_EQ(printer.device.automaticStatus()[4] & 0x01, 0x00) << "the write has ended";
    // The ring: the status at enabling, the busy block, the idle block.
    ASSERT_EQ(ring.size(), before.size() + 16);
    EXPECT_EQ(ring[before.size() + 4], 0xD1);
    EXPECT_EQ(ring[before.size() + 12], 0xD0);

    // With a hole to close, the progress goes in steps from 0 %.
    printer.send({0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x42, '0', '0'});
    std::this_thread::sleep_for(EmulatorNvMemory::kFlashWrite + std::chrono::milliseconds(50));
    const auto at = static_cast<std::uint16_t>(printer.recorded(0).size());
    EXPECT_EQ(printer.send({0x12, 0x2A, 0x31, 0x01}), (Bytes{0x9F})) << "0 % answers the command";
    Bytes progress = printer.recorded(at);
    EXPECT_EQ(progress, (Bytes{0x9F}));
    for (int i = 0; i < 10 && (progress.empty() || progress.back() != 0x90); ++i) {
        std::this_thread::sleep_for(EmulatorNvMemory::kDefragmentStep);
        progress = printer.recorded(at);
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0x90) << "100 %";
    EXPECT_TRUE(std::is_sorted(progress.rbegin(), progress.rend())) << "the progress only grows";
}

} // namespace
