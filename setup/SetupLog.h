#pragma once
// The setup program's log lines: every line goes to the shared log under the module DRV_INS, with the
// calling function and source file. Texts are wide printf formats (%s takes a char16_t string).

#include "CommLib/Log.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace setup {
inline DWORD logThread() {
    return static_cast<DWORD>(::syscall(SYS_gettid));
}
} // namespace setup

#define SETUP_LOG(flags, ...)                                                                                \
    OutputLogEx((flags), LOG_MODULE_DRV_INS, __func__, __FILE__, __LINE__, static_cast<DWORD>(::getpid()),   \
                setup::logThread(), __VA_ARGS__)
#define SLOG_E(...) SETUP_LOG(LOG_ERROR, __VA_ARGS__)
#define SLOG_W(...) SETUP_LOG(LOG_WARNING, __VA_ARGS__)
#define SLOG_I(...) SETUP_LOG(LOG_INFO, __VA_ARGS__)
#define SLOG_D(...) SETUP_LOG(LOG_DEBUG, __VA_ARGS__)
// The assertion text of the shared log, with the thread's last error.
#define SETUP_ASSERT_OUT() OutputAssertLog(0, __FILE__, __func__, __LINE__, static_cast<int>(GetLastError()))
