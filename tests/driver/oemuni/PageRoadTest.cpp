// Pages through the driver core with the plug-in: the blocks the core dumps come back as the printer's
// command stream, whose picture on the emulator's paper is the page drawn (banded or not, turned by 180
// degrees when asked); rectangles with a white gap are fed apart, tall ones go out in chunks of 256 rows;
// the plug-in frame's answers and private escapes.

#include "DebugLog.h"
#include "PageBarcodes.h"
#include "TempRoot.h"
#include "emulator/EmulatorDevice.h"

#include "CommLib/OEMDevmode.h"
#include "platform/module/Module.h"
#include "platform/printdriver/RendererHost.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace {

// The model's feed before print above every page.
constexpr int kFeedBeforePrint = 5;

class PageRoad : public ::testing::Test {
protected:
    void SetUp() override {
        platform::BuiltinSpooler spooler;
        platform::PortInfo port;
        port.portName = u"FILE1:";
        port.monitorName = std::u16string(platform::kLocalPortMonitor);
        const std::string device = (root_.path() / "port.prn").string();
        port.device = std::u16string(device.begin(), device.end());
        ASSERT_EQ(spooler.setPort(port), ERROR_SUCCESS);
        platform::DriverInfo driver;
        driver.name = u"DNL KBX576VQ";
        ASSERT_EQ(platform::addPrinterDriver(driver), ERROR_SUCCESS);
        platform::PrinterInfo info;
        info.printerName = u"Label";
        info.driverName = driver.name;
        info.portName = port.portName;
        ASSERT_EQ(spooler.setPrinter(info), ERROR_SUCCESS);
        ASSERT_EQ(platform::openPrinter(u"Label", printer_), ERROR_SUCCESS);
        ASSERT_EQ(platform::RendererHost::load("KbxVqUni", host_), ERROR_SUCCESS);
    }

    // The default job device mode of the plug-in with `change` applied to its private part.
    std::vector<std::uint8_t> devMode(const std::function<void(OEMDevmode&)>& change) {
        std::unique_ptr<platform::RenderJob> probe;
        EXPECT_EQ(host_.startJob(setup({}), probe), ERROR_SUCCESS);
        std::vector<std::uint8_t> bytes(probe->devMode().begin(), probe->devMode().end());
        auto dm = OEMDevmode::read(std::span<const BYTE>(bytes.data() + kDevModeSize, kOEMDevmodeSize));
        change(*dm);
        dm->write(std::span<BYTE, kOEMDevmodeSize>(bytes.data() + kDevModeSize, kOEMDevmodeSize));
        return bytes;
    }

    platform::RenderJobSetup setup(std::vector<std::uint8_t> dm, LONG bandRows = 0, LONG height = 600) {
        platform::RenderJobSetup s;
        s.printerName = u"Label";
        s.docName = u"page";
        s.printer = &printer_;
        s.devMode = std::move(dm);
        s.page = {203, 432, height, 0, 0, 432, height};
        s.bandRows = bandRows;
        return s;
    }

    // One page of `image` through the plug-in: its command stream. Unchecked: the job keeps the private part
    // as given, past the merge's check against the model (for settings the model table does not offer).
    std::vector<std::uint8_t> print(const QImage& image, const platform::RenderJobSetup& s,
                                    bool unchecked = false) {
        std::unique_ptr<platform::RenderJob> job;
        EXPECT_EQ(host_.startJob(s, job), ERROR_SUCCESS);
        if (!job)
            return {};
        if (unchecked && s.devMode.size() == kDevModeSize + kOEMDevmodeSize)
            std::memcpy(job->deviceObject()->pOEMDM, s.devMode.data() + kDevModeSize, kOEMDevmodeSize);
        EXPECT_EQ(job->startDoc(), ERROR_SUCCESS);
        EXPECT_EQ(job->startPage(), ERROR_SUCCESS);
        job->copyBits(image, QPoint(0, 0));
        EXPECT_EQ(job->endPage(), ERROR_SUCCESS);
        EXPECT_EQ(job->endDoc(), ERROR_SUCCESS);
        return job->output();
    }

    static kbxfixture::Bitmap paperOf(const std::vector<std::uint8_t>& stream) {
        kbxfixture::EmulatorDevice printer(kbxfixture::EmulatorDevice::Options{});
        const auto labels = printer.print(stream);
        EXPECT_EQ(labels.size(), 1u);
        if (labels.empty())
            return {};
        EXPECT_EQ(labels[0].notes, "");
        return labels[0].image;
    }

