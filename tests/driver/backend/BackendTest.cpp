// The CUPS back-end: its device URIs, CUPS's discovery lines, bad input told in CUPS's "ERROR:" form with
// nothing sent, jobs through the language monitor of the queue's driver, and, end to end, a page rendered by
// the driver core's host reaching the printer emulator through the back-end program.

#include "CupsBackend.h"
#include "DeviceList.h"
#include "EmulatorRun.h"
#include "InkBounds.h"
#include "OtherUser.h"
#include "PrintStreamDecoder.h"
#include "TempRoot.h"
#include "emulator/PrinterEmulator.h"
#include "platform/printdriver/RendererHost.h"
#include "platform/serial/SerialDevices.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "platform/usb/UsbPrinter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using backend::DeviceUri;

TEST(CupsBackendUri, TheThreeFormsAndNothingElse) {
    struct Case {
        const char* uri;
        bool ok;
        std::u16string port;
        std::string host;
        DWORD tcpPort;
    };
    const std::string longestHost(backend::kMostHostChars, 'h');
    const std::string longestUri = "kbxvq://" + longestHost + ":9100";
    const std::string tooLongUri = "kbxvq://" + longestHost + "h:9100";
    const Case cases[] = {
        {"kbxvq:/COM1", true, u"COM1", "", 0},
        {"kbxvq:/USB001", true, u"USB001", "", 0},
        {"kbxvq://192.168.1.20:9100", true, u"", "192.168.1.20", 9100},
        {"kbxvq://printer.local:9101", true, u"", "printer.local", 9101},
        {"kbxvq:/", false, u"", "", 0},
        {"kbxvq:/a/b", false, u"", "", 0}, // a port name is one name
        {"kbxvq:/..\\x", false, u"", "", 0},
        {"kbxvq://host", false, u"", "", 0}, // no TCP port
        {"kbxvq://host:0", false, u"", "", 0},
        {"kbxvq://host:70000", false, u"", "", 0},
        {"kbxvq://host:91x", false, u"", "", 0},
        {"socket://host:9100", false, u"", "", 0},
        {"", false, u"", "", 0},
        {longestUri.c_str(), true, u"", longestHost, 9100}, // a DNS name's length
        {tooLongUri.c_str(), false, u"", "", 0},            // longer: no port record gets it
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        DeviceUri uri;
        EXPECT_EQ(backend::parseDeviceUri(cases[i].uri, uri), cases[i].ok) << "row " << i;
        if (!cases[i].ok)
            continue;
        EXPECT_EQ(uri.portName, cases[i].port) << "row " << i;
        EXPECT_EQ(uri.host, cases[i].host) << "row " << i;
        EXPECT_EQ(uri.tcpPort, cases[i].tcpPort) << "row " << i;
    }
}

