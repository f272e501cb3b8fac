// The CUPS filter program with the driver's rendering plug-in: a PDF made with Qt and CUPS raster streams of
// each depth come out as the printer's command stream with the ink where the page put it on the paper; bad
// input fails in CUPS's "ERROR:" form with nothing on the output; and, end to end without CUPS, the filter's
// output through the back-end reaches the emulator.

#include "DeviceFontFiles.h"
#include "EmulatorRun.h"
#include "InkBounds.h"
#include "PageBarcodes.h"
#include "PrintStreamDecoder.h"
#include "TempRoot.h"
#include "emulator/EmulatorDevice.h"
#include "platform/printdriver/EngineObjects.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cups/raster.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int exit = -1;
    std::string err;
    std::vector<unsigned char> out;
};

// A program as cupsd runs it, with PRINTER; the job as its file argument.
// ppd: the queue's PPD, as cupsd names it in PPD.
ProgramRun runProgram(const kbxtest::TempRoot& root, const std::string& name,
                      const std::filesystem::path& input, const std::string& options = "",
                      const std::string& uri = "", const std::filesystem::path& ppd = {},
                      const std::string& user = "someone") {
    const std::string program = name.front() == '/' ? name : (kbxtest::builtBinFolder() / name).string();
    const auto errFile = root.path() / (name + ".err");
    const auto outFile = root.path() / (name + ".out");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("PRINTER", "Label", 1);
        if (!ppd.empty())
            ::setenv("PPD", ppd.c_str(), 1);
        ::setenv("CONTENT_TYPE", "application/vnd.kabrix-vq", 1);
        if (!uri.empty())
            ::setenv("DEVICE_URI", uri.c_str(), 1);
        ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::execl(program.c_str(), program.c_str(), "7", user.c_str(), "Label", "1", options.c_str(),
                input.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto e = kbxtest::readFileBytes(errFile);
    run.err.assign(e.begin(), e.end());
    run.out = kbxtest::readFileBytes(outFile);
    return run;
}

using InkBox = kbxfixture::InkBounds;

// Every page starts with the model's feed before print (5 dots) above the page's own top.
constexpr int kFeedBeforePrint = 5;

// The queue "Label" as a printer of the driver's model in the spooler layer, on the given port.
void addDriverPrinter(const platform::PortInfo& port) {
    platform::BuiltinSpooler spooler;
    ASSERT_EQ(spooler.setPort(port), ERROR_SUCCESS);
    platform::DriverInfo driver;
    driver.name = u"DNL KBX576VQ";
    driver.dataFile = u"KbxVq.gpd"; // the forms: 58 and 40 mm paper
    ASSERT_EQ(platform::addPrinterDriver(driver), ERROR_SUCCESS);
    platform::PrinterInfo printer;
    printer.printerName = u"Label";
    printer.driverName = driver.name;
    printer.portName = port.portName;
    ASSERT_EQ(spooler.setPrinter(printer), ERROR_SUCCESS);
}

void addDriverPrinter(const kbxtest::TempRoot& root) {
    platform::PortInfo port;
    port.portName = u"FILE1:";
    port.monitorName = std::u16string(platform::kLocalPortMonitor);
    const std::string device = (root.path() / "port.prn").string();
    port.device = std::u16string(device.begin(), device.end());
    addDriverPrinter(port);
}

// The ink of the one label a stream prints on the emulator's paper, and the label's size.
InkBox inkOf(const std::vector<unsigned char>& stream, int& width, int& height) {
    kbxfixture::EmulatorDevice printer(kbxfixture::EmulatorDevice::Options{});
    const auto labels = printer.print(stream);
    EXPECT_EQ(labels.size(), 1u);
    if (labels.empty())
        return {};
    EXPECT_EQ(labels[0].family, "current") << labels[0].error;
    EXPECT_EQ(labels[0].notes, "");
    width = labels[0].image.width;
    height = labels[0].image.height;
    return kbxfixture::inkBounds(labels[0].image);
}

// A page of 54 x 50 mm (the head's print width) or the given size with a black 20 x 10 mm box 10 mm from the
// left and 5 mm from the top, and a 40 mm line 30 mm from the top.
// A one-page PDF of the given size drawn by draw, at 720 dots an inch (perMm dots a millimetre).
std::filesystem::path writePdfDrawn(const std::filesystem::path& file, QSizeF sizeMm,
                                    const std::function<void(QPainter&, double perMm)>& draw) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(sizeMm, QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(720);
    QPainter painter(&pdf);
    draw(painter, 720 / 25.4);
    painter.end();
    return file;
}

std::filesystem::path writePdf(const std::filesystem::path& file, QSizeF sizeMm = QSizeF(54, 50)) {
    return writePdfDrawn(file, sizeMm, [](QPainter& painter, double perMm) {
        painter.fillRect(QRectF(10 * perMm, 5 * perMm, 20 * perMm, 10 * perMm), Qt::black);
        painter.fillRect(QRectF(10 * perMm, 30 * perMm, 40 * perMm, 1 * perMm), Qt::black);
    });
}

// One raster page of 64 x 32 dots at 203 dpi with a 16 x 8 box at (24, 10), at the given depth.
std::filesystem::path writeRaster(const std::filesystem::path& file, int bits) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    cups_page_header2_t h{};
    h.HWResolution[0] = h.HWResolution[1] = 203;
    h.cupsWidth = 64;
    h.cupsHeight = 32;
    h.cupsBitsPerColor = bits == 24 ? 8 : unsigned(bits);
    h.cupsBitsPerPixel = unsigned(bits);
    h.cupsNumColors = bits == 24 ? 3 : 1;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.cupsColorSpace = bits == 1 ? CUPS_CSPACE_K : bits == 8 ? CUPS_CSPACE_W : CUPS_CSPACE_RGB;
    h.cupsBytesPerLine = (64 * unsigned(bits) + 7) / 8;
    cupsRasterWriteHeader2(r, &h);
    for (int y = 0; y < 32; ++y) {
        std::vector<unsigned char> line(h.cupsBytesPerLine, bits == 1 ? 0 : 255);
        for (int x = 24; x < 40 && y >= 10 && y < 18; ++x) {
            if (bits == 1)
                line[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            else if (bits == 8)
                line[std::size_t(x)] = 0;
            else
                line[std::size_t(3 * x)] = line[std::size_t(3 * x + 1)] = line[std::size_t(3 * x + 2)] = 0;
        }
        cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine);
    }
    cupsRasterClose(r);
    ::close(fd);
    return file;
}

