// The CUPS back-end against a private cupsd: its own folders and a loopback port, raw queues to a loopback
// listener. Skipped, with the reason, only where cupsd is missing or cannot start.

#include "platform/spooler/CupsSpooler.h"
#include "LoopbackListener.h"
#include "PrivateCupsd.h"
#include "ShellRun.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

using kbxtest::PrivateCupsd;

} // namespace

TEST(CupsSpooler, RawQueuePrintsTheBytesAndTellsItsState) {
    kbxtest::TempRoot root;
    PrivateCupsd cupsd;
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    kbxtest::LoopbackListener printer;
    ASSERT_TRUE(cupsd.addRawQueue("q", printer.port(), true));
    ASSERT_TRUE(cupsd.addRawQueue("stopped", printer.port(), false));

    setSpoolerBackend(std::make_unique<CupsSpooler>());
    std::vector<PrinterInfo> all;
    ASSERT_EQ(spoolerBackend().enumPrinters(all), ERROR_SUCCESS);
    ASSERT_EQ(all.size(), 2u);
    const PrinterInfo& q = all[0].printerName == u"q" ? all[0] : all[1];
    const PrinterInfo& stopped = all[0].printerName == u"q" ? all[1] : all[0];
    EXPECT_EQ(q.printerName, u"q");
    EXPECT_EQ(q.driverName, u"Local Raw Printer") << "the queue's make and model";
    const std::string uri = "socket://127.0.0.1:" + std::to_string(printer.port());
    EXPECT_EQ(q.portName, std::u16string(uri.begin(), uri.end()));
    EXPECT_FALSE(q.offline());
    EXPECT_TRUE(stopped.offline()) << "a stopped queue that refuses jobs";

    std::vector<std::uint8_t> job(50000);
    for (std::size_t i = 0; i < job.size(); ++i)
        job[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
    PrinterHandle h;
    ASSERT_EQ(openPrinter(u"Q", h), ERROR_SUCCESS);
    DWORD id = 0, written = 0;
    ASSERT_EQ(startDocPrinter(h, {u"A.kx", {}, u"RAW"}, id), ERROR_SUCCESS);
    ASSERT_EQ(startPagePrinter(h), ERROR_SUCCESS);
    ASSERT_EQ(writePrinter(h, {job.data(), 20000}, written), ERROR_SUCCESS);
    ASSERT_EQ(writePrinter(h, {job.data() + 20000, job.size() - 20000}, written), ERROR_SUCCESS);
    ASSERT_EQ(endPagePrinter(h), ERROR_SUCCESS);
    ASSERT_EQ(endDocPrinter(h), ERROR_SUCCESS);
    ASSERT_EQ(closePrinter(h), ERROR_SUCCESS);
    const auto jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u) << "the queue's back-end did not connect; cupsd's log:\n" << cupsd.log();
    EXPECT_EQ(kbxtest::firstDifference(job, jobs[0]), "");

    ASSERT_EQ(openPrinter(u"stopped", h), ERROR_SUCCESS);
    EXPECT_NE(startDocPrinter(h, {u"A.kx", {}, u"RAW"}, id), ERROR_SUCCESS) << "the queue refuses jobs";
    EXPECT_EQ(closePrinter(h), ERROR_SUCCESS);
    setSpoolerBackend(nullptr);
}

TEST(CupsSpooler, NoServerIsAnErrorNotAnEmptyList) {
    kbxtest::TempRoot root;
    cupsSetServer(("127.0.0.1:" + std::to_string(kbxtest::unusedLoopbackPort())).c_str());
    CupsSpooler cups;
    std::vector<PrinterInfo> all;
    EXPECT_EQ(cups.enumPrinters(all), RPC_S_SERVER_UNAVAILABLE);
    PrinterInfo p;
    EXPECT_EQ(cups.findPrinter(u"q", p), RPC_S_SERVER_UNAVAILABLE);
    cupsSetServer(nullptr);
}