TEST(CupsBackendExit, CupsRetriesWhatMayWorkLaterStopsWhatCannotAndFailsTheRest) {
    struct Case {
        DWORD error;
        bool anythingSent;
        int exit;
    } const cases[] = {
        {ERROR_SUCCESS, true, backend::CUPS_BACKEND_OK},
        {ERROR_PRINT_CANCELLED, true, backend::CUPS_BACKEND_CANCEL},
        {ERROR_BUSY, false, backend::CUPS_BACKEND_RETRY},               // another client holds the printer
        {ERROR_CONNECTION_REFUSED, false, backend::CUPS_BACKEND_RETRY}, // the printer is off
        {ERROR_BROKEN_PIPE, false, backend::CUPS_BACKEND_RETRY},        // the service went away
        {ERROR_BROKEN_PIPE, true, backend::CUPS_BACKEND_FAILED},        // ... after part of the job went out
        {ERROR_DEV_NOT_EXIST, false, backend::CUPS_BACKEND_RETRY},      // the service is busy with others
        {2402, false, backend::CUPS_BACKEND_RETRY},                     // ... its pipe stayed busy
        {ERROR_UNKNOWN_PORT, false, backend::CUPS_BACKEND_STOP},
        {ERROR_MOD_NOT_FOUND, false, backend::CUPS_BACKEND_STOP},
        {ERROR_INVALID_DATA, false, backend::CUPS_BACKEND_FAILED},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(backend::exitCodeFor(cases[i].error, cases[i].anythingSent), cases[i].exit) << "row " << i;
}

struct BackendRun {
    int exit = -1;
    std::string err;
    std::string out;
};

// The back-end program as cupsd runs it: the environment CUPS sets, the job on its input or as a file.
// as: run as that user (uid and gid; 0: the test's own); ppd: the queue's PPD, as CUPS names it in PPD.
BackendRun runBackend(const kbxtest::TempRoot& root, std::vector<std::string> args, const std::string& uri,
                      const std::string& queue, const std::string& contentType,
                      const std::filesystem::path& input, const std::filesystem::path& ppd = {},
                      unsigned as = 0) {
    const std::string program = (kbxtest::builtBinFolder() / "kbxvq").string();
    const auto errFile = root.path() / "backend.err";
    const auto outFile = root.path() / "backend.out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Without arguments the back-end looks for printers on the machine's networks: it is given a network
        // of its own, with no printer on it.
        if (args.empty() && ::unshare(CLONE_NEWNET) != 0)
            ::_exit(126);
        ::setenv("DEVICE_URI", uri.c_str(), 1);
        ::setenv("PRINTER", queue.c_str(), 1);
        ::setenv("CONTENT_TYPE", contentType.c_str(), 1);
        if (!ppd.empty())
            ::setenv("PPD", ppd.c_str(), 1);
        const int in = input.empty() ? ::open("/dev/null", O_RDONLY) : ::open(input.c_str(), O_RDONLY);
        ::dup2(in, 0);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        if (as != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(as) != 0 || ::setuid(as) != 0))
            ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    BackendRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto e = kbxtest::readFileBytes(errFile);
    const auto o = kbxtest::readFileBytes(outFile);
    run.err.assign(e.begin(), e.end());
    run.out.assign(o.begin(), o.end());
    return run;
}

const std::vector<std::string> kJobArgs = {"7", "someone", "Label", "1", ""};

// A spooler-layer printer (the queue's name) on a port; its driver has the test language monitor unless told.
void addQueuePrinter(const platform::PortInfo& port, std::u16string_view monitor) {
    platform::BuiltinSpooler spooler;
    ASSERT_EQ(spooler.setPort(port), ERROR_SUCCESS);
    platform::DriverInfo driver;
    driver.name = u"Queue Driver";
    driver.monitorName = std::u16string(monitor);
    ASSERT_EQ(platform::addPrinterDriver(driver), ERROR_SUCCESS);
    platform::PrinterInfo printer;
    printer.printerName = u"Label";
    printer.driverName = driver.name;
    printer.portName = port.portName;
    ASSERT_EQ(spooler.setPrinter(printer), ERROR_SUCCESS);
}

platform::PortInfo filePort(const std::filesystem::path& file) {
    platform::PortInfo port;
    port.portName = u"FILE1:";
    port.monitorName = std::u16string(platform::kLocalPortMonitor);
    const std::string device = file.string();
    port.device = std::u16string(device.begin(), device.end());
    return port;
}