// The one label the filter's stream of file prints on the emulator's paper; none, with the failure told,
// when the filter fails or the stream prints another number of labels.
std::optional<kbxfixture::Bitmap> filteredLabel(const kbxtest::TempRoot& root,
                                                const std::filesystem::path& file) {
    const ProgramRun run = runProgram(root, "kbxvq-filter", file);
    EXPECT_EQ(run.exit, 0) << run.err;
    kbxfixture::EmulatorDevice printer(kbxfixture::EmulatorDevice::Options{});
    auto labels = printer.print(run.out);
    EXPECT_EQ(labels.size(), 1u);
    if (run.exit != 0 || labels.size() != 1)
        return std::nullopt;
    return std::move(labels[0].image);
}

class Filter : public ::testing::Test {};

TEST_F(Filter, APdfPagePrintsItsInkWhereThePagePutIt) {
    kbxtest::TempRoot root;
    addDriverPrinter(root);
    const auto pdf = writePdf(root.path() / "label.pdf");
    const ProgramRun run = runProgram(root, "kbxvq-filter", pdf);
    ASSERT_EQ(run.exit, 0) << run.err;
    int width = 0, height = 0;
    const InkBox box = inkOf(run.out, width, height);
    // 54 x 50 mm at 203 dpi, the top margin kept; the box from 10 mm, 5 mm; the line ends at 50 mm and 31 mm.
    EXPECT_NEAR(box.left, 80, 1);
    EXPECT_NEAR(box.top, kFeedBeforePrint + 40, 1);
    EXPECT_NEAR(box.right, 399, 2);
    EXPECT_NEAR(box.bottom, kFeedBeforePrint + 247, 2);
    EXPECT_GE(height, kFeedBeforePrint + 248);
}

