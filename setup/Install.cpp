/*
 * Puts a driver package on the system, makes a printer for it and keeps the registry marks that
 * tell setup's printers from others. Install runs the steps in an order they rely on: system
 * module, port, driver store, then InstPrinterDriver for the models, which reads the stored copy,
 * starts the printer tool and adds a printer only when it has a port. The spooler is stopped
 * around the module copy and restarted at the end when a driver's recorded version changed.
 * Results are Win32 codes, but AddPortMonitor returns false and leaves its code in the thread's
 * last error.
 */
#include "Install.h"

#include "DriverStore.h"
#include "PlugAndPlay.h"
#include "SetupHelpers.h"
#include "SetupLog.h"
#include "SetupTexts.h"
#include "Uninstall.h"

#include "CommLib/System/SysInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/PrintMonitor.h"
#include "platform/spooler/PrinterConnection.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace setup {
namespace {

using platform::equalsNoCase;
using Clock = std::chrono::steady_clock;

constexpr char16_t kDirectSelKey[] = u"SOFTWARE\\DNL\\KXC";
constexpr char16_t kPortMonitorName[] = u"DNL KBX Port Monitor";
constexpr char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

using platform::startsWithNoCase;

// A file copied whole or not at all.
DWORD copyFileWhole(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec))
        return ERROR_FILE_NOT_FOUND;
    if (!platform::createFolders(to.parent_path()))
        return platform::win32FromErrno(errno);
    // Built in place: g++ 12 at -O3 reads a chain of string additions as overlapping copies.
    std::string newName = ".";
    newName += to.filename().string();
    newName += ".new";
    newName += std::to_string(::getpid());
    // The temporary lies in the target's own folder because a rename replaces a file in one step
    // only within one file system; a reader sees the old file or the new one. The process id keeps
    // two running setups apart.
    const fs::path temporary = to.parent_path() / newName;
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(temporary, to, ec);
    // The error may come from the copy or the rename; the removal gets its own error code so that
    // the first one is still there to return.
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return platform::win32FromErrno(ec.value());
    }
    return ERROR_SUCCESS;
}

// The driver files the model's install section names, as the system's printer installer reads them.
struct DriverFiles {
    std::u16string driverFile, configFile, dataFile, monitor;
};

// Follows the package's own indirection: the model's line in [DNL] names its install section in
// field 1, and that section's lines name the files. What cannot be read stays empty, and the
// caller then leaves the option out.
DriverFiles driverFilesOf(const fs::path& storedInf, std::u16string_view model) {
    DriverFiles files;
    InfFile inf;
    if (InfFile::open(storedInf, inf) != ERROR_SUCCESS)
        return files;
    std::u16string section;
    if (const auto* models = inf.section(u"DNL"))
        for (const InfLine& line : *models)
            if (line.hasKey && equalsNoCase(line.key, model) && line.field(1))
                section = *line.field(1);
    if (const auto* lines = section.empty() ? nullptr : inf.section(section))
        for (const InfLine& line : *lines) {
            if (!line.hasKey || !line.field(1))
                continue;
            if (equalsNoCase(line.key, u"DriverFile"))
                files.driverFile = *line.field(1);
            else if (equalsNoCase(line.key, u"ConfigFile"))
                files.configFile = *line.field(1);
            else if (equalsNoCase(line.key, u"DataFile"))
                files.dataFile = *line.field(1);
        }
    InfInfo info;
    if (SetInfInfo(info, storedInf))
        files.monitor = info.languageMonitor;
    return files;
}

std::u16string inQuotes(std::u16string_view text) {
    std::u16string quoted = u"\"";
    quoted += text;
    quoted += u'"';
    return quoted;
}

bool printerExists(std::u16string_view name) {
    std::vector<platform::PrinterInfo> printers;
    platform::spoolerBackend().enumPrinters(printers);
    for (const auto& p : printers)
        if (equalsNoCase(p.printerName, name))
            return true;
    // Under CUPS the spooler layer's own record carries the queue's name too.
    platform::PrinterInfo record;
    return UsesCups() && platform::BuiltinSpooler().findPrinter(name, record) == ERROR_SUCCESS;
}

