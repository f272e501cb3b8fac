#pragma once
// The synchronisation of a serial port's line settings with its printer: probe the printer with a status
// request at each candidate baud rate (and parity, and ask for its flow control when wanted), and store what
// answered as the port's default configuration (the port's settings text in the Ports key).

#include "platform/serial/SerialLine.h"
#include "platform/win32/Win32Types.h"

#include <optional>
#include <string>

// The probe's read time-out before any invalid reply (milliseconds); tests shorten it.
void SetCueReadTimeout(DWORD ms);

// portName without colon (COM3), the device path of the port, the settings list ("115200,9600,p,x").
// Returns a Win32 code.
DWORD SyncComConfig(const std::u16string& portName, const std::string& devicePath, std::u16string list);

// The probe on an open line. Nothing on failure, with lastError telling why; a result may come with
// lastError 50 (the printer did not tell its flow control).
std::optional<platform::CommState> SetCueDcb(platform::SerialLine& device, const std::u16string& list,
                                             bool parity, bool xonXoff, DWORD& lastError);
