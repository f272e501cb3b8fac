// KbxVqSrv, the SDK service: owns the printers' ports and serves the SDK clients over its sockets. A daemon
// that systemd starts in the foreground (also by hand under a test root); SIGTERM stops it. The switches
// install and remove it.

#include "sdk/service/Root.h"
#include "sdk/service/port/PortClasses.h"

#define KBX_LOG_SOURCE ".\\KbxVqSrv"
#include "sdk/service/SrvLog.h"

#include "platform/registry/Registry.h"
#include "platform/serial/SerialDevices.h"
#include "platform/service/ServiceHost.h"
#include "platform/service/SleepWatcher.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* kServiceName = "KbxVqSrv";
constexpr const char* kDisplayName = "Kabrix Printer VQ series Service";
constexpr const char* kDescription = "Service program for controlling SDK for Kabrix Printer VQ Printer.";
constexpr std::u16string_view kAppId = u"{AA2712AF-1CB8-4C14-BFEA-3B137E0E305E}";
// HKEY_CLASSES_ROOT is the machine's classes key.
constexpr std::u16string_view kAppIdKey = u"SOFTWARE\\Classes\\AppID";

constexpr const char* kUsage =
    "Usage: KbxVqSrv [switch]\n"
    "The SDK service of the Kabrix VQ printers. Without a switch it runs in the foreground, as systemd\n"
    "starts it; SIGTERM stops it. It needs its registry values: -Service records them, and so does the\n"
    "service itself when root starts it without them (its unit, after cmake --install).\n"
    "\n"
    "Switches (introduced by - or /, in any case; the first one decides):\n"
    "  -Service             install: record the AppID values and write the systemd unit\n"
    "  -RegServer           record the AppID values; remove an installed unit\n"
    "  -RegServerPerUser    the same\n"
    "  -UnregServer         remove the unit and the AppID values\n"
    "  -UnregServerPerUser  the same\n"
    "  --unit PROGRAM       print the systemd unit that starts PROGRAM (what -Service writes)\n"
    "  --help               this text\n"
    "  --version            the version\n";

using platform::RegistryHive;
using platform::RegistryKey;

std::vector<std::uint8_t> szData(std::u16string_view text) {
    std::vector<std::uint8_t> d;
    for (char16_t c : text) {
        d.push_back(std::uint8_t(c));
        d.push_back(std::uint8_t(c >> 8));
    }
    d.push_back(0);
    d.push_back(0);
    return d;
}

DWORD setSz(RegistryKey& key, std::u16string_view name, std::u16string_view text) {
    const std::vector<std::uint8_t> d = szData(text);
    return key.setValue(name, platform::REG_SZ, d.data(), d.size());
}

std::u16string widen(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

// The AppID script: HKCR\AppID\{id} (default "KbxVqSrv"), HKCR\AppID\KbxVqSrv.EXE (AppID = {id}).
DWORD registerAppId(bool localService) {
    RegistryKey appIds, key, exe;
    DWORD e = RegistryKey::create(RegistryHive::LocalMachine, kAppIdKey, appIds);
    if (e == ERROR_SUCCESS)
        e = appIds.createSubKey(kAppId, key);
    if (e == ERROR_SUCCESS)
        e = setSz(key, u"", widen(kServiceName));
    if (e == ERROR_SUCCESS)
        e = appIds.createSubKey(u"KbxVqSrv.EXE", exe);
    if (e == ERROR_SUCCESS)
        e = setSz(exe, u"AppID", kAppId);
    if (e == ERROR_SUCCESS) {
        if (localService)
            e = setSz(key, u"LocalService", widen(kServiceName));
        else if (const DWORD d = key.deleteValue(u"LocalService"); d != ERROR_FILE_NOT_FOUND)
            e = d;
    }
    return e;
}

DWORD unregisterAppId() {
    std::u16string key(kAppIdKey);
    key += u"\\";
    for (const std::u16string_view sub : {kAppId, std::u16string_view(u"KbxVqSrv.EXE")}) {
        const DWORD e = RegistryKey::deleteTree(RegistryHive::LocalMachine, key + std::u16string(sub));
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND)
            return e;
    }
    return ERROR_SUCCESS;
}

