#pragma once
// The plug-in's log lines: every function's entry line at the trace level, information, warnings and errors
// through the shared log under the module's own tag. Each source file defines KBX_LOG_SOURCE first.

#include "CommLib/LogCall.h"

#define UI_LOG(flags, ...) KBX_CLOG((flags), __VA_ARGS__)
#define UI_LOG_IN() KBX_CLOG(LOG_TRACE, u"[IN] ")
#define UI_LOG_OUT() KBX_CLOG(LOG_TRACE, u"[OUT] ")
#define UI_LOG_RET(result) KBX_CLOG(LOG_TRACE, u"[OUT] [ret:%d]", static_cast<int>(result))
#define UI_ASSERT(code) OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, static_cast<int>(code))