// A printer of the spooler (and under CUPS its queue) through the suite's printer tool; 0 or an error.
DWORD addPrinter(std::u16string_view name, std::u16string_view driver, std::u16string_view port) {
    const fs::path tool = PrinterToolPath();
    // The leading blank lets the same arguments follow either switch: --builtin add-printer "A"
    // --driver "B" --port "C".
    const std::u16string args =
        u" add-printer " + inQuotes(name) + u" --driver " + inQuotes(driver) + u" --port " + inQuotes(port);
    // The spooler layer's record is what the CUPS filter and back-end read the queue's printer from.
    if (!ShellExec(tool, u"--builtin" + args))
        return ERROR_INVALID_PRINTER_NAME;
    // The record was made first, so a queue that fails must take it away again, or the spooler
    // would list a printer that CUPS does not have.
    if (UsesCups() && !ShellExec(tool, u"--cups" + args)) {
        platform::BuiltinSpooler().deletePrinter(name);
        return ERROR_INVALID_PRINTER_NAME;
    }
    return ERROR_SUCCESS;
}

// Under CUPS a printer is a queue, whose name takes no blanks and a few other characters.
std::u16string printerNameFor(std::u16string name) {
    if (!UsesCups())
        return name;
    // Control characters and blanks become '_' along with the listed signs: AB 1 (Copy 2) gives
    // AB_1_(Copy_2), parentheses being kept.
    for (char16_t& c : name)
        if (c <= u' ' || c == 127 || c == u'/' || c == u'#' || c == u'\\' || c == u'\'' || c == u'"')
            c = u'_';
    return name;
}

} // namespace

std::u16string DriverRecordKey(std::u16string_view driverName) {
    return std::u16string(Is64BitWindows()
                              ? u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows "
                                u"x64\\Drivers\\Version-3\\"
                              : u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT "
                                u"x86\\Drivers\\Version-3\\") +
           std::u16string(driverName);
}

std::u16string PrinterCopyName(std::u16string_view model, int n) {
    const std::u16string number = platform::utf8ToUtf16(std::to_string(n));
    if (JapaneseTexts())
        return std::u16string(model) + u" (" + number + u" コピー)";
    return std::u16string(model) + u" (Copy " + number + u")";
}

// The two lists are paired by index and the loop stops at the shorter one. Only a flag of 0 gives
// no processor; a model that is not listed, or has no flag, takes the package's.
std::u16string ModelPrintProcessor(const InfInfo& driver, std::u16string_view model) {
    for (std::size_t m = 0; m < driver.models.size() && m < driver.usesPrintProcessor.size(); ++m)
        if (equalsNoCase(driver.models[m], model) && driver.usesPrintProcessor[m] == 0)
            return {};
    return driver.printProcessor;
}

