#pragma once
// The serial devices of this machine as COM ports, found in sysfs (/sys/class/tty): UARTs that exist,
// USB-serial adapters (ttyUSB), CDC-ACM devices (ttyACM) and Bluetooth serial links (rfcomm). A tty whose
// USB parent names the maker as its manufacturer is the maker's virtual port; rfcomm ttys are Bluetooth.
//
// Registering them does what the system does for its serial ports: each device gets a COM name for good
// (HKLM\SYSTEM\CurrentControlSet\Control\COM Name Arbiter\Devices, by the device's identity), an entry in
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM that comDevicePath and the virtual-port test read (value name -> COM
// name: "\Device\Serial<n>" for a UART ttyS<n>, "\Device\SerialUSB<n>" and "\Device\SerialACM<n>" for
// other serial adapters, the device path for the maker's virtual port, "\Device\BthModem<n>" for rfcomm<n>),
// the device interface values of the COM port class (PortName, and Bluetooth_UniqueID or DeviceId), and a
// local port in the spooler's list when it has none of that name. Entries of devices that have gone leave
// SERIALCOMM; entries not made here are left alone.

#include "platform/win32/Win32Error.h"

#include <cstdint>
#include <string>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

enum class SerialDeviceKind { Uart, UsbSerial, MakerUsb, Bluetooth };

struct SerialDevice {
    std::string name;       // "ttyUSB0"
    std::string devicePath; // "/dev/ttyUSB0"
    SerialDeviceKind kind = SerialDeviceKind::Uart;
    unsigned number = 0;        // the tty's own number (2 of ttyACM2)
    std::string identity;       // stable over replugging into the same place: "usb:1-4.2:1.0", "bt:00:11:..."
    std::string product;        // the USB parent's product text
    std::string manufacturer;   // the USB parent's manufacturer text
    std::uint16_t vendorId = 0; // the USB parent's
    std::uint16_t productId = 0;
    std::string bluetoothAddress; // "00:11:22:33:44:55" for rfcomm
};

// The manufacturer text of the maker's USB devices.
inline constexpr std::string_view kMakerUsbManufacturer = "DNL";

std::vector<SerialDevice> findSerialDevices();
// Where findSerialDevices reads (/sys/class/tty); tests point it at a tree of their own.
void setSysfsTtyFolder(const std::string& folder);

inline constexpr const char16_t* kComPortInterfaceKey =
    u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{86e0d1e0-8089-11d0-9ce4-08003e301f73}";

// Registers the devices found (see above); the COM names of the devices, in the order found.
DWORD registerSerialDevices(std::vector<std::u16string>* comNames = nullptr);
// The COM names registerSerialDevices would give the devices found, in that order, without writing anything
// (a device listing changes no machine state).
DWORD serialComNames(std::vector<std::u16string>& comNames);

} // namespace platform
#pragma GCC visibility pop
