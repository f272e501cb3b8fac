// The Test Print page end to end: the utility's entry point opens its window for a printer of the
// series, the page composes a list and prints it through the device interface, the SDK client library
// and the SDK service, and the printer emulator puts it on paper.

#include "UtilityOnService.h"

#include "utility/printer/MainApp.h"
#include "utility/printer/MyListBox.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/PrinterUtilityApp.h"
#include "utility/printer/PrinterUtilityDlg.h"
#include "utility/printer/TestPrintDlg.h"

#include "CommLib/ErrorCodes.h"

#include "platform/codepage/CodePage.h"

#include "emulator/EmulatorDevice.h"

#include "PageBarcodes.h"
#include "TempRoot.h"
#include "WaitUntil.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

std::function<void(CTestPrintDlg&)> onPage;

int runPage(CPrinterUtilityDlg& dialog) {
    if (!dialog.OnInitDialog())
        return 0;
    if (auto* page = dynamic_cast<CTestPrintDlg*>(dialog.page(kPageTestPrint)); page && onPage)
        onPage(*page);
    dialog.close();
    return dialog.result();
}

class TestPrintOnService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(env_.failure(), "");
        SetUsesOwnMessageBoxes(false);
        SetMessageBoxPresenter([this](void*, std::u16string_view text, UINT) {
            shown_.emplace_back(text);
            return 1;
        });
        SetUtilityWindowRunner(&runPage);
    }
    void TearDown() override {
        SetUtilityWindowRunner(nullptr);
        SetMessageBoxPresenter(nullptr);
        onPage = nullptr;
    }
    template <class W> static W* c(CTestPrintDlg& page, int id) {
        return page.findChild<W*>(QString::number(id));
    }
    static void click(CTestPrintDlg& page, int id) { c<QAbstractButton>(page, id)->click(); }

    UtilityOnService env_;
    std::vector<std::u16string> shown_;
};

TEST_F(TestPrintOnService, AComposedListPrintsAsTextBarcodeAndImage) {
    std::size_t before = 0;
    onPage = [&](CTestPrintDlg& page) {
        auto* preset = c<QComboBox>(page, 1043);
        preset->setCurrentIndex(preset->findData(3));
        page.OnCbnSelchangeTpPresetCmb();
        c<QAbstractButton>(page, 1349)->setChecked(true);
        click(page, 1047);
        c<QLineEdit>(page, 1131)->setText(QStringLiteral("Hello"));
        click(page, 1039);
        auto* kind = c<QComboBox>(page, 1060);
        kind->setCurrentIndex(kind->findData(9));
        page.OnCbnSelchangeTpBarcodeCmb();
        click(page, 1080);
        click(page, 1039);
        c<QComboBox>(page, 1062)->setCurrentIndex(1);
        click(page, 1347);
        c<QAbstractButton>(page, 1352)->setChecked(true);
        click(page, 1332);
        ASSERT_EQ(page.workingList().Get_CmdCount(), 9);
        before = env_.env().received().size();
        click(page, 1020);
    };
    const PrinterUtilityParam p = env_.param(env_.model());
    EXPECT_EQ(DlgPrinterUtility(&p), 0);
    EXPECT_TRUE(shown_.empty()) << (shown_.empty() ? std::string() : platform::utf16ToUtf8(shown_.front()));

    // Hand decode of the stream: initialize first though the list box never showed it, then the commands in
    // their order.
    const Bytes hello = {'H', 'e', 'l', 'l', 'o', 0x0A};
    const Bytes upcA = {0x1D, 0x6B, 0x00, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '5', 0x00};
    const Bytes cut = {0x1D, 0x56, 0x42, 0x00};
    ASSERT_TRUE(env_.env().waitForBytes(before + 40));
    ASSERT_EQ(env_.env().waitForPages(1, 10s), 1);
    const Bytes sent = env_.receivedSince(before);
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 5), (Bytes{0x1B, 0x40, 0x1B, 0x61, 0x01}));
    EXPECT_TRUE(contains(sent, hello));
    EXPECT_TRUE(contains(sent, upcA));
    EXPECT_TRUE(contains(sent, {0x0A, 0x1D, 0x76, 0x30, 0x00, 48, 0, 96, 0}))
        << "image B's raster after a LF";
    EXPECT_EQ(Bytes(sent.end() - 4, sent.end()), cut);

    // The paper: the text above the barcode, the barcode above image B.
    const auto prn = kbxtest::readFileBytes(env_.env().labelFolder() / "label-0001.prn");
    kbxfixture::EmulatorDevice printer({});
    const auto pages = printer.print(prn);
    ASSERT_EQ(pages.size(), 1u);
    const kbxfixture::Bitmap& paper = pages[0].image;
    EXPECT_EQ(pages[0].notes, "");
    int firstInk = -1, frameTop = -1;
    for (int y = 0; y < paper.height && frameTop < 0; ++y) {
        int run = 0;
        for (int x = 0; x < paper.width; ++x)
            run += paper.black(x, y) ? 1 : 0;
        if (run && firstInk < 0)
            firstInk = y;
        if (run >= 384)
            frameTop = y;
    }
    ASSERT_GE(firstInk, 0);
    ASSERT_GT(frameTop, firstInk + 100) << "image B's frame comes under the text and the barcode";
    const auto codes = kbxtest::barcodesOn(paper.cropped(paper.width, frameTop));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].first, ZXing::BarcodeFormat::UPCA);
    EXPECT_EQ(codes[0].second, "012345678905");
}

TEST_F(TestPrintOnService, AnOfflinePrinterGetsNothingAndTheCodeIsShown) {
    std::size_t before = 0;
    onPage = [&](CTestPrintDlg& page) {
        CDevInterface& dev = *page.mainApp->devInterface;
        const std::uint8_t on[3] = {0x1D, 0x61, 0xFF};
        ASSERT_EQ(dev.WriteCmd(on, 3), 0);
        env_.env().setAutomaticStatus({0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}); // cover open
        kbxtest::waitUntil([&] { return dev.IsEnablePrintState() != 0; });
        before = env_.env().received().size();
        click(page, 1020);
    };
    const PrinterUtilityParam p = env_.param(env_.model());
    EXPECT_EQ(DlgPrinterUtility(&p), 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_.front(), MyMessageText(111));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(env_.receivedSince(before).empty());
}

} // namespace
