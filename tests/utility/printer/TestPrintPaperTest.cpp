// What each barcode kind's test-print bytes put on the emulated printer's paper, read back with zxing, and
// the preset sets of the served model as the printer prints them.

#include "TestPrintListSupport.h"

#include "utility/printer/TestPrintOutput.h"

#include "CommLib/ModelDefinition.h"

#include "platform/codepage/CodePage.h"

#include "emulator/EmulatorDevice.h"

#include "PageBarcodes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ZXing::BarcodeFormat;

// Whether a linear code or a QR Code is on the page (without zxing's harder search, which trips over image
// B's squares).
bool hasCode(const kbxfixture::Bitmap& page) {
    // The page is copied into a larger white picture with 16 pixels on each side, because a reader
    // needs a quiet zone and a code may reach the edge of the paper.
    const int border = 16, w = page.width + 2 * border, h = page.height + 2 * border;
    std::vector<std::uint8_t> gray(std::size_t(w) * std::size_t(h), 255);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.black(x, y))
                gray[std::size_t(y + border) * std::size_t(w) + std::size_t(x + border)] = 0;
    ZXing::DecodeHints hints;
    hints.setFormats(BarcodeFormat::UPCA | BarcodeFormat::EAN13 | BarcodeFormat::Code39 |
                     BarcodeFormat::QRCode);
    return ZXing::ReadBarcode(ZXing::ImageView(gray.data(), w, h, ZXing::ImageFormat::Lum), hints).isValid();
}

// Turns the command list of the base fixture into printer bytes, which the tests give to an
// emulated printer to look at the paper instead of the bytes.
class TestPrintPaper : public TestPrintListTest {
protected:
    // The list's bytes as one job, as the page sends them.
    Bytes job() const {
        Bytes all;
        for (int i = 0; i < list_.Get_CmdCount(); ++i) {
            Bytes one;
            const TestPrintCmdItem& item = list_.items()[std::size_t(i)];
            // Image B is fetched as a whole from the list under id 104, the other commands through
            // bytesOf. The first call passes no buffer and yields the size, the second fills the
            // buffer.
            if (item.CmdType == TP_CMD_IMAGE && item.IntVal == 2) {
                std::uint32_t size = 0;
                EXPECT_EQ(list_.Get_BinData(104, nullptr, size), 0);
                one.resize(size);
                EXPECT_EQ(list_.Get_BinData(104, one.data(), size), 0);
            } else {
                one = bytesOf(i);
            }
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    }
};

TEST_F(TestPrintPaper, EachBarcodeKindDecodesFromThePaper) {
    // Kinds 7 and 8 carry a 13-digit code followed by an add-on of 2 or 5 digits: 490123456789401
    // is 4901234567894 and 01. The expected text is the main code only, so the decoded text is
    // compared by its beginning.
    struct Row {
        int kind;
        const char16_t* value;
        BarcodeFormat format;
        const char* text;
    } rows[] = {
        {9, u"012345678905", BarcodeFormat::UPCA, "012345678905"},
        {6, u"4901234567894", BarcodeFormat::EAN13, "4901234567894"},
        {5, u"49012347", BarcodeFormat::EAN8, "49012347"},
        {1, u"ABC012", BarcodeFormat::Code39, "ABC012"},
        {2, u"012345", BarcodeFormat::ITF, "012345"},
        {0, u"A012345A", BarcodeFormat::Codabar, "012345"}, // zxing leaves out the start and stop
        {7, u"490123456789401", BarcodeFormat::EAN13, "4901234567894"},
        {8, u"490123456789401234", BarcodeFormat::EAN13, "4901234567894"},
        {12, u"ABC0123456789", BarcodeFormat::QRCode, "ABC0123456789"},
        {11, u"ABC0123456789", BarcodeFormat::PDF417, "ABC0123456789"},
        {17, u"ABC0123456789", BarcodeFormat::DataMatrix, "ABC0123456789"},
        {22, u"Sample Data", BarcodeFormat::Aztec, "Sample Data"},
        {13, u"1491234567890", BarcodeFormat::DataBar, "1491234567890"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // List and printer start afresh for each row, so no setting or code of an earlier kind can
        // reach this page.
        list_.DelAll_Cmd();
        ASSERT_EQ(add(TP_CMD_PRINTER_INIT), 0);
        ASSERT_EQ(add(TP_CMD_POS, {{u"PRO_INT_TP_POS", u"1"}}), 0);
        ASSERT_EQ(add(TP_CMD_BARCODE,
                      {{u"PRO_INT_TP_BARCODE_TYPE", platform::utf8ToUtf16(std::to_string(rows[i].kind))},
                       {u"PRO_STR_TP_BARCODE_VAL", rows[i].value}}),
                  0)
            << "row " << i;
        ASSERT_EQ(add(TP_CMD_LF), 0);
        // The cut ends the page; one cut in the job is why exactly one page is expected.
        ASSERT_EQ(add(TP_CMD_CUT), 0);
        kbxfixture::EmulatorDevice printer({});
        const auto pages = printer.print(job());
        ASSERT_EQ(pages.size(), 1u) << "row " << i;
        // An empty note text means that the emulator had nothing to remark on the job. It is
        // checked before the picture, since it explains a missing code better.
        EXPECT_EQ(pages[0].notes, "") << "row " << i << " kind " << rows[i].kind;
        const auto codes = kbxtest::barcodesOn(pages[0].image);
        // Exactly one code may be found: a second reading of the same bars in another format would
        // fail here too.
        ASSERT_EQ(codes.size(), 1u) << "row " << i << " kind " << rows[i].kind;
        EXPECT_EQ(codes[0].first, rows[i].format) << "row " << i << " kind " << rows[i].kind;
        EXPECT_TRUE(codes[0].second.starts_with(rows[i].text))
            << "row " << i << " kind " << rows[i].kind << ": " << codes[0].second;
    }
}

TEST_F(TestPrintPaper, TheServedModelsPresetsPrintWhole) {
    const ModelDefinition* model = FindModelDefinition(u"DNL KBX576VQ");
    // Preset 3, the user's own list, has no fixed content and is left out. The list is not emptied
    // between presets: if Set_PresetCmd appended, the second job would hold two cuts and give two
    // pages.
    for (int kind : {0, 1, 2}) {
        ASSERT_EQ(list_.Set_PresetCmd(kind, model), 0) << "preset " << kind;
        kbxfixture::EmulatorDevice printer({});
        const auto pages = printer.print(job());
        ASSERT_EQ(pages.size(), 1u) << "preset " << kind << ": one page, ended by its cut";
        EXPECT_EQ(pages[0].notes, "") << "preset " << kind;
        EXPECT_TRUE(hasCode(pages[0].image)) << "preset " << kind;
    }
}

} // namespace
