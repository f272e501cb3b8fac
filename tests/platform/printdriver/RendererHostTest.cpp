// The rendering core's host against a test plug-in written from the published interfaces: the life cycle in
// the published order, the page road unbanded and banded (the same dots either way), the block contract of
// FilterGraphics, device-font runs going to the text hook, and the job's device mode and output.

#include "platform/printdriver/RendererHost.h"
#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"

#include "Bitmap.h"
#include "InkBounds.h"
#include "PrintStreamDecoder.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::RendererHost;
using platform::RenderJob;
using platform::RenderJobSetup;

// Loads the test plug-in through RendererHost, runs small label jobs against it and judges them by
// two witnesses: the plug-in's call log and the page decoded from the job's output bytes. A job is
// started from labelSetup() and then driven in the order startDoc, startPage, drawing calls,
// endPage, endDoc. Drawing coordinates count from the printable area's corner and decoded dots
// from the paper's corner, hence the 8 and 16 added in the expectations. The log belongs to the
// loaded module and is shared by the tests, so it is reset before the calls a test examines.
constexpr const char* kPlugin = "KbxTestRenderPlugin";

// The test plug-in's call log, read through the same loaded module the host uses.
class PluginLog {
public:
    // Holds its own handle on the module, so the log can still be read after a host has unloaded
    // the plug-in, as the first test does. The log outlasts a single test, hence the reset here.
    PluginLog() {
        module_ = platform::Module::load(RendererHost::pluginFolder() / platform::moduleFileName(kPlugin),
                                         nullptr, true);
        reset();
    }
    void reset() {
        if (auto f = module_.function<void (*)()>("KbxTestPluginResetLog"))
            f();
    }
    // The plug-in returns a pointer into a buffer that its next log call overwrites, so the
    // conversion to std::string copies the text at once. A missing export gives a placeholder
    // text, because std::string cannot be built from a null pointer.
    std::string text() const {
        auto f = module_.function<const char* (*)()>("KbxTestPluginLog");
        return f ? f() : "(no log)";
    }
    // The filter is a plain prefix: "DevMode" also picks up "DevMode 4 form" lines, while "DevMode
    // 4 form" leaves out the bare "DevMode 4". The empty default returns every line, and the log's
    // final newline adds no empty entry.
    std::vector<std::string> lines(std::string_view prefix = {}) const {
        std::vector<std::string> out;
        std::istringstream in(text());
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(prefix))
                out.push_back(line);
        return out;
    }
    bool loaded() const { return module_.isLoaded(); }

private:
    platform::Module module_;
};

// A 48 x 40 mm label at 203 dpi, with a printable area inset by 8 dots on the left and 16 at the top.
RenderJobSetup labelSetup() {
    RenderJobSetup setup;
    setup.printerName = u"Test Printer";
    setup.docName = u"Doc";
    setup.jobId = 12;
    // 48 mm / 25.4 x 203 is 383.6, so 384 dots of paper width; 40 mm gives 320 dots in the same
    // way.
    setup.page.dpi = 203;
    setup.page.paperWidth = 384;
    setup.page.paperHeight = 320;
    setup.page.offsetX = 8;
    setup.page.offsetY = 16;
    // 8 + 368 leaves 8 of the 384 dots free at the right, and 16 + 296 leaves 8 of the 320 at the
    // bottom. 368 is a multiple of 8, so a 1-bit row fills 46 bytes with no spare bits.
    setup.page.printableWidth = 368;
    setup.page.printableHeight = 296;
    return setup;
}

QImage blackBox(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill is what makes the contents defined.
    image.fill(Qt::black);
    return image;
}

// The dots of the one page the test plug-in wrote.
kbxfixture::Bitmap printedPage(const std::vector<std::uint8_t>& output) {
    const kbxfixture::DecodedJob job = kbxfixture::decodeCurrentSeriesJob(output);
    // EXPECT and not ASSERT, since a fatal assertion cannot return from a function that has a
    // value to return. After a decoding error the test goes on with whatever image the decoder
    // left.
    EXPECT_TRUE(job.ok()) << job.error << " at " << job.errorOffset;
    return job.image;
}