// A queue of the series made by CUPS's own tools (lpadmin with a PPD, no record of the spooler layer) opens
// by its name for the SDK, the printer API and the utility, on the spooler-layer port its device URI names,
// whether the programs use the built-in spooler or CUPS; a queue of another kind stays unknown to the
// built-in spooler.
TEST(CupsSpooler, ALpadminQueueOfTheSeriesOpensByNameOnThePortItsUriNames) {
    kbxtest::TempRoot root;
    // cupsd takes a kbxvq: URI only when it has a back-end of that name; this one is never run.
    const std::filesystem::path backend = root.path() / "kbxvq";
    std::ofstream(backend) << "#!/bin/sh\nexit 1\n";
    ::chmod(backend.c_str(), 0755);
    const std::filesystem::path ppd = root.path() / "KBX576VQ.ppd";
    std::ofstream(ppd)
        << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"KBX576VQ.PPD\"\n"
           "*Manufacturer: \"DNL\"\n*Product: \"(KBX576VQ)\"\n*ModelName: \"DNL KBX576VQ\"\n"
           "*ShortNickName: \"DNL KBX576VQ\"\n*NickName: \"DNL KBX576VQ\"\n*PSVersion: \"(3010.000) 0\"\n"
           "*OpenUI *PageSize: PickOne\n*DefaultPageSize: w58h100\n"
           "*PageSize w58h100/58x100mm: \"\"\n*CloseUI: *PageSize\n";
    kbxtest::PrivateCupsdOptions options;
    options.programs = {{"backend", backend}};
    PrivateCupsd cupsd(options);
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    kbxtest::LoopbackListener printer;
    ASSERT_TRUE(cupsd.addRawQueue("Other", printer.port(), true));
    // A network queue's port is the one recorded for its host and TCP port (the back-end's first job records
    // it; here the test does).
    PortInfo recorded;
    recorded.portName = u"IP_192.0.2.7_9101";
    recorded.monitorName = std::u16string(kStandardTcpIpMonitor);
    recorded.protocol = PROTOCOL_RAWTCP_TYPE;
    recorded.hostAddress = u"192.0.2.7";
    recorded.portNumber = 9101;
    setSpoolerBackend(nullptr);
    ASSERT_EQ(spoolerBackend().setPort(recorded), ERROR_SUCCESS);
    struct Row {
        const char* queue;
        const char* uri;
        std::u16string port;
    };
    const Row rows[] = {
        {"Serial", "kbxvq:/COM7", u"COM7"},
        {"Usb", "kbxvq:/USB002", u"USB002"},
        {"Recorded", "kbxvq://192.0.2.7:9101", u"IP_192.0.2.7_9101"},
        {"FirstJob", "kbxvq://192.0.2.8:9100", u"IP_192.0.2.8"}, // the name the back-end records it under
    };
    for (const Row& r : rows) {
        const auto made = kbxtest::runShell("lpadmin -h " + cupsd.server() + " -p " + r.queue + " -E -v " +
                                            r.uri + " -P " + ppd.string());
        ASSERT_EQ(made.status, 0) << r.queue << ": " << made.output << cupsd.log();
    }
    for (const bool viaCups : {false, true}) {
        if (viaCups)
            setSpoolerBackend(std::make_unique<CupsSpooler>());
        else
            setSpoolerBackend(nullptr);
        for (size_t i = 0; i < std::size(rows); ++i) {
            PrinterHandle h;
            ASSERT_EQ(openPrinter(utf8ToUtf16(rows[i].queue), h), ERROR_SUCCESS)
                << "row " << i << " " << viaCups;
            PrinterInfo info;
            ASSERT_EQ(getPrinterInfo(h, info), ERROR_SUCCESS) << "row " << i;
            EXPECT_EQ(utf16ToUtf8(info.portName), utf16ToUtf8(rows[i].port)) << "row " << i << " " << viaCups;
            EXPECT_EQ(utf16ToUtf8(info.driverName), "DNL KBX576VQ") << "row " << i << " " << viaCups;
        }
    }
    setSpoolerBackend(nullptr);
    PrinterHandle other;
    EXPECT_EQ(openPrinter(u"Other", other), ERROR_INVALID_PRINTER_NAME) << "not a queue of the series";
    EXPECT_EQ(openPrinter(u"Missing", other), ERROR_INVALID_PRINTER_NAME);
}
