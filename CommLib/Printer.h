#pragma once
// Names of an open printer and whether the SDK service runs.

#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32Types.h"

#include <functional>

// The printer name (Get_Printer_Name) or driver name (Get_Driver_Name) of the printer's level-2
// information, copied into buffer as a terminated text of at most length - 1 characters. 1 on success, 0 on
// failure (Get_Printer_Name empties the buffer first).
BOOL Get_Printer_Name(const platform::PrinterHandle* printer, char16_t* buffer, DWORD length);
BOOL Get_Driver_Name(const platform::PrinterHandle* printer, char16_t* buffer, DWORD length);

// Service states, with the values the service control manager reports.
inline constexpr DWORD kServiceStopped = 1;
inline constexpr DWORD kServiceRunning = 4;
inline constexpr DWORD kServicePaused = 7;

// How the state of a service is learnt: 0 with the state, or a Win32 error (ERROR_SERVICE_DOES_NOT_EXIST for
// a missing service). Tests install one; without it the service host answers (the running service holds its
// pid file).
using ServiceStateQuery = std::function<DWORD(std::u16string_view serviceName, DWORD& state)>;
void SetServiceStateQuery(ServiceStateQuery query);

// True when the SDK service "KbxVqSrv" is running. The argument is not used: the service is always the SDK
// service.
BOOL IsRunService(const char16_t* serviceName = nullptr);