    // The first dot where the paper (below the feed before print) differs from the image, or "".
    static std::string difference(const QImage& image, const kbxfixture::Bitmap& paper) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool ink = qGray(image.pixel(x, y)) < 128;
                const int py = y + kFeedBeforePrint;
                const bool printed = x < paper.width && py < paper.height && paper.black(x, py);
                if (ink != printed)
                    return "dot " + std::to_string(x) + "," + std::to_string(y) +
                           (ink ? " not printed" : " printed");
            }
        return "";
    }

    static QImage page(LONG height = 600) {
        QImage image(432, int(height), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.fillRect(QRect(40, 50, 100, 50), Qt::black);
        p.fillRect(QRect(203, 300, 97, 21), Qt::black); // starts inside a byte
        p.drawLine(0, 590, 431, 590);
        return image;
    }

    // The raster commands' row counts and the feeds, in stream order ("v256", "J40").
    static std::vector<std::string> rasterAndFeeds(const std::vector<std::uint8_t>& s) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i + 2 < s.size(); ++i) {
            if (s[i] == 0x1D && s[i + 1] == 0x76 && s[i + 2] == 0x30 && i + 7 < s.size())
                out.push_back("v" + std::to_string(s[i + 6] | (s[i + 7] << 8)));
            else if (s[i] == 0x1B && s[i + 1] == 0x4A && s[i + 2] != 0)
                out.push_back("J" + std::to_string(s[i + 2]));
        }
        return out;
    }

    kbxtest::TempRoot root_;
    platform::PrinterHandle printer_;
    platform::RendererHost host_;
};

TEST_F(PageRoad, APagePrintsAsDrawnBandedOrNot) {
    const QImage image = page();
    for (LONG bandRows : {0, 64, 100}) {
        const auto stream = print(image, setup({}, bandRows));
        EXPECT_EQ(difference(image, paperOf(stream)), "") << "band rows " << bandRows;
    }
}

TEST_F(PageRoad, TheTurnedPagePrintsUpsideDown) {
    const QImage image = page();
    const auto stream = print(image, setup(devMode([](OEMDevmode& dm) { dm.paperValue2 = 2; })));
    EXPECT_EQ(difference(image.mirrored(true, true), paperOf(stream)), "");
}

// A landscape page is drawn in page orientation and turned a quarter at the dump: its top-left corner
// prints at the paper's top right, banded in page columns or unbanded alike.
TEST_F(PageRoad, ALandscapePagePrintsTurnedBandedOrNot) {
    QImage image(600, 432, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.fillRect(QRect(10, 5, 50, 30), Qt::black);
        p.fillRect(QRect(500, 400, 90, 20), Qt::black);
        // An L and a slant, which no mirror or half turn maps onto the quarter turn.
        p.fillRect(QRect(150, 150, 8, 120), Qt::black);
        p.fillRect(QRect(150, 262, 70, 8), Qt::black);
        p.drawLine(250, 100, 400, 300);
    }
    const QImage turned = image.transformed(QTransform().rotate(90));
    ASSERT_EQ(turned.size(), QSize(432, 600));
    for (LONG bandRows : {0, 64, 100}) {
        auto s = setup({}, bandRows);
        s.orientation = DMORIENT_LANDSCAPE;
        std::unique_ptr<platform::RenderJob> job;
        ASSERT_EQ(host_.startJob(s, job), ERROR_SUCCESS);
        EXPECT_EQ(job->getDeviceCaps(platform::HORZRES), 600);
        EXPECT_EQ(job->getDeviceCaps(platform::VERTRES), 432);
        job.reset();
        const kbxfixture::Bitmap paper = paperOf(print(image, s));
        EXPECT_EQ(difference(turned, paper), "") << "band rows " << bandRows;
        // The page's corner box: device columns 397-426, rows 10-59.
        EXPECT_TRUE(paper.black(426, 10 + kFeedBeforePrint)) << "band rows " << bandRows;
        EXPECT_FALSE(paper.black(5, 10 + kFeedBeforePrint)) << "band rows " << bandRows;
    }
}