std::filesystem::path ownProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

DWORD uninstall() {
    const DWORD e = platform::uninstallService(kServiceName);
    return e == ERROR_SERVICE_DOES_NOT_EXIST ? ERROR_SUCCESS : e;
}

// The service as systemd runs it: the one definition of its unit, for -Service and for the unit that
// `cmake --install` lays out (--unit).
platform::ServiceDefinition serviceDefinition(const std::filesystem::path& program) {
    platform::ServiceDefinition s;
    s.name = kServiceName;
    s.displayName = kDisplayName;
    s.description = kDescription;
    s.program = program;
    s.after = {"network.target"};
    s.runtimeDirectory = std::string(sdk::kSdkSocketFolderName);
    // Root, for the machine-wide places that only root writes (the machine hive, the spooler's records,
    // /var/lib/kabrix) and every port kind's devices; but fenced in.
    s.sandbox = {
        "StateDirectory=kabrix",
        "StateDirectoryMode=0755",
        // Every user's programs reach the service: a client's events go to it over its own connection, so
        // no file ever changes owner (no CAP_CHOWN).
        "# CAP_DAC_OVERRIDE: device nodes and machine files whose modes were set by others (udev rules, "
        "setup",
        "#   tools) open as they do for root without the bound.",
        "# CAP_FOWNER: a file another user planted in the shared SDK log folder (sticky, 1777) is moved "
        "aside.",
        "CapabilityBoundingSet=CAP_DAC_OVERRIDE CAP_FOWNER",
        "AmbientCapabilities=",
        "NoNewPrivileges=yes",
        // Writes go to its state and runtime folders (made writable by the two settings that name them),
        // and to the named objects in /dev/shm.
        "ProtectSystem=strict",
        "ProtectHome=yes",
        "PrivateTmp=yes",
        "PrivateMounts=yes",
        // The ports: serial and USB serial adapters, Bluetooth serial links, USB printers through libusb.
        "DevicePolicy=closed",
        "DeviceAllow=char-ttyS rw",
        "DeviceAllow=char-ttyUSB rw",
        "DeviceAllow=char-ttyACM rw",
        "DeviceAllow=char-rfcomm rw",
        "DeviceAllow=char-usb_device rw",
        // Local sockets for the clients and the system bus (sleep and wake), the network ports, and
        // netlink for plugged USB devices and address look-ups.
        "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK",
        "ProtectKernelTunables=yes",
        "ProtectKernelModules=yes",
        "ProtectKernelLogs=yes",
        "ProtectControlGroups=yes",
        "ProtectClock=yes",
        "ProtectHostname=yes",
        "ProtectProc=invisible",
        "ProcSubset=pid",
        "RestrictNamespaces=yes",
        "RestrictRealtime=yes",
        "RestrictSUIDSGID=yes",
        "LockPersonality=yes",
        "MemoryDenyWriteExecute=yes",
        "SystemCallArchitectures=native",
        "SystemCallFilter=@system-service",
        "SystemCallFilter=~@privileged @resources",
        "SystemCallErrorNumber=EPERM",
        "KeyringMode=private",
        "UMask=0022",
    };
    return s;
}

DWORD install() {
    const platform::ServiceDefinition s = serviceDefinition(ownProgram());
    if (s.program.empty() || s.program.string().size() >= 260)
        return ERROR_GEN_FAILURE;
    return platform::installService(s);
}

DWORD openAppId() {
    RegistryKey appIds, key;
    DWORD e = RegistryKey::open(RegistryHive::LocalMachine, kAppIdKey, appIds);
    if (e == ERROR_SUCCESS)
        e = appIds.openSubKey(kAppId, key);
    return e;
}

