#pragma once
// Which printer ports the SDK service serves, and the standard TCP/IP port monitor's protocol of a port.

#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32Types.h"

#include <array>

// True for a USB port ("USB0..."), a serial port ("COM..."), or a standard TCP/IP port set to RAW or LPR;
// never for a file port ("FILE...") or a port of a remote print server ("\\..."). ASCII case is ignored.
BOOL IsSdkPort(const char16_t* portName);

// True when the port is a standard TCP/IP port whose protocol is RAW (1) or LPR (2).
BOOL IsRawOrLprTcpPort(const char16_t* portName);

// Opens the port monitor's object of a port (",XcvPort <name>"); 0 or a Win32 error (the handle is then
// closed).
DWORD OpenTcpPort(const char16_t* portName, platform::PrinterHandle* port);

// The port's 964-byte configuration record ("GetConfigInfo", version 1); 0 or a Win32 error.
DWORD GetTcpPortData(const platform::PrinterHandle* port,
                     std::array<BYTE, platform::kPortData1Size>* portData);
