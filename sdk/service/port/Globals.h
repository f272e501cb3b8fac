#pragma once
// The port layer: one port object per port name for the life of the service, its class chosen from the
// name, every operation of a session passed through the object's gates, every failure brought back as a
// Win32 code the sessions know. Handles are process-unique numbers (never 0).

#include "Common.h"

#include <functional>
#include <memory>
#include <string>

using PortHandle = std::uint64_t;

struct PortInfo {
    const char16_t* pPortName = nullptr; // valid while the service runs
    DWORD dwStatus = 0;
    DWORD dwMonitorInterval = 0;
    DWORD bVirtualPort = 0;
    // The most one read delivers when the port reads in units of its own (a network port's recorded data);
    // 0 when a read gives whatever the device has.
    DWORD dwReadUnit = 0;
};

DWORD pfnOpenPort(DWORD options, const char16_t* portName, PortHandle* handle);
DWORD pfnClosePort(PortHandle handle);
DWORD pfnLockPort(PortHandle handle);
DWORD pfnUnlockPort(PortHandle handle);
// written may be null: a short count is then 1460.
DWORD pfnWritePort(PortHandle handle, const BYTE* data, DWORD size, DWORD* written, DWORD timeoutMs);
DWORD pfnReadPort(PortHandle handle, BYTE* buffer, DWORD size, DWORD* read);
DWORD pfnResetPort(PortHandle handle);
DWORD pfnCancelPort(PortHandle handle);
DWORD pfnGetPortInfo(PortHandle handle, PortInfo* info);
DWORD pfnSyncConfig(PortHandle handle, DWORD flag, const char16_t* configuration);
void pfnPowerManagement(DWORD sleep);
// Stops and frees every port object (the orderly end of the service, and between tests).
void pfnTerminatePorts();

// Narrows a Win32 error to the codes the sessions know.
DWORD PMConvertErrorCode(DWORD error);

// A COM port the system maps to a device other than a standard serial port (a Bluetooth link, a USB
// adapter), from HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.
BOOL IsVirtualComPort(const char16_t* portName);

// The port kinds, and the class that serves each. The network class is built in; the others are
// registered by the code that provides them (and by tests, with fake devices).
enum class PortKind { Usb, Bluetooth, Com, Lan, None };
PortKind ChoosePortKind(std::u16string_view portName);
using PortClassFactory = std::function<std::unique_ptr<CCommon>(const std::u16string& portName, DWORD mode)>;
void SetPortClassFactory(PortKind kind, PortClassFactory factory);