using InkBox = kbxfixture::InkBounds;
using kbxfixture::inkBounds;

// Loads the plug-in when constructed, through the member initialiser of error, which has to stay
// below host because members are initialised in declaration order. Tests declare their job after
// this object, so the job is destroyed first and its DisablePDEV still finds the plug-in loaded.
struct Loaded {
    RendererHost host;
    DWORD error = platform::RendererHost::load(kPlugin, host);
};

TEST(RendererHost, LoadsThePluginByNameFromTheDriverFoldersThirdFolder) {
    EXPECT_EQ(RendererHost::pluginFolder(), platform::suiteDriverFolder() / "3");
    PluginLog log;
    ASSERT_TRUE(log.loaded()) << "the test plug-in is copied into " << RendererHost::pluginFolder();
    RendererHost host;
    HRESULT hr = S_OK;
    // The empty folder argument selects the default plug-in folder; hr receives the COM-level
    // result and is printed if the load fails.
    ASSERT_EQ(RendererHost::load(kPlugin, host, {}, &hr), ERROR_SUCCESS) << std::hex << hr;
    EXPECT_EQ(host.signature(), 0x54535450u);
    EXPECT_EQ(host.version(), 3u);
    // GetImplementedMethod in the plug-in writes no log line, so these questions do not disturb
    // the exact log text compared below.
    EXPECT_TRUE(host.implements("FilterGraphics"));
    EXPECT_TRUE(host.implements("CommandCallback"));
    EXPECT_FALSE(host.implements("ImageProcessing"));
    // Unloading is what produces the last two log lines. The plug-in logs "Release" when its
    // reference count reaches zero, so the line also shows that the host kept no reference back.
    host.unload();
    // The published order: class object, GetInfo, PublishDriverInterface, EnableDriver ... DisableDriver,
    // Release.
    EXPECT_EQ(log.text(), "DllGetClassObject\nCreateInstance\nGetInfo 1\nGetInfo 3\nPublishDriverInterface\n"
                          "EnableDriver 65536\nDisableDriver\nRelease\n");
}

TEST(RendererHost, AModuleThatIsMissingOrNoPluginIsRefusedWithItsReason) {
    struct Case {
        const char* module;
        std::filesystem::path folder;
        DWORD error;
    } const cases[] = {
        {"KbxNoSuchPlugin", {}, ERROR_MOD_NOT_FOUND},
        {"../bin/KbxTestRenderPlugin", {}, ERROR_MOD_NOT_FOUND}, // names never leave the folder
        {"", {}, ERROR_MOD_NOT_FOUND},
        // A module without DllGetClassObject (the spooler tests' driver-folder module).
        {"KbxTestDriverModule", platform::suiteLibraryFolder(), ERROR_PROC_NOT_FOUND},
    };
    // Besides the error code, a failed load must leave the host in the unloaded state, in which
    // startJob answers ERROR_INVALID_HANDLE and does not call into a plug-in.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        RendererHost host;
        EXPECT_EQ(RendererHost::load(cases[i].module, host, cases[i].folder), cases[i].error) << "row " << i;
        EXPECT_FALSE(host.isLoaded()) << "row " << i;
        std::unique_ptr<RenderJob> job;
        EXPECT_EQ(host.startJob(labelSetup(), job), ERROR_INVALID_HANDLE) << "row " << i;
    }
}