TEST_F(PageRoad, WhiteGapsAreFedAndTallRectanglesGoInChunks) {
    QImage image(432, 900, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.fillRect(QRect(0, 0, 100, 10), Qt::black);
        p.fillRect(QRect(0, 50, 100, 10), Qt::black);   // 40 white rows between
        p.fillRect(QRect(0, 100, 100, 600), Qt::black); // 600 rows
    }
    const auto stream = print(image, setup({}, 0, 900));
    // The feed before print, the first group, 40 dots, the second, 40 dots, three chunks, the page's rest
    // is not fed (the bottom margin is not kept).
    EXPECT_EQ(rasterAndFeeds(stream),
              (std::vector<std::string>{"J5", "v10", "J40", "v10", "J40", "v256", "v256", "v88"}));
}

TEST_F(PageRoad, AnEmptyPageFeedsTheMinimumLength) {
    QImage image(432, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto stream = print(image, setup(devMode([](OEMDevmode& dm) { dm.paperValue1 = 0; })));
    // 200 less the model's 32: 168 dots.
    EXPECT_EQ(rasterAndFeeds(stream), (std::vector<std::string>{"J5", "J168"}));
}

// Text in the device faces: barcode fonts print the printer's barcodes of their data, the control fonts their
// commands (the ControlA codes as the user's bytes), and nothing of them reaches the page image.
TEST_F(PageRoad, DeviceFontTextPrintsBarcodesAndCommands) {
    const std::u16string guid = u"{5E0C9B8A-1111-2222-3333-444455556666}";
    std::vector<std::uint8_t> guidBytes;
    for (char16_t c : guid + u'\0') {
        guidBytes.push_back(std::uint8_t(c));
        guidBytes.push_back(std::uint8_t(c >> 8));
    }
    ASSERT_EQ(platform::setPrinterData(printer_, u"UtilityGUID", platform::REG_SZ, guidBytes), ERROR_SUCCESS);
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::CurrentUser,
                                            u"Software\\DNL\\DNL KBX576VQ\\" + guid + u"\\ControlA", key),
              ERROR_SUCCESS);
    const std::uint8_t kick[] = {0x1B, 0x70, 0x00, 0x19, 0x64};
    ASSERT_EQ(key.setValue(u"F41", platform::REG_BINARY, kick, sizeof kick), ERROR_SUCCESS);

    std::unique_ptr<platform::RenderJob> job;
    ASSERT_EQ(host_.startJob(setup({}), job), ERROR_SUCCESS);
    ASSERT_EQ(job->startDoc(), ERROR_SUCCESS);
    ASSERT_EQ(job->startPage(), ERROR_SUCCESS);
    const auto run = [&](std::u16string text, ULONG face, int y) {
        platform::TextRun r;
        r.text = std::move(text);
        r.family = QStringLiteral("DejaVu Sans Mono");
        r.pixelSize = 24;
        r.face = face;
        r.cellWidth = 12;
        r.origin = QPoint(20, y + 20);
        r.box = QRect(20, y, 12 * int(r.text.size()), 24);
        job->textOut(r);
    };
    run(u"KBX-2024", 15, 10);  // CODE39, the model's 1D record 4
    run(u"A", 10, 250);        // ControlA: the user's drawer kick
    run(u"HELLO QR", 21, 300); // QR Code, the 2D record 0
    run(u"b", 9, 560);         // the built-in drawer 1 pulse of 100 ms
    ASSERT_EQ(job->endPage(), ERROR_SUCCESS);
    ASSERT_EQ(job->endDoc(), ERROR_SUCCESS);
    const std::vector<std::uint8_t> stream = job->output();
    const auto has = [&](std::vector<std::uint8_t> bytes) {
        return std::search(stream.begin(), stream.end(), bytes.begin(), bytes.end()) != stream.end();
    };
    EXPECT_TRUE(has({0x1B, 0x70, 0x00, 0x19, 0x64}));
    EXPECT_TRUE(has({0x1B, 0x70, 0x01, 0x32, 0x32}));
    std::vector<std::string> texts;
    for (const auto& [format, text] : kbxtest::barcodesOn(paperOf(stream)))
        texts.push_back(text);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"HELLO QR", "KBX-2024"}));
}

