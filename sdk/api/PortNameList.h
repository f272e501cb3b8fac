#pragma once
// The list of the computer's printer ports with what is behind each (USB device, serial port, TCP/IP host):
// zero-terminated UTF-16 entries "<port>\t (<description>)" followed by an empty entry.

#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <string>
#include <vector>

// Characters an entry may take, its terminator included.
inline constexpr std::size_t kPortEntryChars = 128;

// The list's block for the given ports: 128 characters for each port and one more for the empty entry that
// ends the list, so that the end fits also when every entry is cut at its full length. Empty when there are
// no ports.
std::vector<char16_t> BuildPortNameList(const std::vector<platform::PortInfo>& ports);

// The USB description of a USB port's device parameters appended as "\t (USB:%s)": 1, or 0 when the
// registry cannot be read (the name unchanged).
BOOL AddUsbPortDesc(std::u16string& portName);

// The device a Bluetooth serial link leads to (its address, most significant byte first).
struct BLUETOOTH_DEVICE_INFO {
    std::array<BYTE, 6> Address{};
};

// A COM port the system maps to a device other than a standard serial port.
bool IsVirtualSerialPort(std::u16string_view portName);
// True when the serial port is a Bluetooth link to a device of a non-zero address, with that address.
bool GetComPortNameOrBthDevInfo(BLUETOOTH_DEVICE_INFO& device, std::u16string_view portName);
// The IEEE 1284 device id of a virtual serial port's device; empty when it has none.
std::u16string VirtualPortDeviceId(std::u16string_view portName);

// The port object of a port (",XcvPort <name>"): 0 or a Win32 error.
DWORD OpenTcpPortLocal(const char16_t* portName, platform::PrinterHandle& port);
// A standard TCP/IP port's 964-byte configuration record: 0 or a Win32 error.
DWORD GetTcpPortDataLocal(const platform::PrinterHandle& port,
                          std::array<BYTE, platform::kPortData1Size>& data);
