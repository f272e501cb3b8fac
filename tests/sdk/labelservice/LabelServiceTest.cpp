// The label service end to end: the real KbxVqKxm started by the launcher role of the channel in a private
// root, requests written by a client as the printer API library writes them, the replies checked by
// structure (image records, ink boxes, decoded barcodes) and against the label drawer's own print canvas.

#include "LabelServiceTestSupport.h"

#include "CommLib/ProcessCtrl.h"
#include "CommLib/SharedMem.h"
#include "Models/Common/KbxImageProcessor.h"
#include "TempRoot.h"
#include "app/render/CWinPictureLabelObject.h"
#include "platform/codepage/CodePage.h"
#include "platform/kernel/KernelObjects.h"
#include "platform/paths/KnownFolders.h"
#include "platform/spooler/Spooler.h"
#include "sdk/labelservice/CKBXApp.h"
#include "tests/platform/kernel/ChildProcess.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <mutex>

using namespace kbxtest;
using namespace kxmtest;
using namespace platform;

namespace {

constexpr char16_t kPrinter[] = u"VQ Label Printer";
constexpr int kDpi = 203;
constexpr DWORD kBudget = 20000;

// The services a launcher started, each a child of the test, in start order.
struct Services {
    std::mutex lock;
    std::vector<ChildProcess> started;
    pid_t last() {
        std::lock_guard<std::mutex> g(lock);
        return started.empty() ? -1 : started.back().pid();
    }
};

DWORD startService(std::uintptr_t argument) {
    auto* services = reinterpret_cast<Services*>(argument);
    ChildProcess child = ChildProcess::start("KbxVqKxm", {});
    if (!child.started())
        return ERROR_FILE_NOT_FOUND;
    std::lock_guard<std::mutex> g(services->lock);
    services->started.push_back(std::move(child));
    return ERROR_SUCCESS;
}

bool waitUntilFree(const char16_t* mutexName, DWORD timeoutMs) {
    KernelHandle exec;
    if (openMutex(mutexName, exec) != ERROR_SUCCESS)
        return false;
    const DWORD w = waitForSingleObject(exec, timeoutMs);
    if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED)
        return false;
    releaseMutex(exec);
    return true;
}

// The user's channel objects as the printer API library creates them, a printer of 203 dpi, and a client
// whose launcher starts the real service.
class LabelService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CProcessCtrl::CreateInstanceBoss(kLabelServiceBaseName), ERROR_SUCCESS);
        ASSERT_EQ(CSharedMem::CreateInstanceBoss(kLabelServiceBaseName, kShmDataSize, creator),
                  ERROR_SUCCESS);
        PrinterInfo printer;
        printer.printerName = kPrinter;
        printer.driverName = u"DNL VQ Series";
        printer.portName = u"FILE:";
        printer.resolution = kDpi;
        ASSERT_EQ(spoolerBackend().setPrinter(printer), ERROR_SUCCESS);
        ASSERT_EQ(CProcessCtrl::CreateInstance(kLabelServiceBaseName, startService, std::uintptr_t(&services),
                                               kBudget, launcher),
                  ERROR_SUCCESS);
        ASSERT_EQ(CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, launcher.get(), client),
                  ERROR_SUCCESS);
        labels = root.path() / "C" / "labels";
    }
    void TearDown() override {
        client.reset();
        KernelHandle exitEvent;
        createEvent(kLabelServiceExitEventName, true, false, exitEvent);
        setEvent(exitEvent);
        EXPECT_TRUE(waitUntilFree(u"Global\\KbxVqKxm_Exe", kBudget)) << "a label service did not end";
        for (ChildProcess& s : services.started)
            s.wait();
        launcher.reset();
        creator.reset();
        CProcessCtrl::DestroyBoss();
    }

    // A label of two texts and a Code 128 barcode (ids 1, 2 and 3), written as a label file.
    std::unique_ptr<Label> sampleLabel(std::uint32_t labelTypeId, const char* file) {
        auto label = makeLabel(labelTypeId);
        label->root->addObject(textObject(0, u"First text", 10, 10, 250, 40).get(), false);
        label->root->addObject(barcodeObject(1, u"OLD-1", 10, 80, 260, 90).get(), false);
        label->root->addObject(textObject(2, u"Second text", 10, 200, 250, 40).get(), false);
        path = writeLabelFile(*label, labels / file);
        return label;
    }

    Request request(std::vector<Replace> replaces = {}) const {
        return Request{path, kPrinter, std::move(replaces)};
    }

    TempRoot root;
    std::unique_ptr<CSharedMem> creator;
    Services services;
    std::unique_ptr<CProcessCtrl> launcher;
    std::unique_ptr<CSharedMem> client;
    std::filesystem::path labels;
    std::u16string path;
};