// A print filter runs as the print server's user and works for the job's user: the ControlA bytes it sends
// are that user's, read from the user's own shared file, and never those of a file someone else planted
// under the user's name.
TEST_F(PageRoad, ControlATextSendsTheJobUsersOwnBytes) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the settings file to another user";
    struct OwnerBack {
        ~OwnerBack() { platform::setSharedUserKeysOwner(::geteuid()); }
    } back;
    const std::u16string guid = u"{5E0C9B8A-1111-2222-3333-444455556666}";
    std::vector<std::uint8_t> guidBytes;
    for (char16_t c : guid + u'\0') {
        guidBytes.push_back(std::uint8_t(c));
        guidBytes.push_back(std::uint8_t(c >> 8));
    }
    ASSERT_EQ(platform::setPrinterData(printer_, u"UtilityGUID", platform::REG_SZ, guidBytes), ERROR_SUCCESS);
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::CurrentUser,
                                            u"Software\\DNL\\DNL KBX576VQ\\" + guid + u"\\ControlA", key),
              ERROR_SUCCESS);
    const std::vector<std::uint8_t> kick = {0x1B, 0x70, 0x00, 0x19, 0x64};
    ASSERT_EQ(key.setValue(u"F41", platform::REG_BINARY, kick.data(), kick.size()), ERROR_SUCCESS);
    // The settings become those of user 4242, as that user's preferences would have written them.
    const auto folder = platform::sharedUserKeysFolder();
    const auto theirs = folder / "4242.hive";
    std::filesystem::rename(platform::sharedUserKeysFile(::geteuid()), theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
    const auto planted = folder / "4343.hive";
    std::filesystem::copy_file(theirs, planted);

    const auto sendsKick = [&](unsigned user) {
        platform::setSharedUserKeysOwner(user);
        std::unique_ptr<platform::RenderJob> job;
        EXPECT_EQ(host_.startJob(setup({}), job), ERROR_SUCCESS);
        if (!job)
            return false;
        EXPECT_EQ(job->startDoc(), ERROR_SUCCESS);
        EXPECT_EQ(job->startPage(), ERROR_SUCCESS);
        platform::TextRun r;
        r.text = u"A";
        r.family = QStringLiteral("DejaVu Sans Mono");
        r.pixelSize = 24;
        r.face = 10; // ControlA
        r.cellWidth = 12;
        r.origin = QPoint(20, 30);
        r.box = QRect(20, 10, 12, 24);
        job->textOut(r);
        EXPECT_EQ(job->endPage(), ERROR_SUCCESS);
        EXPECT_EQ(job->endDoc(), ERROR_SUCCESS);
        const std::vector<std::uint8_t>& stream = job->output();
        return std::search(stream.begin(), stream.end(), kick.begin(), kick.end()) != stream.end();
    };
    EXPECT_TRUE(sendsKick(4242));
    EXPECT_FALSE(sendsKick(4343)) << "a file of another owner was taken for the user's";
}

