// The printer API library's label-file printing against the real label service: the library starts
// KbxVqKxm itself, sends the label file and the replacements, and prints the returned bitmap as one raster
// command. The stream it wrote is decoded again and its barcode read back.

#include "LabelServiceTestSupport.h"

#include "sdk/api/ApiModels.h"
#include "sdk/api/KbxVqApi.h"
#include "sdk/api/LabelFileClient.h"
#include "sdk/api/SdkEntryPoints.h"
#include "sdk/api/Session.h"

#include "CommLib/ProcessCtrl.h"
#include "PrintStreamDecoder.h"
#include "TempRoot.h"
#include "platform/kernel/KernelObjects.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace kxmtest;

namespace {

constexpr char16_t kPrinter[] = u"VQ Label Printer";
constexpr int kDpi = 203;

std::mutex g_lock;
std::vector<std::uint8_t> g_written;

DWORD writeOnly(DWORD, const char16_t* name, const void* in, DWORD length, DWORD* written, void*, DWORD,
                DWORD*, DWORD) {
    if (name)
        return ERROR_NOT_SUPPORTED;
    std::lock_guard held(g_lock);
    const auto* b = static_cast<const std::uint8_t*>(in);
    g_written.insert(g_written.end(), b, b + length);
    *written = length;
    return 0;
}

class ApiLabelPrint : public ::testing::Test {
protected:
    void SetUp() override {
        platform::PrinterInfo printer;
        printer.printerName = kPrinter;
        printer.driverName = u"DNL VQ Series";
        printer.portName = u"FILE:";
        printer.resolution = kDpi;
        ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), ERROR_SUCCESS);
        const ModelDefinition* served = ModelList()[0].definition;
        paper = *served->paper;
        paper.other2 = 1; // label files
        model = {served->device, served->option, &paper};
        table.DevIoCtrl = writeOnly;
        SetSdkEntryPointsForTesting(&table);
        ASSERT_EQ(ObjectCreate(1, 3, kPrinter, &model), 0u);
        g_written.clear();
    }
    void TearDown() override {
        CSession* s = nullptr;
        if (ObjectFetch(1, &s) == 0)
            ObjectDelete(1, s);
        SetSdkEntryPointsForTesting(nullptr);
        platform::KernelHandle exitEvent, exec;
        platform::createEvent(kLabelServiceExitEventName, true, false, exitEvent);
        platform::setEvent(exitEvent);
        if (platform::openMutex(u"Global\\KbxVqKxm_Exe", exec) == ERROR_SUCCESS) {
            const DWORD w = platform::waitForSingleObject(exec, 20000);
            EXPECT_TRUE(w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) << "the label service did not end";
            platform::releaseMutex(exec);
        }
        ResetLabelChannelForTesting();
    }

    kbxtest::TempRoot root;
    PaperRecord paper{};
    ModelDefinition model{};
    SdkEntryPoints table;
};

TEST_F(ApiLabelPrint, TheReplacedBarcodeIsPrinted) {
    auto label = makeLabel(40001);
    label->root->addObject(textObject(0, u"Old text", 10, 10, 250, 40).get(), false);
    label->root->addObject(barcodeObject(1, u"OLD-1", 10, 80, 260, 90).get(), false);
    const std::u16string path = writeLabelFile(*label, root.path() / "C" / "labels" / "shop.kx");

    ASSERT_EQ(SelectKabrixFileW(1, path.c_str()), 0);
    ASSERT_EQ(ReplaceKabrixTextDataW(1, 1, u"New text"), 0);
    ASSERT_EQ(ReplaceKabrixBarcodeDataW(1, 2, u"API-77"), 0);
    ASSERT_EQ(PrintKabrixImageData(1, 60000, 0), 0);

    std::vector<std::uint8_t> stream;
    {
        std::lock_guard held(g_lock);
        stream = g_written;
    }
    ASSERT_GT(stream.size(), 17u);
    EXPECT_EQ(stream[0], 0x1B) << "the label's feeds first";
    const kbxfixture::DecodedJob job = kbxfixture::decodeCurrentSeriesJob(stream);
    ASSERT_TRUE(job.ok()) << job.error << " at " << job.errorOffset;
    ASSERT_LT(job.find("GS v 0"), job.commands.size()) << job.commandText();
    LabelBitmap printed;
    ASSERT_TRUE(printed.reset(job.image.width, job.image.height));
    for (int y = 0; y < job.image.height; ++y)
        for (int x = 0; x < job.image.width; ++x)
            if (job.image.black(x, y))
                printed.setDot(x, y);
    EXPECT_EQ(decodeBarcode(printed), "API-77");

    // A second print reuses the running service.
    g_written.clear();
    ASSERT_EQ(ReplaceKabrixBarcodeDataW(1, 2, u"API-78"), 0);
    ASSERT_EQ(PrintKabrixImageData(1, 60000, 0), 0);
    ASSERT_GT(g_written.size(), 17u);
}

// A landscape label of each continuous type and of two die-cut types, one stored turned, prints with the
// stock's side across the head as the raster's width: the service finds each type among its own (a type it
// did not find would take the first type's turn and width).
TEST_F(ApiLabelPrint, EachLabelTypePrintsWithItsTurn) {
    struct Row {
        std::uint32_t labelTypeId;
        float width, length; // the type's stored sides in 1/300 inch (the continuous length is the label's)
        int acrossDots;      // the side across the head at 203 dpi
        const char* why;
    };
    const Row rows[] = {
        {48005, 685, 600, 685 * kDpi / 300, "58 mm liner-free tape: turned to run along the tape"},
        {48006, 472, 600, 472 * kDpi / 300, "40 mm liner-free tape"},
        {40001, 331, 1051, 331 * kDpi / 300, "28 x 89 mm address label: its 28 mm across the head"},
        {45601, 300, 638, 638 * kDpi / 300, "54 x 25.4 mm security label, stored turned: printed as drawn"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto label = makeLabel(rows[i].labelTypeId);
        label->width = rows[i].width;
        label->length = rows[i].length;
        label->root->addObject(textObject(0, u"Turn", 10, 10, 120, 30).get(), false);
        const std::u16string path =
            writeLabelFile(*label, root.path() / "C" / "labels" / ("type" + std::to_string(i) + ".kx"));
        g_written.clear();
        ASSERT_EQ(SelectKabrixFileW(1, path.c_str()), 0) << "row " << i;
        ASSERT_EQ(PrintKabrixImageData(1, 60000, 0), 0) << "row " << i;
        std::vector<std::uint8_t> stream;
        {
            std::lock_guard held(g_lock);
            stream = g_written;
        }
        const kbxfixture::DecodedJob job = kbxfixture::decodeCurrentSeriesJob(stream);
        ASSERT_TRUE(job.ok()) << "row " << i << ": " << job.error << " at " << job.errorOffset;
        EXPECT_NEAR(job.image.width, rows[i].acrossDots, 8) << "row " << i << ": " << rows[i].why;
    }
}

} // namespace
