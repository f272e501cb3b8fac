// The whole CUPS road with no fake on it: a private cupsd running our filter and back-end, a queue made by
// kbxprinter with the model's PPD and a kbxvq:// URI to the printer emulator, and `lp` of a PDF made with Qt
// (a text, a line, an image) arriving through the driver's rendering plug-in as a label whose ink lies where
// the PDF put it. Bad jobs fail in CUPS's way and send nothing.

#include "platform/spooler/CupsQueue.h"
#include "DeviceFontFiles.h"
#include "EmulatorRun.h"
#include "InkBounds.h"
#include "PageBarcodes.h"
#include "PrivateCupsd.h"
#include "ShellRun.h"
#include "TempRoot.h"
#include "platform/printdriver/RendererHost.h"
#include "platform/spooler/Spooler.h"

#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using CommandRun = kbxtest::ShellRun;
using kbxtest::runShell;

std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// A 58 x 100 mm page (the paper the jobs name, as CUPS's own filters draw every page on the job's paper): a
// 20 x 10 mm box 10 mm from the left and 5 mm from the top, a 40 mm line at 30 mm, a text and an 8 mm picture
// between them (its right edge at 53 mm).
std::filesystem::path writePdf(const std::filesystem::path& file) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QSizeF(58, 100), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(720);
    QPainter painter(&pdf);
    const double perMm = 720 / 25.4;
    painter.fillRect(QRectF(10 * perMm, 5 * perMm, 20 * perMm, 10 * perMm), Qt::black);
    painter.fillRect(QRectF(10 * perMm, 30 * perMm, 40 * perMm, 1 * perMm), Qt::black);
    QFont font("DejaVu Sans");
    font.setPixelSize(int(5 * perMm));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(12 * perMm, 24 * perMm), "Kabrix");
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::black);
    painter.drawImage(QRectF(45 * perMm, 10 * perMm, 8 * perMm, 8 * perMm), picture);
    painter.end();
    return file;
}

// The emulator's picture of a label as dots (an empty bitmap when it cannot be read).
kbxfixture::Bitmap paperOf(const std::filesystem::path& picture) {
    const QImage printed(QString::fromStdString(picture.string()));
    kbxfixture::Bitmap image(printed.width(), printed.height());
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            image.set(x, y, qGray(printed.pixel(x, y)) < 128);
    return image;
}

// Black dots of a label in a rectangle of dots.
int inkIn(const kbxfixture::Bitmap& image, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x)
            n += image.black(x, y) ? 1 : 0;
    return n;
}

// The labels the emulator printed into folder so far.
int labelsIn(const std::filesystem::path& folder) {
    std::error_code ec;
    int n = 0;
    for (const auto& f : std::filesystem::directory_iterator(folder, ec))
        n += f.path().extension() == ".prn" ? 1 : 0;
    return n;
}

// Waits (up to 30 s) until the queue's newest job has ended: completed, or stopped, cancelled or aborted.
ipp_jstate_t waitForNewestJob(const char* queue) {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    for (int i = 0; i < 300; ++i) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
        int newest = -1;
        for (int k = 0; k < n; ++k)
            if (newest < 0 || jobs[k].id > jobs[newest].id)
                newest = k;
        if (newest >= 0)
            state = jobs[newest].state;
        cupsFreeJobs(n, jobs);
        if (state >= IPP_JSTATE_STOPPED)
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return state;
}

