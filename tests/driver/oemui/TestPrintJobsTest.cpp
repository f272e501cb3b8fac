// The test prints of the Font and Watermark pages: their bytes, the RAW document around them, and the jobs
// as the printer emulator takes them.

#include "FontPageFixture.h"

#include "driver/oemui/CDlg1DBarcode.h"
#include "driver/oemui/CDlgQRMControlA.h"
#include "driver/oemui/CmdFunc.h"
#include "driver/oemui/ControlAStore.h"

#include "CommLib/BarcodeData.h"

#include "EmulatorRun.h"
#include "PrintStreamDecoder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace fonttest;

namespace {

// Together with hex() this gives the driver's output and the expected text the same vector type,
// as kbxtest::firstDifference compares two of them and the tests expect an empty string when they
// are equal.
std::vector<unsigned char> bytesOf(const std::vector<BYTE>& v) {
    return {v.begin(), v.end()};
}

std::vector<unsigned char> hex(const char* text) {
    const auto b = kbxfixture::bytesFromHex(text);
    return {b.begin(), b.end()};
}

} // namespace

// Checks the builder alone, without a printer. The 06 00 after 1D 28 4C is a low-byte-first count
// of the six bytes that follow (30 45, the two key codes, 01 01), so other keys change two bytes
// and never the length. The short form is 2 + 11 + 3 = 16 bytes; with the text it is 8 + 22 + 14 =
// 44.
TEST(TestPrintJobs, NvWatermarkBytes) {
    struct Row {
        BYTE k1, k2;
        BOOL info;
        const char* expected;
        const char* source;
    };
    static const Row rows[] = {
        {'A', '1', FALSE, "1B 40 1D 28 4C 06 00 30 45 41 31 01 01 1B 4A A8", "the 16 bytes without text"},
        {'A', '1', TRUE,
         "1B 40 1B 61 00 1B 21 00 4B 65 79 63 6F 64 65 3A 20 41 31 20 28 20 34 31 20 33 31 20 29 0A "
         "1D 28 4C 06 00 30 45 41 31 01 01 1B 4A A8",
         "initialise, left, font A, \"Keycode: A1 ( 41 31 )\\n\", then the 14 command bytes"},
        {' ', '9', FALSE, "1B 40 1D 28 4C 06 00 30 45 20 39 01 01 1B 4A A8", "the first and last key codes"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(kbxtest::firstDifference(hex(rows[i].expected),
                                           bytesOf(NvImageTestBytes(rows[i].k1, rows[i].k2, rows[i].info))),
                  "")
            << "row " << i << ": " << rows[i].source;
}

TEST(TestPrintJobs, ImageHeaderStaysWithinItsJob) {
    ImageTestInfo info;
    const std::u16string path = u"/home/user/logo.bmp";
    std::copy(path.begin(), path.end(), info.path.begin());
    info.imageWidth = 200;
    info.imageHeight = 100;
    info.printWidth = 400;
    info.printHeight = 200;
    info.scale = 200;
    const auto bytes = ImageTestHeaderBytes(info);
    const std::string text(bytes.begin(), bytes.end());
    // The explicit length of 8 matters: the prefix holds zero bytes, and a string made from the
    // bare literal would end before the first one, after four bytes.
    EXPECT_EQ(text.substr(0, 8), std::string("\x1B\x40\x1B\x61\x00\x1B\x21\x00", 8));
    EXPECT_NE(text.find("Image file: /home/user/logo.bmp\n"), std::string::npos);
    EXPECT_NE(text.find("Original image: Width: 200 dot, Height: 100 dot\n"), std::string::npos);
    EXPECT_NE(text.find("Scale: 200 %\n"), std::string::npos);

    // The longest path the field can hold: every element filled, then the last one set back to the
    // terminator. The sizes and the scale set above stay in place, so the bound covers the whole
    // header and not just the path.
    info.path.fill(u'x');
    info.path.back() = 0;
    EXPECT_LE(ImageTestHeaderBytes(info).size(), 520u) << "a path of 259 characters";
}

TEST(TestPrintJobs, RefusedCallsSendNothing) {
    EXPECT_EQ(Send_Cmd(nullptr, kJobNvWatermark, nullptr, 0, nullptr), 107u);
    EXPECT_EQ(Print_NvImageFunc(nullptr, 'A', '1', FALSE), 107u);
    // A handle that was never opened is not null, so it passes the check that gives 107 and fails
    // later, at the document, with 202.
    platform::PrinterHandle closed;
    const BYTE b[] = {0x1B, 0x40};
    EXPECT_EQ(Send_Cmd(&closed, kJobNvWatermark, b, 2, nullptr), 202u) << "the spooler refuses the document";

    std::vector<BYTE> command;
    DWORD size = 0;
    // The last error is cleared first, so that the code read below can only come from this call
    // and not from the refused calls before it.
    SetLastError(0);
    EXPECT_FALSE(GetBarcodeCommandWrap(nullptr, nullptr, nullptr, u"1", 1, &command, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(command.empty());
    // Three pairs go in; 41 and 42 count and 4G does not, which leaves 2.
    EXPECT_EQ(StringToHexWrap(u"41 4G 42"), 2u) << "a pair with a non-digit second gives nothing";
}

TEST(TestPrintJobs, HexTextsOfCommands) {
    // Lower-case digits are accepted (1b gives 0x1B), zz gives no byte, and the single 3 at the
    // end has no partner and is dropped.
    EXPECT_EQ(StringToHexT(u"0A 1b zz 3"), (std::vector<BYTE>{0x0A, 0x1B})) << "skipped, dropped, odd digit";
    const BYTE bytes[] = {0x00, 0xFF};
    // Each byte becomes two upper-case digits and a space, the last one included.
    EXPECT_EQ(HexToString(bytes, 2), u"00 FF ");
    int scale = 0, width = 388, height = 100;
    Get_NewUISize(6, 400, &scale, &width, &height);
    EXPECT_EQ(scale, 1000) << "width and margins equal to the room: the fit test is strict";
    EXPECT_EQ(width, 388);
    // Only the width is set again; the height is still 100 from the first call, which scaled by
    // 1000 thousandths. At 800 thousandths 488 becomes 390.4, kept as 390, and 100 becomes 80.
    width = 488;
    Get_NewUISize(6, 400, &scale, &width, &height);
    EXPECT_EQ(scale, 800);
    EXPECT_EQ(width, 390);
    EXPECT_EQ(height, 80);
}

// The Font page's test prints and the Watermark page's NV test, printed on the emulator behind a spooler
// printer: the bytes the printer takes are the ones the driver defines.
class TestPrintAtEmulator : public FontPageTest {};

// The three jobs share one emulator, which numbers what it takes from 1. The order therefore
// matters: a job added before another shifts the label number and file name that the later checks
// use.
TEST_F(TestPrintAtEmulator, PagesPrintTheirTestJobs) {
    const auto labels = root->path() / "labels";
    kbxtest::EmulatorRun emulator(labels);
    ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
    addPrinter(emulator.printPort());

    // 1D barcode, slot 1 (UPC-A), position Center, info OFF.
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(57);
    auto* center = control<QRadioButton>(1252);
    ASSERT_NE(center, nullptr);
    center->click();
    control<QPushButton>(1265)->click();
    std::vector<BYTE> command;
    DWORD size = 0;
    // The expected command comes from the driver's own builder, so this part checks what the page
    // puts around a barcode (initialise, line feed, centre, then the closing feed) and not the
    // encoding of the barcode itself.
    ASSERT_TRUE(
        GetBarcodeCommand(&state.workOemDm.barcodes1D[0], nullptr, u"012345678905", 12, &command, &size));
    std::vector<unsigned char> expected = hex("1B 40 0A 1B 61 01");
    // Only the first size bytes belong to the command, so the vector's own length is not used.
    expected.insert(expected.end(), command.begin(), command.begin() + size);
    expected.push_back(0x1B);
    expected.push_back(0x4A);
    expected.push_back(0xA8);
    // The wait must come before the file is read, because the job reaches the emulator through the
    // spooler and not within the click.
    ASSERT_FALSE(emulator.waitForLabel(1).empty());
    EXPECT_EQ(kbxtest::firstDifference(expected, kbxtest::readFileBytes(labels / "label-0001.prn")), "");

    // ControlA: the command of code 0x41 as it is stored (a line of text and a cut, so that paper comes out).
    const std::u16string path = ControlAStore::KeyPath(&printer);
    ASSERT_FALSE(path.empty());
    ControlAStore::Update rows;
    // Rows are indexed by code minus 0x20, so code 0x41 is row 0x21, or 33. The table row selected
    // below uses the same offset.
    rows[0x41 - 0x20] = std::vector<BYTE>{0x41, 0x42, 0x0A, 0x1D, 0x56, 0x00};
    ASSERT_EQ(ControlAStore::Save(path, rows), ERROR_SUCCESS);
    // The page is opened again only after the save, so that it starts from the stored command; the
    // run button is expected to be enabled for a row that has one.
    ASSERT_TRUE(openPage(kDlgFont));
    showItem(59);
    auto* list = control<QTableWidget>(1089);
    ASSERT_NE(list, nullptr);
    list->selectRow(0x41 - 0x20);
    auto* run = control<QPushButton>(1083);
    ASSERT_TRUE(run->isEnabled());
    run->click();
    ASSERT_FALSE(emulator.waitForLabel(2).empty());
    // A stored command goes out exactly as saved: no 1B 40 in front and no closing feed, unlike
    // the barcode and NV jobs.
    EXPECT_EQ(
        kbxtest::firstDifference(hex("41 42 0A 1D 56 00"), kbxtest::readFileBytes(labels / "label-0002.prn")),
        "");

    // The NV watermark test with its key code line.
    ASSERT_EQ(Print_NvImageFunc(&printer, 'A', '1', TRUE), 0u);
    ASSERT_FALSE(emulator.waitForLabel(3).empty());
    // These are the bytes of the second row of NvWatermarkBytes, so the spooler document adds
    // nothing to what the builder made.
    EXPECT_EQ(kbxtest::firstDifference(
                  hex("1B 40 1B 61 00 1B 21 00 4B 65 79 63 6F 64 65 3A 20 41 31 20 28 20 34 31 "
                      "20 33 31 20 29 0A 1D 28 4C 06 00 30 45 41 31 01 01 1B 4A A8"),
                  kbxtest::readFileBytes(labels / "label-0003.prn")),
              "");
}
