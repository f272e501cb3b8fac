// The driver as CUPS runs it: a PDF printed with lp to a queue of the model's PPD on a private cupsd goes
// through kbxvq-filter (the rendering plug-in) and the kbxvq back-end to the emulator, whose picture has the
// ink where the PDF put it. Skipped, with the reason, only where cupsd is missing or cannot start.

#include "EmulatorRun.h"
#include "PrivateCupsd.h"
#include "TempRoot.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

namespace {

// A program of the build tree under cupsd's folders; mode 0700 makes cupsd run a back-end as root.
void wrap(const std::filesystem::path& at, const std::filesystem::path& program, mode_t mode) {
    std::filesystem::create_directories(at.parent_path());
    std::ofstream(at) << "#!/bin/sh\nexec '" << program.string() << "' \"$@\"\n";
    ::chmod(at.c_str(), mode);
}

TEST(CupsQueue, APdfPrintedWithLpReachesTheEmulatorAsTheDriversCommands) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "filter_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);

    kbxtest::TempRoot root;
    // cupsd runs the filter as lp, who reads the queue's printer from the spooler layer of this root.
    ::chmod(root.path().c_str(), 0755);
    kbxtest::EmulatorRun emulator(root.path() / "labels");
    ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
    platform::BuiltinSpooler spooler;
    platform::PortInfo port;
    port.portName = u"IP_127.0.0.1";
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.hostAddress = u"127.0.0.1";
    port.portNumber = DWORD(emulator.printPort());
    ASSERT_EQ(spooler.setPort(port), ERROR_SUCCESS);
    platform::DriverInfo driver;
    driver.name = u"DNL KBX576VQ";
    ASSERT_EQ(platform::addPrinterDriver(driver), ERROR_SUCCESS);
    platform::PrinterInfo printer;
    printer.printerName = u"Label";
    printer.driverName = driver.name;
    printer.portName = port.portName;
    ASSERT_EQ(spooler.setPrinter(printer), ERROR_SUCCESS);

    const std::filesystem::path bin = kbxtest::builtBinFolder();
    const std::filesystem::path serverBin = root.path() / "serverbin";
    wrap(serverBin / "filter" / "kbxvq-filter", bin / "kbxvq-filter", 0755);
    wrap(serverBin / "backend" / "kbxvq", bin / "kbxvq", 0700);
    std::filesystem::create_directory_symlink("/usr/lib/cups/daemon", serverBin / "daemon");
    kbxtest::PrivateCupsd cupsd(serverBin, "KBX_ROOT=" + root.path().string());
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const std::filesystem::path ppd = bin.parent_path() / "ppd" / "KBX576VQ.ppd";
    ASSERT_TRUE(std::filesystem::exists(ppd)) << ppd;
    ASSERT_TRUE(cupsd.addQueue("Label", "kbxvq://127.0.0.1:" + std::to_string(emulator.printPort()), ppd))
        << cupsd.log();

    // 54 x 50 mm: a 20 x 10 mm box 10 mm from the left and 5 mm from the top.
    const std::filesystem::path pdf = cupsd.folder() / "label.pdf";
    {
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        writer.setPageSize(QPageSize(QSizeF(54, 50), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(720);
        QPainter painter(&writer);
        const double perMm = 720 / 25.4;
        painter.fillRect(QRectF(10 * perMm, 5 * perMm, 20 * perMm, 10 * perMm), Qt::black);
    }
    ::chmod(pdf.c_str(), 0644);
    const std::string lp = "/usr/bin/lp -h " + cupsd.server() + " -d Label '" + pdf.string() + "' >/dev/null";
    ASSERT_EQ(std::system(lp.c_str()), 0);

    std::filesystem::path picture;
    for (int i = 0; i < 4 && picture.empty(); ++i)
        picture = emulator.waitForLabel(1, ".png");
    ASSERT_FALSE(picture.empty()) << "the emulator printed no label; cupsd's log:\n" << cupsd.log();
    const QImage printed(QString::fromStdString(picture.string()));
    ASSERT_FALSE(printed.isNull());
    int left = printed.width(), top = printed.height(), right = -1, bottom = -1;
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            if (qGray(printed.pixel(x, y)) < 128) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    // The model's feed before print (5 dots) comes above the page.
    EXPECT_NEAR(left, 80, 1);
    EXPECT_NEAR(top, 5 + 40, 1);
    EXPECT_NEAR(right, 239, 2);
    EXPECT_NEAR(bottom, 5 + 119, 2);
}

} // namespace
