#pragma once
// CInterface, the log object: one settings record shared by its file half (CLogfile) and its line half
// (CMessage). Every program has two (GetProgramLog, GetApiLog); tests build their own.

#include "Logfile.h"
#include "Message.h"

#include <cstdarg>

class CInterface : public CLogfile, public CMessage {
public:
    CInterface() = default;

    // The body of OutputLogEx and OutputLogEx_ for this object.
    void OutputLogExV(DWORD flags, DWORD toRing, LogModule module, const char* function,
                      const char* sourceFile, int line, DWORD processId, DWORD threadId,
                      const char16_t* format, va_list args);
    void OutputLogExF(DWORD flags, LogModule module, const char* function, const char* sourceFile, int line,
                      DWORD processId, DWORD threadId, const char16_t* format, ...);

    // Formats and writes one line (with the trace ring text ahead of an error line).
    void OutputLogMessage(DWORD flags, LogModule module, const char* function, const char* sourceFile,
                          int line, DWORD processId, DWORD threadId, const char16_t* format, va_list args);
    // A titled hex dump of at most MaxDumpSize bytes into the daily file.
    void OutputDumpLog(DWORD dumpFlag, LogModule module, const char* function, const char* sourceFile,
                       int line, DWORD processId, DWORD threadId, const char16_t* title, const BYTE* data,
                       LONG length);
    // The bytes into a new binary dump file.
    void OutputDumpData(LogModule module, const BYTE* data, LONG length);

    // A dumping caller's whole step: classify its dump flag and write the hex or binary dump.
    void DumpIfEnabled(DWORD dumpFlag, LogModule module, const char* function, const char* sourceFile,
                       int line, DWORD processId, DWORD threadId, const char16_t* title, const BYTE* data,
                       LONG length);

    // Names the log's folder below the log root (created) and its module tag, each when given and not empty;
    // nothing changes once the program fixed its module pair. 1 on success; 0 when the folder is not one
    // plain name or cannot be made (the naming then starts over). The body of the printer API library's
    // setters.
    BOOL SetLogNames(const char16_t* folderName, const char16_t* moduleTag);

    // Daily files above this size get their rolled-over name.
    static constexpr std::uint64_t kRollOverSize = 32000000;

private:
    void RollOverIfLarge(std::uint64_t size, const std::filesystem::path& daily, const SYSTEMTIME& when);
};
