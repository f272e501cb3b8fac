// The printer emulator reading a connection's data as one stream: labels of both families and commands in
// any order and cut anywhere, the answers it sends, and a receipt drawn as the printer puts it on the paper.

#include "PageBarcodes.h"
#include "PrintStreamDecoder.h"
#include "TempRoot.h"
#include "emulator/EmulatorDevice.h"
#include "emulator/EmulatorFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace kbxfixture;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const std::string& s) {
    return {s.begin(), s.end()};
}

// A current-series label of 16 x 3 dots whose first row carries n, then the label end.
Bytes currentLabel(std::uint8_t n) {
    return {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x03, 0x00, n, 0x0F, 0x81, 0x18, 0xFF, 0x00, 0x1D, 0x0C};
}

// An older-family label (offset, density, mode, a blank row, a raw row, a run-length row, end).
const Bytes kOlderLabel = bytesFromHex("16 B8 0E F6 0D 01 0A 04 01 80 09 82 05 01 4A 0C");
// What the service writes when it opens the port, and again when it enables the status.
const Bytes kServiceOpen = bytesFromHex("1D 61 FF 12 53 01");

// The data in the given pieces, one connection.
std::vector<EmulatorDevice::PrintedLabel> printPieces(EmulatorDevice& device,
                                                      const std::vector<Bytes>& pieces) {
    auto input = device.openInput();
    std::vector<EmulatorDevice::PrintedLabel> all;
    Bytes answers;
    for (const Bytes& piece : pieces)
        for (auto& label : device.take(input, piece, answers))
            all.push_back(std::move(label));
    for (auto& label : device.close(input))
        all.push_back(std::move(label));
    return all;
}

Bitmap expectedImage(const Bytes& label, bool older) {
    const DecodedJob job = older ? decodeOlderFamilyJob(label, 384) : decodeCurrentSeriesJob(label);
    EXPECT_TRUE(job.ok()) << job.error;
    return job.image;
}

// The glyph of a character in font A as the printer draws it, each dot times sx x sy.
bool glyphAt(const Bitmap& page, int left, int top, char c, int sx = 1, int sy = 1) {
    const char* rows = glyphRows(false, static_cast<unsigned char>(c));
    for (int y = 0; y < kFontACell.height * sy; ++y) {
        const unsigned v = std::stoul(std::string(rows + 3 * (y / sy), 3), nullptr, 16);
        for (int x = 0; x < kFontACell.width * sx; ++x)
            if (page.black(left + x, top + y) != bool((v >> (kFontACell.width - 1 - x / sx)) & 1))
                return false;
    }
    return true;
}

struct StreamCase {
    const char* what;
    std::vector<Bytes> pieces;
    std::vector<const char*> families; // of the pages in order
    std::vector<int> withNotes;        // indexes of the pages that carry a note
    int rows = -1;                     // of the first page, when only those came
};

} // namespace

