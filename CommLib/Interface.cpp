#include "Interface.h"

#include "WideFormat.h"

#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"

#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

// A text longer than this gives no line.
constexpr std::size_t kMaxTextChars = 10239;

} // namespace

void CInterface::OutputLogExV(DWORD flags, DWORD toRing, LogModule module, const char* function,
                              const char* sourceFile, int line, DWORD processId, DWORD threadId,
                              const char16_t* format, va_list args) {
    const DWORD saved = GetLastError();
    // Logging never fails its caller: a line that cannot get its memory is lost.
    try {
        switch (ClassifyLogFlags(flags, this)) {
        case LOG_CLASS_DROP:
            PurgeOldLogs();
            break;
        case LOG_CLASS_WRITE:
            if (toRing)
                AddTraceEntry(processId, threadId, function, line);
            else if (format && format[0])
                OutputLogMessage(flags, module, function, sourceFile, line, processId, threadId, format,
                                 args);
            break;
        case LOG_CLASS_TRACE_RING:
            AddTraceEntry(processId, threadId, function, line);
            break;
        default:
            // Dumps have their own calls.
            OutputAssertLog(0, ".\\Log", "OutputLogEx", __LINE__, 0);
            break;
        }
    } catch (const std::bad_alloc&) {
    }
    SetLastError(saved);
}

void CInterface::OutputLogExF(DWORD flags, LogModule module, const char* function, const char* sourceFile,
                              int line, DWORD processId, DWORD threadId, const char16_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    OutputLogExV(flags, 0, module, function, sourceFile, line, processId, threadId, format, ap);
    va_end(ap);
}

void CInterface::RollOverIfLarge(std::uint64_t size, const std::filesystem::path& daily,
                                 const SYSTEMTIME& when) {
    if (size <= kRollOverSize)
        return;
    // A failed rename is left alone: the file keeps growing until a later one succeeds.
    std::error_code ec;
    std::filesystem::rename(daily, RolledLogPath(when), ec);
}

void CInterface::OutputLogMessage(DWORD flags, LogModule module, const char* function, const char* sourceFile,
                                  int line, DWORD processId, DWORD threadId, const char16_t* format,
                                  va_list args) {
    (void)sourceFile;
    {
        GateHold gate(*this, 1000);
        std::optional<std::string> text;
        SYSTEMTIME when;
        {
            std::lock_guard lock(m_csFormat);
            stLineTime = platform::localTime().toSystemTime();
            when = stLineTime;
            std::u16string wide;
            if (FormatWideV(wide, format, args) && wide.size() <= kMaxTextChars) {
                if (auto ansi = platform::fromUtf16(platform::CP_ACP, wide))
                    text = TemplateMessage(*ansi, flags, processId, threadId, module, function, line);
            }
        }
        if (CreateLogFolder(module)) {
            const std::filesystem::path daily = DailyLogPath(when);
            {
                LogFile file(*this);
                file.open(daily);
                if (flags & LOG_ERROR)
                    file.append(GetTraceRingText());
                if (text) {
                    file.append(*text);
                    DebugTrace(u"%hs", text->c_str());
                }
                RollOverIfLarge(file.size(), daily, when);
            }
        } else {
            OutputAssertLog(0, ".\\Interface", "CInterface::OutputLogMessage", __LINE__,
                            int(ERROR_PATH_NOT_FOUND));
        }
    }
    PurgeOldLogs();
}

void CInterface::OutputDumpLog(DWORD dumpFlag, LogModule module, const char* function, const char* sourceFile,
                               int line, DWORD processId, DWORD threadId, const char16_t* title,
                               const BYTE* data, LONG length) {
    (void)sourceFile;
    if (!data)
        return;
    GateHold gate(*this, 1000);
    std::string text;
    SYSTEMTIME when;
    {
        std::lock_guard lock(m_csFormat);
        stLineTime = platform::localTime().toSystemTime();
        when = stLineTime;
        text = FormatHexDump(dumpFlag, module, function, line, processId, threadId, title, data, length);
    }
    if (!CreateLogFolder(module)) {
        OutputAssertLog(0, ".\\Interface", "CInterface::OutputDumpLog", __LINE__, int(ERROR_PATH_NOT_FOUND));
        return;
    }
    const std::filesystem::path daily = DailyLogPath(when);
    {
        LogFile file(*this);
        file.open(daily);
        file.append(text);
        RollOverIfLarge(file.size(), daily, when);
    }
}

void CInterface::OutputDumpData(LogModule module, const BYTE* data, LONG length) {
    if (!data || length <= 0) {
        OutputAssertLog(0, ".\\Interface", "CInterface::OutputDumpData", __LINE__,
                        int(ERROR_INVALID_PARAMETER));
        return;
    }
    GateHold gate(*this, INFINITE);
    const SYSTEMTIME when = platform::localTime().toSystemTime();
    if (!CreateLogFolder(module)) {
        OutputAssertLog(0, ".\\Interface", "CInterface::OutputDumpData", __LINE__, int(ERROR_PATH_NOT_FOUND));
        return;
    }
    const std::filesystem::path file = BinaryDumpPath(when);
    // Two dumps in the same second and millisecond share a name: the later one replaces the earlier whole,
    // cleared only once its writer holds the file.
    const int fd = OpenLogFile(file, false);
    if (fd >= 0 && (!LockLogFile(fd, kLogLockWaitMs) || ::ftruncate(fd, 0) != 0)) {
        ++m_lostLines;
        ::close(fd);
    } else if (fd >= 0) {
        const BYTE* p = data;
        std::size_t left = std::size_t(length);
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n <= 0)
                break;
            p += n;
            left -= std::size_t(n);
        }
        ::close(fd);
    }
}

void CInterface::DumpIfEnabled(DWORD dumpFlag, LogModule module, const char* function, const char* sourceFile,
                               int line, DWORD processId, DWORD threadId, const char16_t* title,
                               const BYTE* data, LONG length) {
    const DWORD saved = GetLastError();
    if (ReadLogSettings(this)) {
        DWORD mask;
        {
            std::lock_guard lock(csSettings);
            mask = LogLevelPos;
        }
        if (!(mask & LOG_ALL_OFF) && (mask & dumpFlag)) {
            const DWORD r = ClassifyLogFlags(dumpFlag, this);
            if (r == LOG_CLASS_HEX_DUMP)
                OutputDumpLog(dumpFlag, module, function, sourceFile, line, processId, threadId, title, data,
                              length);
            else if (r == LOG_CLASS_BINARY_DUMP)
                OutputDumpData(module, data, length);
        }
    }
    SetLastError(saved);
}