TEST(RendererHost, ADocumentRunsThroughTheHooksAndEndsInThePluginsStream) {
    PluginLog log;
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    // Drops the lines of loading; what follows is the job's own part of the log, from DevMode to
    // DisablePDEV.
    log.reset();
    std::unique_ptr<RenderJob> job;
    ASSERT_EQ(loaded.host.startJob(labelSetup(), job), ERROR_SUCCESS);
    // A row of 368 dots takes 1472 bytes at 32 bits, so the 2 MiB the plug-in reports in
    // MemoryUsage would hold 1424 rows, more than the 296 there are.
    EXPECT_EQ(job->bandRows(), 296) << "2 MiB of 32-bit rows hold the whole page";
    ASSERT_EQ(job->startDoc(), ERROR_SUCCESS);
    ASSERT_EQ(job->startPage(), ERROR_SUCCESS);
    job->copyBits(blackBox(40, 10), QPoint(24, 30));
    job->copyBits(blackBox(8, 5), QPoint(0, 200));
    ASSERT_EQ(job->endPage(), ERROR_SUCCESS);
    ASSERT_EQ(job->endDoc(), ERROR_SUCCESS);
    // Copied and not referenced, because the job that owns the bytes is destroyed on the next
    // line, and destroying it is what makes the DisablePDEV line appear.
    const std::vector<std::uint8_t> output = job->output();
    job.reset();

    // Size and default only: without a stored device mode in the setup the plug-in's merge, mode
    // 4, is not called.
    EXPECT_EQ(log.lines("DevMode"), (std::vector<std::string>{"DevMode 1", "DevMode 2"}));
    // 7 is the plug-in's default private value. 29 is the length of the function table handed to
    // EnablePDEV, not the number of hooks the plug-in installs.
    EXPECT_EQ(log.lines("EnablePDEV"),
              std::vector<std::string>{"EnablePDEV Test Printer private 7 hooks 29"});
    EXPECT_EQ(log.lines("StartDoc"), std::vector<std::string>{"StartDoc Doc 12"});
    EXPECT_EQ(log.lines("CommandCallback"), std::vector<std::string>{"CommandCallback 1"})
        << "the colour option's callback comes before the first page";
    // One block per run of non-white rows, W = ceil(368 / 8), positions from the paper's corner.
    EXPECT_EQ(log.lines("FilterGraphics"),
              (std::vector<std::string>{"FilterGraphics 46x10 at 8,46 len 460",
                                        "FilterGraphics 46x5 at 8,216 len 230"}));
    // Logged by the reset of the job above, and exactly once.
    EXPECT_EQ(log.lines("DisablePDEV").size(), 1u);

    const kbxfixture::Bitmap page = printedPage(output);
    // The bounds are inclusive. The second box starts at dot 0 and gives the left edge 8 and, with
    // rows 200 to 204, the bottom 220; the first covers dots 24 to 63 from row 30 and gives the
    // top 46 and the right edge 71.
    EXPECT_EQ(inkBounds(page), (InkBox{8, 46, 8 + 24 + 39, 16 + 204}));
    // Dot 24 is the first box's left column and dot 23 the white one beside it, so a shift by a
    // single dot would fail one of the two checks.
    EXPECT_TRUE(page.black(8 + 24, 16 + 30));
    EXPECT_FALSE(page.black(8 + 23, 16 + 30));
}

