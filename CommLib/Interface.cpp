/*
 * Decides what happens to each log call and writes lines, hex dumps and binary dumps to files. The
 * caller's flags are compared with a level mask, read from the registry at intervals, and the call
 * is then dropped, noted in the trace ring or written. The writers hold the gate while they make
 * the folder and write the file, and the format lock only while they build the text. The settings
 * have a lock of their own, held just long enough to copy or store them. The free functions log
 * through two objects that are built at first use.
 */
#include "Interface.h"

#include "WideFormat.h"

#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <unistd.h>

namespace {

// A text longer than this gives no line.
constexpr std::size_t kMaxTextChars = 10239;

// The order of the tests matters: the off bit beats everything, then a flag the mask enables, then
// the ring. With only LOG_ERROR in the mask, a LOG_INFO call shares no bit with it and goes to the
// ring, from where a later error line can bring it into the file.
DWORD classify(DWORD flags, DWORD mask) {
    if (mask & LOG_ALL_OFF)
        return LOG_CLASS_DROP;
    if (flags & mask) {
        if (!(flags & (LOG_DUMP_READ | LOG_DUMP_SEND | LOG_DUMP_BINARY)))
            return LOG_CLASS_WRITE;
        // The mask, not the caller's flags, picks the form: a read or send bit in it gives hex,
        // otherwise the dump is binary.
        return (mask & (LOG_DUMP_READ | LOG_DUMP_SEND)) ? LOG_CLASS_HEX_DUMP : LOG_CLASS_BINARY_DUMP;
    }
    if ((mask & LOG_ERROR) && (flags & (LOG_WARNING | LOG_INFO | LOG_DEBUG | LOG_TRACE)))
        return LOG_CLASS_TRACE_RING;
    return LOG_CLASS_DROP;
}

} // namespace

