#pragma once
// The shared log of the SDK, driver and utility programs: message flags, the settings record that
// LogLevelPos, MaxDumpSize and LogLifeDays fill, module pairs, and the entry points every function logs
// through (OutputLogEx and its trace-ring form, OutputAssertLog).

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

// Message flags; the same bits form LogLevelPos.
inline constexpr DWORD LOG_ERROR = 0x2;
inline constexpr DWORD LOG_WARNING = 0x4;
inline constexpr DWORD LOG_INFO = 0x10;
inline constexpr DWORD LOG_DEBUG = 0x80;
inline constexpr DWORD LOG_TRACE = 0x100;
inline constexpr DWORD LOG_VERBOSE = 0x400;
inline constexpr DWORD LOG_DUMP_READ = 0x1000;
inline constexpr DWORD LOG_DUMP_SEND = 0x2000;
inline constexpr DWORD LOG_DUMP_BINARY = 0x200000;
inline constexpr DWORD LOG_ALL_OFF = 0x80000000;

// Results of ClassifyLogFlags.
inline constexpr DWORD LOG_CLASS_DROP = 0;
inline constexpr DWORD LOG_CLASS_WRITE = 1;
inline constexpr DWORD LOG_CLASS_HEX_DUMP = 2;
inline constexpr DWORD LOG_CLASS_BINARY_DUMP = 3;
inline constexpr DWORD LOG_CLASS_TRACE_RING = 4;

// The registry key of the log settings (HKEY_LOCAL_MACHINE).
inline constexpr char16_t kLogSettingsKey[] = u"SOFTWARE\\DNL\\DavazedUvoviziRez";
inline constexpr DWORD kDefaultMaxDumpSize = 256;
inline constexpr DWORD kDefaultLogLifeDays = 10;
inline constexpr DWORD kLogSettingsReadInterval = 15000;

// A module: its tag (shown in the module column) and its folder under the log root. Written as a pair of
// strings back to back, "SDK_SRV\0SDK"; built from such a literal the folder part is found within the
// literal's bounds. A bare tag or null has no folder.
struct LogModule {
    const char* tag = nullptr;
    const char* folder = nullptr;

    constexpr LogModule() = default;
    constexpr LogModule(std::nullptr_t) {}
    template <std::size_t N> constexpr LogModule(const char (&pair)[N]) : tag(pair) {
        std::size_t n = 0;
        while (n < N && pair[n])
            ++n;
        std::size_t end = n + 1;
        while (end < N && pair[end])
            ++end;
        // The folder part counts only when it ends inside the array.
        if (n + 1 < end && end < N)
            folder = pair + n + 1;
    }
    constexpr LogModule(const char* tagText, const char* folderText) : tag(tagText), folder(folderText) {}
    static constexpr LogModule tagOnly(const char* tagText) { return LogModule(tagText, nullptr); }
};

// The deliverables' module pairs.
inline constexpr char LOG_MODULE_SDK_SRV[] = "SDK_SRV\0SDK";
inline constexpr char LOG_MODULE_SDK_PMN[] = "SDK_PMN\0SDK";
inline constexpr char LOG_MODULE_SDK_KXM[] = "SDK_KXM\0SDK";
inline constexpr char LOG_MODULE_SDK_API[] = "SDK_API\0SDK";
inline constexpr char LOG_MODULE_SDK_CLT[] = "SDK_CLT\0SDK";
inline constexpr char LOG_MODULE_DRV_INS[] = "DRV_INS\0DriverSetup";
inline constexpr char LOG_MODULE_UTL_DLL[] = "UTL_DLL\0PrinterUtilities";
inline constexpr char LOG_MODULE_DRV_UI[] = "DRV_UI \0PrinterDriver";
inline constexpr char LOG_MODULE_DRV_UNI[] = "DRV_UNI\0PrinterDriver";
inline constexpr char LOG_MODULE_DRV_LM[] = "DRV_LM \0PrinterDriver";

// The settings of one log object. Programs that fix their settings (the printer API library, the driver
// setup program) change the fields under csSettings and set bFixed.
struct LogSettings {
    SYSTEMTIME stLineTime{};
    DWORD MaxDumpSize = kDefaultMaxDumpSize;
    DWORD LogLifeDays = kDefaultLogLifeDays;
    char szModuleTag[32] = {};
    DWORD LogLevelPos = 0;
    char16_t szModuleFolder[260] = {};
    std::mutex csSettings;
    DWORD bRead = 0;
    DWORD bFixed = 0;
    std::uint64_t ullLastReadTick = 0;
};

class CInterface;

// The program's log, used by every OutputLogEx call, and the second log object that only the printer API
// library's exported logging functions use. Built at first use and kept until the process ends or the
// module that holds them is unloaded.
CInterface& GetProgramLog();
CInterface& GetApiLog();

// Frees the program's log: for a loadable module's last teardown step, when no other thread of the module
// logs any more. A later log call builds a new one.
void ReleaseProgramLog();
// The same for the second log object.
void ReleaseApiLog();

// One line: written, kept in the trace ring or dropped as LogLevelPos says. format is a wide printf format
// (see WideFormat.h). The caller's last error is kept.
void OutputLogEx(DWORD flags, LogModule module, const char* function, const char* sourceFile, int line,
                 DWORD processId, DWORD threadId, const char16_t* format, ...);
// As OutputLogEx; with toRing non-zero a line that would be written goes into the trace ring instead.
void OutputLogEx_(DWORD flags, DWORD toRing, LogModule module, const char* function, const char* sourceFile,
                  int line, DWORD processId, DWORD threadId, const char16_t* format, ...);

// When condition is 0, sends "Assert!! ..." with the place and code to the debugger output; never to a file.
void OutputAssertLog(int condition, const char* sourceFile, const char* function, unsigned line,
                     int errorCode);

// Called after every written line; does nothing.
void DebugTrace(const char16_t* format, ...);

// 0 drop, 1 write, 2 hex dump, 3 binary dump, 4 trace ring (LOG_CLASS_*), against the settings of log
// (the program's log when null).
DWORD ClassifyLogFlags(DWORD flags, LogSettings* log = nullptr);
// Re-reads the registry at most every 15 s; non-zero when the settings are usable.
BOOL ReadLogSettings(LogSettings* log = nullptr);
// Chooses the module folder of the program's log (see CLogfile::SetLogModule).
void SetLogModule(LogModule module);
void SetLogModule(const char* tag, const char* folder);

// The debugger output (OutputDebugString): stderr when KBX_DEBUG_OUTPUT is set, and the hook when one is
// installed (tests).
void OutputDebugText(std::u16string_view text);
using DebugOutputHook = void (*)(std::u16string_view text);
void SetDebugOutputHook(DebugOutputHook hook);
