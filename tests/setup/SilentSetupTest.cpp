// SetupStep2 run as the installer runs it, in a private root: a silent install with the built-in spooler and
// with a private cupsd, a job to the new printer reaching the printer emulator, a second install over the
// first, a re-install, an uninstall while a job waits in the queue, everything the install made gone after
// the uninstall, and command lines and packages that change nothing.

#include "EmulatorRun.h"
#include "FakeSerialPrinter.h"
#include "Install.h"
#include "PrivateCupsd.h"
#include "SetupInfo.h"
#include "ShellRun.h"
#include "TempRoot.h"

#include "SdkServiceRun.h"
#include "platform/codepage/CodePage.h"
#include "platform/kernel/KernelObjects.h"

#include "platform/registry/Registry.h"
#include "platform/serial/SerialLine.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kModel = "DNL KBX576VQ";
constexpr char16_t kModel16[] = u"DNL KBX576VQ";

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

kbxtest::ShellRun runSetup(const std::string& args, const std::string& environment = "") {
    return kbxtest::runShell(environment + " " + quoted(kbxtest::builtBinFolder() / "SetupStep2") + " " +
                             args);
}

DWORD resultValue() {
    platform::RegistryKey key;
    DWORD value = 0xFFFFFFFF;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                    u"SOFTWARE\\DNL\\PrinterDriver\\Installer", key) == ERROR_SUCCESS)
        key.queryDword(u"Result", value);
    return value;
}

void dumpKey(const platform::RegistryKey& key, const std::string& path, std::set<std::string>& out) {
    out.insert("key " + path);
    std::vector<platform::RegistryValue> values;
    key.enumValues(values);
    for (const auto& v : values)
        out.insert("value " + path + "\\" + platform::utf16ToUtf8(v.name));
    std::vector<std::u16string> subKeys;
    key.enumSubKeys(subKeys);
    for (const auto& s : subKeys) {
        platform::RegistryKey sub;
        if (key.openSubKey(s, sub) == ERROR_SUCCESS)
            dumpKey(sub, path + "\\" + platform::utf16ToUtf8(s), out);
    }
}

// Every place an install writes: files of the root (the spooler's and registry's own files and the logs
// aside), HKLM's keys and values, and the spooler's printers, drivers, ports and jobs.
std::set<std::string> placesOf(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (rel.starts_with("Registry") || rel.starts_with("Spooler") ||
            rel.starts_with("ProgramData/DNL/Logs") || rel.starts_with("labels") || rel.starts_with("Temp"))
            continue;
        if (it->is_regular_file())
            out.insert("file " + rel);
    }
    platform::RegistryKey hklm;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"", hklm) == ERROR_SUCCESS)
        dumpKey(hklm, "HKLM", out);
    platform::BuiltinSpooler spooler;
    std::vector<platform::PrinterInfo> printers;
    spooler.enumPrinters(printers);
    for (const auto& p : printers)
        out.insert("printer " + platform::utf16ToUtf8(p.printerName));
    std::vector<platform::DriverInfo> drivers;
    platform::enumPrinterDrivers(drivers);
    for (const auto& d : drivers)
        out.insert("driver " + platform::utf16ToUtf8(d.name));
    std::vector<platform::PortInfo> ports;
    spooler.enumPorts(ports);
    for (const auto& p : ports)
        out.insert("port " + platform::utf16ToUtf8(p.portName));
    for (const auto& j : platform::jobRecords())
        out.insert("job " + std::to_string(j.jobId));
    return out;
}

std::vector<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::vector<std::string> out;
    for (const auto& x : a)
        if (!b.count(x))
            out.push_back(x);
    return out;
}

std::vector<std::u16string> printerNames() {
    std::vector<platform::PrinterInfo> printers;
    platform::BuiltinSpooler().enumPrinters(printers);
    std::vector<std::u16string> names;
    for (const auto& p : printers)
        names.push_back(p.printerName);
    return names;
}

std::size_t filesIn(const fs::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        ++n;
    return n;
}

