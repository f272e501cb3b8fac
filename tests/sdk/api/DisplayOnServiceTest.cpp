// The customer display and label-file exports end to end: opened with the open export on a printer of a model
// with the display and label files, through the SDK client library and the SDK service to the printer
// emulator and its display. The bytes the printer received are the commands' frames and the label's raster
// command; registrations are verified through the display's own answers.

#include "ApiOnService.h"
#include "ApiTestModels.h"
#include "DisplayTransaction.h"
#include "FakeLabelService.h"
#include "KbxVqApi.h"

#include "platform/codepage/CodePage.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace apitest;

namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class DisplayOnService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(env_.failure(), "");
        // The served model's driver (the SDK library opens only printers of the series), with the display and
        // label files in the library's model list.
        rows_[0] = {u"DNL KBX576VQ", &model_.definition, 0};
        SetModelListForTesting(rows_);
        platform::PrinterInfo printer;
        printer.printerName = u"Display VQ";
        printer.driverName = u"DNL KBX576VQ";
        printer.portName = env_.port();
        ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), 0u);
        handle_ = OpenMonPrinterW(3, u"Display VQ");
        ASSERT_GE(handle_, 1) << "open type 3 on a model with the display";
    }
    void TearDown() override {
        if (handle_ > 0)
            CloseMonPrinter(handle_);
        SetModelListForTesting({});
    }
    // The bytes the printer received after from, once at least count of them arrived.
    Bytes receivedAfter(std::size_t from, std::size_t count) {
        env_.waitForBytes(from + count);
        const Bytes got = env_.received();
        return Bytes(got.begin() + std::ptrdiff_t(std::min(from, got.size())), got.end());
    }

    ApiOnService env_;
    SyntheticModel model_{true};
    std::array<ModelListEntry, 1> rows_{};
    int handle_ = 0;
};

TEST_F(DisplayOnService, ScreensRegistrationsAndMacrosThroughTheDisplay) {
    const int h = handle_;
    std::size_t from = env_.received().size();
    ASSERT_EQ(DispSelectTemplate(h, 1, -1), 0);
    ASSERT_EQ(DispSelectTemplateTextObject(h, 5), 0);
    ASSERT_EQ(DispSetTemplateTextColor(h, 0xFF8000), 0);
    ASSERT_EQ(DispSetTemplateTextSize(h, 2, 3), 0);
    ASSERT_EQ(DispShowTemplate(h, 0), 0);
    ASSERT_EQ(DispTurnOnScreen(h, 1), 0);
    // The worked examples: text object map 5, colour 0xFF8000 as FE00, scales 2 x 3 as 0x12.
    const Bytes screen = concat({frame({0x54, 0x50, 0x52, 0x01}), frame({0x54, 0x49, 0x53, 0x05}),
                                 frame({0x54, 0x43, 0x4C, 0x00, 0xFE}), frame({0x54, 0x53, 0x5A, 0x12}),
                                 frame({0x44, 0x50, 0x55, 0x00}), frame({0x44, 0x50, 0x2B})});
    EXPECT_EQ(hex(receivedAfter(from, screen.size())), hex(screen));

    const fs::path file = env_.root() / "screen.xml";
    kbxtest::writeFileBytes(file, {'<', 't', '/', '>'});
    const std::u16string path = platform::utf8ToUtf16(file.string());
    from = env_.received().size();
    ASSERT_EQ(DispRegisterTemplateW(h, 3, u"Menu", path.c_str()), 0);
    const Bytes registration = frame({0x54, 0x50, 0x57, 0x03, 'M', 'e', 'n', 'u', 0x00, '<', 't', '/', '>'});
    const Bytes got = receivedAfter(from, registration.size());
    ASSERT_GE(got.size(), registration.size());
    EXPECT_EQ(hex(Bytes(got.begin(), got.begin() + std::ptrdiff_t(registration.size()))), hex(registration));

    char16_t label[16] = {};
    int32_t len = 16;
    ASSERT_EQ(DispGetObjectLabelW(h, 1, 3, &len, label), 0);
    EXPECT_EQ(std::u16string(label), u"Menu");
    uint8_t list[128] = {};
    len = 128;
    ASSERT_EQ(DispGetRegisteredStateList(h, 1, &len, list), 0);
    EXPECT_EQ(list[3], 1);
    EXPECT_EQ(list[2], 0);
    ASSERT_EQ(DispUnregisterTemplate(h, 3), 0) << "the list no longer holds it";
    len = 128;
    ASSERT_EQ(DispGetRegisteredStateList(h, 1, &len, list), 0);
    EXPECT_EQ(list[3], 0);
    uint32_t free = 0;
    EXPECT_EQ(DispGetMemory(h, 1, &free), 0);
    EXPECT_EQ(free, 0x00100000u);
    EXPECT_EQ(DispInitializeMemoryArea(h, 1), 0) << "the completion answer of area 1 is 0x41";

    ASSERT_EQ(DispControlMacroRegistration(h, -1, 0), 0);
    ASSERT_EQ(DispSelectTemplate(h, 2, -1), 0);
    ASSERT_EQ(DispShowTemplate(h, 0), 0);
    ASSERT_EQ(DispControlMacroRegistration(h, 7, 1), 0);
    uint8_t body[64] = {};
    len = 64;
    ASSERT_EQ(DispGetMacroContent(h, 7, &len, body), 0);
    const Bytes macro = {0x04, 0x00, 0x54, 0x50, 0x52, 0x02, 0x04, 0x00, 0x44, 0x50, 0x55, 0x00};
    EXPECT_EQ(hex(Bytes(body, body + len)), hex(macro));
}

TEST_F(DisplayOnService, ALabelReachesThePrinterAsOneRasterCommand) {
    FakeLabelService service;
    service.width = 24;
    service.height = 3;
    service.rowByte = {0xFF, 0x00, 0x81};
    fs::create_directories(env_.root() / "C" / "labels");
    kbxtest::writeFileBytes(env_.root() / "C" / "labels" / "tag.kx", {'P', 'K'});
    const std::size_t from = env_.received().size();
    ASSERT_EQ(SelectKabrixFileW(handle_, u"C:\\labels\\tag.kx"), 0);
    ASSERT_EQ(PrintKabrixImageData(handle_, 10000, 0), 0);
    EXPECT_EQ(service.printer, u"Display VQ") << "the session's printer name goes with the request";
    const Bytes expected = {0x1B, 0x6A, 0x44, 0x1B, 0x4A, 0x05, 0x1B, 0x24, 0xCC, 0x00, 0x12, 0x3D,
                            0x01, 0x1D, 0x76, 0x30, 0x00, 0x03, 0x00, 0x03, 0x00, 0xFF, 0x00, 0x81,
                            0xFF, 0x00, 0x81, 0xFF, 0x00, 0x81, 0x1D, 0x0C, 0x1D, 0x56, 0x00};
    EXPECT_EQ(hex(receivedAfter(from, expected.size())), hex(expected));
}

} // namespace
