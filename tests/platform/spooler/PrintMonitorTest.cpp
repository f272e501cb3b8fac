// Jobs of a printer whose driver has a language monitor go through it and the spooler's port monitor; job
// records carry what GetJob tells and what SetJob changes; driver records name the monitor.

#include "platform/spooler/PrintMonitor.h"
#include "TempRoot.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr std::u16string_view kMonitor = u"KbxTestLanguageMonitor";

// A printer on a file port; its driver has the test language monitor unless monitor is empty.
std::filesystem::path addFilePrinter(const kbxtest::TempRoot& root, std::u16string_view monitor) {
    // The port and the driver are stored before the printer, whose record refers to both by name.
    // Checks here are EXPECT because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    setSpoolerBackend(nullptr);
    const auto file = root.path() / "lm.prn";
    PortInfo port;
    port.portName = u"LMFILE:";
    port.monitorName = std::u16string(kLocalPortMonitor);
    const std::string device = file.string();
    // Widened byte by byte, which gives the right text for an ASCII path.
    port.device = std::u16string(device.begin(), device.end());
    EXPECT_EQ(spoolerBackend().setPort(port), ERROR_SUCCESS);
    DriverInfo driver;
    driver.name = u"LM Driver";
    driver.monitorName = std::u16string(monitor);
    EXPECT_EQ(addPrinterDriver(driver), ERROR_SUCCESS);
    PrinterInfo p;
    p.printerName = u"LM Printer";
    p.driverName = u"LM Driver";
    p.portName = port.portName;
    EXPECT_EQ(spoolerBackend().setPrinter(p), ERROR_SUCCESS);
    return file;
}

