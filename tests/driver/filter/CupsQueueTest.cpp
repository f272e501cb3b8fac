// The whole CUPS road with no fake on it: a private cupsd running our filter and back-end, a queue made by
// kbxprinter with the model's PPD and a kbxvq:// URI to the printer emulator, and `lp` of a PDF made with Qt
// (a text, a line, an image) arriving through the driver's rendering plug-in as a label whose ink lies where
// the PDF put it. Bad jobs fail in CUPS's way and send nothing.

#include "DeviceFontFiles.h"
#include "EmulatorRun.h"
#include "InkBounds.h"
#include "PageBarcodes.h"
#include "PrivateCupsd.h"
#include "ShellRun.h"
#include "TempRoot.h"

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

// A 54 x 50 mm page (the queue's paper): a 20 x 10 mm box 10 mm from the left and 5 mm from the top, a 40 mm
// line at 30 mm, a text and an 8 mm picture between them (its right edge at 53 mm).
std::filesystem::path writePdf(const std::filesystem::path& file) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QSizeF(54, 50), QPageSize::Millimeter));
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
        // The spooler's user reads the records and keeps its job records beside them.
        runShell("chmod -R a+rwX " + quoted(root.path()));
        return {};
    }

    // Waits (up to 30 s) until the queue's newest job has ended: completed, or stopped, cancelled or aborted.
    ipp_jstate_t waitForJob() {
        ipp_jstate_t state = IPP_JSTATE_PENDING;
        for (int i = 0; i < 300; ++i) {
            cups_job_t* jobs = nullptr;
            const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Label", 0, CUPS_WHICHJOBS_ALL);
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

    // Labels the emulator printed so far (the job has ended, so nothing more is coming).
    int labelCount() const {
        std::error_code ec;
        int n = 0;
        for (const auto& f : std::filesystem::directory_iterator(root.path() / "labels", ec))
            n += f.path().extension() == ".prn" ? 1 : 0;
        return n;
    }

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
    const CommandRun lp = runShell("lp -h " + cupsd->server() + " -d Label " + quoted(pdf));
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
    // 8 dots a millimetre, below the model's feed before print (5 dots): the box's corner at (80, 40), the
    // picture's edge at 53 mm, the line's end at 31 mm.
    constexpr int kFeed = 5;
    EXPECT_NEAR(box.left, 80, 1);
    EXPECT_NEAR(box.top, kFeed + 40, 1);
    EXPECT_NEAR(box.right, 423, 2);
    EXPECT_NEAR(box.bottom, kFeed + 247, 2);
    // The picture is solid; the text has ink of its own between box and line.
    EXPECT_GT(inkIn(image, 362, kFeed + 82, 422, kFeed + 142), 60 * 60 * 9 / 10);
    EXPECT_GT(inkIn(image, 96, kFeed + 150, 300, kFeed + 195), 500);
    EXPECT_EQ(inkIn(image, 250, kFeed + 40, 350, kFeed + 75), 0);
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
    // A truncated PDF: the filter fails the job.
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
    EXPECT_NE(cupsd->log().find("The PDF document is damaged, cut short or locked"), std::string::npos)
        << cupsd->log();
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

} // namespace