// The service itself, until the stop signal.
int run() {
    DWORD e = openAppId();
    // Installed by a package or `cmake --install`, the service is started by its unit before anyone ran
    // -Service: as root it records the values -Service records, so that enabling the unit is all it takes.
    if ((e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) && ::geteuid() == 0) {
        if (const DWORD r = registerAppId(true); r != ERROR_SUCCESS) {
            std::cerr << "KbxVqSrv: not installed, and its AppID values cannot be recorded in the machine's "
                         "registry (error "
                      << r << ")\n";
            return int(r);
        }
        std::cout << "KbxVqSrv: recorded its AppID values" << std::endl;
        e = openAppId();
    }
    if (e != ERROR_SUCCESS) {
        std::cerr << "KbxVqSrv: not installed (no AppID key): run \"KbxVqSrv -Service\" as root, or start it "
                     "as root (systemctl start KbxVqSrv), which records the key: error "
                  << e << "\n";
        return int(e);
    }
    platform::blockStopSignals();
    platform::ServiceRunLock running;
    if (const DWORD r = running.acquire(kServiceName); r != ERROR_SUCCESS) {
        std::cerr << "KbxVqSrv: " << (r == ERROR_SERVICE_ALREADY_RUNNING ? "already running" : "no pid file")
                  << " (error " << r << ")\n";
        return int(r);
    }
    RegisterPortClasses();
    SetSerialDiscovery(true);
    if (const DWORD r = platform::registerSerialDevices(); r != ERROR_SUCCESS)
        std::cerr << "KbxVqSrv: serial devices not registered (error " << r << ")\n";
    if (const DWORD r = InitServerSdkLib(); r != ERROR_SUCCESS)
        return int(0x80070000u | (r & 0xFFFF));
    // The power events: sleep closes every port, waking gives them back. A service under a test root asks
    // the machine's logind for nothing; only a bus named for it.
    platform::SleepWatcher power;
    const bool testRoot = std::getenv("KBX_ROOT") && !std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const DWORD watching = testRoot ? DWORD(ERROR_NOT_SUPPORTED)
                                    : power.start(
                                          [](bool sleeping) {
                                              if (CRoot* root = GetRoot())
                                                  root->PowerManagement(sleeping ? 1 : 0);
                                          },
                                          kServiceName);
    if (watching != ERROR_SUCCESS)
        KBX_SLOG(LOG_WARNING, u"[srv] No power events [err:%d]", int(watching));
    std::cout << "KbxVqSrv: running" << std::endl;
    const int signal = platform::waitForStopSignal();
    KBX_SLOG(LOG_DEBUG, u"[srv] Stop [signal:%d]", signal);
    power.stop();
    TermServerSdkLib();
    return 0;
}

bool isSwitch(const char* arg, const char* name) {
    return (arg[0] == '-' || arg[0] == '/') && ::strcasecmp(arg + 1, name) == 0;
}

int report(DWORD e) {
    if (e != ERROR_SUCCESS)
        std::cerr << "KbxVqSrv: failed (error " << e << ")\n";
    return e == ERROR_SUCCESS ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--version") {
            std::cout << "KbxVqSrv " << KBX_PROJECT_VERSION << "\n";
            return 0;
        }
        if (a == "--help" || a == "-h" || a == "/?") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--unit") {
            const std::filesystem::path program = i + 1 < argc ? argv[i + 1] : "";
            if (!program.is_absolute()) {
                std::cerr << "KbxVqSrv: --unit needs the program's absolute path\n";
                return 1;
            }
            std::cout << platform::serviceUnitText(serviceDefinition(program));
            return std::cout.flush() ? 0 : 1;
        }
        if (isSwitch(argv[i], "RegServer") || isSwitch(argv[i], "RegServerPerUser")) {
            DWORD e = uninstall();
            return report(e == ERROR_SUCCESS ? registerAppId(false) : e);
        }
        if (isSwitch(argv[i], "UnregServer") || isSwitch(argv[i], "UnregServerPerUser")) {
            DWORD e = uninstall();
            return report(e == ERROR_SUCCESS ? unregisterAppId() : e);
        }
        if (isSwitch(argv[i], "Service")) {
            DWORD e = uninstall();
            if (e == ERROR_SUCCESS)
                e = registerAppId(true);
            if (e == ERROR_SUCCESS)
                e = install();
            return report(e);
        }
    }
    return run();
}
