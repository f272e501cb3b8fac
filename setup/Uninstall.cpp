/*
 * Removes what a SetupInfo describes from the top down: printers, then drivers, then setup
 * information files and the stored package, because a driver cannot go while a printer names it.
 * Uninstall drives the run and ends early when deleting printers or drivers returns an error, or
 * with success when a printer from elsewhere still needs the drivers. DeletePrinters purges each
 * queue through DeleteJobs first, and DeleteDrivers retries a driver that is still in use. The USB
 * and device functions remove nothing, as there are no device nodes here.
 */
#include "Uninstall.h"

#include "DriverStore.h"
#include "Install.h"
#include "SetupHelpers.h"
#include "SetupLog.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace setup {
namespace {

using platform::equalsNoCase;

constexpr DWORD ERROR_PRINTER_HAS_JOBS_QUEUED = 3009;
constexpr char16_t kUsbPrintClass[] =
    u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// Both waits are in milliseconds. DeleteJobs reads purgePass before each sleep, while
// DeleteDrivers reads firstDriverWait once per call.
std::atomic<unsigned> purgePass{500};
std::atomic<unsigned> firstDriverWait{100};

// Printer names match whatever their case, unlike the driver names in deleteDriver, which must be
// equal to the letter.
std::vector<platform::JobInfo> jobsOf(std::u16string_view printer) {
    std::vector<platform::JobInfo> out;
    for (auto& j : platform::jobRecords())
        if (equalsNoCase(j.printerName, printer))
            out.push_back(std::move(j));
    return out;
}

// Deletes a key, and the keys above it that only it kept.
DWORD deleteKeyAndEmptyParents(const std::u16string& key) {
    return platform::RegistryKey::deleteTreeAndEmptyParents(platform::RegistryHive::LocalMachine, key);
}

// A driver is in use while a printer names it.
DWORD deleteDriver(std::u16string_view name) {
    std::vector<platform::PrinterInfo> printers;
    // The builtin spooler's records are asked here, not spoolerBackend(). A record left there
    // blocks the driver even when the CUPS queue is gone, which is why DeletePrinters must clear
    // it too.
    platform::BuiltinSpooler().enumPrinters(printers);
    for (const auto& p : printers)
        if (p.driverName == name)
            return ERROR_PRINTER_DRIVER_IN_USE;
    const DWORD e = platform::deletePrinterDriver(name);
    if (e != ERROR_SUCCESS)
        return e;
    // The driver record goes only after the spooler layer gave the driver up, so a failed deletion
    // leaves it in place.
    deleteKeyAndEmptyParents(DriverRecordKey(name));
    return ERROR_SUCCESS;
}

// A printer setup did not add that uses one of the drivers setup removes.
std::u16string printerKeepingDrivers(const SetupInfo* info) {
    std::vector<platform::PrinterInfo> printers;
    platform::spoolerBackend().enumPrinters(printers);
    // A setup printer that DeletePrinters could not delete is still marked and does not count
    // here. It can only hold its driver later, as ERROR_PRINTER_DRIVER_IN_USE in deleteDriver.
    for (const auto& p : printers)
        for (const std::u16string& driver : info->host->drivers)
            if (p.driverName == driver && !IsSetupPrinter(p.printerName))
                return p.printerName;
    return {};
}

} // namespace

void SetUninstallWaits(unsigned purgePassMs, unsigned firstDriverWaitMs) {
    purgePass = purgePassMs;
    firstDriverWait = firstDriverWaitMs;
}

DWORD Uninstall(const SetupInfo* info) {
    if (!info) {
        SLOG_E(u"[err] Invalid parameter [pSetupInfo]");
        return ERROR_SUCCESS;
    }
    SLOG_I(u"Uninstall");
    SLOG_I(u"Deleting printers...");
    // This has to come first: it frees the drivers, and it rejects a missing driver or an empty
    // model list before the code below dereferences info->driver.
    if (const DWORD e = DeletePrinters(info); e != ERROR_SUCCESS)
        return e;
    // A printer setup did not add still uses the drivers: they stay, and the package they came from.
    if (const std::u16string user = printerKeepingDrivers(info); !user.empty()) {
        SLOG_I(u"The drivers stay for a printer setup did not add. [%s]", user.c_str());
        return ERROR_SUCCESS;
    }
    SLOG_I(u"Deleting drivers...");
    if (const DWORD e = DeleteDrivers(info); e != ERROR_SUCCESS)
        return e;
    DelOemlInfFiles(info->driver->models);
    SLOG_I(u"Deleting store driver...");
    return ClrDriverStore(info->driver->path);
}