// A RAW job to a printer of the spooler layer, as a program prints.
void printRaw(std::u16string_view printerName, const std::string& data) {
    platform::PrinterHandle printer;
    ASSERT_EQ(platform::openPrinter(printerName, printer), ERROR_SUCCESS);
    DWORD jobId = 0, written = 0;
    ASSERT_EQ(platform::startDocPrinter(printer, {u"setup test", u"", u"RAW"}, jobId), ERROR_SUCCESS);
    ASSERT_EQ(platform::writePrinter(
                  printer, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, written),
              ERROR_SUCCESS);
    EXPECT_EQ(platform::endDocPrinter(printer), ERROR_SUCCESS);
    EXPECT_EQ(platform::closePrinter(printer), ERROR_SUCCESS);
}

// Waits (20 s at most) until the serial printer has received the text.
bool lineReceived(const kbxtest::FakeSerialPrinter& line, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const auto bytes = line.received();
        if (std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// COM3 as the system's serial registration makes it for a device: its device-map entry (named by the
// device's path) and its local port in the spooler's list.
void registerComPort(const std::string& device) {
    platform::RegistryKey map;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine,
                                            u"HARDWARE\\DEVICEMAP\\SERIALCOMM", map),
              ERROR_SUCCESS);
    ASSERT_EQ(map.setString(platform::utf8ToUtf16(device), u"COM3"), ERROR_SUCCESS);
    platform::PortInfo port;
    port.portName = u"COM3:";
    port.monitorName = std::u16string(platform::kLocalPortMonitor);
    port.configuration = u"9600,n,8,1";
    port.device = platform::utf8ToUtf16(device);
    ASSERT_EQ(platform::BuiltinSpooler().setPort(port), ERROR_SUCCESS);
}

class SilentSetup : public ::testing::Test {
protected:
    // The emulator's standard TCP/IP port, as the wizard's network page makes it.
    void addEmulatorPort() {
        ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
        platform::PortInfo port;
        port.portName = u"IP_127.0.0.1";
        port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
        port.hostAddress = u"127.0.0.1";
        port.portNumber = DWORD(emulator.printPort());
        port.statusPortNumber = DWORD(emulator.statusPort());
        ASSERT_EQ(platform::BuiltinSpooler().setPort(port), ERROR_SUCCESS);
    }

    kbxtest::TempRoot root;
    kbxtest::EmulatorRun emulator{root.path() / "labels"};
};

TEST_F(SilentSetup, InstallsAPrinterWhoseJobsReachTheEmulatorAndUninstallLeavesOnlyWhatItShould) {
    addEmulatorPort();
    const auto before = placesOf(root.path());

    const auto install = runSetup(std::string("/s /m \"") + kModel + "\" /p IP_127.0.0.1");
    ASSERT_EQ(install.status, 0) << install.output;
    EXPECT_EQ(resultValue(), 0u);
    EXPECT_EQ(printerNames(), std::vector<std::u16string>{kModel16});
    platform::DriverInfo driver;
    ASSERT_EQ(platform::findPrinterDriver(kModel16, driver), ERROR_SUCCESS);
    EXPECT_EQ(driver.monitorName, u"KbxVqLm");
    platform::RegistryKey record;
    std::u16string version;
    ASSERT_EQ(platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                          u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows "
                                          u"x64\\Drivers\\Version-3\\DNL KBX576VQ",
                                          record),
              ERROR_SUCCESS);
    ASSERT_EQ(record.queryString(u"DriverVersion", version), ERROR_SUCCESS);
    EXPECT_EQ(platform::utf16ToUtf8(version), std::string(KBX_PROJECT_VERSION) + ".0");

    // A job to the new printer goes through the driver's language monitor to the printer.
    platform::PrinterHandle printer;
    ASSERT_EQ(platform::openPrinter(kModel16, printer), ERROR_SUCCESS);
    DWORD jobId = 0, written = 0;
    ASSERT_EQ(platform::startDocPrinter(printer, {u"setup test", u"", u"RAW"}, jobId), ERROR_SUCCESS);
    const std::string job = "\x1b@INSTALLED\n\x1dVB";
    ASSERT_EQ(platform::writePrinter(printer, {reinterpret_cast<const std::uint8_t*>(job.data()), job.size()},
                                     written),
              ERROR_SUCCESS);
    EXPECT_EQ(platform::endDocPrinter(printer), ERROR_SUCCESS);
    EXPECT_EQ(platform::closePrinter(printer), ERROR_SUCCESS);
    const fs::path label = emulator.waitForLabel(1);
    ASSERT_FALSE(label.empty()) << "the emulator printed nothing";
    const auto bytes = kbxtest::readFileBytes(label);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("INSTALLED"), std::string::npos);

    const auto uninstall = runSetup("/d /s");
    ASSERT_EQ(uninstall.status, 0) << uninstall.output;
    EXPECT_EQ(resultValue(), 0u);
    const auto after = placesOf(root.path());
    // What the uninstall leaves by design: the System folder's copy of the language monitor (the package
    // manager's removal takes it) and the Result value the installer reads.
    EXPECT_EQ(minus(after, before),
              (std::vector<std::string>{"file C/Windows/System32/libKbxVqLm.so", "key HKLM\\SOFTWARE",
                                        "key HKLM\\SOFTWARE\\DNL", "key HKLM\\SOFTWARE\\DNL\\PrinterDriver",
                                        "key HKLM\\SOFTWARE\\DNL\\PrinterDriver\\Installer",
                                        "value HKLM\\SOFTWARE\\DNL\\PrinterDriver\\Installer\\Result"}));
    EXPECT_EQ(minus(before, after), std::vector<std::string>{});
}