std::string fileText(const std::filesystem::path& file) {
    const auto bytes = kbxtest::readFileBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

// Follows one document from start to end: the record is read while the document is open, the file
// once the printer is closed.
TEST(PrintMonitors, AJobGoesThroughTheDriversLanguageMonitorToThePort) {
    kbxtest::TempRoot root;
    const auto file = addFilePrinter(root, kMonitor);
    PrinterHandle h;
    ASSERT_EQ(openPrinter(u"LM Printer", h), ERROR_SUCCESS);
    DWORD id = 0, written = 0;
    ASSERT_EQ(startDocPrinter(h, {u"Label", {}, u"RAW"}, id), ERROR_SUCCESS);
    const std::vector<std::uint8_t> data = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(writePrinter(h, data, written), ERROR_SUCCESS);
    EXPECT_EQ(written, 5u);

    JobInfo job;
    ASSERT_EQ(getJob(h, id, job), ERROR_SUCCESS);
    EXPECT_EQ(job.document, u"Label");
    EXPECT_EQ(job.datatype, u"RAW");
    EXPECT_EQ(job.printerName, u"LM Printer");
    EXPECT_EQ(job.status, JOB_STATUS_PRINTING);
    // The size counts what the caller wrote. The file ends up with 16 bytes, since the monitor
    // adds \"LM[RAW]\" before the five and \"]LMS\" after them.
    EXPECT_EQ(job.size, 5u);
    EXPECT_FALSE(job.userName.empty());

    ASSERT_EQ(endDocPrinter(h), ERROR_SUCCESS);
    EXPECT_EQ(closePrinter(h), ERROR_SUCCESS);
    EXPECT_EQ(fileText(file), "LM[RAW]hello]LMS") << "framed by the monitor, which saw its SetJob kept";
    EXPECT_EQ(getJobRecord(id, job), ERROR_INVALID_PARAMETER) << "the record ends with the document";

    RegistryKey settings;
    ASSERT_EQ(RegistryKey::open(
                  RegistryHive::LocalMachine,
                  u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\KbxTestLanguageMonitor\\Settings",
                  settings),
              ERROR_SUCCESS)
        << "the monitor's registry functions write under its own key";
    // Starts at 0, so the 1 expected below can only have come from the registry.
    DWORD initialized = 0;
    EXPECT_EQ(settings.queryDword(u"Initialized", initialized), ERROR_SUCCESS);
    EXPECT_EQ(initialized, 1u);
}

// Cancelling only marks the job. The record stays readable, and the handle that owns the document
// learns of it from its next write and again from endDocPrinter.
TEST(PrintMonitors, ACancelledJobStopsAtItsNextWriteAndIsNotPrinted) {
    kbxtest::TempRoot root;
    const auto file = addFilePrinter(root, kMonitor);
    PrinterHandle h, other;
    ASSERT_EQ(openPrinter(u"LM Printer", h), ERROR_SUCCESS);
    ASSERT_EQ(openPrinter(u"LM Printer", other), ERROR_SUCCESS);
    DWORD id = 0, written = 0;
    ASSERT_EQ(startDocPrinter(h, {u"Label", {}, {}}, id), ERROR_SUCCESS);
    ASSERT_EQ(writePrinter(h, std::vector<std::uint8_t>{'a'}, written), ERROR_SUCCESS);
    ASSERT_EQ(setJob(other, id, JOB_CONTROL_CANCEL), ERROR_SUCCESS)
        << "from another handle, as another process";
    JobInfo job;
    ASSERT_EQ(getJob(h, id, job), ERROR_SUCCESS);
    EXPECT_NE(job.status & JOB_STATUS_DELETING, 0u);
    EXPECT_EQ(writePrinter(h, std::vector<std::uint8_t>{'b'}, written), ERROR_PRINT_CANCELLED);
    EXPECT_EQ(endDocPrinter(h), ERROR_PRINT_CANCELLED);
    closePrinter(h);
    // The 'a' was accepted before the cancel, so this also shows that data already written does
    // not appear at the port.
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing reaches the file port";
}

TEST(PrintMonitors, SetJobControlsAndForeignJobs) {
    kbxtest::TempRoot root;
    addFilePrinter(root, {});
    PrinterHandle h;
    ASSERT_EQ(openPrinter(u"LM Printer", h), ERROR_SUCCESS);
    DWORD id = 0;
    ASSERT_EQ(startDocPrinter(h, {u"Plain", {}, {}}, id), ERROR_SUCCESS) << "a driver without a monitor";
    // The rows run in order on one job and build on each other. Pause sets a bit that resume
    // clears; sentToPrinter, once set in the third row, stays set in the later ones. The last two
    // rows are refused commands, which must leave the restart bit and both flags as the row before
    // left them.
    struct Case {
        DWORD command;
        DWORD error;
        DWORD statusBits;
        bool sent, ejected;
    } const cases[] = {
        {JOB_CONTROL_PAUSE, ERROR_SUCCESS, JOB_STATUS_PAUSED, false, false},
        {JOB_CONTROL_RESUME, ERROR_SUCCESS, 0, false, false},
        {JOB_CONTROL_SENT_TO_PRINTER, ERROR_SUCCESS, 0, true, false},
        {JOB_CONTROL_LAST_PAGE_EJECTED, ERROR_SUCCESS, 0, true, true},
        {JOB_CONTROL_RESTART, ERROR_SUCCESS, JOB_STATUS_RESTART, true, true},
        {0, ERROR_INVALID_PARAMETER, JOB_STATUS_RESTART, true, true},
        {8, ERROR_INVALID_PARAMETER, JOB_STATUS_RESTART, true, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(setJob(h, id, cases[i].command), cases[i].error) << "row " << i;
        JobInfo job;
        ASSERT_EQ(getJob(h, id, job), ERROR_SUCCESS) << "row " << i;
        // The printing bit is masked out, so a row lists just the bits its command is about.
        EXPECT_EQ(job.status & ~JOB_STATUS_PRINTING, cases[i].statusBits) << "row " << i;
        EXPECT_EQ(job.sentToPrinter, cases[i].sent) << "row " << i;
        EXPECT_EQ(job.lastPageEjected, cases[i].ejected) << "row " << i;
    }
    // Another printer's handle sees none of this printer's jobs.
    PrinterInfo second;
    // Placed on the same port as the first printer, so the printer alone makes the difference in
    // the lookups below.
    second.printerName = u"Second";
    second.portName = u"LMFILE:";
    ASSERT_EQ(spoolerBackend().setPrinter(second), ERROR_SUCCESS);
    PrinterHandle secondHandle;
    ASSERT_EQ(openPrinter(u"Second", secondHandle), ERROR_SUCCESS);
    JobInfo job;
    EXPECT_EQ(getJob(secondHandle, id, job), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(setJob(secondHandle, id, JOB_CONTROL_CANCEL), ERROR_INVALID_PARAMETER);
    // Id 0 is no job, even through the handle that owns the open document.
    EXPECT_EQ(getJob(h, 0, job), ERROR_INVALID_PARAMETER);
    // Ends the document that is still open before the handle is closed.
    abortPrinter(h);
    closePrinter(h);
}

// The monitor's absence shows at startDocPrinter, not earlier: adding the driver and opening the
// printer both succeed. The two rows tell a module that is not found from one that is found but
// lacks the entry point.
TEST(PrintMonitors, AMonitorThatCannotBeLoadedFailsTheJobAndLeavesNoRecord) {
    kbxtest::TempRoot root;
    struct Case {
        std::u16string monitor;
        DWORD error;
    } const cases[] = {
        {u"KbxNoSuchMonitor", ERROR_MOD_NOT_FOUND},
        // A module of the driver folder without InitializePrintMonitor2.
        {u"KbxTestRenderPlugin", ERROR_PROC_NOT_FOUND},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The same printer and driver names are stored again in each row, so only the monitor
        // changes.
        const auto file = addFilePrinter(root, cases[i].monitor);
        PrinterHandle h;
        ASSERT_EQ(openPrinter(u"LM Printer", h), ERROR_SUCCESS);
        DWORD id = 0;
        EXPECT_EQ(startDocPrinter(h, {u"x", {}, {}}, id), cases[i].error) << "row " << i;
        EXPECT_EQ(id, 0u) << "row " << i;
        closePrinter(h);
        // The failed start gave no id to look up, so the whole list is searched by printer name.
        for (const JobInfo& job : jobRecords())
            EXPECT_NE(job.printerName, u"LM Printer") << "row " << i;
        EXPECT_FALSE(std::filesystem::exists(file)) << "row " << i;
    }
}

// A monitor name is refused when it holds a path, with either kind of slash. The driver's own name
// must not hold a line break.
TEST(PrintMonitors, DriverRecordsNameTheirMonitorByModuleNameOnly) {
    kbxtest::TempRoot root;
    DriverInfo driver;
    driver.name = u"Kbx Driver";
    driver.monitorName = u"KbxVqLm";
    driver.dataFile = u"KbxVq.gpd";
    ASSERT_EQ(addPrinterDriver(driver), ERROR_SUCCESS);
    DriverInfo found;
    // Found in another case than it was stored in, and compared as a whole record, so a field lost
    // in storage fails the test.
    ASSERT_EQ(findPrinterDriver(u"KBX DRIVER", found), ERROR_SUCCESS);
    EXPECT_EQ(found, driver);
    for (std::u16string bad : {u"../evil", u"C:\\x\\lm", u"a/b"}) {
        DriverInfo d = driver;
        d.monitorName = bad;
        EXPECT_EQ(addPrinterDriver(d), ERROR_INVALID_PARAMETER);
    }
    DriverInfo broken = driver;
    broken.name = u"line\nbreak";
    EXPECT_EQ(addPrinterDriver(broken), ERROR_INVALID_PARAMETER);
    std::vector<DriverInfo> all;
    ASSERT_EQ(enumPrinterDrivers(all), ERROR_SUCCESS);
    // The refused record with the line break had a name of its own, so storing it would have made
    // this 2.
    EXPECT_EQ(all.size(), 1u);
    ASSERT_EQ(deletePrinterDriver(u"Kbx Driver"), ERROR_SUCCESS);
    EXPECT_EQ(findPrinterDriver(u"Kbx Driver", found), ERROR_UNKNOWN_PRINTER_DRIVER);
    // Deleting a second time is an error, not a silent success.
    EXPECT_EQ(deletePrinterDriver(u"Kbx Driver"), ERROR_UNKNOWN_PRINTER_DRIVER);
}

// Calls the port monitor directly through its function table, without a printer handle or a
// language monitor in between. The order is open, start, write, end, close, with a refused call
// tried at several of the steps.
TEST(PrintMonitors, TheSpoolersPortMonitorRefusesUnknownPortsAndSecondDocuments) {
    kbxtest::TempRoot root;
    const auto file = addFilePrinter(root, {});
    MONITOR2* pm = spoolerPortMonitor();
    ASSERT_EQ(pm->cbSize, 176u);
    HANDLE port = nullptr;
    // The table's functions take writable strings, hence the named variables and data() in place
    // of literals.
    std::u16string missing = u"NOPE:";
    EXPECT_FALSE(pm->pfnOpenPort(nullptr, missing.data(), &port));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PORT);
    std::u16string name = u"LMFILE:";
    ASSERT_TRUE(pm->pfnOpenPort(nullptr, name.data(), &port));
    std::u16string printer = u"LM Printer", doc = u"d", raw = u"RAW";
    // Document name, output file and datatype; the null means that no output file is named.
    DOC_INFO_1W info{doc.data(), nullptr, raw.data()};
    EXPECT_FALSE(pm->pfnStartDocPort(port, printer.data(), 1, 2, reinterpret_cast<BYTE*>(&info)))
        << "level 1 only";
    ASSERT_TRUE(pm->pfnStartDocPort(port, printer.data(), 1, 1, reinterpret_cast<BYTE*>(&info)));
    // Job 2 is refused while job 1 is open on the same port handle, and job 1 can still be written
    // and ended.
    EXPECT_FALSE(pm->pfnStartDocPort(port, printer.data(), 2, 1, reinterpret_cast<BYTE*>(&info)));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    BYTE bytes[] = {'x', 'y'};
    DWORD written = 0;
    ASSERT_TRUE(pm->pfnWritePort(port, bytes, 2, &written));
    EXPECT_EQ(written, 2u);
    ASSERT_TRUE(pm->pfnEndDocPort(port));
    // The first call ended the document, so the second finds none started.
    EXPECT_FALSE(pm->pfnEndDocPort(port));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    ASSERT_TRUE(pm->pfnClosePort(port));
    // Holds exactly the two bytes written: with no language monitor involved, nothing frames them.
    EXPECT_EQ(fileText(file), "xy");
}

} // namespace