// A page of a label stock's size prints dot for dot where it put its ink: the paper's printable area is what
// the head prints, the paper centred under the 432-dot head (58 mm paper: its 2 mm margins partly off the
// head, paper dot x at head dot x - 16; 40 mm paper: paper dot x at head dot 56 + x). A 2 mm bar at the
// printable area's right edge is not cut.
TEST_F(Filter, APageOfTheStocksSizePrintsDotForDotOnItsPrintableArea) {
    struct Case {
        QSizeF sizeMm;
        std::string pageSize;
        int paperToHead; // head dot of the paper's dot 0
    } const cases[] = {
        {QSizeF(58, 100), "PageSize=58x100mm", -16},
        {QSizeF(58, 40), "PageSize=40x58mmRotated", -16},
        {QSizeF(40, 100), "PageSize=40x100mm", 56},
    };
    for (const Case& c : cases) {
        kbxtest::TempRoot root;
        addDriverPrinter(root);
        const auto pdf = root.path() / "stock.pdf";
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        writer.setPageSize(QPageSize(c.sizeMm, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(720);
        QPainter painter(&writer);
        const double perMm = 720 / 25.4;
        painter.fillRect(QRectF(10 * perMm, 5 * perMm, 20 * perMm, 10 * perMm), Qt::black);
        const double edge = c.sizeMm.width() - 2; // the printable area's right edge
        painter.fillRect(QRectF((edge - 2) * perMm, 20 * perMm, 2 * perMm, 10 * perMm), Qt::black);
        painter.end();
        const ProgramRun run = runProgram(root, "kbxvq-filter", pdf, c.pageSize);
        ASSERT_EQ(run.exit, 0) << c.pageSize << ": " << run.err;
        int width = 0, height = 0;
        const InkBox box = inkOf(run.out, width, height);
        EXPECT_NEAR(box.left, c.paperToHead + 80, 1) << c.pageSize;
        EXPECT_NEAR(box.top, kFeedBeforePrint + 40, 1) << c.pageSize;
        const int edgeDot = int(edge * 8 - 0.5); // 203 dpi, the bar's last column
        EXPECT_NEAR(box.right, c.paperToHead + edgeDot, 2) << c.pageSize << ": the right edge";
        EXPECT_NEAR(box.bottom, kFeedBeforePrint + 239, 2) << c.pageSize;
    }
}

// A queue made by lpadmin from the model's PPD, with no printer of its name in the spooler layer: the filter
// prints with the driver's default device mode of the PPD's model, the page's ink as raster, and sends no
// command the device mode does not ask for (no external buzzer, ESC ( A, of a record's zero-filled defaults).
// A document whose page draws nothing fails, with nothing on the output.
TEST_F(Filter, AQueueOfThePpdAlonePrintsWithTheModelsDefaultsAndABlankDocumentFails) {
    kbxtest::TempRoot root;
    const auto ppd = kbxtest::builtBinFolder().parent_path() / "ppd" / "KBX576VQ.ppd";
    const auto pdf = writePdf(root.path() / "label.pdf", QSizeF(58, 100));
    const ProgramRun run = runProgram(root, "kbxvq-filter", pdf, "", "", ppd);
    ASSERT_EQ(run.exit, 0) << run.err;
    int width = 0, height = 0;
    const InkBox box = inkOf(run.out, width, height);
    // The PPD's default stock is 58 x 40 mm: the box from 10 mm, 5 mm on its printable area.
    EXPECT_NEAR(box.left, 80 - 16, 1);
    EXPECT_NEAR(box.top, kFeedBeforePrint + 40, 1);
    const std::vector<unsigned char> buzzer = {0x1B, 0x28, 0x41};
    EXPECT_EQ(std::search(run.out.begin(), run.out.end(), buzzer.begin(), buzzer.end()), run.out.end())
        << "an external buzzer command no setting asked for";

    const auto blank = root.path() / "blank.pdf";
    {
        QPdfWriter writer(QString::fromStdString(blank.string()));
        writer.setPageSize(QPageSize(QSizeF(58, 100), QPageSize::Millimeter));
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, 100, 100), Qt::white);
    }
    const ProgramRun empty = runProgram(root, "kbxvq-filter", blank, "", "", ppd);
    EXPECT_EQ(empty.exit, 1);
    EXPECT_NE(empty.err.find("ERROR: The document's pages drew nothing"), std::string::npos) << empty.err;
    EXPECT_TRUE(empty.out.empty());
}

// A landscape job prints turned a quarter on paper the page's narrow side wide: the page's top-left at the
// paper's top right. A wide page is drawn as it is, a tall one whole and smaller on the turned page.
TEST_F(Filter, ALandscapeJobPrintsTurned) {
    struct Case {
        QSizeF sizeMm;
        std::string options;
        InkBox ink;                   // on the paper, below the feed before print
        bool storedLandscape = false; // the printer's stored device mode says landscape
    };
    // The page's ink (box and line) spans x 80-399 and y 40-247 at 203 dpi; a dot (x, y) of the page prints
    // at (431 - y, x), the tall page's scaled by 432 / 799 first.
    const Case cases[] = {
        {QSizeF(100, 54), "orientation-requested=4", {184, 80, 391, 399}},
        {QSizeF(54, 100), "orientation-requested=4", {298, 43, 410, 216}},
        {QSizeF(100, 54), "", {184, 80, 391, 399}, true},
        {QSizeF(100, 54), "orientation-requested=3", {80, 40, 399, 247}, true},
    };
    for (const Case& c : cases) {
        kbxtest::TempRoot root;
        addDriverPrinter(root);
        if (c.storedLandscape) {
            platform::BuiltinSpooler spooler;
            platform::PrinterInfo printer;
            ASSERT_EQ(spooler.findPrinter(u"Label", printer), ERROR_SUCCESS);
            DEVMODEW dm{};
            dm.dmSize = sizeof dm;
            dm.dmOrientation = DMORIENT_LANDSCAPE;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&dm);
            printer.devMode.assign(bytes, bytes + sizeof dm);
            ASSERT_EQ(spooler.setPrinter(printer), ERROR_SUCCESS);
        }
        const auto pdf = writePdf(root.path() / "label.pdf", c.sizeMm);
        const ProgramRun run = runProgram(root, "kbxvq-filter", pdf, c.options);
        ASSERT_EQ(run.exit, 0) << run.err;
        int width = 0, height = 0;
        const InkBox box = inkOf(run.out, width, height);
        const std::string what = std::to_string(c.sizeMm.width()) + " mm wide, " + c.options +
                                 (c.storedLandscape ? ", stored landscape" : "");
        EXPECT_NEAR(box.left, c.ink.left, 2) << what;
        EXPECT_NEAR(box.right, c.ink.right, 2) << what;
        EXPECT_NEAR(box.top, kFeedBeforePrint + c.ink.top, 2) << what;
        EXPECT_NEAR(box.bottom, kFeedBeforePrint + c.ink.bottom, 2) << what;
    }
}

