#include "Log.h"

#include "Interface.h"
#include "WideFormat.h"

#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

std::atomic<DebugOutputHook> g_debugHook{nullptr};

DWORD classify(DWORD flags, DWORD mask) {
    if (mask & LOG_ALL_OFF)
        return LOG_CLASS_DROP;
    if (flags & mask) {
        if (!(flags & (LOG_DUMP_READ | LOG_DUMP_SEND | LOG_DUMP_BINARY)))
            return LOG_CLASS_WRITE;
        return (mask & (LOG_DUMP_READ | LOG_DUMP_SEND)) ? LOG_CLASS_HEX_DUMP : LOG_CLASS_BINARY_DUMP;
    }
    if ((mask & LOG_ERROR) && (flags & (LOG_WARNING | LOG_INFO | LOG_DEBUG | LOG_TRACE)))
        return LOG_CLASS_TRACE_RING;
    return LOG_CLASS_DROP;
}

} // namespace

namespace {

// A log object built at first use. Never destroyed at exit (functions may log from other objects'
// destructors then); only a module that is unloaded gives it back.
class LazyLog {
public:
    CInterface& get() {
        if (CInterface* log = log_.load(std::memory_order_acquire))
            return *log;
        std::lock_guard guard(lock_);
        CInterface* log = log_.load(std::memory_order_relaxed);
        if (!log) {
            log = new CInterface;
            log_.store(log, std::memory_order_release);
        }
        return *log;
    }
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

void OutputAssertLog(int condition, const char* sourceFile, const char* function, unsigned line,
                     int errorCode) {
    if (condition)
        return;
    const DWORD saved = GetLastError();
    char text[512];
    std::snprintf(text, sizeof text, "Assert!! \r\nFile:%s(line:%d)/ %s\r\n(system error code :%d)",
                  sourceFile ? sourceFile : "", int(line), function ? function : "", errorCode);
    auto wide = platform::toUtf16(platform::CP_ACP, text);
    std::u16string out = wide ? *wide : platform::utf8ToUtf16(text);
    if (out.size() > 511)
        out.resize(511);
    OutputDebugText(out);
    SetLastError(saved);
}

void DebugTrace(const char16_t*, ...) {}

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
        log->ullLastReadTick = now;
    }
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kLogSettingsKey, key) !=
        ERROR_SUCCESS)
        return 0;
    DWORD level = 0, dump = kDefaultMaxDumpSize, life = kDefaultLogLifeDays;
    if (key.queryDword(u"LogLevelPos", level) != ERROR_SUCCESS)
        level = 0;
    if (key.queryDword(u"MaxDumpSize", dump) != ERROR_SUCCESS)
        dump = kDefaultMaxDumpSize;
    if (dump > 65535)
        dump = 65535;
    if (key.queryDword(u"LogLifeDays", life) != ERROR_SUCCESS)
        life = kDefaultLogLifeDays;
    std::lock_guard lock(log->csSettings);
    if (!log->bFixed) {
        log->bRead = 1;
        log->LogLevelPos = level;
        log->MaxDumpSize = dump;
        log->LogLifeDays = life;
    }
    return 1;
}

void SetLogModule(LogModule module) {
    GetProgramLog().SetLogModule(module);
}

void SetLogModule(const char* tag, const char* folder) {
    GetProgramLog().SetLogModule(LogModule(tag, folder));
}

void OutputDebugText(std::u16string_view text) {
    if (auto hook = g_debugHook.load())
        hook(text);
    if (const char* v = std::getenv("KBX_DEBUG_OUTPUT"); v && *v) {
        const std::string s = platform::utf16ToUtf8(text);
        std::fprintf(stderr, "%s\n", s.c_str());
    }
}

void SetDebugOutputHook(DebugOutputHook hook) {
    g_debugHook.store(hook);
}