DWORD DeletePrinters(const SetupInfo* info) {
    if (!info || !info->driver || info->driver->models.empty()) {
        SLOG_E(u"Delete printer param error");
        return ERROR_INVALID_PARAMETER;
    }
    if (info->host->printers.empty()) {
        SLOG_I(u"Non installed printer");
        return ERROR_SUCCESS;
    }
    for (const std::u16string& name : info->host->printers) {
        if (!IsSetupPrinter(name)) {
            SLOG_I(u"Printer not added by setup, kept [%s]", name.c_str());
            continue;
        }
        // A purge error ends the whole function, while a printer that cannot be found or deleted
        // below is passed over with its code left in SetLastError.
        if (const DWORD e = DeleteJobs(name); e != ERROR_SUCCESS) {
            SLOG_E(u"Fail to delete jobs!!");
            return e;
        }
        platform::PrinterInfo printer;
        if (const DWORD e = platform::spoolerBackend().findPrinter(name, printer); e != ERROR_SUCCESS) {
            SLOG_E(u"[err] Open Printer [%s]", name.c_str());
            SetLastError(e);
            continue;
        }
        if (const DWORD e = platform::spoolerBackend().deletePrinter(name); e != ERROR_SUCCESS) {
            SLOG_E(u"[err] Delete Printer [%s]", name.c_str());
            SetLastError(e);
            continue;
        }
        // A CUPS queue's printer record of the spooler layer, and the records of jobs the purge left behind
        // (their writers are gone), go with the printer.
        if (UsesCups())
            platform::BuiltinSpooler().deletePrinter(name);
        for (const auto& job : jobsOf(name))
            platform::deleteJobRecord(job.jobId);
        // The mark is dropped only after the deletion succeeded. A printer skipped above keeps it,
        // so a further run still treats it as setup's own.
        UnmarkSetupPrinter(name);
        if (!name.starts_with(u"\\\\"))
            RemovePrinterDevice(name);
    }
    return ERROR_SUCCESS;
}

DWORD DeleteJobs(std::u16string_view printerName) {
    platform::PrinterHandle printer;
    if (const DWORD e = platform::openPrinter(printerName, printer); e != ERROR_SUCCESS) {
        SLOG_E(u"[err] Delete job. (OpenPrinter) [%s]", std::u16string(printerName).c_str());
        return e;
    }
    // At most 10 passes, so with the default 500 ms a purge waits about 5 seconds. Jobs still
    // listed then are no error: DeletePrinters removes their records once the printer is gone.
    for (int pass = 0; pass < 10; ++pass) {
        const auto jobs = jobsOf(printerName);
        if (jobs.empty())
            return ERROR_SUCCESS;
        // Cancelling is asked for once; later passes only wait for the records to disappear.
        if (pass == 0)
            for (const auto& job : jobs) {
                platform::JobInfo still;
                // A failed cancel counts only if the record still exists, since a job may finish
                // between the listing and this call.
                if (platform::setJob(printer, job.jobId, platform::JOB_CONTROL_CANCEL) != ERROR_SUCCESS &&
                    platform::getJobRecord(job.jobId, still) == ERROR_SUCCESS) {
                    SLOG_E(u"[err] Delete job. (SetPrinter) [%s]", std::u16string(printerName).c_str());
                    return ERROR_PRINTER_HAS_JOBS_QUEUED;
                }
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(purgePass.load()));
    }
    return ERROR_SUCCESS;
}