TEST_F(SilentSetup, ASecondInstallAndAReinstallKeepOnePackageAndOneDriver) {
    addEmulatorPort();
    const std::string args = std::string("/s /m \"") + kModel + "\" /p IP_127.0.0.1";
    ASSERT_EQ(runSetup(args).status, 0);
    const fs::path store = root.path() / "ProgramData" / "DriverStore" / "FileRepository";
    const fs::path inf = root.path() / "C" / "Windows" / "inf";
    ASSERT_EQ(filesIn(store), 1u);
    ASSERT_EQ(filesIn(inf), 1u);

    // The same package again: no second stored copy; the existing printer's name gets a copy number.
    const auto second = runSetup(args);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(filesIn(store), 1u);
    EXPECT_EQ(filesIn(inf), 1u);
    EXPECT_EQ(printerNames(), (std::vector<std::u16string>{kModel16, u"DNL KBX576VQ (Copy 1)"}));

    // A re-install installs the installed drivers again and adds no printer.
    const auto reinstall = runSetup("/r");
    ASSERT_EQ(reinstall.status, 0) << reinstall.output;
    EXPECT_EQ(printerNames().size(), 2u);
    std::vector<platform::DriverInfo> drivers;
    platform::enumPrinterDrivers(drivers);
    EXPECT_EQ(drivers.size(), 1u);

    // The uninstall removes both printers.
    ASSERT_EQ(runSetup("/d /s").status, 0);
    EXPECT_TRUE(printerNames().empty());
    EXPECT_EQ(filesIn(store), 0u);
    EXPECT_EQ(filesIn(inf), 0u);
}

// The uninstall removes the printers setup added and leaves one the user made for the same driver (as run.sh
// makes "Kabrix Emulator"); the driver and its package stay for it, and it still prints.
TEST_F(SilentSetup, AnUninstallLeavesAPrinterSetupDidNotAdd) {
    addEmulatorPort();
    platform::PrinterInfo own;
    own.printerName = u"Kabrix Emulator";
    own.driverName = kModel16;
    own.portName = u"IP_127.0.0.1";
    own.resolution = 203;
    ASSERT_EQ(platform::BuiltinSpooler().setPrinter(own), ERROR_SUCCESS);
    const std::string args = std::string("/s /m \"") + kModel + "\" /p IP_127.0.0.1";
    ASSERT_EQ(runSetup(args).status, 0);
    ASSERT_EQ(runSetup(args).status, 0);
    ASSERT_EQ(printerNames().size(), 3u);

    const auto uninstall = runSetup("/d /s");
    ASSERT_EQ(uninstall.status, 0) << uninstall.output;
    EXPECT_EQ(resultValue(), 0u);
    EXPECT_EQ(printerNames(), std::vector<std::u16string>{u"Kabrix Emulator"});
    platform::DriverInfo driver;
    EXPECT_EQ(platform::findPrinterDriver(kModel16, driver), ERROR_SUCCESS)
        << "the user's printer lost its driver";
    platform::RegistryKey marks;
    EXPECT_NE(platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                          u"SOFTWARE\\DNL\\PrinterDriver\\Installer\\Printers", marks),
              ERROR_SUCCESS)
        << "setup's marks went with its printers";
    printRaw(u"Kabrix Emulator", "\x1b@STILL PRINTS\n\x1dVB");
    const fs::path label = emulator.waitForLabel(1);
    ASSERT_FALSE(label.empty()) << "the emulator printed nothing";
    const auto bytes = kbxtest::readFileBytes(label);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("STILL PRINTS"), std::string::npos);

    // With the user's printer gone, the next uninstall removes the drivers and the package.
    ASSERT_EQ(platform::BuiltinSpooler().deletePrinter(u"Kabrix Emulator"), ERROR_SUCCESS);
    ASSERT_EQ(runSetup("/d /s").status, 0);
    EXPECT_NE(platform::findPrinterDriver(kModel16, driver), ERROR_SUCCESS);
    EXPECT_EQ(filesIn(root.path() / "ProgramData" / "DriverStore" / "FileRepository"), 0u);
}