// A PDF written by hand of the given objects, numbered from 1 (the first the catalogue), with its
// cross-reference table.
std::filesystem::path writeObjectsPdf(const std::filesystem::path& file,
                                      std::span<const std::string> objects) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    kbxtest::writeFileBytes(file, {pdf.begin(), pdf.end()});
    return file;
}

// A one-page PDF written by hand, since Qt writes no /Rotate: a w x h mm page box turned by rotate degrees,
// black over boxMm, given in the page's own unturned space (millimetres from the bottom-left, y up).
std::filesystem::path writeTurnedPdf(const std::filesystem::path& file, QSizeF sizeMm, int rotate,
                                     QRectF boxMm) {
    auto pt = [](double mm) { return QString::number(mm * 72 / 25.4, 'f', 2).toStdString(); };
    const std::string content = "0 g " + pt(boxMm.x()) + " " + pt(boxMm.y()) + " " + pt(boxMm.width()) + " " +
                                pt(boxMm.height()) + " re f\n";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pt(sizeMm.width()) + " " + pt(sizeMm.height()) +
            "] /Rotate " + std::to_string(rotate) + " /Resources << >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    return writeObjectsPdf(file, objects);
}

// A page's own shape decides its orientation when the job names none, the reverse orientations print a half
// turn further, and a turned page box prints as the page it shows. Each page has one mark, 2-12 mm from the
// left and 2-8 mm from the top as the page is seen (16-96 and 16-64 dots).
TEST_F(Filter, APagesOwnShapeAndTheReverseOrientationsTurnTheMark) {
    // Seen top-left (2, 2) of a 10 x 6 mm mark is, in the page's bottom-up space, at (2, h - 8).
    const QRectF tallMark(2, 50 - 8, 10, 6), wideMark(2, 54 - 8, 10, 6);
    // Turned 90 degrees clockwise, a 54 x 100 mm box shows a 100 x 54 mm page; its seen top-left is the
    // box's bottom-left, with seen x up the box and seen y along it.
    const QRectF turnedMark(2, 2, 6, 10);
    struct Case {
        const char* what;
        QSizeF sizeMm;
        int rotate;
        QRectF markMm;
        std::string options;
        InkBox ink; // on the paper, below the feed before print
    };
    // Portrait: the mark where the page has it. Landscape: page dot (x, y) prints at (431 - y, x) on paper
    // 54 mm (432 dots) wide. A half turn further: at (431 - x, L - 1 - y) of the paper's L dots.
    const Case cases[] = {
        {"tall page", QSizeF(54, 50), 0, tallMark, "", {16, 16, 96, 64}},
        {"tall page, reverse portrait",
         QSizeF(54, 50),
         0,
         tallMark,
         "orientation-requested=6",
         {431 - 96, 399 - 64, 431 - 16, 399 - 16}},
        {"wide page", QSizeF(100, 54), 0, wideMark, "", {431 - 64, 16, 431 - 16, 96}},
        {"wide page, portrait asked",
         QSizeF(100, 54),
         0,
         wideMark,
         "orientation-requested=3",
         {16, 16, 96, 64}},
        {"wide page, reverse landscape",
         QSizeF(100, 54),
         0,
         wideMark,
         "orientation-requested=5",
         {16, 799 - 96, 64, 799 - 16}},
        {"page box turned by /Rotate", QSizeF(54, 100), 90, turnedMark, "", {431 - 64, 16, 431 - 16, 96}},
    };
    for (const Case& c : cases) {
        kbxtest::TempRoot root;
        addDriverPrinter(root);
        const auto pdf = writeTurnedPdf(root.path() / "mark.pdf", c.sizeMm, c.rotate, c.markMm);
        const ProgramRun run = runProgram(root, "kbxvq-filter", pdf, c.options);
        ASSERT_EQ(run.exit, 0) << c.what << ": " << run.err;
        int width = 0, height = 0;
        const InkBox box = inkOf(run.out, width, height);
        EXPECT_NEAR(box.left, c.ink.left, 2) << c.what;
        EXPECT_NEAR(box.right, c.ink.right, 2) << c.what;
        EXPECT_NEAR(box.top, kFeedBeforePrint + c.ink.top, 2) << c.what;
        EXPECT_NEAR(box.bottom, kFeedBeforePrint + c.ink.bottom, 2) << c.what;
    }
}

TEST_F(Filter, CupsRasterOfEveryDepthPrintsTheSameDots) {
    kbxtest::TempRoot root;
    addDriverPrinter(root);
    // The 64-dot page is centred under the 432-dot head.
    constexpr int kOffset = (432 - 64) / 2;
    for (int bits : {1, 8, 24}) {
        const auto raster = writeRaster(root.path() / ("page" + std::to_string(bits) + ".ras"), bits);
        const ProgramRun run = runProgram(root, "kbxvq-filter", raster);
        ASSERT_EQ(run.exit, 0) << bits << ": " << run.err;
        int width = 0, height = 0;
        const InkBox box = inkOf(run.out, width, height);
        EXPECT_EQ(box.left, kOffset + 24) << bits;
        EXPECT_EQ(box.top, kFeedBeforePrint + 10) << bits;
        EXPECT_EQ(box.right, kOffset + 39) << bits;
        EXPECT_EQ(box.bottom, kFeedBeforePrint + 17) << bits;
    }
}

