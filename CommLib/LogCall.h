#pragma once
// The log calls of this library's helpers: every line goes through OutputLogEx with the caller's function,
// the source named as ".\<file>" and no module (the program's own tag is shown). Each source file defines
// KBX_LOG_SOURCE before including this header.

#include "Log.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace commlib {
inline DWORD logProcessId() {
    return static_cast<DWORD>(::getpid());
}
inline DWORD logThreadId() {
    return static_cast<DWORD>(::syscall(SYS_gettid));
}
} // namespace commlib

#define KBX_CLOG(flags, ...)                                                                                 \
    OutputLogEx((flags), nullptr, __func__, KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),               \
                commlib::logThreadId(), __VA_ARGS__)
#define KBX_CLOG_IN() KBX_CLOG(LOG_INFO, u"[IN] ")
#define KBX_CLOG_OUT(result) KBX_CLOG(LOG_INFO, u"[OUT] [%d]", static_cast<int>(result))
#define KBX_CASSERT(function, code)                                                                          \
    OutputAssertLog(0, KBX_LOG_SOURCE, (function), __LINE__, static_cast<int>(code))