TEST(EmulatorStream, EveryLabelOfAConnectionComesOutInOrder) {
    const Bytes a = currentLabel(0xF0), b = currentLabel(0x0F);
    const Bytes cut = bytesFromHex("1D 56 41 00");
    const std::vector<StreamCase> cases = {
        {"two labels in one connection", {cat({a, b})}, {"current", "current"}, {}},
        {"the service's commands before and after",
         {cat({kServiceOpen, a}), kServiceOpen, bytesFromHex("00 06")},
         {"current"},
         {}},
        {"commands between labels",
         {cat({a, bytesFromHex("12 6C 00 1B 40 00 00 00 00 00"), kServiceOpen, b})},
         {"current", "current"},
         {}},
        {"a label end followed by a cut prints one label",
         {cat({a, cut, b, cut})},
         {"current", "current"},
         {}},
        {"split inside the raster",
         {Bytes(a.begin(), a.begin() + 10), Bytes(a.begin() + 10, a.end())},
         {"current"},
         {}},
        {"split inside a command head",
         {cat({kServiceOpen, Bytes{0x1D}}), Bytes(a.begin() + 1, a.end())},
         {"current"},
         {}},
        {"split in the label end", {Bytes(a.begin(), a.end() - 1), Bytes{0x0C}}, {"current"}, {}},
        {"one byte at a time", {}, {"current", "older"}, {}},
        {"older family", {kOlderLabel}, {"older"}, {}},
        {"both families and commands in any order",
         {cat({kServiceOpen, kOlderLabel, a, kOlderLabel, b})},
         {"older", "current", "older", "current"},
         {}},
        {"older family split",
         {Bytes(kOlderLabel.begin(), kOlderLabel.begin() + 9),
          Bytes(kOlderLabel.begin() + 9, kOlderLabel.end())},
         {"older"},
         {}},
        {"a raster without its label end is printed at the close",
         {Bytes(a.begin(), a.end() - 2)},
         {"current"},
         {0}},
        {"a raster cut short prints the rows that came whole",
         {Bytes(a.begin(), a.begin() + 11)},
         {"current"},
         {0},
         1},
        {"commands only", {kServiceOpen, bytesFromHex("1B 40 12 77 01 02 00 06 18")}, {}, {}},
    };
    for (const StreamCase& c : cases) {
        std::vector<Bytes> pieces = c.pieces;
        if (pieces.empty())
            for (std::uint8_t byte : cat({a, kOlderLabel}))
                pieces.push_back({byte});
        EmulatorDevice device({});
        const auto labels = printPieces(device, pieces);
        ASSERT_EQ(labels.size(), c.families.size()) << c.what;
        int current = 0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].family, c.families[i]) << c.what << ", page " << i;
            EXPECT_EQ(labels[i].error, "") << c.what << ", page " << i;
            const bool noted = std::count(c.withNotes.begin(), c.withNotes.end(), int(i)) > 0;
            EXPECT_EQ(labels[i].notes.empty(), !noted) << c.what << ", page " << i << ": " << labels[i].notes;
            const bool older = labels[i].family == std::string("older");
            const Bytes& source = older ? kOlderLabel : (current++ == 0 ? a : b);
            Bitmap expected = expectedImage(source, older);
            if (i == 0 && c.rows >= 0)
                expected = expected.cropped(expected.width, c.rows);
            EXPECT_EQ(firstDifference(expected, labels[i].image), "") << c.what << ", page " << i;
        }
    }
}

TEST(EmulatorStream, PagesAreNumberedFilesInOrderAcrossConnections) {
    kbxtest::TempRoot root;
    EmulatorDevice::Options options;
    options.labelFolder = root.path() / "labels";
    EmulatorDevice device(options);
    printPieces(device, {cat({currentLabel(1), currentLabel(2)})});
    printPieces(device, {kOlderLabel, bytesFromHex("1B 40 1B 21 00 41 0A")}); // a receipt line without a cut
    printPieces(device, {bytesFromHex("1D 76 30 00 01 00 05 00")});           // no row came: nothing
    for (int n = 1; n <= 4; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "label-%04d", n);
        EXPECT_TRUE(std::filesystem::exists(options.labelFolder / (std::string(name) + ".png"))) << name;
        EXPECT_TRUE(std::filesystem::exists(options.labelFolder / (std::string(name) + ".prn"))) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(options.labelFolder / "label-0005.prn"));
    EXPECT_EQ(kbxtest::readFileBytes(options.labelFolder / "label-0002.prn"), currentLabel(2))
        << "a page's bytes, from the end of the one before";
    EXPECT_TRUE(std::filesystem::exists(options.labelFolder / "label-0004.txt"))
        << "the receipt without its cut says so";

    // A page of the older family that cannot be read: with that family fixed, nothing more is read.
    options.family = EmulatorDevice::Family::older;
    EmulatorDevice older(options);
    const auto labels = printPieces(older, {cat({bytesFromHex("16 00 99"), kOlderLabel})});
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_NE(labels[0].error.find("unknown command 0x99"), std::string::npos) << labels[0].error;
    EXPECT_TRUE(labels[0].png.empty());
    EXPECT_TRUE(std::filesystem::exists(options.labelFolder / "label-0005.txt"));
}