class CupsQueue : public ::testing::Test {
protected:
    // cupsd, the emulator and the queue "Label"; the reason to skip when cupsd cannot run here.
    std::string setUpQueue() {
        if (emulator.printPort() <= 0)
            return "the emulator did not start";
        // Filters and back-ends run as the spooler's own user, who reads the test's spooler records.
        ::chmod(root.path().c_str(), 0755);
        kbxtest::PrivateCupsdOptions options;
        options.programs = {{"filter", bin / "kbxvq-filter"}, {"backend", bin / "kbxvq"}};
        options.environment = {{"KBX_ROOT", root.path().string()}};
        cupsd = std::make_unique<kbxtest::PrivateCupsd>(options);
        if (std::string why = cupsd->start(); !why.empty())
            return why;
        const std::string tool = quoted(bin / "kbxprinter");
        for (const std::string& args :
             {"add-port IP_127.0.0.1 --tcp 127.0.0.1:" + std::to_string(emulator.printPort()),
              // As setup records it: with the printer description, which names the device fonts.
              std::string("add-driver \"DNL KBX576VQ\" --data KbxVq.gpd"),
              // The filter finds the queue's printer (model, names, settings) in the spooler records.
              std::string("add-printer Label --driver \"DNL KBX576VQ\" --port IP_127.0.0.1"),
              std::string("--cups add-printer Label --driver \"DNL KBX576VQ\" --port IP_127.0.0.1")}) {
            const CommandRun r = runShell(tool + " " + args);
            EXPECT_EQ(r.status, 0) << args << "\n" << r.output;
        }
        // A failed job is dropped and the queue goes on.
        const CommandRun policy =
            runShell("lpadmin -h " + cupsd->server() + " -p Label -o printer-error-policy=abort-job");
        EXPECT_EQ(policy.status, 0) << policy.output;
        // The spooler's user reads the records; it writes none (no folder is writable for it).
        runShell("chmod -R a+rX " + quoted(root.path()));
        return {};
    }

    ipp_jstate_t waitForJob() { return waitForNewestJob("Label"); }

    // Labels the emulator printed so far (the job has ended, so nothing more is coming).
    int labelCount() const { return labelsIn(root.path() / "labels"); }

    kbxtest::TempRoot root;
    std::filesystem::path bin = kbxtest::builtBinFolder();
    kbxtest::EmulatorRun emulator{root.path() / "labels"};
    std::unique_ptr<kbxtest::PrivateCupsd> cupsd;
};