// The same page drawn unbanded and in bands of every awkward height prints the same dots.
TEST(RendererHost, BandedPagesPrintTheSameDotsAsAnUnbandedOne) {
    PluginLog log;
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    // Prints the same drawing with the given band height and returns the decoded page; 0 leaves
    // the page unbanded. The lambda returns a value, so it has to use EXPECT, as ASSERT would not
    // compile here.
    auto print = [&](LONG bandRows, std::vector<std::string>* bands) {
        RenderJobSetup setup = labelSetup();
        setup.bandRows = bandRows;
        std::unique_ptr<RenderJob> job;
        EXPECT_EQ(loaded.host.startJob(setup, job), ERROR_SUCCESS);
        // Reset after startJob, so the log holds this page's calls alone and the NextBand lines of
        // an earlier height are not counted again.
        log.reset();
        job->startDoc();
        job->startPage();
        job->copyBits(blackBox(40, 50), QPoint(24, 30)); // crosses band edges
        // Drawing order matters within a band as well: the fill covers dots 30 to 39 of rows 40 to
        // 49, which the box drawn before it had blackened.
        job->fillRect(QRect(30, 40, 10, 10), RGB(255, 255, 255));
        job->copyBits(blackBox(3, 1), QPoint(365, 295));   // the printable area's last dots
        job->copyBits(blackBox(20, 20), QPoint(-10, 290)); // partly off the page
        EXPECT_EQ(job->endPage(), ERROR_SUCCESS);
        job->endDoc();
        if (bands)
            *bands = log.lines("NextBand");
        return printedPage(job->output());
    };
    const kbxfixture::Bitmap unbanded = print(0, nullptr);
    // The left edge comes from the box at -10, whose visible part is dots 0 to 9, and the top from
    // row 30. The 3-dot strip ends at dot 365 + 2 = 367, and 295 is the last printable row.
    EXPECT_EQ(inkBounds(unbanded), (InkBox{8, 46, 8 + 367, 16 + 295}));
    EXPECT_FALSE(unbanded.black(8 + 30, 16 + 40)) << "the white fill covers ink drawn before it";
    EXPECT_TRUE(unbanded.black(8 + 29, 16 + 40));
    // One row per band is the smallest height, 7 and 16 leave a short last band, 100 gives three
    // bands, and 295 leaves a single row for the second band.
    for (LONG rows : {1, 7, 16, 100, 295}) {
        std::vector<std::string> bands;
        const kbxfixture::Bitmap banded = print(rows, &bands);
        EXPECT_EQ(kbxfixture::firstDifference(unbanded, banded), "") << rows << " rows per band";
        ASSERT_FALSE(bands.empty());
        // The point -1,-1 says that no band is left; the plug-in writes its page at that moment.
        EXPECT_EQ(bands.back(), "NextBand -1,-1") << rows;
        // The first band is opened by StartBanding and every band ends with one NextBand call, so
        // the calls equal the bands, rounded up: for 7 rows (296 + 6) / 7 = 43, the last band
        // holding 2 rows.
        EXPECT_EQ(bands.size(), std::size_t((296 + rows - 1) / rows)) << rows;
    }
}

TEST(RendererHost, ColourJobsHandTwentyFourBitBlocks) {
    PluginLog log;
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    RenderJobSetup setup = labelSetup();
    setup.colorCallback = platform::kColorCallbackColor;
    std::unique_ptr<RenderJob> job;
    ASSERT_EQ(loaded.host.startJob(setup, job), ERROR_SUCCESS);
    // The reset comes after startJob and the callback's line is still expected below, so the
    // colour callback has to be made by startDoc or startPage.
    log.reset();
    job->startDoc();
    job->startPage();
    QImage grey(10, 4, QImage::Format_RGB32);
    grey.fill(QColor(200, 200, 200)); // light: no 1-bit ink, but not white
    job->copyBits(grey, QPoint(0, 0));
    job->copyBits(blackBox(8, 2), QPoint(16, 10));
    job->endPage();
    job->endDoc();
    EXPECT_EQ(log.lines("CommandCallback"), std::vector<std::string>{"CommandCallback 2"});
    // Colour rows take 3 bytes a dot: 368 x 3 = 1104, times 4 rows = 4416 bytes. The grey rows are
    // not white and therefore sent, although the plug-in prints no dot for them.
    EXPECT_EQ(log.lines("FilterGraphics"),
              (std::vector<std::string>{"FilterGraphics 1104x4 at 8,16 len 4416",
                                        "FilterGraphics 1104x2 at 8,26 len 2208"}));
    // Only the black box leaves ink: dots 16 to 23 and rows 10 to 11, moved by 8 and 16. Grey sums
    // to 600 over its three channels, above the plug-in's limit of 384.
    EXPECT_EQ(inkBounds(printedPage(job->output())), (InkBox{24, 26, 31, 27}));
}

