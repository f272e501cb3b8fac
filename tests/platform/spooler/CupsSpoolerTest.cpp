// The CUPS back-end against a private cupsd: its own folders and a loopback port, raw queues to a loopback
// listener. Skipped, with the reason, only where cupsd is missing or cannot start.

#include "platform/spooler/CupsSpooler.h"
#include "LoopbackListener.h"
#include "PrivateCupsd.h"
#include "TempRoot.h"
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