DWORD Install(const SetupInfo* info, const std::vector<std::u16string>& modelsIn,
              std::u16string_view portIn) {
    if (!info || !info->driver || !info->host) {
        SLOG_E(u"[err] Invalid parameter [pSetupInfo]");
        return ERROR_INVALID_PARAMETER;
    }
    std::vector<std::u16string> models = modelsIn;
    std::u16string port(portIn);
    SLOG_I(u"Install (driver:%s,port:%s)", models.empty() ? u"" : models.front().c_str(), port.c_str());
    // Without a model the call is an update: the drivers already on the host are installed again,
    // and the port is cleared so that InstPrinterDriver adds no further printers.
    if (models.empty() && !info->host->drivers.empty()) {
        models = info->host->drivers;
        port.clear();
    }
    fs::path stored;
    // A path returned here means this version is already stored, and the storing step below is
    // skipped. On Windows XP it stays empty, so the package is stored each time.
    if (!IsWindowsXP()) {
        stored = DeleteNonTargetVersionDriverFromDriverStore(info->driver.get());
        SLOG_I(u"Delete NonTargetVersion from DriverStore [pDriverStoreInfPath=%s]",
               PathText(stored).c_str());
    }
    SLOG_I(u"Cleanup USB class infomation.");
    if (!info->driver->modelHardwareIds.empty()) {
        DeleteUsbClass(info->driver->modelHardwareIds, &info->host->printerDrivers);
        SLOG_I(u"Deleted USB class [%d]", 0);
    }
    SLOG_I(u"Copy System File...");
    // A failed copy does not end the install, and a later step overwrites the result. It is
    // returned only when the package was already stored and there is no model to install.
    DWORD result =
        CopySys32File(info->driver->path, info->host->is64Bit ? u"amd64" : u"i386", info->driver->monitorDll);
    // The wait further down runs until 2 s after this moment, so the time spent on ports and the
    // store counts towards it. A steady clock is not moved by changes of the system time.
    const auto copied = Clock::now();

    // COM3 is looked up as KBXCOM3 and only made when missing. The chosen port is written to the
    // registry before the monitor is called, since AddPort receives just the monitor's name; a
    // second lookup then shows whether the port appeared.
    if (info->portMonitor && startsWithNoCase(port, u"COM")) {
        std::u16string found;
        if (FindMonitorComPort(port, found)) {
            port = found;
        } else {
            if (!SetDirectSelComPort(port)) {
                SLOG_E(u"Set port name failed.");
                return ERROR_UNKNOWN_PORT;
            }
            if (!AddPortMonitor(info->portMonitor->monitorDll, info->portMonitor->path)) {
                SLOG_E(u"Install custom port failed.");
                // A last error of 0 must not be returned here, as it would read as success.
                return GetLastError() ? GetLastError() : ERROR_UNKNOWN_PORT;
            }
            if (!FindMonitorComPort(port, found)) {
                SLOG_E(u"Install custom port failed");
                return ERROR_UNKNOWN_PORT;
            }
            port = found;
        }
    }
    // A printer share gets its local port as the wizard's share page makes it.
    if (platform::isShareName(port)) {
        platform::PortInfo existing;
        if (platform::spoolerBackend().findPort(port, existing) != ERROR_SUCCESS) {
            platform::PortInfo share;
            share.portName = port;
            share.monitorName = std::u16string(platform::kLocalPortMonitor);
            if (const DWORD e = platform::spoolerBackend().setPort(share); e != ERROR_SUCCESS) {
                SLOG_E(u"[err] Add share port [%s,e:%d]", port.c_str(), int(e));
                return e;
            }
        }
    }
    if (stored.empty()) {
        SLOG_I(u"Regist driver to the driver store... [%s]", PathText(info->driver->path).c_str());
        result = SetDriverStore(info->driver->path);
        if (result != ERROR_SUCCESS) {
            SLOG_E(u"[err] SetDriverStore (err:%d) [%s]", int(result), PathText(info->driver->path).c_str());
            return result;
        }
        // InstPrinterDriver reads the package from the store, not from the path given to setup, so
        // the stored copy's path must be known before going on.
        stored = GetDriverStoreInfPath(info->driver->path);
        if (stored.empty()) {
            SLOG_E(u"Fail to get stored driver path!!");
            return 1;
        }
    }
    bool renewed = false;
    if (info->host->drivers.empty())
        SLOG_I(u"Non installed driver.");
    else
        renewed = info->RenewDrvVersion();

    // The spooler takes the copied monitor at least 2 s after it was written.
    std::this_thread::sleep_until(copied + std::chrono::milliseconds(2000));

    if (!models.empty()) {
        for (std::size_t i = 0; i < models.size(); ++i) {
            // The first model is tried whatever the earlier result was. The next ones need the one
            // before to have succeeded and a name starting with DNL, so the first failure ends the
            // loop and is what Install returns.
            if (i > 0 && (result != ERROR_SUCCESS || !startsWithNoCase(models[i], u"DNL")))
                break;
            SLOG_I(u"Install driver... [model:%s][pTargetPort:%s][pp:%s][Store path:%s]", models[i].c_str(),
                   port.c_str(), info->driver->printProcessor.c_str(), PathText(stored).c_str());
            result =
                InstPrinterDriver(stored, models[i], port, ModelPrintProcessor(*info->driver, models[i]));
        }
        SLOG_I(u"Start scan for Hardware changes");
        ScanForHardwareChanges(info, stored);
        SLOG_I(u"End of scan for Hardware changes");
    } else if (port.empty()) {
        SLOG_I(u"Start scan for Hardware changes");
        ScanForHardwareChanges(info, stored);
        SLOG_I(u"End of scan for Hardware changes");
    }
    // The spooler is started again only if it could be stopped here; with no version written it is
    // left alone.
    if (renewed && SetSpoolerState(false)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SetSpoolerState(true);
    }
    return result;
}

