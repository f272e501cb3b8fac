#pragma once
// Print monitors as the spooler drives them: the MONITOR2 table (the published layout, 176 bytes), the
// MONITORINIT record a monitor gets with its registry functions, the language monitor of a printer's driver
// loaded by name from the driver folder's 3/ through InitializePrintMonitor2, and the spooler's own port
// monitor, whose ports are the spooler layer's port records (a job goes where the port leads, as a RAW job
// does).

#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32PrintErrors.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

using HANDLE = void*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;

extern "C" {

struct MONITOR2;

// DOC_INFO_1W, as StartDocPort gets it (level 1).
struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
};

struct MONITOR2 {
    DWORD cbSize;
    BOOL(*pfnEnumPorts)
    (HANDLE hMonitor, LPWSTR name, DWORD level, BYTE* ports, DWORD size, DWORD* needed, DWORD* returned);
    BOOL (*pfnOpenPort)(HANDLE hMonitor, LPWSTR name, HANDLE* port);
    BOOL(*pfnOpenPortEx)
    (HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR portName, LPWSTR printerName, HANDLE* port,
     MONITOR2* portMonitor);
    BOOL (*pfnStartDocPort)(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, BYTE* docInfo);
    BOOL (*pfnWritePort)(HANDLE port, BYTE* buffer, DWORD size, DWORD* written);
    BOOL (*pfnReadPort)(HANDLE port, BYTE* buffer, DWORD size, DWORD* read);
    BOOL (*pfnEndDocPort)(HANDLE port);
    BOOL (*pfnClosePort)(HANDLE port);
    BOOL (*pfnAddPort)(HANDLE hMonitor, LPWSTR name, void* window, LPWSTR monitorName);
    BOOL (*pfnAddPortEx)(HANDLE hMonitor, LPWSTR name, DWORD level, BYTE* buffer, LPWSTR monitorName);
    BOOL (*pfnConfigurePort)(HANDLE hMonitor, LPWSTR name, void* window, LPWSTR portName);
    BOOL (*pfnDeletePort)(HANDLE hMonitor, LPWSTR name, void* window, LPWSTR portName);
    BOOL(*pfnGetPrinterDataFromPort)
    (HANDLE port, DWORD controlId, LPWSTR valueName, LPWSTR inBuffer, DWORD inSize, LPWSTR outBuffer,
     DWORD outSize, DWORD* returned);
    BOOL (*pfnSetPortTimeOuts)(HANDLE port, void* timeouts, DWORD reserved);
    BOOL (*pfnXcvOpenPort)(HANDLE hMonitor, LPCWSTR object, DWORD access, HANDLE* xcv);
    DWORD(*pfnXcvDataPort)
    (HANDLE xcv, LPCWSTR dataName, BYTE* input, DWORD inputSize, BYTE* output, DWORD outputSize,
     DWORD* needed);
    BOOL (*pfnXcvClosePort)(HANDLE xcv);
    void (*pfnShutdown)(HANDLE hMonitor);
    DWORD(*pfnSendRecvBidiDataFromPort)
    (HANDLE port, DWORD access, LPCWSTR action, void* request, void** response);
    DWORD (*pfnNotifyUsedPorts)(HANDLE hMonitor, DWORD count, LPCWSTR* ports);
    DWORD (*pfnNotifyUnusedPorts)(HANDLE hMonitor, DWORD count, LPCWSTR* ports);
};
static_assert(sizeof(MONITOR2) == 176, "the published size of the table");

// The registry functions a monitor keeps its settings with, below its own key. Results are Win32 codes.
struct MONITORREG {
    DWORD cbSize;
    LONG(*fpCreateKey)
    (HANDLE key, LPCWSTR subKey, DWORD options, DWORD access, void* security, HANDLE* result,
     DWORD* disposition, HANDLE spooler);
    LONG (*fpOpenKey)(HANDLE key, LPCWSTR subKey, DWORD access, HANDLE* result, HANDLE spooler);
    LONG (*fpCloseKey)(HANDLE key, HANDLE spooler);
    LONG (*fpDeleteKey)(HANDLE key, LPCWSTR subKey, HANDLE spooler);
    LONG(*fpEnumKey)
    (HANDLE key, DWORD index, LPWSTR name, DWORD* nameChars, FILETIME* lastWrite, HANDLE spooler);
    LONG(*fpQueryInfoKey)
    (HANDLE key, DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* values, DWORD* maxValueChars,
     DWORD* maxDataBytes, DWORD* securityBytes, FILETIME* lastWrite, HANDLE spooler);
    LONG (*fpSetValue)(HANDLE key, LPCWSTR name, DWORD type, const BYTE* data, DWORD size, HANDLE spooler);
    LONG (*fpDeleteValue)(HANDLE key, LPCWSTR name, HANDLE spooler);
    LONG(*fpEnumValue)
    (HANDLE key, DWORD index, LPWSTR name, DWORD* nameBytes, DWORD* type, BYTE* data, DWORD* dataBytes,
     HANDLE spooler);
    LONG (*fpQueryValue)(HANDLE key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* dataBytes, HANDLE spooler);
};

struct MONITORINIT {
    DWORD cbSize;
    HANDLE hSpooler;
    HANDLE hckRegistryRoot; // the monitor's own key, for the MONITORREG functions
    const MONITORREG* pMonitorReg;
    BOOL bLocal;
    LPCWSTR pszServerName;
};

using InitializePrintMonitor2Proc = MONITOR2* (*)(MONITORINIT* init, HANDLE* hMonitor);

} // extern "C"

#pragma GCC visibility push(default)
namespace platform {

// The spooler's own port monitor: OpenPort, StartDocPort, WritePort, ReadPort, EndDocPort, ClosePort over
// the spooler layer's own port records, whichever back-end serves the printers. Its monitor handle is not
// read. A document whose job record is cancelled is dropped at EndDocPort (ERROR_PRINT_CANCELLED).
MONITOR2* spoolerPortMonitor();

// The registry functions the spooler hands every monitor it initialises (MONITORINIT::pMonitorReg); a key
// handle is an open RegistryKey.
const MONITORREG* spoolerMonitorRegistry();

// A language monitor loaded by name ("KbxVqLm": libKbxVqLm.so) from the driver folder's 3/, initialised with
// a MONITORINIT whose registry root is HKLM "SYSTEM\CurrentControlSet\Control\Print\Monitors\<name>". Loaded
// monitors stay loaded for the process, as the spooler keeps them.
class LanguageMonitor {
public:
    // ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND (no InitializePrintMonitor2), or the monitor's refusal
    // (ERROR_BAD_DRIVER when it set no error) for a null table or a table without the job functions.
    static DWORD get(std::u16string_view name, LanguageMonitor*& out,
                     const std::filesystem::path& folder = {});

    const MONITOR2& table() const { return *table_; }
    HANDLE handle() const { return handle_; }
    const std::u16string& name() const { return name_; }

    struct Loaded;

private:
    const MONITOR2* table_ = nullptr;
    HANDLE handle_ = nullptr;
    std::u16string name_;
    friend struct Loaded;
};

// A document through a language monitor and the port monitor below it, as a spooler job.
DWORD startMonitorJob(LanguageMonitor& monitor, const PrinterInfo& printer, const DocInfo& doc, DWORD jobId,
                      std::unique_ptr<SpoolerJob>& out);

} // namespace platform
#pragma GCC visibility pop
