#pragma once
// The log calls of the port workers and the selection page: every line goes to the setup program's module
// DRV_INS. Each source file defines KBX_LOG_SOURCE before including this header.

#include "CommLib/LogCall.h"

#define KBX_DLOG(flags, ...)                                                                                 \
    OutputLogEx((flags), LOG_MODULE_DRV_INS, __func__, KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),    \
                commlib::logThreadId(), __VA_ARGS__)
#define KBX_DASSERT() OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, 0)