TEST_F(Filter, BadInputFailsWithACupsErrorAndNothingOnTheOutput) {
    kbxtest::TempRoot root;
    const auto pdf = writePdf(root.path() / "whole.pdf");
    std::vector<unsigned char> bytes = kbxtest::readFileBytes(pdf);
    const auto cut = root.path() / "cut.pdf";
    kbxtest::writeFileBytes(cut, {bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)});
    const auto raster = writeRaster(root.path() / "good.ras", 1);
    std::vector<unsigned char> ras = kbxtest::readFileBytes(raster);
    const auto badHeader = root.path() / "bad.ras";
    ASSERT_GE(ras.size(), 4u);
    std::vector<unsigned char> broken(44, 0xFF); // the sync word alone, then junk
    std::copy_n(ras.begin(), 4, broken.begin());
    kbxtest::writeFileBytes(badHeader, broken);
    const auto shortPage = root.path() / "short.ras";
    kbxtest::writeFileBytes(shortPage, {ras.begin(), ras.end() - 100});
    const auto text = root.path() / "text.txt";
    kbxtest::writeFileBytes(text, {'h', 'e', 'l', 'l', 'o'});
    struct Case {
        std::filesystem::path input;
        std::string message;
    } const cases[] = {
        {cut, "ERROR: The PDF document is damaged, cut short or locked"},
        {badHeader, "ERROR: The CUPS raster stream has a bad header"},
        {shortPage, "ERROR: The CUPS raster stream ends inside page 1"},
        {text, "ERROR: The job is neither a PDF document nor a CUPS raster stream"},
        {root.path() / "missing.pdf", "ERROR: The job file"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ProgramRun run = runProgram(root, "kbxvq-filter", cases[i].input);
        EXPECT_EQ(run.exit, 1) << "row " << i;
        EXPECT_TRUE(run.err.starts_with(cases[i].message)) << "row " << i << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << "row " << i;
    }
}

// Text typed in the printer's fonts goes to the printer as its own characters and barcodes; CODE39 is the
// 1D barcode font 5 of the driver's default settings.
TEST_F(Filter, TextInDeviceFontsPrintsAsThePrintersCharactersAndBarcodes) {
    ASSERT_TRUE(kbxtest::loadDeviceFonts({"KbxVqFontA.ttf", "KbxVqBarcode5.ttf"}));
    kbxtest::TempRoot root;
    addDriverPrinter(root);
    const auto file = root.path() / "label.pdf";
    kbxtest::writeTypedPdf(file,
                           {{"KbxVq Font A", "HELLO", {4, 20}}, {"KbxVq Barcode 5", "KBX-2024", {4, 40}}});
    const ProgramRun run = runProgram(root, "kbxvq-filter", file);
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string hello = "HELLO";
    EXPECT_NE(std::search(run.out.begin(), run.out.end(), hello.begin(), hello.end()), run.out.end())
        << "the text did not reach the printer as characters";
    kbxfixture::EmulatorDevice printer(kbxfixture::EmulatorDevice::Options{});
    const auto labels = printer.print(run.out);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].notes, "");
    std::vector<std::string> codes;
    for (const auto& [format, text] : kbxtest::barcodesOn(labels[0].image))
        codes.push_back(text);
    EXPECT_EQ(codes, std::vector<std::string>{"KBX-2024"});
}

// Printer-font text on a page the printer's fonts cannot print as drawn (a turned page) prints as the page
// draws it, with a warning in the job's log, never a failed or empty job.
TEST_F(Filter, PrinterFontTextOnATurnedPagePrintsAsAnImageWithAWarning) {
    ASSERT_TRUE(kbxtest::loadDeviceFonts({"KbxVqFontA.ttf"}));
    for (const std::string options : {"orientation-requested=4", "orientation-requested=5"}) {
        kbxtest::TempRoot root;
        addDriverPrinter(root);
        const auto file = root.path() / "label.pdf";
        kbxtest::writeTypedPdf(file, {{"KbxVq Font A", "HELLO", {4, 20}}});
        const ProgramRun run = runProgram(root, "kbxvq-filter", file, options);
        ASSERT_EQ(run.exit, 0) << options << "\n" << run.err;
        EXPECT_NE(run.err.find("WARNING: Text in printer fonts prints as an image"), std::string::npos)
            << run.err;
        const std::string hello = "HELLO";
        EXPECT_EQ(std::search(run.out.begin(), run.out.end(), hello.begin(), hello.end()), run.out.end())
            << "printer characters on a turned page";
        kbxfixture::EmulatorDevice printer(kbxfixture::EmulatorDevice::Options{});
        const auto labels = printer.print(run.out);
        ASSERT_EQ(labels.size(), 1u) << options;
        // 4 mm high text some 12 mm long, turned: along the paper.
        const InkBox ink = kbxfixture::inkBounds(labels[0].image);
        EXPECT_GT(ink.bottom - ink.top, 50) << options << ink;
        EXPECT_LT(ink.right - ink.left, 40) << options << ink;
    }
}

