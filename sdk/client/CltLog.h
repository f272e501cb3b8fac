#pragma once
// The log calls of the client library: module SDK_CLT. Each source file defines KBX_LOG_SOURCE before
// including this header.

#include "CommLib/LogCall.h"

#define KBX_KLOG(flags, ...)                                                                                 \
    OutputLogEx((flags), LOG_MODULE_SDK_CLT, __func__, KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),    \
                commlib::logThreadId(), __VA_ARGS__)
#define KBX_KASSERT(code) OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, static_cast<int>(code))