TEST(EmulatorStream, AnswersCommandsAnywhereInTheStream) {
    EmulatorDevice::Options options;
    options.answerInline = true;
    EmulatorDevice device(options);
    struct Row {
        const char* bytes;
        const char* answer;
        const char* what;
    };
    const Row rows[] = {
        {"1D 61 FF", "C0 D2 D0 D0 D0 D0 D0 D0", "automatic status on: the idle block, which reads as online"},
        {"1D 61 00", "", "off: nothing"},
        {"10 04 01", "16", "real-time printer status: online"},
        {"1D 49 43", "02 4B 42 58 35 37 36 56 51 00", "model name, an ASCII frame"},
        {"1D 49 41", "02 31 2E 30 30 00", "firmware version"},
        {"1D 67 32 00 14 00", "0E E0 F0 E0 F0 E0 F0 E0 F0 00", "a maintenance counter: 4 bytes"},
        {"16 1B 43 4D 44 53 01 00 00 00 00", "0E E0 F0 00", "the command system: 0"},
        {"16 1B 43 4D 44 53 02 00 00 00 01 00", "", "switching it is taken"},
        {"12 77 07 05 00", "", "one switch written"},
        {"42 8F 5A 32 05 05 48 57 55 75 94 11", "", "the auxiliary function is taken"},
        {"12 2A 32", "0E E0 F0 E0 F0 E0 F1 E0 F0 00", "free user memory: all of 1 MiB, nothing is kept"},
        {"12 2A 31 01", "90", "a defragmentation is done at once"},
        {"1B 79 00 FF 06", "02 00", "no registered characters"},
    };
    for (const Row& r : rows) {
        auto input = device.openInput();
        Bytes answers;
        // Inside a label, between its raster and its end.
        const Bytes label = currentLabel(0xAA);
        const Bytes stream =
            cat({Bytes(label.begin(), label.end() - 2), bytesFromHex(r.bytes), bytesFromHex("1D 0C")});
        const auto labels = device.take(input, stream, answers);
        EXPECT_EQ(hexText(answers), r.answer) << r.what;
        ASSERT_EQ(labels.size(), 1u) << r.what;
        EXPECT_EQ(labels[0].notes, "") << r.what;
    }
    EXPECT_EQ(device.memorySwitches()[6], 0x05);

    // The factory defaults: 64 bytes, the switches first; the whole block written at once.
    auto input = device.openInput();
    Bytes answers;
    device.take(input, bytesFromHex("12 6C FE 53 57 44 49 50 52 45 53 45 54"), answers);
    ASSERT_EQ(answers.size(), 2u + 2u * 64u);
    EXPECT_EQ(hexText(answers, 0, 3), "0E E2 F0") << "switch 1 of the factory";
    Bytes block = bytesFromHex("00 00 00 00 00 12 77 80");
    for (int i = 0; i < 40; ++i)
        block.push_back(static_cast<std::uint8_t>(i));
    block.push_back(0x00);
    answers.clear();
    device.take(input, cat({block, bytesFromHex("12 6C 00")}), answers);
    ASSERT_EQ(answers.size(), 82u);
    EXPECT_EQ(device.memorySwitches()[39], 39) << "the block, not a single switch 0x80";
    EXPECT_TRUE(device.close(input).empty());
}