// A one-page PDF of 54 x 50 mm written by hand with a 20 x 10 mm box and, when face (a built device-font
// file) is given, that font embedded and in the page's resources but no text drawn in it, as programs that
// list every font on every page write.
std::filesystem::path writeBoxPdfNamingFont(const std::filesystem::path& file, const std::string& face) {
    const std::string content = "0 g 28.35 85.04 56.69 28.35 re f\n";
    const auto fontBytes =
        face.empty()
            ? std::vector<unsigned char>()
            : kbxtest::readFileBytes(kbxtest::builtBinFolder().parent_path() / "fonts" / (face + ".ttf"));
    const std::string fontFile(fontBytes.begin(), fontBytes.end());
    const std::string name = face.empty() ? "Unused" : face;
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 153.07 141.73] /Resources <<" +
            std::string(face.empty() ? "" : " /Font << /F1 5 0 R >>") + " >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /" + name +
            " /Flags 32 /FontBBox [0 0 600 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
            "/StemV 80 /FontFile2 7 0 R >>",
        "<< /Length " + std::to_string(fontFile.size()) + " >>\nstream\n" + fontFile + "\nendstream",
    };
    return writeObjectsPdf(file, objects);
}

// A page whose resources merely name a printer font, with no text in it, prints as the same page without
// it, and the job's log says nothing of printer-font text, upright or turned.
TEST_F(Filter, APrinterFontNamedWithoutTextOnThePageTellsNothing) {
    ASSERT_TRUE(kbxtest::loadDeviceFonts({"KbxVqFontA.ttf"}));
    for (const std::string options : {"", "orientation-requested=4"}) {
        kbxtest::TempRoot root;
        addDriverPrinter(root);
        const ProgramRun named = runProgram(
            root, "kbxvq-filter", writeBoxPdfNamingFont(root.path() / "named.pdf", "KbxVqFontA"), options);
        const ProgramRun plain =
            runProgram(root, "kbxvq-filter", writeBoxPdfNamingFont(root.path() / "plain.pdf", ""), options);
        ASSERT_EQ(named.exit, 0) << options << "\n" << named.err;
        ASSERT_EQ(plain.exit, 0) << options << "\n" << plain.err;
        EXPECT_EQ(named.err, "") << options;
        EXPECT_FALSE(named.out.empty()) << options;
        EXPECT_TRUE(named.out == plain.out) << options;
    }
}