TEST(RendererHost, DeviceFontRunsReachTheTextHookAndStayOutOfTheImage) {
    PluginLog log;
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    std::unique_ptr<RenderJob> job;
    ASSERT_EQ(loaded.host.startJob(labelSetup(), job), ERROR_SUCCESS);
    log.reset();
    job->startDoc();
    job->startPage();
    platform::TextRun run;
    run.text = u"AB1";
    run.family = "DejaVu Sans Mono";
    run.pixelSize = 24;
    // A face other than 0 marks a device font; it is what makes the plug-in's hook keep the run
    // for itself.
    run.face = 5;
    run.cellWidth = 12;
    run.origin = QPoint(40, 100);
    job->textOut(run);
    job->endPage();
    job->endDoc();
    // The hook sees the origin as it was passed in, without the paper offset of 8,16 that
    // FilterGraphics positions carry.
    EXPECT_EQ(log.lines("DeviceText"), std::vector<std::string>{"DeviceText 5 AB1 at 40,100 cell 12"});
    EXPECT_TRUE(log.lines("FilterGraphics").empty()) << "nothing was drawn";
    const std::vector<std::uint8_t>& out = job->output();
    // The output ends with the run's three characters and the four bytes of the cut, 7 in all.
    const std::string tail(out.end() - 7, out.end());
    // The length is given because the cut ends in a zero byte, at which a string built from the
    // bare literal would stop after 6 characters.
    EXPECT_EQ(tail, std::string("AB1\x1D\x56\x42\x00", 7));
}

TEST(RendererHost, TheCoreDrawsTextThatNoHookTakes) {
    // Qt picks its platform plug-in while QGuiApplication is constructed, so the variable has to
    // be set before that; "offscreen" needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so both are
    // locals declared before it.
    int argc = 1;
    char name[] = "printdriver_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    std::unique_ptr<RenderJob> job;
    ASSERT_EQ(loaded.host.startJob(labelSetup(), job), ERROR_SUCCESS);
    job->startDoc();
    job->startPage();
    // No face is set, unlike in the device-font test, and the plug-in's hook passes a run with
    // face 0 on to the core's own TextOut.
    platform::TextRun run;
    run.text = u"HELLO";
    run.family = "DejaVu Sans";
    run.pixelSize = 40;
    run.origin = QPoint(20, 150);
    run.box = QRect(20, 110, 200, 50);
    job->textOut(run);
    ASSERT_EQ(job->endPage(), ERROR_SUCCESS);
    job->endDoc();
    // The limits are loose on purpose of the font: glyph shapes differ between installations, but
    // capitals neither leave the box at the sides nor go below the baseline at row 150. The
    // minimum width of 60 dots keeps a page with a stray mark from passing.
    const InkBox box = inkBounds(printedPage(job->output()));
    // Capital letters stand on the baseline, inside their box.
    EXPECT_GE(box.left, 8 + 20);
    EXPECT_LE(box.right, 8 + 220);
    EXPECT_GE(box.top, 16 + 110);
    EXPECT_LE(box.bottom, 16 + 150);
    EXPECT_GT(box.right - box.left, 60);
}