std::string text(const std::filesystem::path& file) {
    const auto bytes = kbxtest::readFileBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

TEST(CupsBackend, WithoutArgumentsItListsThePortsForDiscovery) {
    kbxtest::TempRoot root;
    addQueuePrinter(filePort(root.path() / "out.prn"), {});
    platform::PortInfo tcp;
    tcp.portName = u"IP_10.0.0.5";
    tcp.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    tcp.hostAddress = u"10.0.0.5";
    tcp.portNumber = 9100;
    tcp.description = u"Counter \"2\"";
    ASSERT_EQ(platform::BuiltinSpooler().setPort(tcp), ERROR_SUCCESS);
    const BackendRun run = runBackend(root, {}, "", "", "", {});
    if (run.exit == 126)
        GTEST_SKIP() << "no network namespace for the back-end's search (not root?)";
    EXPECT_EQ(run.exit, backend::CUPS_BACKEND_OK) << run.err;
    EXPECT_NE(run.out.find("direct kbxvq:/FILE1: \"Unknown\" \"FILE1:\"\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("network kbxvq://10.0.0.5:9100 \"Unknown\" \"Counter  2 \"\n"), std::string::npos)
        << run.out;
}

// Printers of the series found on a network (the emulator answering the discovery request on a loopback
// address given as the network) and on the USB bus (a fake back-end with one of the series and one other
// printer) are listed in CUPS's form with their make and model and device id, each once.
TEST(CupsBackendDevices, NetworkAndUsbPrintersOfTheSeriesAreListed) {
    kbxtest::TempRoot root;
    std::string address;
    std::unique_ptr<kbxfixture::PrinterEmulator> emulator;
    for (int attempt = 0; attempt < 5 && !emulator; ++attempt) {
        address = "127." + std::to_string(100 + ::getpid() % 100) + "." + std::to_string(attempt + 1) + "." +
                  std::to_string(1 + (::getpid() / 100) % 250);
        kbxfixture::PrinterEmulator::Options o;
        o.bindAddress = address;
        o.printPort = 9100; // the port the list names: a printer that runs on this machine holds it
        o.statusPort = -1;
        o.verbose = false;
        o.discovery.name = "KBX576VQ";
        auto e = std::make_unique<kbxfixture::PrinterEmulator>(o);
        std::string error;
        if (e->listen(error) && e->discoveryPort() == 26100)
            emulator = std::move(e);
    }
    ASSERT_TRUE(emulator) << "the emulator's discovery answer on a loopback address";
    std::atomic<bool> stop{false};
    std::thread serve([&] { emulator->run(stop); });

    struct Usb final : platform::UsbBackend {
        DWORD enumerate(std::vector<platform::UsbPrinterInfo>& out) override {
            out = {{u"VID_FF5A&PID_5760#1-2", u"KBX576VQ", u"DNL"},
                   {u"VID_04B8&PID_0202#1-3", u"Other", u"Else"}};
            return ERROR_SUCCESS;
        }
        DWORD open(const std::u16string&, std::shared_ptr<platform::UsbPrinterDevice>&) override {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
    };
    platform::setUsbBackend(std::make_unique<Usb>());
    backend::DeviceSearch search;
    in_addr a{};
    ::inet_pton(AF_INET, address.c_str(), &a);
    search.targets = {{ntohl(a.s_addr), 26100}, {ntohl(a.s_addr), 26100}};
    search.waitMs = 1000;
    const std::string list = backend::deviceList(search);
    platform::setUsbBackend(nullptr);
    stop = true;
    serve.join();

    const std::string network =
        "network kbxvq://" + address + ":9100 \"DNL KBX576VQ\" \"KBX576VQ (" + address;
    EXPECT_NE(list.find(network), std::string::npos) << list;
    EXPECT_NE(list.find("\"MFG:DNL;MDL:KBX576VQ;\"\n"), std::string::npos) << list;
    EXPECT_EQ(list.find(network, list.find(network) + 1), std::string::npos) << "listed once: " << list;
    EXPECT_NE(
        list.find("direct kbxvq:/USB001 \"DNL KBX576VQ\" \"KBX576VQ (USB001)\" \"MFG:DNL;MDL:KBX576VQ;\"\n"),
        std::string::npos)
        << list;
    EXPECT_EQ(list.find("Other"), std::string::npos) << "another maker's printer: " << list;
    EXPECT_EQ(list.find("kbxvq:/USB002"), std::string::npos) << list;
}

namespace {

// Listens on the print port of the address the argument names, as another user, until released.
KBXTEST_OTHER_USER_TASK(holdThePrintPortOf) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(9100);
    if (fd < 0 || ::inet_pton(AF_INET, argument.c_str(), &at.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 4) != 0)
        return 1;
    return 0;
}

} // namespace

// A printer that answers the discovery from this machine's own address is listed only while its print port
// there is held by root or the listing user: not when nothing holds it, nor when another local user does
// (that user would take the jobs).
TEST(CupsBackendDevices, APrinterOnThisMachineIsListedOnlyWhenNoOtherUserHoldsItsPrintPort) {
    kbxtest::TempRoot root;
    struct Row {
        const char* name;
        bool otherUserHoldsThePort;
    } const rows[] = {{"NOBODYPRINTS", false}, {"OTHERUSER", true}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (rows[i].otherUserHoldsThePort && !kbxtest::otherUserUnavailable().empty()) {
            std::printf("row %zu left out: %s\n", i, kbxtest::otherUserUnavailable().c_str());
            continue;
        }
        std::string address;
        std::unique_ptr<kbxfixture::PrinterEmulator> emulator;
        std::unique_ptr<kbxtest::OtherUserHold> holder;
        for (int attempt = 0; attempt < 5 && !emulator; ++attempt) {
            address = "127." + std::to_string(200 + ::getpid() % 50) + "." +
                      std::to_string(10 * i + attempt + 1) + "." +
                      std::to_string(1 + (::getpid() / 100) % 250);
            kbxfixture::PrinterEmulator::Options o;
            o.bindAddress = address;
            o.printPort = 0;
            o.statusPort = -1;
            o.verbose = false;
            o.discovery.name = rows[i].name;
            auto e = std::make_unique<kbxfixture::PrinterEmulator>(o);
            std::string error;
            if (!e->listen(error) || e->discoveryPort() != 26100)
                continue;
            if (rows[i].otherUserHoldsThePort) {
                holder = std::make_unique<kbxtest::OtherUserHold>("holdThePrintPortOf", address);
                if (holder->result() != 0)
                    continue;
            }
            emulator = std::move(e);
        }
        ASSERT_TRUE(emulator) << "row " << i << ": the emulator's discovery answer on a loopback address";
        std::atomic<bool> stop{false};
        std::thread serve([&] { emulator->run(stop); });
        backend::DeviceSearch search;
        in_addr a{};
        ::inet_pton(AF_INET, address.c_str(), &a);
        search.targets = {{ntohl(a.s_addr), 26100}};
        search.waitMs = 500;
        const std::string list = backend::deviceList(search);
        // Then the printer runs here: root holds the port, and the same answer is listed.
        holder.reset();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(9100);
        at.sin_addr = a;
        const bool held =
            ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 4) == 0;
        const std::string listed = held ? backend::deviceList(search) : std::string();
        ::close(fd);
        stop = true;
        serve.join();
        EXPECT_EQ(list.find(rows[i].name), std::string::npos) << "row " << i << ": " << list;
        EXPECT_EQ(list.find("kbxvq://" + address), std::string::npos) << "row " << i << ": " << list;
        ASSERT_TRUE(held) << "row " << i << ": root's listener on " << address << ":9100";
        EXPECT_NE(listed.find("network kbxvq://" + address + ":9100 \"DNL " + rows[i].name),
                  std::string::npos)
            << "row " << i << ": " << listed;
    }
}

TEST(CupsBackend, BadUrisAndArgumentsFailTheJobWithACupsErrorAndSendNothing) {
    kbxtest::TempRoot root;
    const auto out = root.path() / "out.prn";
    addQueuePrinter(filePort(out), u"KbxTestLanguageMonitor");
    const auto job = root.path() / "job.bin";
    kbxtest::writeFileBytes(job, {'j', 'o', 'b'});
    struct Case {
        std::vector<std::string> args;
        std::string uri;
        std::string message;
    } const cases[] = {
        {kJobArgs, "kbxvq:/NOPORT", "ERROR: The device URI \"kbxvq:/NOPORT\" names no port"},
        {kJobArgs, "kbxvq:/USB009", "ERROR: The device URI \"kbxvq:/USB009\" names no port"},
        {kJobArgs, "socket://127.0.0.1:9100",
         "ERROR: The device URI \"socket://127.0.0.1:9100\" is not a kbxvq:"},
        {{"7", "someone"}, "kbxvq:/FILE1:", "ERROR: Usage: kbxvq"},
        {{"7", "someone", "Label", "1", "", (root.path() / "missing.bin").string()},
         "kbxvq:/FILE1:",
         "ERROR: The job file"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const BackendRun run =
            runBackend(root, cases[i].args, cases[i].uri, "Label", "application/vnd.cups-raw", job);
        EXPECT_EQ(run.exit, backend::CUPS_BACKEND_FAILED) << "row " << i;
        EXPECT_TRUE(run.err.starts_with(cases[i].message)) << "row " << i << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << "row " << i;
    }
    EXPECT_TRUE(platform::jobRecords().empty()) << "no job record is left behind";
}

TEST(CupsBackend, JobsGoThroughTheQueueDriversLanguageMonitorWithTheirDatatype) {
    kbxtest::TempRoot root;
    const auto out = root.path() / "out.prn";
    addQueuePrinter(filePort(out), u"KbxTestLanguageMonitor");
    const auto job = root.path() / "job.bin";
    kbxtest::writeFileBytes(job, {'d', 'a', 't', 'a'});
    struct Case {
        std::vector<std::string> args;
        std::string contentType;
        std::string expected;
    } const cases[] = {
        {kJobArgs, "application/vnd.cups-raw", "LM[RAW]data]LMS"},
        {kJobArgs, "application/vnd.kabrix-vq", "LM[NT EMF 1.008]data]LMS"}, // the filter's output
        {{"7", "someone", "Label", "2", "", job.string()}, "application/vnd.cups-raw", "LM[RAW]datadata]LMS"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const BackendRun run =
            runBackend(root, cases[i].args, "kbxvq:/FILE1:", "Label", cases[i].contentType, job);
        EXPECT_EQ(run.exit, backend::CUPS_BACKEND_OK) << "row " << i << ": " << run.err;
        EXPECT_EQ(text(out), cases[i].expected) << "row " << i;
    }
    // A queue that is no printer of the spooler layer prints straight to the port.
    const BackendRun run =
        runBackend(root, kJobArgs, "kbxvq:/FILE1:", "Other", "application/vnd.cups-raw", job);
    EXPECT_EQ(run.exit, backend::CUPS_BACKEND_OK) << run.err;
    EXPECT_EQ(text(out), "data");
}

TEST(CupsBackend, APageRenderedByTheDriverCoreReachesTheEmulatorWhereItWasDrawn) {
    kbxtest::TempRoot root;
    kbxtest::EmulatorRun emulator(root.path() / "labels");
    ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
    platform::PortInfo port;
    port.portName = u"IP_127.0.0.1";
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.hostAddress = u"127.0.0.1";
    port.portNumber = DWORD(emulator.printPort());
    addQueuePrinter(port, {});

    platform::RendererHost host;
    ASSERT_EQ(platform::RendererHost::load("KbxTestRenderPlugin", host), ERROR_SUCCESS);
    platform::RenderJobSetup setup;
    setup.printerName = u"Label";
    setup.page = {203, 576, 400, 0, 0, 576, 400};
    std::unique_ptr<platform::RenderJob> job;
    ASSERT_EQ(host.startJob(setup, job), ERROR_SUCCESS);
    QImage box(100, 40, QImage::Format_RGB32);
    box.fill(Qt::black);
    job->startDoc();
    job->startPage();
    job->copyBits(box, QPoint(200, 120));
    ASSERT_EQ(job->endPage(), ERROR_SUCCESS);
    job->endDoc();
    const auto stream = root.path() / "stream.bin";
    kbxtest::writeFileBytes(stream, {job->output().begin(), job->output().end()});

    const BackendRun run =
        runBackend(root, kJobArgs, "kbxvq://127.0.0.1:" + std::to_string(emulator.printPort()), "Label",
                   "application/vnd.kabrix-vq", stream);
    ASSERT_EQ(run.exit, backend::CUPS_BACKEND_OK) << run.err;
    const auto label = emulator.waitForLabel(1);
    ASSERT_FALSE(label.empty()) << "the emulator printed no label";
    const auto received = kbxtest::readFileBytes(label);
    const kbxfixture::DecodedJob decoded = kbxfixture::decodeCurrentSeriesJob(received);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const kbxfixture::InkBounds ink = kbxfixture::inkBounds(decoded.image);
    EXPECT_EQ(ink, (kbxfixture::InkBounds{200, 120, 299, 159}));
}

// A queue made by CUPS's own tools: no printer, port or driver record, only its PPD, whose NickName names
// the model's driver.
std::filesystem::path writePpd(const std::filesystem::path& file) {
    std::ofstream(file) << "*PPD-Adobe: \"4.3\"\n*ModelName: \"DNL KBX576VQ\"\n*NickName: \"DNL KBX576VQ\"\n";
    ::chmod(file.c_str(), 0644);
    return file;
}

// CUPS's own user, as cupsd runs a back-end whose file others may run.
unsigned lpUid() {
    const passwd* lp = ::getpwnam("lp");
    return lp ? unsigned(lp->pw_uid) : 0;
}

// As root (installed 0744, cupsd runs it so), the back-end records the standard TCP/IP port a network URI
// needs on its first job, where the SDK service finds it too; the next job uses that record.
TEST(CupsBackend, ANetworkUriWithoutAPortRecordGetsItsPortOnFirstUse) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root records ports in the machine's spooler folder";
    kbxtest::TempRoot root;
    kbxtest::EmulatorRun emulator(root.path() / "labels");
    ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
    const auto ppd = writePpd(root.path() / "Fresh.ppd");
    const auto job = root.path() / "job.bin";
    kbxtest::writeFileBytes(job, {0x1B, 0x40, 'o', 'n', 'e', 0x0A});
    const std::string uri = "kbxvq://127.0.0.1:" + std::to_string(emulator.printPort());
    for (int n = 1; n <= 2; ++n) {
        const BackendRun run = runBackend(root, kJobArgs, uri, "Fresh", "application/vnd.cups-raw", job, ppd);
        ASSERT_EQ(run.exit, backend::CUPS_BACKEND_OK) << "job " << n << ": " << run.err;
        ASSERT_FALSE(emulator.waitForLabel(n).empty()) << "job " << n << " did not reach the printer";
    }
    platform::PortInfo port;
    ASSERT_EQ(platform::BuiltinSpooler().findPort(u"IP_127.0.0.1", port), ERROR_SUCCESS);
    EXPECT_EQ(port.monitorName, platform::kStandardTcpIpMonitor);
    EXPECT_EQ(port.portNumber, DWORD(emulator.printPort()));
    std::vector<platform::PortInfo> ports;
    platform::BuiltinSpooler().enumPorts(ports);
    EXPECT_EQ(ports.size(), 1u) << "the second job made no second port";
    std::vector<platform::PrinterInfo> printers;
    platform::BuiltinSpooler().enumPrinters(printers);
    EXPECT_TRUE(printers.empty()) << "the queue's printer is the job's, not a record";
}

// A printer that is not there: the job's state message says why in words, for CUPS's lpstat.
TEST(CupsBackend, APrinterThatRefusesTheConnectionIsToldInWords) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root records ports in the machine's spooler folder";
    kbxtest::TempRoot root;
    const auto ppd = writePpd(root.path() / "Fresh.ppd");
    const auto job = root.path() / "job.bin";
    kbxtest::writeFileBytes(job, {0x1B, 0x40, 'o', 'n', 'e', 0x0A});
    // A loopback port nobody listens on.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length), 0);
    ::close(fd);
    const std::string uri = "kbxvq://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    const BackendRun run = runBackend(root, kJobArgs, uri, "Fresh", "application/vnd.cups-raw", job, ppd);
    EXPECT_NE(run.exit, backend::CUPS_BACKEND_OK);
    EXPECT_TRUE(run.err.find("refused the connection") != std::string::npos ||
                run.err.find("is not connected") != std::string::npos)
        << run.err;
}

// As lp under a spooler folder root made (0755) and no world-writable folder: the job prints, with its port
// built from the URI and its job record kept in the back-end, and lp leaves no record in the machine's folder
// that could lead another user's jobs elsewhere.
TEST(CupsBackend, AsCupsUserUnderARootMadeSpoolerFolderItPrintsAndWritesNoRecord) {
    const unsigned lp = lpUid();
    if (::geteuid() != 0 || lp == 0)
        GTEST_SKIP() << "needs root and the user lp to run the back-end as CUPS's user";
    kbxtest::TempRoot root;
    kbxtest::EmulatorRun emulator(root.path() / "labels");
    ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
    ::chmod(root.path().c_str(), 0755);
    const auto spooler = platform::BuiltinSpooler::defaultFolder();
    std::filesystem::create_directories(spooler);
    for (auto p = spooler; p != root.path() && p.has_parent_path(); p = p.parent_path())
        ::chmod(p.c_str(), 0755);
    const auto ppd = writePpd(root.path() / "Fresh.ppd");
    const auto job = root.path() / "job.bin";
    kbxtest::writeFileBytes(job, {0x1B, 0x40, 'l', 'p', 0x0A});
    ::chmod(job.c_str(), 0644);
    const std::string uri = "kbxvq://127.0.0.1:" + std::to_string(emulator.printPort());
    const BackendRun run = runBackend(root, kJobArgs, uri, "Fresh", "application/vnd.cups-raw", job, ppd, lp);
    ASSERT_EQ(run.exit, backend::CUPS_BACKEND_OK) << run.err;
    EXPECT_EQ(run.err.find("The job cannot be recorded"), std::string::npos) << run.err;
    ASSERT_FALSE(emulator.waitForLabel(1).empty()) << "the job did not reach the printer";
    std::error_code ec;
    std::vector<std::string> written;
    for (const auto& f : std::filesystem::directory_iterator(spooler, ec))
        written.push_back(f.path().filename().string());
    EXPECT_TRUE(written.empty()) << "lp wrote into the spooler folder: " << written.front();
    struct stat folder {};
    ASSERT_EQ(::stat(spooler.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0755u) << "the spooler folder's mode changed";
}

} // namespace

// Listing the devices (lpinfo -v runs the back-end so, as root) changes no machine state: a machine the
// suite has not written to keeps no registry hive and no spooler records after it. The serial port the
// machine has and the spooler's own record of it ("COM1:", as the service records it) are one device.
TEST(CupsBackendDevices, EachDeviceIsListedOnceAndListingWritesNothing) {
    namespace fs = std::filesystem;
    kbxtest::TempRoot root;
    const fs::path tty = root.path() / "sys" / "class" / "tty";
    fs::create_directories(tty / "ttyS0");
    std::ofstream(tty / "ttyS0" / "type") << "4\n";
    platform::setSysfsTtyFolder(tty.string());
    struct NoUsb final : platform::UsbBackend {
        DWORD enumerate(std::vector<platform::UsbPrinterInfo>& out) override {
            out.clear();
            return ERROR_SUCCESS;
        }
        DWORD open(const std::u16string&, std::shared_ptr<platform::UsbPrinterDevice>&) override {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
    };
    platform::setUsbBackend(std::make_unique<NoUsb>());
    backend::DeviceSearch nowhere;
    nowhere.targets = std::vector<backend::DeviceSearch::Target>{};

    const std::string first = backend::deviceList(nowhere);
    EXPECT_NE(first.find("serial kbxvq:/COM1 \"Unknown\" \"Serial port COM1 (/dev/ttyS0)\"\n"),
              std::string::npos)
        << first;
    std::vector<fs::path> made;
    for (const auto& entry : fs::recursive_directory_iterator(root.path()))
        if (!entry.path().string().starts_with((root.path() / "sys").string()))
            made.push_back(entry.path());
    EXPECT_TRUE(made.empty()) << "the listing wrote " << (made.empty() ? "" : made.front().string());

    platform::PortInfo com;
    com.portName = u"COM1:";
    com.monitorName = std::u16string(platform::kLocalPortMonitor);
    com.description = u"Serial port";
    ASSERT_EQ(platform::BuiltinSpooler().setPort(com), ERROR_SUCCESS);
    const std::string second = backend::deviceList(nowhere);
    platform::setUsbBackend(nullptr);
    platform::setSysfsTtyFolder("/sys/class/tty");
    EXPECT_EQ(second.find("kbxvq:/COM1:"), std::string::npos) << "listed twice: " << second;
    EXPECT_NE(second.find("serial kbxvq:/COM1 "), std::string::npos) << second;
}