// Edges that lie on dot boundaries land on them, on every side: a filled box and a stroked frame whose outer
// edges are whole dots print exactly their dots, the right and bottom edges no wider than the left and top.
TEST_F(Filter, EdgesOnDotBoundariesLandOnThem) {
    kbxtest::TempRoot root;
    addDriverPrinter(root);
    constexpr double perDot = 720.0 / 203.0; // the PDF's units a dot
    const QRect box(40, 24, 80, 40), frame(200, 24, 160, 120);
    constexpr int line = 8;
    const auto file =
        writePdfDrawn(root.path() / "edges.pdf", QSizeF(54, 50), [&](QPainter& painter, double) {
            painter.fillRect(
                QRectF(box.x() * perDot, box.y() * perDot, box.width() * perDot, box.height() * perDot),
                Qt::black);
            painter.setPen(QPen(Qt::black, line * perDot, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF((frame.x() + line / 2.0) * perDot, (frame.y() + line / 2.0) * perDot,
                                    (frame.width() - line) * perDot, (frame.height() - line) * perDot));
        });
    const std::optional<kbxfixture::Bitmap> label = filteredLabel(root, file);
    ASSERT_TRUE(label);
    const kbxfixture::Bitmap& image = *label;
    // The page lies on the paper from the printable area's left (the paper's dot 0 here) below the feed.
    const auto inkIn = [&](QRect area) {
        InkBox ink{image.width, image.height, -1, -1};
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.black(x, y + kFeedBeforePrint)) {
                    ink.left = std::min(ink.left, x);
                    ink.top = std::min(ink.top, y);
                    ink.right = std::max(ink.right, x);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    };
    const InkBox boxInk = inkIn(box.adjusted(-8, -8, 8, 8));
    EXPECT_EQ(boxInk.left, box.left());
    EXPECT_EQ(boxInk.top, box.top());
    EXPECT_EQ(boxInk.right, box.right());
    EXPECT_EQ(boxInk.bottom, box.bottom());
    const InkBox frameInk = inkIn(frame.adjusted(-8, -8, 8, 8));
    EXPECT_EQ(frameInk.left, frame.left());
    EXPECT_EQ(frameInk.top, frame.top());
    EXPECT_EQ(frameInk.right, frame.right());
    EXPECT_EQ(frameInk.bottom, frame.bottom());
    // Each side of the frame is the line's width.
    const int midY = frame.center().y(), midX = frame.center().x();
    int left = 0, right = 0, top = 0, bottom = 0;
    for (int x = frame.left(); x < frame.left() + 2 * line; ++x)
        left += image.black(x, midY + kFeedBeforePrint) ? 1 : 0;
    for (int x = frame.right() - 2 * line + 1; x <= frame.right(); ++x)
        right += image.black(x, midY + kFeedBeforePrint) ? 1 : 0;
    for (int y = frame.top(); y < frame.top() + 2 * line; ++y)
        top += image.black(midX, y + kFeedBeforePrint) ? 1 : 0;
    for (int y = frame.bottom() - 2 * line + 1; y <= frame.bottom(); ++y)
        bottom += image.black(midX, y + kFeedBeforePrint) ? 1 : 0;
    EXPECT_EQ(left, line);
    EXPECT_EQ(right, line);
    EXPECT_EQ(top, line);
    EXPECT_EQ(bottom, line);
}

// Greys of a monochrome job print as dots in proportion to their darkness (a light grey no longer prints
// white, a dark one no longer black); black and white stay whole.
TEST_F(Filter, GreysPrintAsDotsInProportionToTheirDarkness) {
    kbxtest::TempRoot root;
    addDriverPrinter(root);
    const int greys[] = {0, 64, 128, 224, 255};
    const auto file =
        writePdfDrawn(root.path() / "greys.pdf", QSizeF(54, 50), [&](QPainter& painter, double perMm) {
            for (int i = 0; i < 5; ++i)
                painter.fillRect(QRectF((2 + 10 * i) * perMm, 10 * perMm, 8 * perMm, 20 * perMm),
                                 QColor(greys[i], greys[i], greys[i]));
        });
    const std::optional<kbxfixture::Bitmap> label = filteredLabel(root, file);
    ASSERT_TRUE(label);
    const kbxfixture::Bitmap& image = *label;
    const double dotsPerMm = 203 / 25.4;
    for (int i = 0; i < 5; ++i) {
        // The patch's middle, clear of its edges: 6 x 16 mm.
        const int left = int((3 + 10 * i) * dotsPerMm), top = kFeedBeforePrint + int(12 * dotsPerMm);
        const int w = int(6 * dotsPerMm), h = int(16 * dotsPerMm);
        int black = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                black += image.black(x, y) ? 1 : 0;
        const double share = double(black) / double(w * h), wanted = 1.0 - greys[i] / 255.0;
        EXPECT_NEAR(share, wanted, 0.03) << "grey " << greys[i];
    }
}

// A label wider than long on longer paper: CUPS's pdftopdf turns it a quarter to fit, inside a form of its
// own. The printer-font text in it is turned on the page, so it prints as the page draws it, with a warning,
// where the job used to fail with nothing drawn.
TEST_F(Filter, PrinterFontTextPdftopdfTurnsOntoThePaperPrintsAsAnImageWithAWarning) {
    const std::string pdftopdf = "/usr/lib/cups/filter/pdftopdf";
    if (::access(pdftopdf.c_str(), X_OK) != 0)
        GTEST_SKIP() << "CUPS's pdftopdf is not installed (Debian package cups-filters)";
    ASSERT_TRUE(kbxtest::loadDeviceFonts({"KbxVqFontA.ttf"}));
    kbxtest::TempRoot root;
    addDriverPrinter(root);
    const auto file = root.path() / "label.pdf";
    kbxtest::writeTypedPdf(file, {{"KbxVq Font A", "HELLO", {4, 20}}});
    const auto ppd = kbxtest::builtBinFolder().parent_path() / "ppd" / "KBX576VQ.ppd";
    const ProgramRun placed = runProgram(root, pdftopdf, file, "PageSize=58x100mm", "", ppd);
    ASSERT_EQ(placed.exit, 0) << placed.err;
    const auto onPaper = root.path() / "on-paper.pdf";
    kbxtest::writeFileBytes(onPaper, placed.out);
    const ProgramRun run = runProgram(root, "kbxvq-filter", onPaper, "PageSize=58x100mm", "", ppd);
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find("WARNING: Text in printer fonts that is turned on the page prints as an image"),
              std::string::npos)
        << run.err;
    kbxfixture::EmulatorDevice printer(kbxfixture::EmulatorDevice::Options{});
    const auto labels = printer.print(run.out);
    ASSERT_EQ(labels.size(), 1u);
    // 4 mm high text some 12 mm long, turned: along the paper.
    const InkBox ink = kbxfixture::inkBounds(labels[0].image);
    EXPECT_GT(ink.bottom - ink.top, 50) << ink;
    EXPECT_LT(ink.right - ink.left, 40) << ink;
}

