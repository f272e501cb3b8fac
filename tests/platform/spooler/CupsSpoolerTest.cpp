// The CUPS back-end against a private cupsd: its own folders and a loopback port, raw queues to a loopback
// listener. Skipped, with the reason, only where cupsd is missing or cannot start.

#include "platform/spooler/CupsSpooler.h"
#include "LoopbackListener.h"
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

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";

class PrivateCupsd {
public:
    // cupsd runs the queue's back-end as another user, who must reach the spooled file: the folder is one
    // of its own (readable by others), not the test's private root.
    PrivateCupsd() : folder_(makeFolder()), port_(kbxtest::unusedLoopbackPort()) {
        const auto& folder = folder_;
        for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log"})
            std::filesystem::create_directories(folder / sub);
        std::ofstream(folder / "cupsd.conf")
            << "Listen 127.0.0.1:" << port_ << "\n"
            << "LogLevel warn\nDefaultAuthType None\nBrowsing No\nWebInterface No\n"
               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
               "  </Limit>\n</Policy>\n";
        std::ofstream files(folder / "cups-files.conf");
        files << "ServerRoot " << (folder / "root").string() << "\nRequestRoot "
              << (folder / "spool").string() << "\nCacheDir " << (folder / "cache").string() << "\nStateDir "
              << (folder / "state").string() << "\nTempDir " << (folder / "tmp").string() << "\nErrorLog "
              << (folder / "log" / "error_log").string() << "\nAccessLog "
              << (folder / "log" / "access_log").string() << "\nPageLog "
              << (folder / "log" / "page_log").string() << "\n";
    }

    ~PrivateCupsd() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        cupsSetServer(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Starts cupsd and waits until it answers; the reason when it does not.
    std::string start() {
        if (::access(kCupsd, X_OK) != 0 || ::access(kLpadmin, X_OK) != 0)
            return "cupsd or lpadmin is not installed (Debian package cups)";
        const std::string conf = (folder_ / "cupsd.conf").string();
        const std::string files = (folder_ / "cups-files.conf").string();
        const std::string log = (folder_ / "log" / "cupsd.out").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        cupsSetServer(server().c_str());
        for (int i = 0; i < 100; ++i) {
            if (CupsSpooler::serverAnswers())
                return {};
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "cupsd ended at start; see " + log;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "cupsd did not answer within 5 s";
    }

    std::string log() const {
        const auto bytes = kbxtest::readFileBytes(folder_ / "log" / "error_log");
        return std::string(bytes.begin(), bytes.end());
    }

    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

    // A raw queue to the listener; enabled and accepting jobs, or neither.
    bool addRawQueue(const std::string& name, int listenerPort, bool enabled) {
        const std::string command =
            std::string(kLpadmin) + " -h " + server() + " -p " + name + (enabled ? " -E" : "") +
            " -v socket://127.0.0.1:" + std::to_string(listenerPort) + " -m raw 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }

private:
    static std::filesystem::path makeFolder() {
        char name[] = "/tmp/kbx-cupsd-XXXXXX";
        if (!::mkdtemp(name))
            return {};
        ::chmod(name, 0755);
        return name;
    }

    std::filesystem::path folder_;
    int port_;
    pid_t pid_ = -1;
};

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
