#pragma once
// The log calls of the service: module SDK_SRV for the pipes, rings and status analysis, SDK_PMN for the
// port layer and its port classes. Each source file defines KBX_LOG_SOURCE before including this header.

#include "CommLib/LogCall.h"

#define KBX_SLOG(flags, ...)                                                                                 \
    OutputLogEx((flags), LOG_MODULE_SDK_SRV, __func__, KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),    \
                commlib::logThreadId(), __VA_ARGS__)
#define KBX_PLOG(flags, ...)                                                                                 \
    OutputLogEx((flags), LOG_MODULE_SDK_PMN, __func__, KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),    \
                commlib::logThreadId(), __VA_ARGS__)
#define KBX_PLOG_RING(flags, toRing, ...)                                                                    \
    OutputLogEx_((flags), (toRing), LOG_MODULE_SDK_PMN, __func__, KBX_LOG_SOURCE, __LINE__,                  \
                 commlib::logProcessId(), commlib::logThreadId(), __VA_ARGS__)

#include "CommLib/Interface.h"

#define KBX_PDUMP(flag, title, data, length)                                                                 \
    GetProgramLog().DumpIfEnabled((flag), LOG_MODULE_SDK_PMN, __func__, KBX_LOG_SOURCE, __LINE__,            \
                                  commlib::logProcessId(), commlib::logThreadId(), (title), (data),          \
                                  static_cast<LONG>(length))
