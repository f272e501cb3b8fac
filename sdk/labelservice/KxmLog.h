#pragma once
// The service's log lines: module SDK_KXM (chosen at start), the caller's function name and the source
// "DnlSdkKxm".

#include "CommLib/Log.h"

#include <sys/syscall.h>
#include <unistd.h>

#define KXM_LOG(flags, function, ...)                                                                        \
    OutputLogEx((flags), nullptr, (function), "DnlSdkKxm", __LINE__, DWORD(::getpid()),                      \
                DWORD(::syscall(SYS_gettid)), __VA_ARGS__)
#define KXM_ASSERT(function, code) OutputAssertLog(0, "DnlSdkKxm", (function), __LINE__, int(code))