TEST_F(LabelService, RendersTheLabelWithReplacedData) {
    auto label = sampleLabel(40001, "sample.kx");
    Reply reply;
    ASSERT_EQ(exchange(*client,
                       request({{kReplaceText, 1, u"Replaced text"}, {kReplaceBarcodeData, 2, u"NEW-42"}}),
                       reply, kBudget),
              ERROR_SUCCESS);
    ASSERT_EQ(reply.result, 0u);
    EXPECT_EQ(reply.written, 1u) << "the reply's head is written";
    EXPECT_EQ(reply.printer, kPrinter);
    EXPECT_EQ(reply.labelTypeId, 40001u);
    EXPECT_EQ(reply.bitmapType, 0);
    EXPECT_EQ(reply.planes, 1);
    EXPECT_EQ(reply.bitsPerPixel, 1);
    // Landscape on a label type that is not turned: the image is turned, the label's width across the head.
    EXPECT_EQ(reply.image.width, int(kLabelWidth * kDpi / 300));
    EXPECT_EQ(reply.image.height, int(kLabelLength * kDpi / 300));
    EXPECT_EQ(reply.length, 576u + std::uint32_t(reply.image.byteCount()));
    // Bits past the width and the pad byte are clear.
    const int b = LabelBitmap::pixelBytes(reply.image.width);
    for (int y = 0; y < reply.image.height; ++y) {
        const std::uint8_t* row = reply.image.rows.data() + std::size_t(y) * reply.image.bytesPerRow;
        if (reply.image.width % 8) {
            ASSERT_EQ(row[b - 1] & (0xFF >> (reply.image.width % 8)), 0) << "row " << y;
        }
        for (int i = b; i < reply.image.bytesPerRow; ++i)
            ASSERT_EQ(row[i], 0) << "row " << y;
    }
    EXPECT_EQ(decodeBarcode(reply.image), "NEW-42");
    // The first start wrote the embedded packages into the service's own data folder.
    const std::filesystem::path data = root.path() / "AppData" / "Roaming" / "KbxVqKxm";
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "PaperType" / "48005.kxd"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "Decoration"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "Default"));

    // The label drawer's canvas of the same label with the same data, turned as the service turns it.
    auto* first = dynamic_cast<CWinTextLabelObject*>(label->root->objectAt(0));
    auto* barcode = dynamic_cast<CWinBarcodeLabelObject*>(label->root->objectAt(1));
    ASSERT_TRUE(first && barcode);
    first->ReplaceTextData({u"Replaced text"});
    barcode->kindProperty()->data.assign(u"NEW-42");
    const LabelBitmap expected = drawerImage(*label, kDpi, true);
    ASSERT_EQ(expected.width, reply.image.width);
    ASSERT_EQ(expected.height, reply.image.height);
    EXPECT_TRUE(expected.rows == reply.image.rows) << "the reply differs from the drawer's print canvas";
}

// One service serves request after request from the same file: symbols made for earlier requests serve a
// later one only for the same data, never for other data of the same length.
TEST_F(LabelService, EveryRequestShowsItsOwnDataAfterOthers) {
    auto label = sampleLabel(40001, "sample.kx");
    const char16_t* const values[] = {u"NEW-41", u"NEW-42", u"OLD-1", u"NEW-41"};
    std::vector<LabelBitmap> images;
    for (const char16_t* value : values) {
        Reply reply;
        ASSERT_EQ(exchange(*client, request({{kReplaceBarcodeData, 2, value}}), reply, kBudget),
                  ERROR_SUCCESS);
        ASSERT_EQ(reply.result, 0u);
        EXPECT_EQ(decodeBarcode(reply.image), platform::utf16ToUtf8(value));
        images.push_back(std::move(reply.image));
    }
    EXPECT_FALSE(images[0].rows == images[1].rows) << "other data of the same length";
    EXPECT_TRUE(images[0].rows == images[3].rows) << "the same data again";
    // With no replacement the label's own data is drawn, as the drawer draws the file's label.
    Reply reply;
    ASSERT_EQ(exchange(*client, request(), reply, kBudget), ERROR_SUCCESS);
    ASSERT_EQ(reply.result, 0u);
    EXPECT_EQ(decodeBarcode(reply.image), "OLD-1");
    EXPECT_TRUE(reply.image.rows == images[2].rows);
}