DWORD CopySys32File(const fs::path& infPath, std::u16string_view architecture, std::u16string_view dll) {
    if (infPath.empty() || architecture.empty() || dll.empty())
        return ERROR_INVALID_PARAMETER;
    // The module name comes from the package's file: it must stay one name inside the System folder.
    if (dll.find_first_of(u"/\\") != std::u16string_view::npos || dll == u"." || dll == u"..")
        return ERROR_INVALID_PARAMETER;
    const fs::path folder = infPath.has_parent_path() ? infPath.parent_path() : fs::path(".");
    const fs::path source = folder / platform::utf16ToUtf8(architecture) / platform::utf16ToUtf8(dll);
    const fs::path target =
        platform::knownFolderPath(platform::KnownFolder::System) / platform::utf16ToUtf8(dll);
    if (source.native().size() > 260 || target.native().size() > 260)
        return ERROR_INVALID_PARAMETER;
    // The spooler may hold the module loaded, so it is stopped before the file is replaced and
    // given half a second to let go.
    const bool stopped = SetSpoolerState(false);
    if (stopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const DWORD result = copyFileWhole(source, target);
    if (result != ERROR_SUCCESS)
        SLOG_E(u"CopyFile [err:%d, \"%s\"]", int(result), PathText(source).c_str());
    // Runs after a failed copy too, so that printing does not stay stopped.
    SetSpoolerState(true);
    SLOG_I(u"CopySys32File is done.");
    return result;
}

// COM3 gives KBXCOM3: what follows the first three characters is appended and the whole cut to 15.
// The buffer is filled before the search, so it holds this built text even when the result is
// false.
bool FindMonitorComPort(std::u16string_view comPort, std::u16string& buffer) {
    buffer = (u"KBXCOM" + std::u16string(comPort.size() > 3 ? comPort.substr(3) : std::u16string_view()))
                 .substr(0, 15);
    std::vector<platform::PortInfo> ports;
    if (platform::spoolerBackend().enumPorts(ports) != ERROR_SUCCESS)
        return false;
    for (const auto& p : ports)
        if (startsWithNoCase(p.portName, buffer))
            return true;
    return false;
}

bool SetDirectSelComPort(std::u16string_view comPort) {
    platform::RegistryKey key;
    return platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kDirectSelKey, key) ==
               ERROR_SUCCESS &&
           key.setString(u"DirectSelComPort", comPort) == ERROR_SUCCESS;
}