// Barcode-face text its symbology refuses ("12345678" is eight digits; UPC-A, the type of barcode font 1,
// takes 11 or 12) prints as the page draws it, with a warning naming the text and the symbology, where it
// printed nothing before; text the symbology takes still goes to the printer as its barcode.
TEST_F(Filter, BarcodeFaceTextItsSymbologyRefusesPrintsAsTextWithAWarning) {
    ASSERT_TRUE(kbxtest::loadDeviceFonts({"KbxVqBarcode1.ttf"}));
    struct Case {
        const char* text;
        bool refused;
    } const cases[] = {{"12345678", true}, {"01234567890", false}};
    const std::string upcA = "\x1D\x6B\x41"; // GS k 65: a UPC-A symbol
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kbxtest::TempRoot root;
        addDriverPrinter(root);
        const auto file = root.path() / "label.pdf";
        kbxtest::writeTypedPdf(file, {{"KbxVq Barcode 1", c.text, {4, 20}}});
        const ProgramRun run = runProgram(root, "kbxvq-filter", file);
        ASSERT_EQ(run.exit, 0) << run.err;
        const bool symbol =
            std::search(run.out.begin(), run.out.end(), upcA.begin(), upcA.end()) != run.out.end();
        kbxfixture::EmulatorDevice printer(kbxfixture::EmulatorDevice::Options{});
        const auto labels = printer.print(run.out);
        ASSERT_EQ(labels.size(), 1u);
        if (c.refused) {
            EXPECT_NE(
                run.err.find("WARNING: The text \"12345678\" in KbxVq Barcode 1 prints as text, not as a "
                             "barcode: its symbology UPC-A takes 11 to 12 characters, not 8"),
                std::string::npos)
                << run.err;
            EXPECT_FALSE(symbol) << "a barcode command the printer refuses";
            // The eight digits as the page draws them: 4 mm high from 4 mm, some 20 mm long.
            const InkBox ink = kbxfixture::inkBounds(labels[0].image);
            EXPECT_GT(ink.right - ink.left, 100) << ink;
            EXPECT_GT(ink.bottom - ink.top, 15) << ink;
            EXPECT_NEAR(ink.left, 32, 8) << ink;
        } else {
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(symbol) << "no barcode command";
        }
    }
}

// The user's saved printing preferences hold the driver's private part without the model's values (a print
// width of 0, as preferences saved without the printer's model hold it): the job fails with the reason and
// sends nothing, where it would have fed a blank label.
TEST_F(Filter, SavedPreferencesWithoutTheModelsValuesFailTheJobWithTheReason) {
    kbxtest::TempRoot root;
    addDriverPrinter(root);
    std::vector<std::uint8_t> dm(kDevModeSize + 1844, 0);
    DEVMODEW pub{};
    pub.dmSize = kDevModeSize;
    pub.dmDriverExtra = 1844;
    pub.dmFields = DM_ORIENTATION;
    pub.dmOrientation = DMORIENT_PORTRAIT;
    std::memcpy(dm.data(), &pub, sizeof pub);
    // The private part's size (1844), signature "DNLU" and version 4.
    const std::uint8_t head[] = {0x34, 0x07, 0, 0, 'U', 'L', 'N', 'D', 4, 0, 0, 0};
    std::copy(std::begin(head), std::end(head), dm.begin() + kDevModeSize);
    ASSERT_EQ(platform::setUserDevMode(u"Label", dm), ERROR_SUCCESS);
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    const ProgramRun run =
        runProgram(root, "kbxvq-filter", writePdf(root.path() / "label.pdf"), "", "", {}, me->pw_name);
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("ERROR: The saved printing preferences"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

TEST_F(Filter, APdfThroughTheFilterAndTheBackEndReachesTheEmulator) {
    kbxtest::TempRoot root;
    kbxtest::EmulatorRun emulator(root.path() / "labels");
    ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
    platform::PortInfo port;
    port.portName = u"IP_127.0.0.1";
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.hostAddress = u"127.0.0.1";
    port.portNumber = DWORD(emulator.printPort());
    addDriverPrinter(port);

    const auto pdf = writePdf(root.path() / "label.pdf");
    const ProgramRun filtered = runProgram(root, "kbxvq-filter", pdf);
    ASSERT_EQ(filtered.exit, 0) << filtered.err;
    const auto stream = root.path() / "stream.prn";
    kbxtest::writeFileBytes(stream, filtered.out);
    const ProgramRun sent =
        runProgram(root, "kbxvq", stream, "", "kbxvq://127.0.0.1:" + std::to_string(emulator.printPort()));
    ASSERT_EQ(sent.exit, 0) << sent.err;
    const auto picture = emulator.waitForLabel(1, ".png");
    ASSERT_FALSE(picture.empty()) << "the emulator printed no label";
    QImage printed(QString::fromStdString(picture.string()));
    ASSERT_FALSE(printed.isNull());
    InkBox box{printed.width(), printed.height(), -1, -1};
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            if (qGray(printed.pixel(x, y)) < 128) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    EXPECT_NEAR(box.left, 80, 1);
    EXPECT_NEAR(box.top, kFeedBeforePrint + 40, 1);
    EXPECT_NEAR(box.right, 399, 2);
    EXPECT_NEAR(box.bottom, kFeedBeforePrint + 247, 2);
}

} // namespace
