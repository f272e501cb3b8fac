// KbxVqPm, the maker's port monitor "DNL KBX Port Monitor" that the driver setup program installs for
// serial printers. Its AddPort makes the port KBXCOMn for the COM port the setup program names in
// HKLM SOFTWARE\DNL\KXC DirectSelComPort: a port record of the spooler layer that leads to that COM port's
// device with its line settings. Jobs on its ports are written as the spooler's own port monitor writes
// any port record, so the language monitor above sees a port of its own name.

#include "platform/registry/Registry.h"
#include "platform/serial/SerialLine.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/PrintMonitor.h"
#include "platform/win32/CaseFold.h"

#include <string>

namespace {

constexpr char16_t kMonitorName[] = u"DNL KBX Port Monitor";
constexpr char16_t kSettingsKey[] = u"SOFTWARE\\DNL\\KXC";
constexpr std::u16string_view kPortPrefix = u"KBXCOM";
// The setup program looks ports up in a buffer of 16 characters.
constexpr std::size_t kMaxPortName = 15;
constexpr char16_t kDefaultLine[] = u"9600,n,8,1";

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

using platform::startsWithNoCase;

std::u16string withoutColon(std::u16string name) {
    if (!name.empty() && name.back() == u':')
        name.pop_back();
    return name;
}

// The COM port's own record ("COM3:" or "COM3"), for its device and line settings.
bool comPortRecord(const std::u16string& com, platform::PortInfo& out) {
    platform::BuiltinSpooler ports;
    const std::u16string bare = withoutColon(com);
    return ports.findPort(bare + u":", out) == ERROR_SUCCESS || ports.findPort(bare, out) == ERROR_SUCCESS;
}

BOOL pmAddPort(HANDLE, LPWSTR, void*, LPWSTR) {
    platform::RegistryKey key;
    std::u16string com;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kSettingsKey, key) !=
            ERROR_SUCCESS ||
        key.queryString(u"DirectSelComPort", com) != ERROR_SUCCESS)
        return fail(ERROR_FILE_NOT_FOUND);
    // Only "COMn" or "COMn:" with a number: the rest becomes part of a port name.
    const std::u16string bare = withoutColon(com);
    if (!startsWithNoCase(bare, u"COM") || bare.size() == 3 || bare.size() > 6)
        return fail(ERROR_INVALID_PARAMETER);
    for (std::size_t i = 3; i < bare.size(); ++i)
        if (bare[i] < u'0' || bare[i] > u'9')
            return fail(ERROR_INVALID_PARAMETER);

    platform::PortInfo port;
    port.portName = (std::u16string(kPortPrefix) + com.substr(3)).substr(0, kMaxPortName);
    platform::BuiltinSpooler spooler;
    platform::PortInfo existing;
    if (spooler.findPort(port.portName, existing) == ERROR_SUCCESS)
        return fail(ERROR_ALREADY_EXISTS);
    platform::PortInfo record;
    if (comPortRecord(com, record) && !record.device.empty()) {
        port.device = record.device;
        port.configuration = record.configuration;
    } else {
        const std::string device = platform::comDevicePath(bare);
        port.device = std::u16string(device.begin(), device.end());
    }
    if (port.device.empty())
        return fail(ERROR_UNKNOWN_PORT);
    if (port.configuration.empty())
        port.configuration = kDefaultLine;
    port.monitorName = kMonitorName;
    port.description = u"DNL KBX port on " + bare;
    const DWORD e = spooler.setPort(port);
    return e == ERROR_SUCCESS ? TRUE : fail(e);
}

BOOL pmDeletePort(HANDLE, LPWSTR, void*, LPWSTR portName) {
    if (!portName)
        return fail(ERROR_INVALID_PARAMETER);
    platform::BuiltinSpooler spooler;
    platform::PortInfo port;
    if (const DWORD e = spooler.findPort(portName, port); e != ERROR_SUCCESS)
        return fail(e);
    // Another monitor's port is not this monitor's to delete.
    if (port.monitorName != kMonitorName)
        return fail(ERROR_UNKNOWN_PORT);
    const DWORD e = spooler.deletePort(portName);
    return e == ERROR_SUCCESS ? TRUE : fail(e);
}

BOOL pmOpenPort(HANDLE monitor, LPWSTR name, HANDLE* port) {
    platform::PortInfo info;
    if (!name || platform::BuiltinSpooler().findPort(name, info) != ERROR_SUCCESS ||
        info.monitorName != kMonitorName)
        return fail(ERROR_UNKNOWN_PORT);
    return platform::spoolerPortMonitor()->pfnOpenPort(monitor, name, port);
}

BOOL pmStartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, BYTE* docInfo) {
    return platform::spoolerPortMonitor()->pfnStartDocPort(port, printerName, jobId, level, docInfo);
}

BOOL pmWritePort(HANDLE port, BYTE* buffer, DWORD size, DWORD* written) {
    return platform::spoolerPortMonitor()->pfnWritePort(port, buffer, size, written);
}

BOOL pmReadPort(HANDLE port, BYTE* buffer, DWORD size, DWORD* read) {
    return platform::spoolerPortMonitor()->pfnReadPort(port, buffer, size, read);
}

BOOL pmEndDocPort(HANDLE port) {
    return platform::spoolerPortMonitor()->pfnEndDocPort(port);
}

BOOL pmClosePort(HANDLE port) {
    return platform::spoolerPortMonitor()->pfnClosePort(port);
}

void pmShutdown(HANDLE) {}

MONITOR2 makeTable() {
    MONITOR2 t{};
    t.cbSize = sizeof(MONITOR2);
    t.pfnOpenPort = &pmOpenPort;
    t.pfnStartDocPort = &pmStartDocPort;
    t.pfnWritePort = &pmWritePort;
    t.pfnReadPort = &pmReadPort;
    t.pfnEndDocPort = &pmEndDocPort;
    t.pfnClosePort = &pmClosePort;
    t.pfnAddPort = &pmAddPort;
    t.pfnDeletePort = &pmDeletePort;
    t.pfnShutdown = &pmShutdown;
    return t;
}

MONITOR2 g_monitor = makeTable();

} // namespace

extern "C" __attribute__((visibility("default"))) MONITOR2* InitializePrintMonitor2(MONITORINIT* init,
                                                                                    HANDLE* monitor) {
    if (!init || !monitor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *monitor = init;
    return &g_monitor;
}