namespace {

// A port monitor the spooler has started: loaded for the process, as the spooler keeps its monitors.
struct StartedPortMonitor {
    // The init block points at root and uses the entry's own address as the spooler handle, so a
    // started entry must not move. The module stays loaded with it, since the functions in table
    // come from there.
    platform::Module module;
    platform::RegistryKey root;
    MONITORINIT init{};
    const MONITOR2* table = nullptr;
    HANDLE handle = nullptr;
};

DWORD startPortMonitor(const fs::path& module, const StartedPortMonitor*& out) {
    // The lock is held through the whole start, so two threads cannot initialise one module twice.
    // Entries live until the process ends, which is why callers may keep the pointer without the
    // lock.
    static std::mutex mutex;
    static std::map<fs::path, std::unique_ptr<StartedPortMonitor>> started;
    std::lock_guard lock(mutex);
    if (auto it = started.find(module); it != started.end()) {
        out = it->second.get();
        return ERROR_SUCCESS;
    }
    // Until it is put in the map the entry belongs to this call: each failure below drops it, and
    // a later call tries afresh.
    auto entry = std::make_unique<StartedPortMonitor>();
    DWORD error = ERROR_SUCCESS;
    entry->module = platform::Module::load(module, &error, true);
    if (!entry->module)
        return ERROR_MOD_NOT_FOUND;
    const auto initialize = entry->module.function<InitializePrintMonitor2Proc>("InitializePrintMonitor2");
    if (!initialize)
        return ERROR_PROC_NOT_FOUND;
    if (const DWORD e =
            platform::RegistryKey::create(platform::RegistryHive::LocalMachine,
                                          std::u16string(kMonitorsKey) + kPortMonitorName, entry->root);
        e != ERROR_SUCCESS)
        return e;
    entry->init.cbSize = sizeof(MONITORINIT);
    entry->init.hSpooler = entry.get();
    entry->init.hckRegistryRoot = &entry->root;
    entry->init.pMonitorReg = platform::spoolerMonitorRegistry();
    entry->init.bLocal = TRUE;
    // Cleared first, so that what is read after a failure comes from this call and not from an
    // earlier one.
    SetLastError(ERROR_SUCCESS);
    entry->table = initialize(&entry->init, &entry->handle);
    // The size is checked before pfnAddPort is read, because a shorter table need not contain that
    // member.
    if (!entry->table || entry->table->cbSize < sizeof(MONITOR2) || !entry->table->pfnAddPort)
        return GetLastError() != ERROR_SUCCESS ? GetLastError() : DWORD(ERROR_BAD_DRIVER);
    out = entry.get();
    started.emplace(module, std::move(entry));
    return ERROR_SUCCESS;
}

} // namespace

bool AddPortMonitor(std::u16string_view dll, const fs::path& packageInf) {
    // The module name comes from the package's file: it must stay one name inside the System folder.
    if (dll.empty() || dll.find_first_of(u"/\\") != std::u16string_view::npos || dll == u"." ||
        dll == u"..") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const fs::path installed =
        platform::knownFolderPath(platform::KnownFolder::System) / platform::utf16ToUtf8(dll);
    // The package's module goes where the spooler loads monitors from, as the package's install puts it.
    if (!packageInf.empty()) {
        const fs::path folder = packageInf.has_parent_path() ? packageInf.parent_path() : fs::path(".");
        const fs::path source = folder / "amd64" / platform::utf16ToUtf8(dll);
        if (const DWORD e = copyFileWhole(source, installed); e != ERROR_SUCCESS) {
            SLOG_E(u"CopyFile [err:%d, \"%s\"]", int(e), PathText(source).c_str());
            SetLastError(e);
            return false;
        }
    }
    // AddMonitor: the monitor's key names its module; a monitor already there is taken as it is.
    std::error_code ec;
    if (!fs::is_regular_file(installed, ec)) {
        SLOG_E(u"AddMonitor [%s:%s,e:%d]", kPortMonitorName, std::u16string(dll).c_str(),
               int(ERROR_MOD_NOT_FOUND));
        SetLastError(ERROR_MOD_NOT_FOUND);
        return false;
    }
    platform::RegistryKey key;
    if (const DWORD e = platform::RegistryKey::create(platform::RegistryHive::LocalMachine,
                                                      std::u16string(kMonitorsKey) + kPortMonitorName, key);
        e != ERROR_SUCCESS) {
        SetLastError(e);
        return false;
    }
    std::u16string driver;
    if (key.queryString(u"Driver", driver) != ERROR_SUCCESS || !equalsNoCase(driver, dll)) {
        if (const DWORD e = key.setString(u"Driver", dll); e != ERROR_SUCCESS) {
            SetLastError(e);
            return false;
        }
    } else {
        SLOG_I(u"Port monitor has already been installed. [%s]", kPortMonitorName);
    }
    // The key is in place before the start, which hands it to the monitor as its registry root.
    const StartedPortMonitor* monitor = nullptr;
    if (const DWORD e = startPortMonitor(installed, monitor); e != ERROR_SUCCESS) {
        SLOG_E(u"AddMonitor [%s:%s,e:%d]", kPortMonitorName, std::u16string(dll).c_str(), int(e));
        SetLastError(e);
        return false;
    }
    std::u16string name = kPortMonitorName;
    SetLastError(ERROR_SUCCESS);
    if (!monitor->table->pfnAddPort(monitor->handle, nullptr, nullptr, name.data())) {
        // A monitor that fails without setting an error still gives the caller a non-zero code; e
        // is kept across the logging.
        const DWORD e = GetLastError() != ERROR_SUCCESS ? GetLastError() : DWORD(ERROR_NOT_SUPPORTED);
        SLOG_E(u"AddPort [%s,e:%d]", kPortMonitorName, int(e));
        SetLastError(e);
        return false;
    }
    return true;
}

