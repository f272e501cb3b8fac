// The command writer: every command against its bytes, feeds and positions clamped to their fields, raster
// blocks with their header and shift, printer-font, control-font and barcode runs.

#include "OemTestDevice.h"

#include "CommLib/OEMDevmode.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using oemtest::TestDevice;
using oemuni::CCommand;

// Each expected string is the whole output of one call, so an extra or missing byte fails the row.
// 16-bit values go out low byte first: 300 is 0x012C, sent as 2C 01. A feed over 255 is split: 600
// = 255 + 255 + 90, ending in 5A. Back feeds are sent as positive steps: -100 by -68 gives 68 (44)
// and then the remaining 32 (20). Drawer times are halved and rounded up: 50 gives 25 (19), 51
// gives 26 (1A).
TEST(Command, EachCommandWritesItsBytes) {
    struct Case {
        const char* what;
        std::function<void(CCommand&)> call;
        // An empty string means the call must write nothing at all, not even a closing feed.
        const char* bytes;
    } const cases[] = {
        {"reset", [](CCommand& c) { c.SendResetCommand(); }, "1B 40"},
        {"pitch", [](CCommand& c) { c.SendPitchCommand(); }, "1D 50 CB CB"},
        {"bit order", [](CCommand& c) { c.SendBitOrderCommand(); }, "12 3D 01"},
        {"standard mode", [](CCommand& c) { c.SendOutputModeCommand(); }, "1B 53"},
        {"kanji on", [](CCommand& c) { c.SendKanjiCommand(TRUE); }, "1C 43 01"},
        {"kanji off", [](CCommand& c) { c.SendKanjiCommand(FALSE); }, "1C 43 00"},
        {"fixed division", [](CCommand& c) { c.SendHeadCommand(0x05); }, "12 3E 05"},
        {"dynamic division", [](CCommand& c) { c.SendHeadCommand(0x85); }, "12 25 05"},
        {"character set", [](CCommand& c) { c.SendInterCharCommand(8); }, "1B 52 08"},
        {"character set not set", [](CCommand& c) { c.SendInterCharCommand(0xFFFF); }, ""},
        {"code table", [](CCommand& c) { c.SendCodePageCommand(16); }, "1B 74 10"},
        {"code table not set", [](CCommand& c) { c.SendCodePageCommand(0xFFFF); }, ""},
        {"density", [](CCommand& c) { c.SendDensityCommand(0x64); }, "12 7E 64"},
        {"speed", [](CCommand& c) { c.SendSpeedCommand(2); }, "1D 73 02"},
        {"absolute position", [](CCommand& c) { c.SendAbsPosCommand(300); }, "1B 24 2C 01"},
        {"position clamped high", [](CCommand& c) { c.SendAbsPosCommand(70000); }, "1B 24 FF FF"},
        {"position clamped at 0", [](CCommand& c) { c.SendAbsPosCommand(-3); }, "1B 24 00 00"},
        {"left margin", [](CCommand& c) { c.SendLeftMarginCommand(72); }, "1D 4C 48 00"},
        {"print area", [](CCommand& c) { c.SendPrintAreaWidthCommand(432); }, "1D 57 B0 01"},
        // Worked examples of the command stream's feeds.
        {"feed 600", [](CCommand& c) { c.SendFeedCommand(600); }, "1B 4A FF 1B 4A FF 1B 4A 5A"},
        {"feed 0 prints", [](CCommand& c) { c.SendFeedCommand(0); }, "1B 4A 00"},
        {"negative feed", [](CCommand& c) { c.SendFeedCommand(-40); }, ""},
        {"back feed -100", [](CCommand& c) { c.SendBackFeedCommand(-100, -68); }, "1B 6A 44 1B 6A 20"},
        {"back feed -50", [](CCommand& c) { c.SendBackFeedCommand(-50, -68); }, "1B 6A 32"},
        {"back feed total 0", [](CCommand& c) { c.SendBackFeedCommand(0, -68); }, ""},
        {"back feed step 0", [](CCommand& c) { c.SendBackFeedCommand(-50, 0); }, ""},
        {"alignment", [](CCommand& c) { c.SendAlineCommand(1); }, "1B 61 01"},
        {"stored logo", [](CCommand& c) { c.SendNVIDCommand('0', '1'); }, "1D 28 4C 06 00 30 45 30 31 01 01"},
        {"buzzer", [](CCommand& c) { c.SendBuzzerCommand(); }, "1B 1E 80 80"},
        {"external buzzer", [](CCommand& c) { c.SendOutBuzzerCommand(2, 3); }, "1B 28 41 03 00 61 02 03"},
        {"drawer 1 50/200", [](CCommand& c) { c.SendDrawerCommand(1, 50, 200); }, "1B 70 00 19 64"},
        {"drawer 2 51 ms", [](CCommand& c) { c.SendDrawerCommand(2, 51, 200); }, "1B 70 01 1A 64"},
        {"mark without correction", [](CCommand& c) { c.SendMarkCommand(0); }, "1B 4A 00 1D 0C"},
        {"mark forward", [](CCommand& c) { c.SendMarkCommand(5); }, "1B 4A 00 1D 0C 1D 41 00 05"},
        {"mark backward", [](CCommand& c) { c.SendMarkCommand(-5); }, "1B 4A 00 1D 0C 1D 41 01 05"},
        // The model's feed after cut is 0: every cut ends with ESC J 00.
        {"cut in place", [](CCommand& c) { c.SendCutCommand(0, 0x00); }, "1D 56 00 1B 4A 00"},
        {"cut with feed", [](CCommand& c) { c.SendCutCommand(1, 0x42); }, "1D 56 42 00 1B 4A 00"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A new device for each row keeps state held by the writer, such as the underline switch
        // tested further down, from leaking into the next row.
        TestDevice device;
        cases[i].call(device.command());
        EXPECT_EQ(device.take(), cases[i].bytes) << "row " << i << " (" << cases[i].what << ")";
    }
}

TEST(Command, UserCommandsUpTo128BytesAreSentAndLongerOnesRefused) {
    TestDevice device;
    // One byte more than the limit, so that the refused call below still gets a buffer as long as
    // the length it names.
    std::vector<BYTE> bytes(129, 0x41);
    device.command().SendUserCommand(bytes.data(), 128);
    // The 3 bytes on top of the 128 are the ESC J 00 that the writer adds after the user's bytes.
    EXPECT_EQ(device.out.size(), 128u + 3u);
    EXPECT_EQ(oemtest::hex({device.out.end() - 3, device.out.end()}), "1B 4A 00");
    device.out.clear();
    device.command().SendUserCommand(bytes.data(), 129);
    // A refusal is complete: no shortened data and no closing ESC J 00. The length 0 below is
    // treated the same way.
    EXPECT_TRUE(device.out.empty());
    device.command().SendUserCommand(bytes.data(), 0);
    EXPECT_TRUE(device.out.empty());
}

TEST(Command, RasterBlocksCarryTheirSizeCompressionAndShift) {
    TestDevice device;
    // 72 bytes x 256 rows of a pattern that does not compress.
    std::vector<BYTE> image(72 * 256);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = BYTE(i % 2 ? 0xAA : 0x55);
    // The numbers are the bytes per printed row, the bytes per source row, the rows and the bit
    // shift. In this call the first two are equal, so whole source rows are printed.
    ASSERT_TRUE(device.command().SendRasterImage(image.data(), 72, 72, 256, 0));
    // Stops the test here if the header is short, since the next check builds a range over the
    // first 8 bytes.
    ASSERT_GE(device.out.size(), 8u);
    // The fourth byte, 00, stands for uncompressed data. Then come the width 48 00 = 72 bytes and
    // the height 00 01 = 256 rows, both low byte first.
    EXPECT_EQ(oemtest::hex({device.out.begin(), device.out.begin() + 8}), "1D 76 30 00 48 00 00 01");
    EXPECT_EQ(device.out.size(), 8u + 72u * 256u);

    // A white block compresses.
    device.out.clear();
    std::vector<BYTE> white(16 * 10, 0);
    ASSERT_TRUE(device.command().SendRasterImage(white.data(), 16, 16, 10, 0));
    // 40 in the fourth header byte marks the data as compressed. The size check below compares
    // with the 8 + 160 bytes the block would take raw.
    EXPECT_EQ(device.out[3], 0x40);
    EXPECT_LT(device.out.size(), 8u + 160u);

    // A shift of 3 takes each output byte from bit 3 on; the last byte's low bits come from the next byte.
    device.out.clear();
    // First byte: 1F << 3 keeps F8, and E0 >> 5 adds 07, giving FF. Second byte: E0 << 3 keeps 00,
    // and FF >> 5 adds 07, giving 07. The third source byte is needed although only two bytes are
    // printed.
    const BYTE row[] = {0x1F, 0xE0, 0xFF, 0x00};
    ASSERT_TRUE(device.command().SendRasterImage(row, 2, 4, 1, 3));
    EXPECT_EQ(device.take(), "1D 76 30 00 02 00 01 00 FF 07");
    // Nothing is read past the bytes a row has.
    const BYTE edge[] = {0x01, 0x80};
    // The last argument says that a row has 2 readable bytes. 01 << 1 plus the top bit of 80 gives
    // 03; the second byte has no successor, so zero bits are shifted in and it becomes 00.
    ASSERT_TRUE(device.command().SendRasterImage(edge, 2, 2, 1, 1, 2));
    EXPECT_EQ(device.take(), "1D 76 30 00 02 00 01 00 03 00");
    EXPECT_FALSE(device.command().SendRasterImage(nullptr, 2, 2, 1, 0));
}

TEST(Command, ControlFontCodesAreCommandsAndSwitchThePrintModeOfText) {
    TestDevice device;
    const std::u16string codes = u"qXr";
    // The position, 16 = 10 00, is sent once before the codes. Then q switches underline on and r
    // switches it off, while X adds no bytes.
    device.command().OutputControlFont(0, codes.data(), DWORD(codes.size()), 16);
    EXPECT_EQ(device.take(), "1B 24 10 00 1B 2D 01 1B 2D 00");
    const std::u16string drawer = u"aQ5";
    device.command().OutputControlFont(0, drawer.data(), DWORD(drawer.size()), 0);
    EXPECT_EQ(device.take(), "1B 24 00 00 1B 70 01 19 19 1D 56 41 00 09");

    // Text between underline on and off has bit 7 in both print-mode bytes.
    const std::u16string on = u"q";
    // This run has no r after the q, so underline stays on in the writer when the call returns.
    // The text record below must go through the same device to see it.
    device.command().OutputControlFont(0, on.data(), 1, 0);
    // Drops the bytes of the q run, so that the last check sees the text alone.
    device.take();
    oemuni::DeviceFontRecord text;
    text.face = 1;
    text.chars = u"AB";
    text.position = RECTL{8, 0, 24, 24};
    text.background = text.position;
    EXPECT_TRUE(device.command().OutputFontData(text));
    // The print-mode byte 81 is bit 7 for the underline on top of the 01 of face 1. The second
    // mode command carries bit 7 as well.
    EXPECT_EQ(device.take(), "1B 24 08 00 1B 21 81 1C 21 81 41 42");
}

// The limit is the 432 dots that TestDevice sets as printable width. Characters from -20 in steps
// of 12 start at -20, -8, 4 and 16, so printing begins with C at 4. With 24-dot characters from
// 400, X ends at 424, but Y would end at 448.
TEST(Command, PrinterFontTextIsCutToThePrintWidth) {
    struct Case {
        ULONG face;
        LONG left;
        std::u16string text;
        const char* bytes;
    } const cases[] = {
        {4, 0, u"AB", "1B 24 00 00 1B 21 00 1C 21 00 41 42"},
        // 12-dot characters from -20: the first two lie left of the print area.
        {4, -20, u"ABCD", "1B 24 04 00 1B 21 00 1C 21 00 43 44"},
        // 24-dot characters from 400: only the first fits in 432.
        {5, 400, u"XYZ", "1B 24 90 01 1B 21 20 1C 21 04 58"},
        // Off the print area altogether: nothing.
        {1, 500, u"A", ""},
        // An id that is no printer font.
        {40, 0, u"A", ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TestDevice device;
        oemuni::DeviceFontRecord r;
        r.face = cases[i].face;
        r.chars = cases[i].text;
        // The box is 100 dots wide in every row, whatever the text length.
        r.position = r.background = RECTL{cases[i].left, 0, cases[i].left + 100, 24};
        device.command().OutputFontData(r);
        // The return value is not looked at; a row is judged by its bytes alone.
        EXPECT_EQ(device.take(), cases[i].bytes) << "row " << i;
    }
}

TEST(Command, BarcodeRunsPrintTheBarcodeCommandAtTheirPosition) {
    TestDevice device;
    // A margin other than 0 shows that the position is added to it: 8 + 40 = 48, the 30 00 of the
    // first command. The last command must put the margin back to 8, or whatever prints next would
    // be moved to the right.
    device.pdev.margins.left = 8;
    const std::u16string data = u"ABC123";
    // Face 15 is the CODE39 record (1D record 4).
    EXPECT_TRUE(device.command().OutputBarcode(4, data.data(), DWORD(data.size()), 40));
    const std::string bytes = device.take();
    EXPECT_TRUE(bytes.starts_with("1D 4C 30 00")) << bytes;
    EXPECT_TRUE(bytes.ends_with("1D 4C 08 00")) << bytes;
    // Only the presence of the barcode command between the two margin commands is checked, not its
    // parameters.
    EXPECT_NE(bytes.find("1D 6B"), std::string::npos) << bytes;
    // Data the symbology cannot take writes nothing.
    const std::u16string bad = u"12";
    // Two digits are too few for this record, which is EAN13. The refusal has to come before the
    // margin is changed, as the empty output below shows.
    EXPECT_FALSE(device.command().OutputBarcode(2, bad.data(), DWORD(bad.size()), 0));
    EXPECT_EQ(device.take(), "");
}

} // namespace