TEST(RendererHost, TheJobsDeviceModeIsMergedByThePluginOrRefusedWhenMalformed) {
    PluginLog log;
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    // 220 bytes of public DEVMODEW followed by the 8 private bytes of the plug-in. Fields are set
    // by byte offset; the values are below 256, so writing the low byte of a little-endian field
    // is enough.
    std::vector<std::uint8_t> devMode(220 + 8, 0);
    devMode[68] = 220;  // dmSize
    devMode[70] = 8;    // dmDriverExtra
    devMode[84] = 0x03; // dmCopies
    const std::uint8_t signature[4] = {'P', 'T', 'S', 'T'};
    // The private part opens with the signature; in memory order these four letters are the
    // little-endian DWORD 0x54535450 the plug-in compares with.
    std::memcpy(devMode.data() + 220, signature, 4);
    devMode[220 + 4] = 42; // the plug-in's own value
    std::vector<std::uint8_t> refused = devMode;
    // The merge takes values up to 100. It leaves the output alone for 142, so the default 7 stays
    // and the job still starts.
    refused[220 + 4] = 142; // a value the plug-in's merge does not take
    struct Case {
        std::vector<std::uint8_t> devMode;
        DWORD error;
        const char* enable; // the plug-in's view of its private part
    };
    // 227 bytes, one fewer than the 220 + 8 that the header fields announce.
    std::vector<std::uint8_t> shortExtra = devMode;
    shortExtra.pop_back();
    std::vector<std::uint8_t> otherSize = devMode;
    otherSize[68] = 200;
    // Well formed, but with 4 private bytes instead of 8: the public part is accepted and the
    // private part falls back to the default.
    std::vector<std::uint8_t> otherExtra(220 + 4, 0);
    otherExtra[68] = 220;
    otherExtra[70] = 4;
    const Case cases[] = {
        {devMode, ERROR_SUCCESS, "EnablePDEV Test Printer private 42 hooks 29"},
        {refused, ERROR_SUCCESS, "EnablePDEV Test Printer private 7 hooks 29"},
        {{}, ERROR_SUCCESS, "EnablePDEV Test Printer private 7 hooks 29"},
        {otherExtra, ERROR_SUCCESS, "EnablePDEV Test Printer private 7 hooks 29"}, // another driver's part
        {shortExtra, ERROR_INVALID_DATA, nullptr},
        {otherSize, ERROR_INVALID_DATA, nullptr},
        {std::vector<std::uint8_t>(100, 0), ERROR_INVALID_DATA, nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        log.reset();
        RenderJobSetup setup = labelSetup();
        setup.devMode = cases[i].devMode;
        std::unique_ptr<RenderJob> job;
        ASSERT_EQ(loaded.host.startJob(setup, job), cases[i].error) << "row " << i;
        // A malformed device mode has to be refused before the plug-in is asked to enable a
        // device, so no EnablePDEV line may exist and there is no job to look at.
        if (!cases[i].enable) {
            EXPECT_TRUE(log.lines("EnablePDEV").empty()) << "row " << i;
            continue;
        }
        EXPECT_EQ(log.lines("EnablePDEV"), std::vector<std::string>{cases[i].enable}) << "row " << i;
        // 220 + 8 whatever came in, even for the empty device mode and the one with 4 private
        // bytes.
        ASSERT_EQ(job->devMode().size(), 228u) << "row " << i;
        EXPECT_EQ(job->deviceObject()->pPublicDM->dmDriverExtra, 8) << "row " << i;
        EXPECT_EQ(static_cast<const std::uint8_t*>(job->deviceObject()->pOEMDM), job->devMode().data() + 220)
            << "the private part follows the public one, row " << i;
    }
}

// The job's form goes into the public part before the plug-in's merge sees it, and what the merge decides
// (here: a wide form turns the job to landscape) is the job's.
TEST(RendererHost, TheJobsFormReachesThePluginsMergeAndTheMergeDecides) {
    PluginLog log;
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    std::vector<std::uint8_t> devMode(220 + 8, 0);
    devMode[68] = 220;
    devMode[70] = 8;
    const char16_t stale[] = u"Old form";
    // sizeof includes the terminating zero, which the plug-in's reading of the name relies on to
    // stop.
    std::memcpy(devMode.data() + 102, stale, sizeof stale); // dmFormName
    // Sizes are in tenths of a millimetre, so 580 x 400 is 58 x 40 mm. 580 > 400 makes the merge
    // choose landscape, 2100 < 2970 keeps portrait, and 0 x 0 is not wider than long either.
    static const struct {
        RenderJobSetup::Form form;
        const char* merge;
        SHORT orientation;
    } cases[] = {
        {{u"58 x 40 mm", 256, 580, 400}, "DevMode 4 form \"58 x 40 mm\" 256 580x400", DMORIENT_LANDSCAPE},
        {{u"A4", 9, 2100, 2970}, "DevMode 4 form \"A4\" 9 2100x2970", DMORIENT_PORTRAIT},
        {{}, "DevMode 4 form \"Old form\" 0 0x0", DMORIENT_PORTRAIT}, // no job form: the stored one
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        log.reset();
        RenderJobSetup setup = labelSetup();
        setup.devMode = devMode;
        // Every row asks for portrait, so a landscape result can come from nothing but the merge.
        setup.orientation = DMORIENT_PORTRAIT;
        setup.form = cases[i].form;
        std::unique_ptr<RenderJob> job;
        ASSERT_EQ(loaded.host.startJob(setup, job), ERROR_SUCCESS) << "row " << i;
        // The longer prefix skips the plain "DevMode 4" line that the plug-in logs on entry.
        EXPECT_EQ(log.lines("DevMode 4 form"), std::vector<std::string>{cases[i].merge}) << "row " << i;
        const DEVMODEW* pub = job->deviceObject()->pPublicDM;
        EXPECT_EQ(pub->dmOrientation, cases[i].orientation) << "row " << i;
        // With a job form the public part must hold its name and flag both name and paper size as
        // valid in dmFields; the row without one keeps the stored name and makes no claim about
        // the flags.
        if (!cases[i].form.name.empty()) {
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(pub->dmFormName)), cases[i].form.name)
                << "row " << i;
            EXPECT_EQ(pub->dmFields & (DM_FORMNAME | DM_PAPERSIZE), DM_FORMNAME | DM_PAPERSIZE)
                << "row " << i;
        }
    }
}

