#pragma once
// What the port workers ask of the machine: the spooler's ports, the list of existing port names, the
// standard TCP/IP and local port monitors, the serial device map and the virtual COM ports of Bluetooth
// links. The default implementation works on the spooler and registry layers; tests install their own.

#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32Error.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace setupdisc {

// One value of HKLM HARDWARE\DEVICEMAP\SERIALCOMM: the device's value name and its COM name.
struct SerialCommValue {
    std::u16string valueName;
    std::u16string comName;
};

// One COM-port device interface: its PortName and, for a Bluetooth link, its Bluetooth_UniqueID.
struct ComPortInterface {
    std::u16string portName;
    std::u16string bluetoothUniqueId;
};

// The registry key of the COM-port interfaces, one sub-key per interface with its PortName and
// Bluetooth_UniqueID values.
inline constexpr char16_t kComPortInterfaceKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{86E0D1E0-8089-11D0-9CE4-08003E301F73}";
inline constexpr char16_t kSerialCommKey[] = u"HARDWARE\\DEVICEMAP\\SERIALCOMM";

class PortServices {
public:
    virtual ~PortServices() = default;

    // The spooler's ports (level 2).
    virtual DWORD EnumPorts(std::vector<platform::PortInfo>& out);
    // The names a port may be installed on without creating one: the machine's COM ports (without colon),
    // standard TCP/IP ports, printer shares and FILE:. Empty with a failure code when the spooler fails.
    virtual DWORD CreateExistPortList(std::vector<std::u16string>& out);
    // A standard TCP/IP RAW port on 9100 of host. True when the port was made (or is there).
    virtual bool CreateTcpRawPort(std::u16string_view host, std::u16string_view portName);
    // Stops or starts the spooler. The built-in spooler always runs; its start takes the COM ports of the
    // device map into its local ports, which is what a restart does for a new virtual COM port.
    virtual bool SetSpoolerState(bool start);
    // Proves that a printer share answers.
    virtual DWORD OpenSharedPrinter(std::u16string_view name);
    // A port of the local port monitor named name ("AddPort" of the monitor's configuration object).
    virtual DWORD AddLocalPort(std::u16string_view name);
    // HKLM HARDWARE\DEVICEMAP\SERIALCOMM, in its order (ERROR_FILE_NOT_FOUND without the key).
    virtual DWORD ReadSerialComm(std::vector<SerialCommValue>& out);
    // The COM-port interfaces (ERROR_FILE_NOT_FOUND when there are none).
    virtual DWORD ReadComPortInterfaces(std::vector<ComPortInterface>& out);
};

PortServices& portServices();
// Installs the process's services; null goes back to the default ones.
void setPortServices(std::unique_ptr<PortServices> services);

} // namespace setupdisc