void CInterface::OutputLogExV(DWORD flags, DWORD toRing, LogModule module, const char* function,
                              const char* sourceFile, int line, DWORD processId, DWORD threadId,
                              const char16_t* format, va_list args) {
    // The registry and file calls below can change the last error, and callers may log before they
    // look at it.
    const DWORD saved = GetLastError();
    // Logging never fails its caller: a line that cannot get its memory is lost.
    try {
        switch (ClassifyLogFlags(flags, this)) {
        case LOG_CLASS_DROP:
            // Even a dropped line gives old logs their chance to be purged.
            PurgeOldLogs();
            break;
        case LOG_CLASS_WRITE:
            // With toRing set, an enabled line leaves only its place in the ring; its format and
            // arguments are not used.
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
    // Stands after the catch, so the caller's error is also restored when memory ran out.
    SetLastError(saved);
}

void CInterface::OutputLogExF(DWORD flags, LogModule module, const char* function, const char* sourceFile,
                              int line, DWORD processId, DWORD threadId, const char16_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    OutputLogExV(flags, 0, module, function, sourceFile, line, processId, threadId, format, ap);
    va_end(ap);
}

// Called after the append with the file still open, so the entry that crosses the limit stays in
// the file that is renamed. A file of exactly 32000000 bytes is kept.
void CInterface::RollOverIfLarge(std::uint64_t size, const std::filesystem::path& daily,
                                 const SYSTEMTIME& when) {
    if (size <= kRollOverSize)
        return;
    // A failed rename is left alone: the file keeps growing until a later one succeeds.
    std::error_code ec;
    // The error_code form does not throw on a failed rename; OutputLogExV catches only bad_alloc,
    // so a filesystem error would reach the logging caller.
    std::filesystem::rename(daily, RolledLogPath(when), ec);
}

void CInterface::OutputLogMessage(DWORD flags, LogModule module, const char* function, const char* sourceFile,
                                  int line, DWORD processId, DWORD threadId, const char16_t* format,
                                  va_list args) {
    (void)sourceFile;
    {
        GateHold gate(*this, 1000);
        // Stays empty when formatting or conversion fails or the text is too long. The file is
        // opened all the same, so an error still brings the trace ring text with it.
        std::optional<std::string> text;
        SYSTEMTIME when;
        {
            // Guards stLineTime as well as the formatting. The copy in when outlives the lock and
            // names the file, so a line stamped just before midnight goes into that day's file
            // even if it is written after.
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
    // Runs after the block above has given the gate back, so purging does not lengthen the hold.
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
        // Only the formatting needs this lock; the file work below is covered by the gate and uses
        // the copied time.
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
    // Waits for the gate without limit, unlike the line and hex writers, which pass 1000.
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
    // The order is needed: truncating before the lock is held could cut a dump that another writer
    // is still putting out. If either step fails, the dump is given up and counted as lost.
    if (fd >= 0 && (!LockLogFile(fd, kLogLockWaitMs) || ::ftruncate(fd, 0) != 0)) {
        ++m_lostLines;
        ::close(fd);
    } else if (fd >= 0) {
        const BYTE* p = data;
        std::size_t left = std::size_t(length);
        // write may take fewer bytes than asked. If 4096 of 10000 go out, p moves on by 4096 and
        // 5904 are left for the next turn. An error or a zero count ends the loop, so it cannot
        // spin.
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
    // OutputDumpLog and OutputDumpData do not keep the last error themselves, so it is saved here
    // around the whole step.
    const DWORD saved = GetLastError();
    if (ReadLogSettings(this)) {
        DWORD mask;
        {
            std::lock_guard lock(csSettings);
            mask = LogLevelPos;
        }
        if (!(mask & LOG_ALL_OFF) && (mask & dumpFlag)) {
            // Classifying reads the mask afresh. If the settings changed since the test above, the
            // result may be neither dump class, and nothing is written.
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

// The program's two log objects and the entry points that log through them.

namespace {

// A log object built at first use. Never destroyed at exit (functions may log from other objects'
// destructors then); only a module that is unloaded gives it back.
class LazyLog {
public:
    CInterface& get() {
        // The common path takes no lock. Acquire pairs with the release store below, so a thread
        // that sees the pointer also sees the finished object.
        if (CInterface* log = log_.load(std::memory_order_acquire))
            return *log;
        std::lock_guard guard(lock_);
        // Looked at again under the lock, as another thread may have built the object in between;
        // the mutex already gives the ordering. If new throws, the pointer stays null and the next
        // call tries again.
        CInterface* log = log_.load(std::memory_order_relaxed);
        if (!log) {
            log = new CInterface;
            log_.store(log, std::memory_order_release);
        }
        return *log;
    }
    // References from get() are dead after this, so no thread may still be logging through one. A
    // second release deletes null, which does nothing, and a later get() builds a new object.
    void release() {
        std::lock_guard guard(lock_);
        delete log_.exchange(nullptr);
    }

private:
    std::atomic<CInterface*> log_{nullptr};
    std::mutex lock_;
};

LazyLog g_programLog;
LazyLog g_apiLog;

} // namespace

CInterface& GetProgramLog() {
    return g_programLog.get();
}

void ReleaseProgramLog() {
    g_programLog.release();
}

CInterface& GetApiLog() {
    return g_apiLog.get();
}

void ReleaseApiLog() {
    g_apiLog.release();
}

namespace {

// The log object is built at the first call, which must not change the caller's last error either; null
// (the line lost) when it cannot get its memory.
CInterface* programLog() {
    const DWORD saved = GetLastError();
    CInterface* log = nullptr;
    try {
        log = &GetProgramLog();
    } catch (const std::bad_alloc&) {
    }
    SetLastError(saved);
    return log;
}

} // namespace

void OutputLogEx(DWORD flags, LogModule module, const char* function, const char* sourceFile, int line,
                 DWORD processId, DWORD threadId, const char16_t* format, ...) {
    CInterface* log = programLog();
    if (!log)
        return;
    // Started only once there is a log, so the early return leaves no va_list without its va_end.
    va_list ap;
    va_start(ap, format);
    log->OutputLogExV(flags, 0, module, function, sourceFile, line, processId, threadId, format, ap);
    va_end(ap);
}

void OutputLogEx_(DWORD flags, DWORD toRing, LogModule module, const char* function, const char* sourceFile,
                  int line, DWORD processId, DWORD threadId, const char16_t* format, ...) {
    CInterface* log = programLog();
    if (!log)
        return;
    va_list ap;
    va_start(ap, format);
    log->OutputLogExV(flags, toRing, module, function, sourceFile, line, processId, threadId, format, ap);
    va_end(ap);
}

// A null log means the program's own. When the settings cannot be read, the call counts as
// dropped.
DWORD ClassifyLogFlags(DWORD flags, LogSettings* log) {
    if (!log)
        log = &GetProgramLog();
    if (!ReadLogSettings(log))
        return LOG_CLASS_DROP;
    DWORD mask;
    {
        std::lock_guard lock(log->csSettings);
        mask = log->LogLevelPos;
    }
    return classify(flags, mask);
}

// Returns 1 when the settings may be used, whether fresh, fixed or still within the interval, and
// 0 when the registry key cannot be opened. The registry is read without the lock, into locals
// that are stored together at the end.
BOOL ReadLogSettings(LogSettings* log) {
    if (!log)
        log = &GetProgramLog();
    const std::uint64_t now = platform::tickCount64();
    {
        std::lock_guard lock(log->csSettings);
        if (log->bFixed)
            return 1;
        // Unsigned difference, as the tick count may wrap.
        if (log->bRead && std::uint32_t(now - log->ullLastReadTick) < kLogSettingsReadInterval)
            return 1;
        // Noted before the registry is read, so that once a first read has succeeded, other
        // threads carry on with the present values meanwhile. A failed open also waits out the
        // interval then.
        log->ullLastReadTick = now;
    }
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kLogSettingsKey, key) !=
        ERROR_SUCCESS)
        return 0;
    DWORD level = 0, dump = kDefaultMaxDumpSize, life = kDefaultLogLifeDays;
    // Each value falls back by itself, so one missing entry does not spoil the others. Level 0
    // enables no flag, and classify then drops every call.
    if (key.queryDword(u"LogLevelPos", level) != ERROR_SUCCESS)
        level = 0;
    if (key.queryDword(u"MaxDumpSize", dump) != ERROR_SUCCESS)
        dump = kDefaultMaxDumpSize;
    if (dump > 65535)
        dump = 65535;
    if (key.queryDword(u"LogLifeDays", life) != ERROR_SUCCESS)
        life = kDefaultLogLifeDays;
    std::lock_guard lock(log->csSettings);
    // Tested again because the lock was released during the registry read, and the program may
    // have fixed its settings in that time.
    if (!log->bFixed) {
        log->bRead = 1;
        log->LogLevelPos = level;
        log->MaxDumpSize = dump;
        log->LogLifeDays = life;
    }
    return 1;
}

void SetLogModule(LogModule module) {
    // Names the module of the program log only; the API log is not touched.
    GetProgramLog().SetLogModule(module);
}

void SetLogModule(const char* tag, const char* folder) {
    GetProgramLog().SetLogModule(LogModule(tag, folder));
}