bool SetupInfo::RenewDrvVersion() const {
    // A record that fails is logged and passed over, so one bad driver does not keep the others
    // from being renewed. One written version is enough for true, which makes Install restart the
    // spooler.
    bool written = false;
    const std::u16string version = VersionText(driver->version);
    for (const std::u16string& name : host->drivers) {
        const std::u16string keyName = DriverRecordKey(name);
        platform::RegistryKey key;
        // Opened, not created: a driver without a record does not get one here.
        if (const DWORD e = platform::RegistryKey::open(platform::RegistryHive::LocalMachine, keyName, key);
            e != ERROR_SUCCESS) {
            SLOG_E(u"RenewDrvVersion::RegOpenKeyEx API error [e:%d,%s,%s]", int(e), keyName.c_str(),
                   name.c_str());
            continue;
        }
        std::u16string current;
        if (key.queryString(u"DriverVersion", current) != ERROR_SUCCESS)
            SLOG_E(u"RenewDrvVersion::RegQueryValueEx API error [e:%d,%s,%s]", 0, keyName.c_str(),
                   name.c_str());
        if (equalsNoCase(current, version))
            continue;
        if (const DWORD e = key.setString(u"DriverVersion", version); e != ERROR_SUCCESS) {
            SLOG_E(u"RenewDrvVersion::RegSetValueEx API error [e:%d,%s,%s]", int(e), keyName.c_str(),
                   name.c_str());
            continue;
        }
        SLOG_I(host->is64Bit ? u"Renew driver version [%s:x64]" : u"Renew driver version [%s:x86]",
               version.c_str());
        written = true;
    }
    return written;
}