bool RemovePrinterDevice(std::u16string_view printerName) {
    if (printerName.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Printers have no device nodes here.
    return false;
}

DWORD DeleteDrivers(const SetupInfo* info) {
    if (!info || !info->driver || info->driver->models.empty()) {
        SLOG_E(u"Delete drivers param error");
        return ERROR_INVALID_PARAMETER;
    }
    const fs::path monitorCopy = platform::knownFolderPath(platform::KnownFolder::System) /
                                 platform::utf16ToUtf8(info->driver->monitorDll);
    std::error_code ec;
    // An empty DLL name makes monitorCopy the system folder itself, so it is ruled out before the
    // disk is asked. The error_code overload keeps a failed lookup from throwing.
    const bool copyExists = !info->driver->monitorDll.empty() && fs::is_regular_file(monitorCopy, ec);
    if (copyExists) {
        // The value is set to 1 whatever it was before. If the key does not open, the step is
        // skipped and the deletion goes on.
        platform::RegistryKey shared;
        if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                        u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                                        shared) == ERROR_SUCCESS)
            shared.setDword(PathText(monitorCopy), 1);
    }
    DWORD result = ERROR_SUCCESS;
    // Shared by all drivers of the call: after a retry the next driver continues from the doubled
    // value, not from firstDriverWait.
    unsigned wait = firstDriverWait.load();
    for (const std::u16string& name : info->host->drivers) {
        const auto first = std::chrono::steady_clock::now();
        DWORD e = deleteDriver(name);
        // The time is checked before a pause, not during it, so the 15 seconds can be overrun.
        // Starting from 100, the pauses are 200, 400, 800, 1600, 3200, 6400 and 12800 ms: after
        // 12.6 seconds the limit is not reached yet, so the last try comes at about 25.4 seconds.
        // Other errors are not retried.
        while (e == ERROR_PRINTER_DRIVER_IN_USE &&
               std::chrono::steady_clock::now() - first <= std::chrono::milliseconds(15000)) {
            SLOG_W(u"Waiting for deleting the printer driver [%s] [%dms]", name.c_str(), int(wait));
            wait *= 2;
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            e = deleteDriver(name);
        }
        if (e == ERROR_PRINTER_DRIVER_IN_USE)
            SLOG_E(u"[err] Timeout to deleting the printer driver [%s]", name.c_str());
        else if (e != ERROR_SUCCESS)
            SLOG_E(u"[err] In used printer driver [%s]", name.c_str());
        if (e != ERROR_SUCCESS)
            result = e;
        SLOG_I(u"Deleted printer driver [%s]", name.c_str());
    }
    if (!info->driver->printProcessor.empty()) {
        SLOG_I(u"Delete print processor");
        // The spooler layer has no print processors.
        SLOG_I(u"Print processor has already been uninstalled. [%s]", info->driver->printProcessor.c_str());
    }
    if (!info->driver->languageMonitor.empty()) {
        SLOG_I(u"Delete language monitor [%s]", info->driver->languageMonitor.c_str());
        // A monitor is its settings key: the spooler makes it when it first loads the monitor.
        const DWORD e = deleteKeyAndEmptyParents(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\" +
                                                 info->driver->languageMonitor);
        // A missing key means the monitor was never loaded or is already gone, so it is no error.
        if (e == ERROR_FILE_NOT_FOUND) {
            SLOG_I(u"Language monitor has already been uninstalled. [%s]",
                   info->driver->languageMonitor.c_str());
        } else if (e != ERROR_SUCCESS) {
            SLOG_W(u"Delete language monitor [%s]", info->driver->languageMonitor.c_str());
            if (copyExists) {
                const bool removed = fs::remove(monitorCopy, ec);
                if (removed)
                    SLOG_I(u"Delete monitor file [%s]", PathText(monitorCopy).c_str());
                else
                    SLOG_W(u"Delete monitor file [%s]", PathText(monitorCopy).c_str());
            }
        }
    }
    if (!info->driver->modelHardwareIds.empty()) {
        SLOG_I(u"Delete USB class");
        result = DeleteUsbClass(info->driver->modelHardwareIds, nullptr);
    }
    SLOG_I(u"DeleteDrivers is done.");
    return result;
}

DWORD DeleteUsbClass(const std::vector<std::u16string>& hardwareIds,
                     const std::vector<std::u16string>* keep) {
    for (const std::u16string& entry : hardwareIds) {
        // The last tab splits an entry, so a model name may hold tabs itself: "A\tB\tX" gives
        // model "A\tB" and id "X". An entry with no tab, or with nothing after it, is skipped.
        const std::size_t tab = entry.rfind(u'\t');
        if (tab == std::u16string::npos || tab + 1 >= entry.size())
            continue;
        const std::u16string model = entry.substr(0, tab), id = entry.substr(tab + 1);
        bool kept = false;
        // The comparison ignores case; with a null keep list no model is spared.
        if (keep)
            for (const auto& k : *keep)
                kept = kept || equalsNoCase(k, model);
        if (kept)
            continue;
        SLOG_I(u"Clearing HardwareID... [%s]", id.c_str());
        DeleteUsb(id);
    }
    return ERROR_SUCCESS;
}

// Returns 1 or 0 rather than a Win32 code: 1 also when the class key is absent, 0 when opening it
// fails for another reason. DeleteUsbClass does not look at the result.
DWORD DeleteUsb(std::u16string_view hardwareId) {
    DeleteUsbHardwareID(hardwareId);
    platform::RegistryKey key;
    const DWORD e = platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kUsbPrintClass, key);
    if (e == ERROR_FILE_NOT_FOUND) {
        SLOG_I(u"Non Usb registry data [%s]", std::u16string(hardwareId).c_str());
        return 1;
    }
    if (e != ERROR_SUCCESS) {
        SLOG_E(u"[err] DeleteUsb RegOpenKeyEx [%s]", std::u16string(hardwareId).c_str());
        return 0;
    }
    // Device entries of the interface class are the USB layer's; none is removed here.
    return 1;
}

DWORD DeleteUsbHardwareID(std::u16string_view pattern) {
    // Only a view without a buffer, such as a default-constructed one, is refused; an empty string
    // passes.
    if (pattern.data() == nullptr)
        return ERROR_INVALID_PARAMETER;
    // No device nodes exist to remove.
    return ERROR_SUCCESS;
}

} // namespace setup