TEST(EmulatorStream, AReceiptIsDrawnAsThePrinterPutsItOnThePaper) {
    const std::string qr = "https://example.invalid/r/1042";
    const std::string own = "R-1042";
    // Code 128 as the printer takes it: the symbol values after the start code, then the closing code.
    const Bytes code128 = {104, 'K' - 32, 'B' - 32, 'X' - 32, 99, 12, 34, 56, 103};
    const Bytes receipt = cat({
        bytesFromHex("1B 40"),
        text("HI\n"),
        bytesFromHex("1B 61 01 1D 21 11"),
        text("TOTAL\n"),
        bytesFromHex("1D 21 00 1B 61 00 1B 45 01"),
        text("bold\n"),
        bytesFromHex("1B 45 00 1B 61 01 1D 48 02 1D 68 50 1D 77 02 1D 6B 49"),
        Bytes{std::uint8_t(code128.size())},
        code128,
        bytesFromHex("0A 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 31 1D 28 6B"),
        Bytes{std::uint8_t(qr.size() + 3), 0x00, 0x31, 0x50, 0x30},
        text(qr),
        bytesFromHex("1D 28 6B 03 00 31 51 30 0A"),
        bytesFromHex("12 3B 04 1D 70 01 02 4D 00 4D"),
        Bytes{std::uint8_t(own.size()), 0x00},
        text(own),
        bytesFromHex("0A 0A 1D 56 42 00"),
    });
    EmulatorDevice device({});
    const auto labels = device.print(receipt);
    ASSERT_EQ(labels.size(), 1u) << "one receipt, at its cut";
    EXPECT_EQ(labels[0].notes, "");
    const Bitmap& page = labels[0].image;
    EXPECT_EQ(page.width, 576) << "the paper's width";
    EXPECT_TRUE(glyphAt(page, 0, 0, 'H') && glyphAt(page, 12, 0, 'I')) << "font A from the paper's left edge";
    // "TOTAL" twice as wide and high, centred on the line below (30 dots of line spacing).
    const int totalLeft = (576 - 5 * 24) / 2;
    EXPECT_TRUE(glyphAt(page, totalLeft, 30, 'T', 2, 2) && glyphAt(page, totalLeft + 24, 30, 'O', 2, 2));

    auto found = kbxtest::barcodesOn(page);
    std::sort(found.begin(), found.end());
    const std::vector<std::pair<ZXing::BarcodeFormat, std::string>> expected = {
        {ZXing::BarcodeFormat::Code128, "KBX123456"},
        {ZXing::BarcodeFormat::QRCode, qr},
        {ZXing::BarcodeFormat::QRCode, own},
    };
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);
}

TEST(EmulatorStream, AnyBytesEndInBoundedPages) {
    // Sizes past the printer's ranges, a paper longer than any receipt, and noise.
    Bytes longFeed;
    for (int i = 0; i < 2000; ++i)
        longFeed.insert(longFeed.end(), {0x1B, 0x4A, 0xFF});
    longFeed.insert(longFeed.end(), {'x', 0x0A});
    const std::vector<Bytes> hostile = {
        cat({bytesFromHex("1D 28 4C 0B 02 30 70 30 FF FF 31 F8 07 01 00"), Bytes(255, 0xFF),
             bytesFromHex("1D 28 4C 02 00 30 32")}),
        cat({bytesFromHex("12 3B FF 1D 70 01 02 48 00 4D 00 01"), Bytes(256, 'A')}),
        cat({bytesFromHex("1D 77 FF 1D 68 FF 1D 6B 49 04 68 21 22 67")}),
        longFeed,
    };
    std::mt19937 random(7);
    std::vector<Bytes> streams = hostile;
    for (int i = 0; i < 20; ++i) {
        Bytes noise(2048);
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(random());
        streams.push_back(noise);
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
        EmulatorDevice device({});
        for (const auto& page : device.print(streams[i])) {
            EXPECT_LE(page.image.height, 1 << 16) << "stream " << i;
            EXPECT_LE(std::size_t(page.image.width) * std::size_t(page.image.height), std::size_t(64) << 20)
                << "stream " << i;
        }
    }
}