TEST_F(PageRoad, ColourBlocksAreDitheredByErrorDiffusion) {
    struct Case {
        QRgb colour;
        double least, most; // share of black dots in the block
    } const cases[] = {
        {qRgb(128, 128, 128), 0.4, 0.6}, {qRgb(0, 0, 0), 1.0, 1.0}, {qRgb(250, 250, 250), 0.0, 0.05}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QImage image(432, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(QRect(100, 100, 200, 200), QColor(cases[i].colour));
        // A black mark keeps the page from being blank whatever the block turns into.
        QPainter(&image).fillRect(QRect(0, 400, 8, 8), Qt::black);
        platform::RenderJobSetup s = setup({});
        s.colorCallback = platform::kColorCallbackColor;
        const kbxfixture::Bitmap paper = paperOf(print(image, s));
        int black = 0;
        for (int y = 100; y < 300; ++y)
            for (int x = 100; x < 300; ++x)
                black += y + kFeedBeforePrint < paper.height && x < paper.width &&
                         paper.black(x, y + kFeedBeforePrint);
        const double share = black / 40000.0;
        EXPECT_GE(share, cases[i].least) << "row " << i;
        EXPECT_LE(share, cases[i].most) << "row " << i;
    }
}

TEST_F(PageRoad, AnImageWatermarkDarkensTheBandsWhereItIsPlaced) {
    QImage mark(60, 60, QImage::Format_RGB32);
    mark.fill(Qt::black);
    const std::filesystem::path file = root_.path() / "mark.png";
    ASSERT_TRUE(mark.save(QString::fromStdString(file.string())));
    const std::u16string path = file.u16string();
    const auto stream = [&](int position, LONG bandRows) {
        QImage image(432, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(QRect(0, 0, 8, 8), Qt::black);
        return print(image,
                     setup(devMode([&](OEMDevmode& dm) {
                               dm.watermarkMode = 2;
                               dm.watermarkPosition = BYTE(position);
                               dm.watermarkValue = 100;
                               dm.watermarkScale = 100;
                               dm.paperValue1 = 3; // both margins kept: the region is the whole page
                               std::fill(dm.watermarkPath.begin(), dm.watermarkPath.end(), 0);
                               std::copy(path.begin(), path.end(), dm.watermarkPath.begin());
                           }),
                           bandRows),
                     true); // the model table offers no watermark, so the merge would clear it
    };
    for (LONG bandRows : {0, 64}) {
        // Centred: (432 - 60) / 2 across, (600 - 60) / 2 down.
        const kbxfixture::Bitmap centred = paperOf(stream(4, bandRows));
        EXPECT_TRUE(centred.black(186 + 30, 270 + 30 + kFeedBeforePrint)) << bandRows;
        EXPECT_FALSE(centred.black(186 - 5, 270 + 30 + kFeedBeforePrint)) << bandRows;
        // Bottom right.
        const kbxfixture::Bitmap corner = paperOf(stream(8, bandRows));
        EXPECT_TRUE(corner.black(431 - 5, 599 - 5 + kFeedBeforePrint)) << bandRows;
        EXPECT_FALSE(corner.black(216, 300 + kFeedBeforePrint)) << bandRows;
    }
}

// A support engineer follows a job through the hooks in the log: each hook's entry and exit, the print
// settings the document starts with, and each band's geometry.
TEST_F(PageRoad, EachHookWritesItsEntryAndExitLines) {
    kbxtest::DebugLog log(LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG | LOG_TRACE);
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    const QImage image = page();
    print(image, setup({}, 100));
    const std::string written = log.taken();
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < written.size(); at = end + 1) {
        end = std::min(written.find('\n', at), written.size());
        lines.push_back(written.substr(at, end - at));
    }
    const auto has = [&](const char* hook, const char* text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(hook) != std::string::npos && l.find(text) != std::string::npos;
        });
    };
    for (const char* hook :
         {"OEMStartDoc", "OEMStartPage", "OEMStartBanding", "OEMNextBand", "OEMCopyBits", "OEMEndDoc"}) {
        EXPECT_TRUE(has(hook, "[IN] [Label] [jobid:")) << hook << " has no entry line in:\n" << written;
        EXPECT_TRUE(has(hook, "[OUT] [ret:1]")) << hook << " has no exit line";
    }
    EXPECT_TRUE(has("OEMCopyBits", "[OUT] [mode:PreBanding, ret:1]"));
    EXPECT_TRUE(has("OEMNextBand", "[OUT] [mode:PreBanding, ret:1, pptl->x:0 ,pptl->y:"));
    EXPECT_TRUE(has("OEMStartBanding", "] Band settings.[bitmap:(cx:432,cy:100), bitmap format:"));
    EXPECT_TRUE(has("OEMNextBand", "] Next band settings.[bitmap:(cx:432,cy:100)"));
    for (const char* group :
         {"] Print settings.(DocFormat)[head:", "] Print settings.(OPTION_STARTDOC)[logo:",
          "] Print settings.(OPTION_ENDDOC)[logo:", "] Print settings.(DocFont/Device font)[",
          "] Print settings.(DocFont/Barcode font10)[", "] Print settings.(DocFont/2DBarcode font5)[",
          "] Print settings.(watermark)[mode:"})
        EXPECT_TRUE(has("OEMStartDoc", group)) << group;
    // Each chunk of rows the printer gets, with the settings it prints them with.
    EXPECT_TRUE(has("OutputMonochromeImage", "] Print settings.[head:"));
    EXPECT_TRUE(has("OutputMonochromeImage", "] Print settings.[mode:0, keycode:0x"));
}

TEST_F(PageRoad, ThePrivateEscapesCheckTheSizeOfWhatTheyAreGiven) {
    std::unique_ptr<platform::RenderJob> job;
    ASSERT_EQ(host_.startJob(setup({}), job), ERROR_SUCCESS);
    const std::vector<std::uint8_t> own(job->devMode().begin() + kDevModeSize, job->devMode().end());
    std::vector<std::uint8_t> out(kOEMDevmodeSize + 1, 0xEE);
    DWORD query = 0x20001;
    std::vector<std::uint8_t> q(4);
    std::memcpy(q.data(), &query, 4);
    EXPECT_EQ(job->escape(QUERYESCSUPPORT, q, {}), ULONG(TRUE));
    EXPECT_EQ(job->escape(0x20000, {}, std::span(out.data(), kOEMDevmodeSize - 1)), 0u); // the core's answer
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(job->escape(0x20000, {}, std::span(out.data(), kOEMDevmodeSize)), ULONG(TRUE));
    EXPECT_TRUE(std::equal(own.begin(), own.end(), out.begin()));
    std::vector<std::uint8_t> changed = own;
    changed[OEMDevmode::kOffScale] = 50;
    EXPECT_EQ(job->escape(0x20001, std::span(changed.data(), kOEMDevmodeSize - 1), {}), 0u);
    EXPECT_EQ(job->devMode()[kDevModeSize + OEMDevmode::kOffScale], 100);
    EXPECT_EQ(job->escape(0x20001, changed, {}), ULONG(TRUE));
    EXPECT_EQ(job->devMode()[kDevModeSize + OEMDevmode::kOffScale], 50);
}