TEST(RendererHost, AFailingSinkFailsThePageAndStopsTheWrites) {
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    RenderJobSetup setup = labelSetup();
    int calls = 0;
    // The sink stands in for the output and refuses the first write. It captures calls by
    // reference, which holds because job is declared later and so destroyed earlier.
    setup.sink = [&](std::span<const std::uint8_t>) {
        ++calls;
        return DWORD(ERROR_WRITE_FAULT);
    };
    std::unique_ptr<RenderJob> job;
    ASSERT_EQ(loaded.host.startJob(setup, job), ERROR_SUCCESS);
    job->startDoc();
    job->startPage();
    job->copyBits(blackBox(8, 8), QPoint(0, 0));
    // The plug-in does not pass on the result of its spool write, so the job itself has to
    // remember the sink's error and return it from endPage.
    EXPECT_EQ(job->endPage(), ERROR_WRITE_FAULT);
    // The error sticks: a second page fails with the same code at both ends, and the count of 1
    // shows that the sink was not called again.
    EXPECT_EQ(job->startPage(), ERROR_WRITE_FAULT);
    EXPECT_EQ(job->endPage(), ERROR_WRITE_FAULT);
    EXPECT_EQ(calls, 1);
}

TEST(RendererHost, EscapesGoThroughTheHookThenTheCore) {
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    std::unique_ptr<RenderJob> job;
    ASSERT_EQ(loaded.host.startJob(labelSetup(), job), ERROR_SUCCESS);
    // The query's input is the escape number as a little-endian DWORD: these bytes are 0x7777, the
    // next ones 0x1001.
    const std::uint8_t privateCode[4] = {0x77, 0x77, 0, 0};
    const std::uint8_t otherCode[4] = {0x01, 0x10, 0, 0};
    std::uint8_t answer[4] = {};
    EXPECT_EQ(job->escape(QUERYESCSUPPORT, privateCode, {}), 1u);
    EXPECT_EQ(job->escape(QUERYESCSUPPORT, otherCode, {}), 0u) << "the core supports no escape of its own";
    EXPECT_EQ(job->escape(0x7777, {}, answer), 1u);
    // The answer arrives low byte first, 0x0D then 0x60, and the shift puts them back together.
    EXPECT_EQ(answer[0] | (answer[1] << 8), 0x600D);
    // The hook wants exactly 4 output bytes. With 3 it passes the call to the core, which answers
    // 0 for an escape it does not know.
    EXPECT_EQ(job->escape(0x7777, {}, std::span<std::uint8_t>(answer, 3)), 0u);
}

