#pragma once
// The log lines of the printer utility: module "UTL_DLL", the source named as ".\utility\printer\<file>".
// Each source file defines KBX_LOG_SOURCE before including this header. Formats carry the "[%s]" of the
// printer name themselves; LogPrefix() fills it.

#include "CommLib/LogCall.h"

#define UTL_LOG(flags, ...)                                                                                  \
    OutputLogEx((flags), LOG_MODULE_UTL_DLL, __func__, KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),    \
                commlib::logThreadId(), __VA_ARGS__)
#define UTL_LOG_IN() UTL_LOG(LOG_TRACE, u"[IN] ")
#define UTL_ASSERT(code) OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, static_cast<int>(code))

// The printer name of the latest utility call ("?????" before the first).
const char16_t* LogPrefix();