TEST_F(PageRoad, TheFrameAnswersAsPublished) {
    EXPECT_EQ(host_.signature(), 0x444E4C55u);
    EXPECT_EQ(host_.version(), 4u);
    for (const char* m : {"CommandCallback", "FilterGraphics", "GetInfo", "MemoryUsage"})
        EXPECT_TRUE(host_.implements(m)) << m;
    IPrintOemUni2* plugin = host_.plugin();
    EXPECT_EQ(plugin->GetImplementedMethod("ImageProcessing"), S_FALSE);
    EXPECT_EQ(plugin->GetImplementedMethod("commandcallback"), S_FALSE);
    DWORD needed = 0;
    BYTE small[3];
    EXPECT_EQ(plugin->GetInfo(OEMGI_GETINTERFACEVERSION, small, 4, &needed), E_FAIL);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, small, 3, &needed), E_FAIL);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    // The merge keeps a valid half turn and the orientation; repeating it changes nothing. (The shared
    // library's repair admits only 0 and 2, so a quarter turn never reaches the rotation rule.)
    std::vector<BYTE> in(kOEMDevmodeSize), out(kOEMDevmodeSize);
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = &printer_;
    param.pOEMDMOut = in.data();
    param.cbBufSize = kOEMDevmodeSize;
    ASSERT_EQ(plugin->DevMode(OEMDM_DEFAULT, &param), S_OK);
    in[OEMDevmode::kOffPaperValue2] = 2;
    DEVMODEW pubIn{}, pubOut{};
    pubIn.dmOrientation = pubOut.dmOrientation = DMORIENT_PORTRAIT;
    param.pPublicDMIn = &pubIn;
    param.pPublicDMOut = &pubOut;
    // The output part holds the defaults before a merge, as the core hands it.
    param.pOEMDMOut = out.data();
    ASSERT_EQ(plugin->DevMode(OEMDM_DEFAULT, &param), S_OK);
    param.pOEMDMIn = in.data();
    ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
    EXPECT_EQ(pubOut.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(out[OEMDevmode::kOffPaperValue2], 2);
    std::vector<BYTE> again = out;
    param.pPublicDMIn = &pubOut;
    param.pOEMDMIn = out.data();
    param.pOEMDMOut = again.data();
    ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
    EXPECT_EQ(again, out);
    EXPECT_EQ(plugin->DevMode(5, &param), E_FAIL);

    INT result = 7;
    EXPECT_EQ(plugin->CommandCallback(nullptr, 55, 0, nullptr, &result), S_OK);
    EXPECT_EQ(result, 0);
}

TEST(PluginModule, ClassObjectsAndUnloading) {
    DWORD error = 0;
    const platform::Module module =
        platform::Module::load(platform::RendererHost::pluginFolder() / "libKbxVqUni.so", &error, true);
    ASSERT_TRUE(module) << error;
    const auto getClassObject = module.function<DllGetClassObjectProc>("DllGetClassObject");
    const auto canUnload = module.function<DllCanUnloadNowProc>("DllCanUnloadNow");
    ASSERT_TRUE(getClassObject && canUnload);
    const GUID uiPlugin = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
    void* object = nullptr;
    EXPECT_EQ(getClassObject(uiPlugin, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(getClassObject(CLSID_OEMRENDER, IID_IClassFactory, nullptr), E_POINTER);
    ASSERT_EQ(getClassObject(CLSID_OEMRENDER, IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    EXPECT_EQ(canUnload(), S_OK);
    factory->LockServer(TRUE);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(FALSE);
    void* plugin = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni2, &plugin), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    static_cast<IPrintOemUni2*>(plugin)->Release();
    factory->Release();
    EXPECT_EQ(canUnload(), S_OK);
}

} // namespace