TEST_F(SilentSetup, AnUninstallPurgesTheQueueBeforeItDeletesThePrinter) {
    addEmulatorPort();
    ASSERT_EQ(runSetup(std::string("/s /m \"") + kModel + "\" /p IP_127.0.0.1").status, 0);
    // A job whose writer is still at work: it ends its document when the job is cancelled.
    platform::JobInfo queued;
    queued.printerName = kModel16;
    queued.document = u"waiting";
    ASSERT_EQ(platform::addJobRecord(queued), ERROR_SUCCESS);
    std::atomic<bool> stop{false};
    std::atomic<int> cancelled{0};
    std::thread writer([&] {
        while (!stop) {
            for (const auto& j : platform::jobRecords())
                if (j.status & platform::JOB_STATUS_DELETING) {
                    platform::deleteJobRecord(j.jobId);
                    ++cancelled;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto uninstall = runSetup("/d /s");
    stop = true;
    writer.join();
    ASSERT_EQ(uninstall.status, 0) << uninstall.output;
    EXPECT_EQ(cancelled.load(), 1);
    EXPECT_TRUE(platform::jobRecords().empty());
    EXPECT_TRUE(printerNames().empty());
}

TEST_F(SilentSetup, BadCommandLinesAndAPackageWithoutSetupInformationChangeNothing) {
    addEmulatorPort();
    const auto before = placesOf(root.path());
    // The program alone in a folder: no package beside it.
    const fs::path lone = root.path() / "lone";
    fs::create_directories(lone);
    fs::copy_file(kbxtest::builtBinFolder() / "SetupStep2", lone / "SetupStep2");
    // Each says why on standard error, silent or not, and leaves a failure in Result for the installer.
    struct Case {
        std::string program, args;
        const char* says;
        DWORD result;
    } const cases[] = {
        {quoted(lone / "SetupStep2"), "/s", "the driver package's setup information cannot be read",
         ERROR_FILE_NOT_FOUND},
        {quoted(lone / "SetupStep2"), std::string("/m \"") + kModel + "\"",
         "Setup for DNL Thermal Printer Drivers: The setup information file was not found.",
         ERROR_FILE_NOT_FOUND},
        {quoted(kbxtest::builtBinFolder() / "SetupStep2"), "/x", "Unknown command line parameter [/x]!!",
         ERROR_INVALID_PARAMETER},
        {quoted(kbxtest::builtBinFolder() / "SetupStep2"), "/p IP_127.0.0.1",
         "Target driver model is not specified.", ERROR_INVALID_PARAMETER},
        {quoted(kbxtest::builtBinFolder() / "SetupStep2"), "/s /p IP_127.0.0.1",
         "Target driver model is not specified.", ERROR_INVALID_PARAMETER},
        {quoted(kbxtest::builtBinFolder() / "SetupStep2"), std::string("/s /m \"") + kModel + "\" /p USB001",
         "Specified port name is invalid.", ERROR_INVALID_PARAMETER},
        {quoted(kbxtest::builtBinFolder() / "SetupStep2"), "/s /m \"DNL OTHER\"",
         "The input of driver model name is invalid.", ERROR_INVALID_PARAMETER},
        {quoted(kbxtest::builtBinFolder() / "SetupStep2"), "/s /m", "the command line is not complete",
         ERROR_INVALID_PARAMETER},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto run = kbxtest::runShell("LANG=C " + cases[i].program + " " + cases[i].args);
        EXPECT_EQ(run.status, 2) << "row " << i << "\n" << run.output;
        EXPECT_NE(run.output.find(cases[i].says), std::string::npos) << "row " << i << "\n" << run.output;
        EXPECT_EQ(resultValue(), cases[i].result) << "row " << i;
    }
    // A second copy while one runs ends at once.
    {
        platform::KernelHandle running;
        ASSERT_EQ(platform::createMutex(u"____DNL_DRIVER_INST_PROGRAME____", true, running), ERROR_SUCCESS);
        const auto second = runSetup(std::string("/s /m \"") + kModel + "\" /p IP_127.0.0.1");
        EXPECT_EQ(second.status, 2) << second.output;
        EXPECT_TRUE(printerNames().empty());
        platform::releaseMutex(running);
    }
    // The certificate step runs and fails: no certificate file is delivered.
    const auto certificate = runSetup("/c");
    EXPECT_EQ(certificate.status, 1) << certificate.output;
    EXPECT_EQ(resultValue(), 2u);
    // The wizard needs a display.
    const auto wizard = runSetup("", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
    EXPECT_EQ(wizard.status, 2);
    EXPECT_NE(wizard.output.find("the wizard needs a display"), std::string::npos) << wizard.output;
    fs::remove_all(lone);
    auto after = placesOf(root.path());
    for (const char* key :
         {"key HKLM\\SOFTWARE", "key HKLM\\SOFTWARE\\DNL", "key HKLM\\SOFTWARE\\DNL\\PrinterDriver",
          "key HKLM\\SOFTWARE\\DNL\\PrinterDriver\\Installer",
          "value HKLM\\SOFTWARE\\DNL\\PrinterDriver\\Installer\\Result"})
        after.erase(key);
    EXPECT_EQ(after, before);
}

// An install whose driver store lies on a full disk says that the disk is full, on standard error and in
// Result, and makes no printer.
TEST_F(SilentSetup, AnInstallOntoAFullDiskSaysTheDiskIsFull) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    addEmulatorPort();
    const fs::path store = root.path() / "ProgramData" / "DriverStore";
    fs::create_directories(store);
    if (::mount("tmpfs", store.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no small file system could be mounted here (" << std::strerror(errno) << ")";
    const auto install = runSetup(std::string("/s /m \"") + kModel + "\" /p IP_127.0.0.1", "LANG=C");
    ::umount2(store.c_str(), MNT_DETACH);
    EXPECT_EQ(install.status, 1) << install.output;
    EXPECT_NE(install.output.find("the install failed: disk full (error 112)"), std::string::npos)
        << install.output;
    EXPECT_EQ(resultValue(), DWORD(ERROR_DISK_FULL));
    EXPECT_TRUE(printerNames().empty());
}

TEST_F(SilentSetup, WithCupsTheInstallMakesAQueueWhoseRawJobsReachTheEmulator) {
    addEmulatorPort();
    kbxtest::PrivateCupsd cupsd(kbxtest::driverCupsdOptions(root.path()));
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const std::string cups = "KBX_SPOOLER=cups CUPS_SERVER=" + cupsd.server();

    const auto install = runSetup(std::string("/s /m \"") + kModel + "\" /p IP_127.0.0.1", cups);
    ASSERT_EQ(install.status, 0) << install.output;
    const auto queues = kbxtest::runShell("lpstat -h " + cupsd.server() + " -v");
    EXPECT_NE(queues.output.find("DNL_KBX576VQ"), std::string::npos) << queues.output;
    EXPECT_NE(queues.output.find("kbxvq://127.0.0.1:" + std::to_string(emulator.printPort())),
              std::string::npos)
        << queues.output;

    // The back-end runs as CUPS's user, who keeps the job records beside the spooler's.
    kbxtest::runShell("chmod -R a+rwX " + quoted(root.path()));
    const fs::path job = root.path() / "job.prn";
    std::ofstream(job, std::ios::binary) << "\x1b@THROUGH CUPS\n\x1dVB";
    ::chmod(job.c_str(), 0644);
    const auto lp = kbxtest::runShell("lp -h " + cupsd.server() + " -d DNL_KBX576VQ -o raw " + quoted(job));
    ASSERT_EQ(lp.status, 0) << lp.output;
    const fs::path label = emulator.waitForLabel(1);
    ASSERT_FALSE(label.empty()) << "the emulator printed nothing; cupsd's log:\n" << cupsd.log();
    const auto bytes = kbxtest::readFileBytes(label);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("THROUGH CUPS"), std::string::npos);

    const auto uninstall = runSetup("/d /s", cups);
    ASSERT_EQ(uninstall.status, 0) << uninstall.output;
    EXPECT_EQ(kbxtest::runShell("lpstat -h " + cupsd.server() + " -v").output.find("DNL_KBX576VQ"),
              std::string::npos);
    EXPECT_TRUE(printerNames().empty());
}

// A serial printer on a pseudo-terminal as COM3: the install puts the maker's port monitor on the machine,
// which makes its port KBXCOM3 for the line, and the printer's jobs go through the language monitor to the
// line, with the SDK service stopped and running. A second install finds the monitor's port.
TEST_F(SilentSetup, ASerialInstallPrintsThroughThePortMonitorsPortToTheLine) {
    kbxtest::FakeSerialPrinter line;
    ASSERT_FALSE(line.slavePath().empty());
    registerComPort(line.slavePath());

    const auto install = runSetup(std::string("/s /m \"") + kModel + "\" /p COM3");
    ASSERT_EQ(install.status, 0) << install.output;
    EXPECT_EQ(resultValue(), 0u);
    platform::PrinterInfo printer;
    ASSERT_EQ(platform::BuiltinSpooler().findPrinter(kModel16, printer), ERROR_SUCCESS);
    EXPECT_EQ(printer.portName, u"KBXCOM3");
    platform::PortInfo port;
    ASSERT_EQ(platform::BuiltinSpooler().findPort(u"KBXCOM3", port), ERROR_SUCCESS);
    EXPECT_EQ(port.monitorName, u"DNL KBX Port Monitor");
    EXPECT_EQ(platform::utf16ToUtf8(port.device), line.slavePath());
    EXPECT_EQ(port.configuration, u"9600,n,8,1");
    platform::RegistryKey settings;
    std::u16string direct;
    ASSERT_EQ(
        platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", settings),
        ERROR_SUCCESS);
    ASSERT_EQ(settings.queryString(u"DirectSelComPort", direct), ERROR_SUCCESS);
    EXPECT_EQ(direct, u"COM3");
    EXPECT_TRUE(fs::is_regular_file(root.path() / "C" / "Windows" / "System32" / "libKbxVqPm.so"));

    printRaw(kModel16, "\x1b@OVER THE LINE\n\x1dVB");
    EXPECT_TRUE(lineReceived(line, "OVER THE LINE")) << "the line received nothing";
    {
        kbxtest::SdkServiceRun service;
        ASSERT_EQ(service.failure(), "");
        printRaw(kModel16, "\x1b@WITH THE SERVICE\n\x1dVB");
        EXPECT_TRUE(lineReceived(line, "WITH THE SERVICE")) << "the line received nothing";
        // The printer API's programs reach the printer on the maker's port, and the SDK tool reaches it by
        // that port's name, through the service to the line.
        const auto receipt = kbxtest::runShell(quoted(kbxtest::builtBinFolder() / "kbxreceipt") +
                                               " --printer " + quoted(fs::path(kModel)));
        EXPECT_EQ(receipt.status, 0) << receipt.output;
        EXPECT_TRUE(lineReceived(line, "Kabrix Coffee House")) << "the receipt did not reach the line";
        const fs::path data = root.path() / "bytes.prn";
        kbxtest::writeFileBytes(data, std::vector<unsigned char>{'B', 'Y', ' ', 'P', 'O', 'R', 'T', '\n'});
        const auto sent = kbxtest::runShell(quoted(kbxtest::builtBinFolder() / "kbxsdk") +
                                            " --port KBXCOM3 send " + quoted(data));
        EXPECT_EQ(sent.status, 0) << sent.output;
        EXPECT_TRUE(lineReceived(line, "BY PORT")) << "kbxsdk's data did not reach the line";
    }

    const auto second = runSetup(std::string("/s /m \"") + kModel + "\" /p COM3");
    ASSERT_EQ(second.status, 0) << second.output;
    ASSERT_EQ(platform::BuiltinSpooler().findPrinter(u"DNL KBX576VQ (Copy 1)", printer), ERROR_SUCCESS);
    EXPECT_EQ(printer.portName, u"KBXCOM3");
    ASSERT_EQ(runSetup("/d /s").status, 0);
    EXPECT_TRUE(printerNames().empty());

    // The wizard's serial page hands over "COM3:": the monitor's port keeps the colon.
    setup::SetSetupProgramFolder(kbxtest::builtBinFolder());
    {
        const auto info = setup::CreateDriverInfoData({});
        ASSERT_TRUE(info && info->portMonitor);
        EXPECT_EQ(setup::Install(info.get(), {kModel16}, u"COM3:"), ERROR_SUCCESS);
    }
    setup::SetSetupProgramFolder({});
    ASSERT_EQ(platform::BuiltinSpooler().findPrinter(kModel16, printer), ERROR_SUCCESS);
    EXPECT_EQ(printer.portName, u"KBXCOM3:");
    printRaw(kModel16, "\x1b@FROM THE WIZARD\n\x1dVB");
    EXPECT_TRUE(lineReceived(line, "FROM THE WIZARD")) << "the line received nothing";
}

// A CUPS queue on the serial line, made by CUPS's own lpadmin with the device kbxvq:/COM3 that the back-end
// lists for it: its jobs reach the line through the serial port of the spooler layer, as the installed
// printer's do.
TEST_F(SilentSetup, WithCupsAQueueOnTheSerialLinePrintsToIt) {
    kbxtest::FakeSerialPrinter line;
    ASSERT_FALSE(line.slavePath().empty());
    registerComPort(line.slavePath());
    ASSERT_EQ(runSetup(std::string("/s /m \"") + kModel + "\" /p COM3").status, 0);
    const fs::path bin = kbxtest::builtBinFolder();
    kbxtest::PrivateCupsd cupsd(kbxtest::driverCupsdOptions(root.path()));
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const auto made = kbxtest::runShell("lpadmin -h " + cupsd.server() + " -p Serial -E -v kbxvq:/COM3 -P " +
                                        quoted(bin.parent_path() / "ppd" / "KBX576VQ.ppd"));
    ASSERT_EQ(made.status, 0) << made.output;
    // The back-end runs as CUPS's user, who reads the records and may use the line.
    kbxtest::runShell("chmod -R a+rX " + quoted(root.path()));
    ::chmod(line.slavePath().c_str(), 0666);
    const fs::path job = root.path() / "serial.prn";
    std::ofstream(job, std::ios::binary) << "\x1b@QUEUED ON THE LINE\n\x1dVB";
    ::chmod(job.c_str(), 0644);
    const auto lp = kbxtest::runShell("lp -h " + cupsd.server() + " -d Serial -o raw " + quoted(job));
    ASSERT_EQ(lp.status, 0) << lp.output;
    EXPECT_TRUE(lineReceived(line, "QUEUED ON THE LINE")) << "the line received nothing; cupsd's log:\n"
                                                          << cupsd.log();
}

// Setup finds a serial line where the SDK service finds it: a COM name the device map does not give leads to
// its line's own device (COM3 to ttyS2), here a pseudo-terminal linked there.
TEST_F(SilentSetup, FindsASerialLineWhereTheServiceFindsIt) {
    kbxtest::FakeSerialPrinter line;
    ASSERT_FALSE(line.slavePath().empty());
    const fs::path devices = root.path() / "dev";
    fs::create_directories(devices);
    fs::create_symlink(line.slavePath(), devices / "ttyS2");
    platform::setSerialDeviceFolder(devices.string());
    const std::vector<std::u16string> ports = setup::CreateExistPortList();
    platform::setSerialDeviceFolder("/dev");
    EXPECT_NE(std::find(ports.begin(), ports.end(), u"COM3"), ports.end()) << "COM3 is not offered";
    EXPECT_EQ(std::find(ports.begin(), ports.end(), u"COM4"), ports.end()) << "a line that is not there";
}

// A printer share is a printer connection to its print server's queue: a private cupsd on loopback plays
// the server, with a raw queue to the printer emulator. The install makes the share's port and adds the
// printer on it; its job goes through the language monitor to the server's queue and on to the printer. A
// share the server has no queue for is refused.
TEST_F(SilentSetup, AShareInstallPrintsToTheServersQueue) {
    ASSERT_GT(emulator.printPort(), 0);
    kbxtest::PrivateCupsd server;
    if (const std::string why = server.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    ASSERT_TRUE(server.addRawQueue("labels", emulator.printPort(), true));
    const std::string share = "\\\\" + server.server() + "\\labels";
    const std::u16string share16 = platform::utf8ToUtf16(share);

    const auto refused =
        runSetup(std::string("/s /m \"") + kModel + "\" /p '\\\\" + server.server() + "\\nosuch'");
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_TRUE(printerNames().empty());

    const auto install = runSetup(std::string("/s /m \"") + kModel + "\" /p '" + share + "'");
    ASSERT_EQ(install.status, 0) << install.output;
    EXPECT_EQ(resultValue(), 0u);
    platform::PrinterInfo printer;
    ASSERT_EQ(platform::BuiltinSpooler().findPrinter(kModel16, printer), ERROR_SUCCESS);
    EXPECT_EQ(printer.portName, share16);
    platform::PortInfo port;
    ASSERT_EQ(platform::BuiltinSpooler().findPort(share16, port), ERROR_SUCCESS);
    EXPECT_EQ(port.monitorName, platform::kLocalPortMonitor);

    printRaw(kModel16, "\x1b@SHARED ON THE SERVER\n\x1dVB");
    const fs::path label = emulator.waitForLabel(1);
    ASSERT_FALSE(label.empty()) << "the server printed nothing; its log:\n" << server.log();
    const auto bytes = kbxtest::readFileBytes(label);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("SHARED ON THE SERVER"), std::string::npos);
    // The SDK's own road and the printer API's do not reach a printer another computer shares, and say so in
    // words.
    for (const std::string& program : {"kbxsdk --printer '" + std::string(kModel) + "' status",
                                       "kbxreceipt --printer '" + std::string(kModel) + "'"}) {
        const auto run = kbxtest::runShell(quoted(kbxtest::builtBinFolder()) + "/" + program);
        EXPECT_NE(run.status, 0) << program;
        EXPECT_NE(run.output.find("printers shared by another computer are reached through the spooler only"),
                  std::string::npos)
            << program << ": " << run.output;
    }

    ASSERT_EQ(runSetup("/d /s").status, 0);
    EXPECT_TRUE(printerNames().empty());
}

// Under CUPS the share's printer is a queue whose device is the server's queue over IPP: a raw job to it
// reaches the server (a second private cupsd) and from there the printer emulator.
TEST_F(SilentSetup, WithCupsAShareQueueSendsToTheServersQueue) {
    ASSERT_GT(emulator.printPort(), 0);
    kbxtest::PrivateCupsd server;
    if (const std::string why = server.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    ASSERT_TRUE(server.addRawQueue("labels", emulator.printPort(), true));
    kbxtest::PrivateCupsd cupsd(kbxtest::driverCupsdOptions(root.path()));
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const std::string cups = "KBX_SPOOLER=cups CUPS_SERVER=" + cupsd.server();
    const std::string share = "\\\\" + server.server() + "\\labels";

    const auto install = runSetup(std::string("/s /m \"") + kModel + "\" /p '" + share + "'", cups);
    ASSERT_EQ(install.status, 0) << install.output;
    const auto queues = kbxtest::runShell("lpstat -h " + cupsd.server() + " -v");
    EXPECT_NE(queues.output.find("ipp://127.0.0.1:" + server.server().substr(server.server().find(':') + 1) +
                                 "/printers/labels"),
              std::string::npos)
        << queues.output;

    kbxtest::runShell("chmod -R a+rwX " + quoted(root.path()));
    const fs::path job = root.path() / "share.prn";
    std::ofstream(job, std::ios::binary) << "\x1b@TO THE SERVER\n\x1dVB";
    ::chmod(job.c_str(), 0644);
    const auto lp = kbxtest::runShell("lp -h " + cupsd.server() + " -d DNL_KBX576VQ -o raw " + quoted(job));
    ASSERT_EQ(lp.status, 0) << lp.output;
    const fs::path label = emulator.waitForLabel(1);
    ASSERT_FALSE(label.empty()) << "nothing came through; the local cupsd's log:\n"
                                << cupsd.log() << "\nthe server's:\n"
                                << server.log();
    const auto bytes = kbxtest::readFileBytes(label);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("TO THE SERVER"), std::string::npos);
}

} // namespace
