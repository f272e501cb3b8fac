// The application's log: a second log object of the shared support library, with its own folder, module
// tag and levels.

#include "KbxVqApi.h"

#include "CommLib/Interface.h"
#include "CommLib/Log.h"

#include "platform/codepage/CodePage.h"

#include <cerrno>
#include <cstdarg>
#include <optional>
#include <string>

namespace {

constexpr std::size_t kMostNameBytes = 259;
constexpr DWORD kLevelBits = 0xFFFFF;
constexpr DWORD kMostLifeDays = 90;
constexpr DWORD kMostDumpSize = 65535;

// The caller's last error and errno, given back on return.
class KeepLastError {
public:
    KeepLastError() : win32_(GetLastError()), errno_(errno) {}
    ~KeepLastError() {
        SetLastError(win32_);
        errno = errno_;
    }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD win32_;
    int errno_;
};

// A name in the system's ANSI page, at most 259 bytes; none for a null name.
std::optional<std::string> ansiName(const char16_t* name) {
    if (!name)
        return std::nullopt;
    std::string s = platform::fromUtf16(platform::CP_ACP, name).value_or(std::string());
    if (s.size() > kMostNameBytes)
        s.resize(kMostNameBytes);
    return s;
}

const char* text(const std::optional<std::string>& s) {
    return s ? s->c_str() : nullptr;
}

int refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    errno = EINVAL;
    return 0;
}

} // namespace

extern "C" {

int KbxVqApi_SetLogFolderName(const char16_t* folderName) {
    if (!folderName || !folderName[0])
        return refuse();
    return GetApiLog().SetLogNames(folderName, nullptr);
}

int KbxVqApi_SetLogModuleType(const char16_t* moduleTag) {
    const std::size_t n = moduleTag ? std::char_traits<char16_t>::length(moduleTag) : 0;
    if (n < 1 || n > 16)
        return refuse();
    return GetApiLog().SetLogNames(nullptr, moduleTag);
}

void KbxVqApi_SetLogSettings(uint32_t levelMask, uint32_t lifeDays, uint32_t maxDumpSize) {
    CInterface& log = GetApiLog();
    bool read;
    {
        std::lock_guard lock(log.csSettings);
        read = log.bRead || log.bFixed;
    }
    if (!read)
        ReadLogSettings(&log);
    std::lock_guard lock(log.csSettings);
    log.bFixed = 1;
    log.LogLevelPos = levelMask & kLevelBits;
    if (lifeDays != 0)
        log.LogLifeDays = lifeDays > kMostLifeDays ? kMostLifeDays : lifeDays;
    if (maxDumpSize != 0)
        log.MaxDumpSize = maxDumpSize > kMostDumpSize ? kMostDumpSize : maxDumpSize;
}

const char16_t* KbxVqApi_GetLogRootFolder(void) {
    // Built once: the root does not move while the process runs.
    static const std::u16string root = platform::utf8ToUtf16(GetApiLog().LogRoot().string());
    return root.c_str();
}

void KbxVqApi_OutputLog(uint32_t flags, const char16_t* module, const char16_t* function,
                        const char16_t* file, int line, uint32_t processId, uint32_t threadId,
                        const char16_t* format, ...) {
    const KeepLastError keep;
    const auto moduleName = ansiName(module), functionName = ansiName(function), fileName = ansiName(file);
    va_list args;
    va_start(args, format);
    GetApiLog().OutputLogExV(flags, 0, LogModule::tagOnly(text(moduleName)), text(functionName),
                             text(fileName), line, processId, threadId, format, args);
    va_end(args);
}

void KbxVqApi_OutputLogDump(uint32_t /*flags*/, const char16_t* module, const char16_t* function,
                            const char16_t* file, int line, uint32_t processId, uint32_t threadId,
                            const char16_t* caption, const void* data, uint32_t length) {
    const KeepLastError keep;
    const auto moduleName = ansiName(module), functionName = ansiName(function), fileName = ansiName(file);
    CInterface& log = GetApiLog();
    if (!ReadLogSettings(&log))
        return;
    DWORD mask;
    {
        std::lock_guard lock(log.csSettings);
        mask = log.LogLevelPos;
    }
    if ((mask & LOG_ALL_OFF) || !(mask & (LOG_DUMP_READ | LOG_DUMP_SEND)))
        return;
    log.OutputDumpLog(0, LogModule::tagOnly(text(moduleName)), text(functionName), text(fileName), line,
                      processId, threadId, caption, static_cast<const BYTE*>(data),
                      static_cast<LONG>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length));
}

} // extern "C"