TEST(RendererHost, DeviceCapsAnswerThePagesGeometry) {
    Loaded loaded;
    ASSERT_EQ(loaded.error, ERROR_SUCCESS);
    std::unique_ptr<RenderJob> job;
    ASSERT_EQ(loaded.host.startJob(labelSetup(), job), ERROR_SUCCESS);
    struct Case {
        int index;
        // Resolution and sizes in dots repeat the setup. HORZSIZE and VERTSIZE are the printable
        // area in whole millimetres: 368 / 203 x 25.4 = 46.04 gives 46, and 296 gives 37.
        int value;
    } const cases[] = {
        {platform::LOGPIXELSX, 203},     {platform::LOGPIXELSY, 203},    {platform::PHYSICALWIDTH, 384},
        {platform::PHYSICALHEIGHT, 320}, {platform::PHYSICALOFFSETX, 8}, {platform::PHYSICALOFFSETY, 16},
        {platform::HORZRES, 368},        {platform::VERTRES, 296},       {platform::HORZSIZE, 46},
        {platform::VERTSIZE, 37},
    };
    for (const Case& c : cases)
        EXPECT_EQ(job->getDeviceCaps(c.index), c.value) << "index " << c.index;

    RenderJobSetup bad = labelSetup();
    // A page without printable width is refused by startJob itself, before there is anything to
    // draw on.
    bad.page.printableWidth = 0;
    EXPECT_EQ(loaded.host.startJob(bad, job), ERROR_INVALID_PARAMETER);
}

TEST(EngineSurfaces, BitmapsDescribeTheirRowsAsTheEngineDoes) {
    // Four rows of 4 pixels at 3 bytes each, 12 bytes a row with no padding; the rows that pass
    // their own bits use this buffer.
    std::vector<std::uint8_t> bits(12 * 4, 0);
    struct Case {
        ULONG format;
        FLONG flags;
        void* bits;
        LONG stride;
        bool created;
    } const cases[] = {
        {BMF_24BPP, BMF_TOPDOWN, bits.data(), 12, true},
        {BMF_24BPP, 0, bits.data(), 12, true}, // bottom-up: the first row is the last in memory
        {BMF_1BPP, BMF_TOPDOWN, nullptr, 0, true},
        {BMF_32BPP, 0, nullptr, 0, true},
        {2 /* 4 bits */, BMF_TOPDOWN, nullptr, 0, false},
        {BMF_24BPP, BMF_TOPDOWN, bits.data(), 0, false}, // caller's bits without a row size
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        HBITMAP bitmap = EngCreateBitmap(SIZEL{4, 4}, c.stride, c.format, c.flags, c.bits);
        ASSERT_EQ(bitmap != nullptr, c.created) << "row " << i;
        if (!bitmap)
            continue;
        SURFOBJ* so = EngLockSurface(bitmap);
        ASSERT_NE(so, nullptr) << "row " << i;
        EXPECT_EQ(so->iBitmapFormat, c.format) << "row " << i;
        EXPECT_EQ(so->sizlBitmap.cx, 4) << "row " << i;
        // Addresses and row step are compared for caller-supplied bits alone; where bits is null
        // the surface's memory is not the test's to predict.
        if (c.bits) {
            EXPECT_EQ(so->pvBits, c.bits) << "row " << i;
            const bool topDown = (c.flags & BMF_TOPDOWN) != 0;
            EXPECT_EQ(so->lDelta, topDown ? 12 : -12) << "row " << i;
            // pvBits stays the start of the buffer, but pvScan0 is the top row: bottom-up that is
            // the fourth row in memory, 3 x 12 = 36 bytes in, and a step of -12 leads down the
            // picture.
            EXPECT_EQ(so->pvScan0, topDown ? c.bits : static_cast<void*>(bits.data() + 36)) << "row " << i;
        }
        // The lock is given back before the delete, after which the handle must be dead for both a
        // second delete and a new lock.
        EngUnlockSurface(so);
        EXPECT_EQ(EngDeleteSurface(bitmap), TRUE) << "row " << i;
        EXPECT_EQ(EngDeleteSurface(bitmap), FALSE) << "a surface is deleted once, row " << i;
        EXPECT_EQ(EngLockSurface(bitmap), nullptr) << "row " << i;
    }
    BRUSHOBJ brush{RGB(1, 2, 3), nullptr, 0};
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(&brush), RGB(1, 2, 3));
    CLIPOBJ* clip = EngCreateClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->iDComplexity, DC_TRIVIAL);
    EngDeleteClip(clip);
}

} // namespace