DWORD InstPrinterDriver(const fs::path& stored, std::u16string_view model, std::u16string_view port,
                        std::u16string_view printProcessor) {
    (void)printProcessor; // the spooler layer's printers have no print processor
    if (stored.empty()) {
        SLOG_E(u"[err] pDriverStoreInfPath = null");
        return ERROR_INVALID_PARAMETER;
    }
    if (model.empty()) {
        SLOG_I(u"PnP install");
        return ERROR_SUCCESS;
    }
    // Only what was found goes on the command line: add-driver "A" --monitor "B" --ui "C", or just
    // add-driver "A" when neither is known.
    const DriverFiles files = driverFilesOf(stored, model);
    std::u16string params = u"add-driver " + inQuotes(model);
    if (!files.monitor.empty())
        params += u" --monitor " + inQuotes(files.monitor);
    if (!files.configFile.empty())
        params += u" --ui " + inQuotes(files.configFile);
    SLOG_I(u"Install driver using shell... [cmd:%s]", params.c_str());
    const bool ran = ShellExec(PrinterToolPath(), params);
    // Written only after the tool succeeded, and under the key RenewDrvVersion reads, so a later
    // renewal compares against the version installed here. A failure to write it does not change
    // the result.
    if (ran) {
        // The spooler's record of the driver, with the package's version.
        InfInfo info;
        platform::RegistryKey key;
        if (SetInfInfo(info, stored) &&
            platform::RegistryKey::create(platform::RegistryHive::LocalMachine, DriverRecordKey(model),
                                          key) == ERROR_SUCCESS)
            key.setString(u"DriverVersion", VersionText(info.version));
    }
    if (port.empty()) {
        SLOG_I(u"Only driver install and no printer install.");
        return ERROR_SUCCESS;
    }
    // The list of installed drivers decides, not the tool's result alone, so a printer is not
    // added for a driver that is not there.
    if (CreateInstalledDriverList({std::u16string(model)}).empty()) {
        SLOG_E(u"[err] Install driver [%s]", std::u16string(model).c_str());
        return 1;
    }
    if (!ran)
        return ERROR_PRINTER_ALREADY_EXISTS;
    // The bare model name is tried first, then Copy 1 to Copy 98, 99 names in all. The name is
    // cleaned before it is looked up, so the check sees what would really be created.
    for (int n = 0; n < 99; ++n) {
        const std::u16string name =
            printerNameFor(n == 0 ? std::u16string(model) : PrinterCopyName(model, n));
        SLOG_I(u"Adding printer [%s(port:%s)]", name.c_str(), std::u16string(port).c_str());
        if (printerExists(name))
            continue;
        // Only a name in use leads to the next one; an error while adding ends the search and is
        // returned.
        const DWORD e = addPrinter(name, model, port);
        if (e == ERROR_SUCCESS) {
            SLOG_I(u"Added printer [%s(port:%s)]", name.c_str(), std::u16string(port).c_str());
            // Marked after the printer exists, so no mark is left for one that could not be made.
            if (!MarkSetupPrinter(name))
                SLOG_W(u"The printer is not marked as setup's; an uninstall keeps it. [%s]", name.c_str());
            return ERROR_SUCCESS;
        }
        SLOG_E(u"Added printer [%s(%s),e:%d]", name.c_str(), std::u16string(port).c_str(), int(e));
        return e;
    }
    return ERROR_PRINTER_ALREADY_EXISTS;
}

bool MarkSetupPrinter(std::u16string_view name) {
    platform::RegistryKey key;
    // The value is named after the printer as created, so IsSetupPrinter must be asked with that
    // name, not the model's.
    return platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kSetupPrintersKey, key) ==
               ERROR_SUCCESS &&
           key.setDword(name, 1) == ERROR_SUCCESS;
}

bool IsSetupPrinter(std::u16string_view name) {
    platform::RegistryKey key;
    DWORD value = 0;
    // Opening rather than creating keeps a question from leaving an empty key behind. A missing
    // key, a missing value and a value other than 1 all mean no.
    return platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kSetupPrintersKey, key) ==
               ERROR_SUCCESS &&
           key.queryDword(name, value) == ERROR_SUCCESS && value == 1;
}

void UnmarkSetupPrinter(std::u16string_view name) {
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kSetupPrintersKey, key) !=
        ERROR_SUCCESS)
        return;
    key.deleteValue(name);
    std::vector<platform::RegistryValue> left;
    // The key goes with its last mark. When the values cannot be listed it stays, since other
    // marks may be in it.
    if (key.enumValues(left) == ERROR_SUCCESS && left.empty())
        platform::RegistryKey::deleteTree(platform::RegistryHive::LocalMachine, kSetupPrintersKey);
}

DWORD InstallCertificate(const fs::path& folderIn) {
    fs::path folder = folderIn;
    if (folder.empty()) {
        SLOG_W(u"[war] Using current directory.");
        folder = ".";
    }
    std::ifstream in(folder / "Certificate.cer", std::ios::binary);
    if (!in) {
        const DWORD e = ERROR_FILE_NOT_FOUND;
        SLOG_E(u"[err] Failed to open. [%d]", int(e));
        return e;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file and a read that gave nothing look the same here, and both count as a failed
    // read. Success means only that the file was there and had content.
    if (bytes.empty()) {
        SLOG_E(u"[err] Failed to read. [%d]", int(ERROR_READ_FAULT));
        return ERROR_READ_FAULT;
    }
    // No publisher store exists to take it: drivers here are not signed.
    SLOG_I(u"Certificate read; this system keeps no publisher store.");
    return ERROR_SUCCESS;
}

} // namespace setup
