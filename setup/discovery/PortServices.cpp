/*
 * Answers the port workers' questions from the spooler back-end and the registry, and adds TCP/IP
 * and local ports to the spooler. CreateExistPortList and SetSpoolerState build on ReadSerialComm,
 * which supplies the COM names of the device map. The methods call each other virtually, so an
 * installed subclass that overrides one of them changes the others' results as well. The list
 * readers clear their output first, so a failure does not leave old entries behind.
 */
#include "PortServices.h"

#define KBX_LOG_SOURCE ".\\PortServices.cpp"
#include "DiscoveryLog.h"

#include "platform/registry/Registry.h"
#include "platform/win32/CaseFold.h"

#include <mutex>

namespace setupdisc {

using platform::equalsNoCase;
using platform::RegistryHive;
using platform::RegistryKey;

namespace {

std::mutex servicesLock;
// A static inside a function is built at its first use, so the order in which source files are
// initialised does not matter.
std::unique_ptr<PortServices>& installed() {
    static std::unique_ptr<PortServices> services;
    return services;
}

bool startsNoCase(std::u16string_view text, std::u16string_view prefix) {
    // The size test comes first, so a text shorter than the prefix is simply no match.
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool isTcpPort(const platform::PortInfo& port) {
    // The standard name has to match exactly; the DLL name may differ in case and have more text
    // after it.
    return port.monitorName == platform::kStandardTcpIpMonitor ||
           startsNoCase(port.monitorName, u"tcpmon.dll");
}

} // namespace

PortServices& portServices() {
    // The lock protects the pointer only. The returned reference must not be in use any more when
    // setPortServices replaces the object.
    std::lock_guard lock(servicesLock);
    auto& s = installed();
    if (!s)
        s = std::make_unique<PortServices>();
    return *s;
}

void setPortServices(std::unique_ptr<PortServices> services) {
    std::lock_guard lock(servicesLock);
    installed() = std::move(services);
}

DWORD PortServices::EnumPorts(std::vector<platform::PortInfo>& out) {
    out.clear();
    return platform::spoolerBackend().enumPorts(out);
}

DWORD PortServices::CreateExistPortList(std::vector<std::u16string>& out) {
    out.clear();
    std::vector<platform::PortInfo> ports;
    if (const DWORD e = EnumPorts(ports); e != ERROR_SUCCESS) {
        KBX_DLOG(LOG_ERROR, u"EnumPorts No port.");
        return e;
    }
    std::vector<SerialCommValue> serial;
    // A device map that cannot be read only means that no COM ports are listed; a spooler failure
    // above ends the call.
    if (ReadSerialComm(serial) == ERROR_SUCCESS)
        for (const auto& v : serial)
            if (startsNoCase(v.comName, u"COM") && v.comName.size() > 3) {
                // The size test asks for at least one character after "COM".
                out.push_back(v.comName);
                KBX_DLOG(LOG_INFO, u"Existing port [%s]", v.comName.c_str());
            }
    // A spooler port such as "COM3:" on the local monitor meets none of these tests, so it does
    // not appear a second time beside the "COM3" of the device map.
    for (const auto& p : ports)
        if (isTcpPort(p) || startsNoCase(p.portName, u"\\\\") || equalsNoCase(p.portName, u"FILE:")) {
            out.push_back(p.portName);
            KBX_DLOG(LOG_INFO, u"Existing port [%s]", p.portName.c_str());
        }
    return ERROR_SUCCESS;
}

bool PortServices::CreateTcpRawPort(std::u16string_view host, std::u16string_view portName) {
    platform::PortInfo port;
    port.portName = std::u16string(portName);
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.protocol = platform::PROTOCOL_RAWTCP_TYPE;
    port.hostAddress = std::u16string(host);
    port.portNumber = 9100;
    return platform::spoolerBackend().setPort(port) == ERROR_SUCCESS;
}

bool PortServices::SetSpoolerState(bool start) {
    // There is nothing to stop, and a stop reports success so that a caller's stop and start
    // sequence goes on.
    if (!start)
        return true;
    std::vector<SerialCommValue> serial;
    if (ReadSerialComm(serial) != ERROR_SUCCESS)
        return true;
    auto& spooler = platform::spoolerBackend();
    for (const auto& v : serial) {
        // Seven characters leave room for "COM9999" or "COM256:"; longer names are passed over.
        if (!startsNoCase(v.comName, u"COM") || v.comName.size() > 7)
            continue;
        // Local ports carry a colon, so "COM5" is looked up and added as "COM5:", while "COM5:"
        // stays as it is.
        const std::u16string name = v.comName.back() == u':' ? v.comName : v.comName + u":";
        platform::PortInfo existing;
        // A port the spooler already has keeps its settings. One that cannot be added is logged
        // and the rest are still tried.
        if (spooler.findPort(name, existing) == ERROR_SUCCESS)
            continue;
        platform::PortInfo port;
        port.portName = name;
        port.monitorName = std::u16string(platform::kLocalPortMonitor);
        port.configuration = u"9600,n,8,1";
        if (spooler.setPort(port) != ERROR_SUCCESS)
            KBX_DLOG(LOG_ERROR, u"Cannot add the local port [%s]", name.c_str());
    }
    return true;
}

DWORD PortServices::OpenSharedPrinter(std::u16string_view name) {
    platform::PrinterHandle printer;
    if (const DWORD e = platform::openPrinter(name, printer); e != ERROR_SUCCESS)
        return e;
    // Opening was the whole test, so the handle is given back at once.
    platform::closePrinter(printer);
    return ERROR_SUCCESS;
}

DWORD PortServices::AddLocalPort(std::u16string_view name) {
    platform::PortInfo port;
    port.portName = std::u16string(name);
    port.monitorName = std::u16string(platform::kLocalPortMonitor);
    return platform::spoolerBackend().setPort(port);
}

DWORD PortServices::ReadSerialComm(std::vector<SerialCommValue>& out) {
    out.clear();
    RegistryKey key;
    if (const DWORD e = RegistryKey::open(RegistryHive::LocalMachine, kSerialCommKey, key);
        e != ERROR_SUCCESS)
        return e;
    std::vector<platform::RegistryValue> values;
    if (const DWORD e = key.enumValues(values); e != ERROR_SUCCESS)
        return e;
    for (const auto& v : values) {
        // A value that does not fit the interface records' buffers (256 characters of name, 256 bytes of
        // data) is passed over, as the enumeration there skips it.
        if (v.name.size() > 256 || v.data.size() > 256 || v.type != platform::REG_SZ)
            continue;
        out.push_back({v.name, platform::registryDataToString(v.data)});
    }
    return ERROR_SUCCESS;
}

DWORD PortServices::ReadComPortInterfaces(std::vector<ComPortInterface>& out) {
    out.clear();
    RegistryKey key;
    if (const DWORD e = RegistryKey::open(RegistryHive::LocalMachine, kComPortInterfaceKey, key);
        e != ERROR_SUCCESS)
        return e;
    std::vector<std::u16string> names;
    if (const DWORD e = key.enumSubKeys(names); e != ERROR_SUCCESS)
        return e;
    for (const auto& n : names) {
        // The values are the interface's device parameters ("<interface>\#\Device Parameters"), as the
        // system's serial registration writes them; an interface key that holds them itself is read as well.
        RegistryKey device;
        // The nested key is tried first; an interface with neither form is left out without
        // failing the list.
        if (key.openSubKey(n + u"\\#\\Device Parameters", device) != ERROR_SUCCESS &&
            key.openSubKey(n, device) != ERROR_SUCCESS)
            continue;
        ComPortInterface i;
        // The results are not checked, so an interface without a Bluetooth_UniqueID, such as a
        // wired port, is listed too.
        device.queryString(u"PortName", i.portName);
        device.queryString(u"Bluetooth_UniqueID", i.bluetoothUniqueId);
        out.push_back(std::move(i));
    }
    return ERROR_SUCCESS;
}

} // namespace setupdisc