TEST_F(CupsQueue, LpOfAPdfArrivesAsALabelWithTheInkWhereThePdfPutIt) {
    if (const std::string why = setUpQueue(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const auto pdf = writePdf(root.path() / "label.pdf");
    ::chmod(pdf.c_str(), 0644);
    const CommandRun lp =
        runShell("lp -h " + cupsd->server() + " -d Label -o PageSize=58x100mm " + quoted(pdf));
    ASSERT_EQ(lp.status, 0) << lp.output;
    EXPECT_EQ(waitForJob(), IPP_JSTATE_COMPLETED) << cupsd->log();
    const auto label = emulator.waitForLabel(1);
    ASSERT_FALSE(label.empty()) << "the emulator printed no label; cupsd's log:\n" << cupsd->log();

    // The driver's own command stream, as the emulator put it on paper.
    const auto picture = emulator.waitForLabel(1, ".png");
    ASSERT_FALSE(picture.empty()) << "no picture of the label";
    const kbxfixture::Bitmap image = paperOf(picture);
    ASSERT_GT(image.width, 0) << "the label's picture cannot be read";
    const kbxfixture::InkBounds box = kbxfixture::inkBounds(image);
    // 8 dots a millimetre, below the model's feed before print (5 dots), the 58 mm paper's printable 54 mm
    // under the head (head dot x is paper dot x - 16): the box's corner at (80, 40), the picture's edge at
    // 53 mm, the line's end at 31 mm.
    constexpr int kFeed = 5, kMargin = 16;
    EXPECT_NEAR(box.left, 80 - kMargin, 1);
    EXPECT_NEAR(box.top, kFeed + 40, 1);
    EXPECT_NEAR(box.right, 423 - kMargin, 2);
    EXPECT_NEAR(box.bottom, kFeed + 247, 2);
    // The picture is solid; the text has ink of its own between box and line.
    EXPECT_GT(inkIn(image, 362 - kMargin, kFeed + 82, 422 - kMargin, kFeed + 142), 60 * 60 * 9 / 10);
    EXPECT_GT(inkIn(image, 96 - kMargin, kFeed + 150, 300 - kMargin, kFeed + 195), 500);
    EXPECT_EQ(inkIn(image, 250 - kMargin, kFeed + 40, 350 - kMargin, kFeed + 75), 0);
}

// A document typed in the printer's fonts, as a word processor prints it: the printer prints the text and
// the barcode itself.
TEST_F(CupsQueue, TextInThePrintersFontsArrivesAsItsOwnCharactersAndBarcodes) {
    if (const std::string why = setUpQueue(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    ASSERT_TRUE(kbxtest::loadDeviceFonts({"KbxVqFontA.ttf", "KbxVqBarcode5.ttf"}));
    const auto pdf = root.path() / "typed.pdf";
    kbxtest::writeTypedPdf(pdf,
                           {{"KbxVq Font A", "HELLO", {4, 10}}, {"KbxVq Barcode 5", "KBX-2024", {4, 30}}});
    ::chmod(pdf.c_str(), 0644);
    const CommandRun lp = runShell("lp -h " + cupsd->server() + " -d Label " + quoted(pdf));
    ASSERT_EQ(lp.status, 0) << lp.output;
    EXPECT_EQ(waitForJob(), IPP_JSTATE_COMPLETED) << cupsd->log();
    const auto picture = emulator.waitForLabel(1, ".png");
    ASSERT_FALSE(picture.empty()) << "the emulator printed no label; cupsd's log:\n" << cupsd->log();
    const kbxfixture::Bitmap image = paperOf(picture);
    ASSERT_GT(image.width, 0) << "the label's picture cannot be read";
    std::vector<std::string> codes;
    for (const auto& [format, text] : kbxtest::barcodesOn(image))
        codes.push_back(text);
    EXPECT_EQ(codes, std::vector<std::string>{"KBX-2024"});
    const auto prn = kbxtest::readFileBytes(std::filesystem::path(picture).replace_extension(".prn"));
    const std::string hello = "HELLO";
    EXPECT_NE(std::search(prn.begin(), prn.end(), hello.begin(), hello.end()), prn.end())
        << "the text did not reach the printer as characters";
}

TEST_F(CupsQueue, BadJobsFailWithoutSendingAnything) {
    if (const std::string why = setUpQueue(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    // A truncated PDF: the filters fail the job.
    const auto whole = writePdf(root.path() / "whole.pdf");
    auto bytes = kbxtest::readFileBytes(whole);
    bytes.resize(bytes.size() / 3);
    const auto cut = root.path() / "cut.pdf";
    kbxtest::writeFileBytes(cut, bytes);
    ::chmod(cut.c_str(), 0644);
    const CommandRun lp =
        runShell("lp -h " + cupsd->server() + " -d Label -o document-format=application/pdf " + quoted(cut));
    ASSERT_EQ(lp.status, 0) << lp.output;
    const ipp_jstate_t cutState = waitForJob();
    EXPECT_TRUE(cutState == IPP_JSTATE_STOPPED || cutState == IPP_JSTATE_ABORTED) << cutState;
    EXPECT_EQ(labelCount(), 0) << "a broken PDF printed";
    // CUPS's pdftopdf reads the document first, and says so.
    EXPECT_NE(cupsd->log().find("damaged"), std::string::npos) << cupsd->log();
    runShell("cancel -h " + cupsd->server() + " -a Label");

    // A raster stream whose header is garbage: the filter fails the job.
    const auto raster = root.path() / "bad.ras";
    std::vector<unsigned char> garbage = {'R', 'a', 'S', '2'};
    garbage.resize(2000, 0xA5);
    kbxtest::writeFileBytes(raster, garbage);
    ::chmod(raster.c_str(), 0644);
    const CommandRun rasterJob =
        runShell("lp -h " + cupsd->server() + " -d Label -o document-format=application/vnd.cups-raster " +
                 quoted(raster));
    ASSERT_EQ(rasterJob.status, 0) << rasterJob.output;
    const ipp_jstate_t rasterState = waitForJob();
    EXPECT_TRUE(rasterState == IPP_JSTATE_STOPPED || rasterState == IPP_JSTATE_ABORTED) << rasterState;
    EXPECT_EQ(labelCount(), 0) << "a broken raster stream printed";
    EXPECT_NE(cupsd->log().find("The CUPS raster stream has a bad header"), std::string::npos)
        << cupsd->log();
    runShell("cancel -h " + cupsd->server() + " -a Label");

    // A queue whose URI names no port: the back-end fails the job and sends nothing.
    const CommandRun bad = runShell("lpadmin -h " + cupsd->server() + " -p Label -v kbxvq:/NOPORT");
    ASSERT_EQ(bad.status, 0) << bad.output;
    ::chmod(whole.c_str(), 0644);
    ASSERT_EQ(runShell("lp -h " + cupsd->server() + " -d Label " + quoted(whole)).status, 0);
    const ipp_jstate_t noPortState = waitForJob();
    EXPECT_TRUE(noPortState == IPP_JSTATE_STOPPED || noPortState == IPP_JSTATE_ABORTED) << noPortState;
    EXPECT_EQ(labelCount(), 0) << "a job to no port printed";
    EXPECT_NE(cupsd->log().find("names no port of the printing system"), std::string::npos) << cupsd->log();

    // kbxprinter removes the queue again.
    const CommandRun removed = runShell(quoted(bin / "kbxprinter") + " --cups remove-printer Label");
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_NE(runShell("lpstat -h " + cupsd->server() + " -p Label").status, 0);
}

// The road a new user takes: a queue made by CUPS's own lpadmin from the model's PPD, with no printer, port
// or driver record made by hand; the filter and the back-end run as CUPS's user, which writes no record.
class CupsMadeQueue : public ::testing::Test {
protected:
    std::string setUpQueue() {
        if (emulator.printPort() <= 0)
            return "the emulator did not start";
        if (::access(kCairoPython, X_OK) != 0 ||
            runShell(std::string(kCairoPython) + " -c 'import cairo'").status)
            return "python3 with cairo is not installed (Debian package python3-cairo)";
        ::chmod(root.path().c_str(), 0755);
        kbxtest::PrivateCupsdOptions options;
        options.programs = {{"filter", bin / "kbxvq-filter"}, {"backend", bin / "kbxvq"}};
        options.environment = {{"KBX_ROOT", root.path().string()}};
        cupsd = std::make_unique<kbxtest::PrivateCupsd>(options);
        if (std::string why = cupsd->start(); !why.empty())
            return why;
        // The label stock of 58 x 100 mm as the queue's default, kept in its PPD.
        const CommandRun made =
            runShell("lpadmin -h " + cupsd->server() +
                     " -p Labels -E -v kbxvq://127.0.0.1:" + std::to_string(emulator.printPort()) + " -P " +
                     quoted(bin.parent_path() / "ppd" / "KBX576VQ.ppd") +
                     " -o PageSize=58x100mm -o printer-error-policy=abort-job");
        EXPECT_EQ(made.status, 0) << made.output;
        runShell("chmod -R a+rX " + quoted(root.path()));
        return {};
    }

    // A page drawn by cairo (as GTK programs and Inkscape write PDF): script draws on context c, in mm.
    // The page is width x length millimetres; c.show_page() in the script starts the next page.
    std::filesystem::path cairoPdf(const std::string& name, const std::string& script, double width = 58,
                                   double length = 100) {
        const auto file = root.path() / name;
        const auto code = root.path() / (name + ".py");
        std::ofstream(code) << "import cairo, sys\nmm = 72 / 25.4\n"
                            << "s = cairo.PDFSurface(sys.argv[1], " << width << " * mm, " << length
                            << " * mm)\nc = cairo.Context(s)\n"
                               "c.scale(mm, mm)\nc.set_source_rgb(0, 0, 0)\n"
                            << script << "\ns.finish()\n";
        const CommandRun r = runShell(std::string(kCairoPython) + " " + quoted(code) + " " + quoted(file));
        EXPECT_EQ(r.status, 0) << r.output;
        ::chmod(file.c_str(), 0644);
        return file;
    }

    // lp of a file; the state the job ended in.
    ipp_jstate_t print(const std::filesystem::path& file, const std::string& options = "") {
        ::chmod(file.c_str(), 0644);
        const CommandRun lp =
            runShell("lp -h " + cupsd->server() + " -d Labels " + options + " " + quoted(file));
        EXPECT_EQ(lp.status, 0) << lp.output;
        return waitForNewestJob("Labels");
    }

    // Labels the emulator printed so far.
    int labelCount() const { return labelsIn(root.path() / "labels"); }

    static constexpr const char* kCairoPython = "/usr/bin/python3";
    kbxtest::TempRoot root;
    std::filesystem::path bin = kbxtest::builtBinFolder();
    kbxtest::EmulatorRun emulator{root.path() / "labels"};
    std::unique_ptr<kbxtest::PrivateCupsd> cupsd;
};

// The 58 mm paper's printable 54 mm lie under the 432-dot head: paper dot x is head dot x - 16; every page
// starts with the model's feed before print (5 dots).
constexpr int kPaperMargin = 16;
constexpr int kFeed = 5;

TEST_F(CupsMadeQueue, TextAPictureAndACairoPdfPrintWhereTheirPagesPutThem) {
    if (const std::string why = setUpQueue(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    // A 20 x 10 mm box 10 mm from the left and 5 mm from the top, and a 2 mm bar at the printable area's
    // right edge (54-56 mm), which a page taken from the paper's edge loses.
    const auto pdf = cairoPdf("cairo.pdf", "c.rectangle(10, 5, 20, 10)\nc.fill()\n"
                                           "c.rectangle(54, 30, 2, 20)\nc.fill()\n");
    ASSERT_EQ(print(pdf), IPP_JSTATE_COMPLETED) << cupsd->log();
    const auto first = emulator.waitForLabel(1, ".png");
    ASSERT_FALSE(first.empty()) << "no label; cupsd's log:\n" << cupsd->log();
    const kbxfixture::Bitmap label = paperOf(first);
    ASSERT_GT(label.width, 0);
    const int boxLeft = 80 - kPaperMargin, boxTop = kFeed + 40; // 10 mm and 5 mm at 8 dots a millimetre
    EXPECT_EQ(inkIn(label, boxLeft, boxTop, boxLeft + 160, boxTop + 80), 160 * 80) << "the box is not whole";
    EXPECT_EQ(inkIn(label, 0, 0, boxLeft - 1, boxTop + 80), 0) << "ink left of the box";
    EXPECT_EQ(inkIn(label, boxLeft, 0, boxLeft + 160, boxTop - 1), 0) << "ink above the box";
    const int barLeft = 432 - kPaperMargin, barTop = kFeed + 240;
    EXPECT_GT(inkIn(label, barLeft + 1, barTop + 1, barLeft + 15, barTop + 159), 14 * 158 * 9 / 10)
        << "the page's right edge is cut";

    // A text file (CUPS makes it a PDF of the queue's paper) and a picture print their ink on the label.
    const auto text = root.path() / "note.txt";
    std::ofstream(text) << "Kabrix labels\nprinted from a text file\n";
    ASSERT_EQ(print(text), IPP_JSTATE_COMPLETED) << cupsd->log();
    const auto picture = root.path() / "square.png";
    QImage square(160, 160, QImage::Format_RGB32);
    square.fill(Qt::white);
    QPainter(&square).fillRect(QRect(40, 40, 80, 80), Qt::black);
    ASSERT_TRUE(square.save(QString::fromStdString(picture.string())));
    ASSERT_EQ(print(picture), IPP_JSTATE_COMPLETED) << cupsd->log();
    for (int n : {2, 3}) {
        const auto png = emulator.waitForLabel(n, ".png");
        ASSERT_FALSE(png.empty()) << "label " << n << " missing; cupsd's log:\n" << cupsd->log();
        const kbxfixture::Bitmap image = paperOf(png);
        const kbxfixture::InkBounds ink = kbxfixture::inkBounds(image);
        EXPECT_GT(inkIn(image, 0, 0, image.width, image.height), 100) << "label " << n << " is blank";
        EXPECT_GE(ink.left, 0) << n;
        EXPECT_LE(ink.right, 431) << n;
    }
    EXPECT_EQ(cupsd->log().find("cannot be recorded"), std::string::npos) << cupsd->log();
}

TEST_F(CupsMadeQueue, AReductionPrintsSmallerAndAPageThatDrawsNothingFailsItsJob) {
    if (const std::string why = setUpQueue(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    // The user's own printing preferences: the driver's default device mode of the queue's model at 50 %.
    std::vector<std::uint8_t> devMode;
    {
        platform::PrinterInfo printer;
        bool recorded = false;
        ASSERT_EQ(platform::cupsQueuePrinter(u"Labels", bin.parent_path() / "ppd" / "KBX576VQ.ppd", {},
                                             printer, recorded),
                  ERROR_SUCCESS);
        platform::PrinterHandle handle;
        ASSERT_EQ(platform::openPrinter(u"Labels", handle), ERROR_SUCCESS);
        platform::RendererHost host;
        ASSERT_EQ(platform::RendererHost::load("KbxVqUni", host), ERROR_SUCCESS);
        platform::RenderJobSetup setup;
        setup.printerName = u"Labels";
        setup.printer = &handle;
        setup.page = {203, 464, 800, 16, 0, 432, 800};
        std::unique_ptr<platform::RenderJob> job;
        ASSERT_EQ(host.startJob(setup, job), ERROR_SUCCESS);
        devMode.assign(job->devMode().begin(), job->devMode().end());
        ASSERT_EQ(devMode.size(), 220u + 1844u);
        devMode[220 + 0x18] = 50; // the scale, in percent
        devMode[220 + 0x19] = 0;
    }
    ASSERT_EQ(platform::setUserDevMode(u"Labels", devMode), ERROR_SUCCESS);
    runShell("chmod -R a+rX " + quoted(root.path()));
    const auto pdf = cairoPdf("box.pdf", "c.rectangle(10, 5, 20, 10)\nc.fill()\n");
    ASSERT_EQ(print(pdf), IPP_JSTATE_COMPLETED) << cupsd->log();
    const auto png = emulator.waitForLabel(1, ".png");
    ASSERT_FALSE(png.empty()) << "no label; cupsd's log:\n" << cupsd->log();
    const kbxfixture::InkBounds ink = kbxfixture::inkBounds(paperOf(png));
    // Half size from the printable area's top-left: the box (64, 40)-(223, 119) of the area at (32, 20), and
    // the print area, 216 dots wide at 50 %, centred under the 432-dot head.
    constexpr int kCentred = (432 - 216) / 2;
    EXPECT_NEAR(ink.left, kCentred + 32, 1);
    EXPECT_NEAR(ink.top, kFeed + 20, 1);
    EXPECT_NEAR(ink.right, kCentred + 111, 2);
    EXPECT_NEAR(ink.bottom, kFeed + 59, 2);

    // A page with nothing on it: the job fails with a line in its log and no label comes out.
    const auto blank = cairoPdf("blank.pdf", "c.show_page()\n");
    const ipp_jstate_t state = print(blank);
    EXPECT_TRUE(state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_STOPPED) << state;
    EXPECT_NE(cupsd->log().find("drew nothing"), std::string::npos) << cupsd->log();
    EXPECT_EQ(labelCount(), 1) << "the blank page printed";
}

// CUPS's own job options, applied by CUPS's filters ahead of ours: every copy is a label of its own, a page
// range prints only its pages, and fit-to-page draws a large page smaller on the label.
TEST_F(CupsMadeQueue, CupsJobOptionsShapeWhatPrints) {
    if (const std::string why = setUpQueue(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const auto labelAt = [&](int n) {
        const auto png = emulator.waitForLabel(n, ".png");
        EXPECT_FALSE(png.empty()) << "label " << n << " missing; cupsd's log:\n" << cupsd->log();
        return png.empty() ? kbxfixture::InkBounds{} : kbxfixture::inkBounds(paperOf(png));
    };
    const int boxLeft = 80 - kPaperMargin, boxTop = kFeed + 40; // the box of 10 x 5 mm from the corner
    const auto box = cairoPdf("box.pdf", "c.rectangle(10, 5, 20, 10)\nc.fill()\n");
    ASSERT_EQ(print(box, "-n 2"), IPP_JSTATE_COMPLETED) << cupsd->log();
    for (int n : {1, 2}) {
        const kbxfixture::InkBounds ink = labelAt(n);
        EXPECT_NEAR(ink.left, boxLeft, 1) << "copy " << n;
        EXPECT_NEAR(ink.top, boxTop, 1) << "copy " << n;
    }
    EXPECT_EQ(labelCount(), 2) << "not a label a copy";

    // Two pages, the second's box 20 mm lower: page 2 alone prints.
    const auto pages = cairoPdf("pages.pdf", "c.rectangle(10, 5, 20, 10)\nc.fill()\nc.show_page()\n"
                                             "c.rectangle(10, 25, 20, 10)\nc.fill()\n");
    ASSERT_EQ(print(pages, "-o page-ranges=2"), IPP_JSTATE_COMPLETED) << cupsd->log();
    const kbxfixture::InkBounds second = labelAt(3);
    EXPECT_NEAR(second.left, boxLeft, 1);
    EXPECT_NEAR(second.top, boxTop + 160, 1) << "not the second page";
    EXPECT_EQ(labelCount(), 3) << "page 1 printed too";

    // An A4 page with a frame 10 mm inside its edges, fitted to the label: 190 mm drawn at most 54 mm wide.
    const auto a4 =
        cairoPdf("a4.pdf", "c.set_line_width(2)\nc.rectangle(10, 10, 190, 277)\nc.stroke()\n", 210, 297);
    ASSERT_EQ(print(a4, "-o fit-to-page"), IPP_JSTATE_COMPLETED) << cupsd->log();
    const kbxfixture::InkBounds fitted = labelAt(4);
    const int width = fitted.right - fitted.left + 1, height = fitted.bottom - fitted.top + 1;
    EXPECT_GT(width, 100) << fitted;
    EXPECT_LE(width, 432) << fitted;
    // The frame keeps its shape: 190 x 277.
    EXPECT_NEAR(double(height) / width, 277.0 / 190.0, 0.05) << fitted;
    EXPECT_LE(height, 100 * 8) << "longer than the label: " << fitted;
}

// The driver's own settings as the queue's options: lpoptions lists them with the preferences' texts, and a
// job's choice changes the print as the same setting in the preferences does.
TEST_F(CupsMadeQueue, TheDriversOwnSettingsAreOptionsAJobChooses) {
    if (const std::string why = setUpQueue(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const CommandRun listed = runShell("lpoptions -h " + cupsd->server() + " -p Labels -l");
    for (const char* line :
         {"KbxPaperCut/Paper Cut: None *FullCutJob PartialCutJob FullCutPage",
          "KbxMargin/Margin:", "KbxCutFeed/Feed to Cut Position: Disabled *Enabled",
          "KbxDirection/Direction: *FrontToBack BackToFront",
          "KbxReduction/Reduction: *None Fit54 Fit52 Fit36 Scale", "KbxScale/Scale: *100 95",
          "KbxCodeTable/Character Code Table: *Printer Table0 Table1", "KbxBarcode5Text/QRM Barcode5 HRI: "})
        EXPECT_NE(listed.output.find(line), std::string::npos) << line << "\n" << listed.output;
    // The model has no watermark: no option offers one.
    EXPECT_EQ(listed.output.find("KbxWatermark"), std::string::npos) << listed.output;

    const auto pages = cairoPdf("pages.pdf", "c.rectangle(10, 5, 20, 10)\nc.fill()\nc.show_page()\n"
                                             "c.rectangle(10, 25, 20, 10)\nc.fill()\n");
    // The model's default cuts once a job: the two pages are one strip.
    ASSERT_EQ(print(pages), IPP_JSTATE_COMPLETED) << cupsd->log();
    ASSERT_FALSE(emulator.waitForLabel(1).empty()) << cupsd->log();
    EXPECT_EQ(labelCount(), 1);
    ASSERT_EQ(print(pages, "-o KbxPaperCut=FullCutPage"), IPP_JSTATE_COMPLETED) << cupsd->log();
    EXPECT_FALSE(emulator.waitForLabel(3).empty()) << "the pages were not cut apart; cupsd's log:\n"
                                                   << cupsd->log();
    EXPECT_EQ(labelCount(), 3);

    // The 20 x 10 mm box 10 mm from the left and 5 mm from the top (160 x 80 dots at (64, 45) of the label)
    // printed with one option each: its size and place on the label, and bytes the printer is sent or not.
    ASSERT_TRUE(kbxtest::loadDeviceFonts({"KbxVqBarcode5.ttf"}));
    const auto box = cairoPdf("box.pdf", "c.rectangle(10, 5, 20, 10)\nc.fill()\n");
    const auto barcode = root.path() / "barcode.pdf";
    // On the queue's paper (58 x 100 mm).
    kbxtest::writeTypedPdf(barcode, {{"KbxVq Barcode 5", "KBX-2024", {4, 30}}}, {}, QSizeF(58, 100));
    using Bytes = std::string;
    struct Row {
        const char* options;
        std::filesystem::path pdf;
        int left, top, width, height; // -1: not checked
        Bytes sent, notSent;
        const char* logLine = nullptr;
    };
    const Row rows[] = {
        {"", box, 64, kFeed + 40, 160, 80, Bytes("\x1D\x56\x41\x00", 4), Bytes("\x1B\x74", 2)},
        // Half size, the print area centred under the head.
        {"-o KbxScale=50", box, (432 - 216) / 2 + 32, kFeed + 20, 80, 40, {}, {}},
        // The 58 mm page fitted to 36 mm.
        {"-o KbxReduction=Fit36", box, -1, -1, 99, 50, {}, {}},
        // Printed back to front: the page turned, the box at the right.
        {"-o KbxDirection=BackToFront", box, 432 - 64 - 160, -1, 160, 80, {}, {}},
        // The cut without the feed to the cutting position.
        {"-o KbxCutFeed=Disabled", box, 64, kFeed + 40, 160, 80, Bytes("\x1D\x56\x00", 3),
         Bytes("\x1D\x56\x41", 3)},
        {"-o KbxCodeTable=Table16", box, 64, kFeed + 40, 160, 80, Bytes("\x1B\x74\x10", 3), {}},
        // The barcode's text over and under it in font B.
        {"-o KbxBarcode5Text=BothFontB", barcode, -1, -1, -1, -1, Bytes("\x1D\x48\x03\x1D\x66\x01", 6), {}},
        // A choice the PPD does not offer is told (a warning in the job's log) and the job prints as without
        // it.
        {"-o KbxScale=7",
         box,
         64,
         kFeed + 40,
         160,
         80,
         {},
         {},
         "The option KbxScale=7 is not one the printer offers"},
    };
    int n = labelCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options);
        ASSERT_EQ(print(row.pdf, row.options), IPP_JSTATE_COMPLETED) << cupsd->log();
        const auto png = emulator.waitForLabel(++n, ".png");
        ASSERT_FALSE(png.empty()) << "no label; cupsd's log:\n" << cupsd->log();
        const kbxfixture::InkBounds ink = kbxfixture::inkBounds(paperOf(png));
        const auto near = [](int expected, int actual) {
            return expected < 0 || std::abs(expected - actual) <= 2;
        };
        EXPECT_TRUE(near(row.left, ink.left) && near(row.top, ink.top) &&
                    near(row.width, ink.right - ink.left + 1) && near(row.height, ink.bottom - ink.top + 1))
            << ink;
        const auto prn = kbxtest::readFileBytes(std::filesystem::path(png).replace_extension(".prn"));
        const std::string printed(prn.begin(), prn.end());
        if (!row.sent.empty()) {
            EXPECT_NE(printed.find(row.sent), std::string::npos) << "not sent";
        }
        if (!row.notSent.empty()) {
            EXPECT_EQ(printed.find(row.notSent), std::string::npos) << "sent";
        }
        if (row.logLine) {
            EXPECT_NE(cupsd->log().find(row.logLine), std::string::npos) << cupsd->log();
        }
    }
    EXPECT_EQ(labelCount(), n);
}

} // namespace