// Every refusal is answered in the result field, and the service serves the next request.
TEST_F(LabelService, RefusedRequestsAreAnsweredAndServingGoesOn) {
    auto label = sampleLabel(40001, "sample.kx");
    const std::u16string good = path;
    const std::u16string exactly259(259, u'a'), over259(260, u'a');
    writeZip(labels / "two.kx", {{"A/Label.bin", "x"}, {"B/Label.bin", "x"}});
    const std::u16string twoEntries = platform::toWindowsPath(labels / "two.kx");
    const std::u16string version2 = writeLabelFile(*label, labels / "version2.kx", 2);
    struct Row {
        const char* name;
        Request request;
        DWORD result;
    };
    const Row rows[] = {
        {"empty path", {u"", kPrinter, {}}, 2},
        {"path of 260 characters", {over259, kPrinter, {}}, 2},
        {"path of 259 characters, no such file", {exactly259, kPrinter, {}}, 2},
        {"a folder", {platform::toWindowsPath(labels), kPrinter, {}}, 2},
        {"archive of two top-level entries", {twoEntries, kPrinter, {}}, 2},
        {"Label.bin of version 2", {version2, kPrinter, {}}, 2},
        {"payload beyond the request", {good, kPrinter, {{kReplaceText, 1, u"x"}}, 1, 0x600000}, 24},
        {"no object of that id", {good, kPrinter, {{kReplaceText, 9, u"x"}}}, 87},
        {"id of a text, kind barcode", {good, kPrinter, {{kReplaceBarcodeData, 1, u"x"}}}, 87},
        {"text without data", {good, kPrinter, {{kReplaceText, 1, u"", false}}}, 13},
        {"unknown printer", {good, u"No Such Printer", {}}, 1804},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        Reply reply;
        ASSERT_EQ(exchange(*client, rows[i].request, reply, kBudget), ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(reply.result, rows[i].result) << "row " << i << ": " << rows[i].name;
        EXPECT_EQ(reply.written, 1u) << "row " << i;
    }
    // A head that was not written gets no reply head, while the channel still hands back a reply.
    Request unwritten = request();
    unwritten.writtenFlag = 0;
    Reply reply;
    ASSERT_EQ(exchange(*client, unwritten, reply, kBudget), ERROR_SUCCESS);
    EXPECT_EQ(reply.written, 0u);
    EXPECT_EQ(reply.result, 0xFFFFFFFFu);

    ASSERT_EQ(exchange(*client, request(), reply, kBudget), ERROR_SUCCESS);
    EXPECT_EQ(reply.result, 0u) << "the service still serves";
    EXPECT_EQ(decodeBarcode(reply.image), "OLD-1");
    EXPECT_EQ(services.started.size(), 1u) << "one service served every request";
}

// A picture stored in the label takes the image file of its entry; a picture linked to an image file is not
// read, so it is not drawn.
TEST_F(LabelService, PicturesStoredInTheLabelAreReplacedLinkedOnesAreNotDrawn) {
    const std::filesystem::path png = labels / "black.png";
    std::filesystem::create_directories(labels);
    QImage black(60, 30, QImage::Format_RGB32);
    black.fill(Qt::black);
    ASSERT_TRUE(black.save(QString::fromStdString(png.string())));
    auto picture = [](std::uint32_t number, int source, float x) {
        auto o = RefPtr<CWinPictureLabelObject>::adopt(new CWinPictureLabelObject);
        auto property = std::make_unique<PictureProperty>();
        property->imageSource = source;
        o->property = std::move(property);
        o->SetPosition(x, 10, 1);
        o->width = 100;
        o->height = 50;
        o->objectNumber = number;
        const std::vector<std::uint8_t> white(16 * 8, 255);
        o->setImageData(white.data(), std::uint32_t(white.size()), 16, 8, KbxImageProcessor::kFormatGray);
        return o;
    };
    auto label = makeLabel(40001);
    label->root->addObject(picture(0, 0, 10).get(), false);
    auto linked = picture(1, 1, 200);
    linked->imagePath.assign(platform::toWindowsPath(png).c_str());
    label->root->addObject(linked.get(), false);
    path = writeLabelFile(*label, labels / "pictures.kx");

    Reply reply;
    ASSERT_EQ(exchange(*client, request(), reply, kBudget), ERROR_SUCCESS);
    ASSERT_EQ(reply.result, 0u);
    EXPECT_TRUE(inkBox(reply.image).empty()) << "a white stored image, and a linked one not drawn";

    const std::u16string file = platform::toWindowsPath(png);
    ASSERT_EQ(exchange(*client, request({{kReplaceImageFile, 1, file}, {kReplaceImageFile, 2, file}}), reply,
                       kBudget),
              ERROR_SUCCESS);
    ASSERT_EQ(reply.result, 0u);
    // Turned clockwise: the stored picture (x 10 to 110, y 10 to 60 at 96 per inch) lies at the right edge.
    const Box ink = inkBox(reply.image);
    ASSERT_FALSE(ink.empty());
    const double scale = kDpi / 96.0;
    EXPECT_GE(ink.top, int(10 * scale) - 1);
    EXPECT_LE(ink.bottom, int(110 * scale) + 1) << "nothing of the linked picture further along";
    EXPECT_GE(ink.right, reply.image.width - int(60 * scale) - 1);

    ASSERT_EQ(exchange(*client, request({{kReplaceImageFile, 1, file + u".missing"}}), reply, kBudget),
              ERROR_SUCCESS);
    EXPECT_EQ(reply.result, 13u) << "an image file that does not load";
}

// Continuous paper is cut after the last printed row, keeping 163 rows at least. A landscape label is turned,
// so an object's x runs along the paper.
TEST_F(LabelService, ContinuousPaperIsCut) {
    auto label = makeLabel(48005);
    label->root->addObject(textObject(0, u"Top", 10, 10, 200, 30).get(), false);
    path = writeLabelFile(*label, labels / "continuous.kx");
    Reply reply;
    ASSERT_EQ(exchange(*client, request(), reply, kBudget), ERROR_SUCCESS);
    ASSERT_EQ(reply.result, 0u);
    EXPECT_EQ(reply.image.height, kMinimumContinuousRows);
    EXPECT_EQ(reply.length, 576u + std::uint32_t(reply.image.byteCount()));
    EXPECT_FALSE(inkBox(reply.image).empty());

    label->root->addObject(textObject(1, u"Far", 280, 10, 90, 30).get(), false);
    path = writeLabelFile(*label, labels / "continuous2.kx");
    ASSERT_EQ(exchange(*client, request(), reply, kBudget), ERROR_SUCCESS);
    ASSERT_EQ(reply.result, 0u);
    const Box ink = inkBox(reply.image);
    EXPECT_EQ(reply.image.height, ink.bottom + 1) << "cut right after the last printed row";
    EXPECT_GT(reply.image.height, kMinimumContinuousRows);
}

// The image is turned for a landscape label and doubled (the second copy half-turned) for the doubled layout,
// each copy the label drawer's print canvas.
TEST_F(LabelService, TurnAndDoublingFollowTheLabel) {
    struct Row {
        int orientation, form;
        bool turned;
    };
    const Row rows[] = {{1101, 1201, true}, {1102, 1201, false}, {1102, 1202, false}, {1101, 1202, true}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto label = makeLabel(40001, rows[i].orientation, rows[i].form);
        label->root->addObject(textObject(0, u"Corner", 10, 10, 150, 30).get(), false);
        label->root->addObject(barcodeObject(1, u"TURN-1", 10, 50, 220, 70).get(), false);
        path = writeLabelFile(*label, labels / ("turn" + std::to_string(i) + ".kx"));
        Reply reply;
        ASSERT_EQ(exchange(*client, request(), reply, kBudget), ERROR_SUCCESS) << "row " << i;
        ASSERT_EQ(reply.result, 0u) << "row " << i;
        const LabelBitmap single = drawerImage(*label, kDpi, rows[i].turned);
        if (rows[i].form == 1201) {
            EXPECT_TRUE(reply.image.width == single.width && reply.image.rows == single.rows) << "row " << i;
            continue;
        }
        LabelBitmap half;
        ASSERT_TRUE(TurnHalf(single, half));
        const int w = single.width, h = single.height;
        ASSERT_EQ(reply.image.width, rows[i].turned ? 2 * w : w) << "row " << i;
        ASSERT_EQ(reply.image.height, rows[i].turned ? h : 2 * h) << "row " << i;
        // Itself left (turned) or below (upright); half-turned right or above.
        const int sx = 0, sy = rows[i].turned ? 0 : h, hx = rows[i].turned ? w : 0;
        int differences = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differences += (reply.image.dot(sx + x, sy + y) != single.dot(x, y)) +
                               (reply.image.dot(hx + x, y) != half.dot(x, y));
        EXPECT_EQ(differences, 0) << "row " << i;
    }
}

// A service killed while it holds a request: the client learns it (or had its reply just before), the next
// request is served by a copy started again. A second copy next to a running one is refused.
TEST_F(LabelService, KilledServiceIsStartedAgainAndASecondCopyIsRefused) {
    sampleLabel(40001, "sample.kx");
    Reply reply;
    ASSERT_EQ(exchange(*client, request(), reply, kBudget), ERROR_SUCCESS);
    ASSERT_EQ(reply.result, 0u);
    auto second = ChildProcess::start("KbxVqKxm", {});
    EXPECT_EQ(second.wait(), int(CProcessCtrl::kAnotherCopyRuns));

    BYTE* area = nullptr;
    ASSERT_EQ(client->WaitForLockSharedMem(kBudget, &area), ERROR_SUCCESS);
    writeRequest(area, request({{kReplaceBarcodeData, 2, u"LOST-1"}}));
    ASSERT_EQ(client->RequestToSrv(), ERROR_SUCCESS);
    ::kill(services.last(), SIGKILL);
    const DWORD r = client->WaitForSrvResponse(kBudget, &area);
    EXPECT_TRUE(r == CSharedMem::kServerEnded || r == ERROR_SUCCESS) << r;
    client->UnlockSharedMem();

    ASSERT_EQ(exchange(*client, request({{kReplaceBarcodeData, 2, u"AGAIN-7"}}), reply, kBudget),
              ERROR_SUCCESS);
    EXPECT_EQ(reply.result, 0u);
    EXPECT_EQ(decodeBarcode(reply.image), "AGAIN-7");
    EXPECT_EQ(services.started.size(), 2u);
}

// The exit event and SIGTERM both end the service; it leaves no folder of its own in its work folder and
// touches nothing of the design application's work folder.
TEST_F(LabelService, EndsByExitEventAndBySigterm) {
    sampleLabel(40001, "sample.kx");
    const std::filesystem::path designWork = root.path() / "Temp" / "Kabrix Didovav";
    std::filesystem::create_directories(designWork / "label-being-edited");
    std::ofstream(designWork / "label-being-edited" / "Label.bin") << "x";
    for (const bool bySignal : {false, true}) {
        Reply reply;
        ASSERT_EQ(exchange(*client, request(), reply, kBudget), ERROR_SUCCESS) << bySignal;
        ASSERT_EQ(reply.result, 0u);
        if (bySignal) {
            ::kill(services.last(), SIGTERM);
        } else {
            KernelHandle exitEvent;
            ASSERT_EQ(createEvent(kLabelServiceExitEventName, true, false, exitEvent), ERROR_ALREADY_EXISTS);
            setEvent(exitEvent);
        }
        ASSERT_TRUE(waitUntilFree(u"Global\\KbxVqKxm_Exe", kBudget)) << bySignal;
        int code = -1;
        {
            std::lock_guard<std::mutex> g(services.lock);
            code = services.started.back().wait();
        }
        EXPECT_EQ(code, 0) << bySignal;
        const std::filesystem::path ownWork = root.path() / "Temp" / "KbxVqKxm";
        EXPECT_FALSE(std::filesystem::exists(ownWork) && !std::filesystem::is_empty(ownWork)) << bySignal;
        EXPECT_TRUE(std::filesystem::exists(designWork / "label-being-edited" / "Label.bin")) << bySignal;
    }
    EXPECT_EQ(services.started.size(), 2u) << "the second request started the service again";
}

// Without the channel's objects (nobody created them for this user) the service ends at once.
TEST(LabelServiceAlone, EndsWithoutTheChannel) {
    TempRoot root;
    auto service = ChildProcess::start("KbxVqKxm", {});
    EXPECT_EQ(service.wait(), int(ERROR_FILE_NOT_FOUND));
}

} // namespace
