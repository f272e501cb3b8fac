#pragma once
// The picture classes' lines in the driver UI plug-in's log. The plug-in's build traces each operation and
// writes its failures there (module "DRV_UI "); the utility's build writes nothing but debugger assertions.

#include "CMyDibSection2.h"

#include "CommLib/Log.h"
#include "CommLib/LogCall.h"

// Each source file names itself for its lines: #undef DIB_LOG_SOURCE, then #define DIB_LOG_SOURCE "...".

// The Windows error numbers the lines carry.
namespace diblog {
inline constexpr unsigned long kInvalidParameter = 87, kNotEnoughMemory = 8;
} // namespace diblog

#define DIB_LOG(build, level, function, format, ...)                                                         \
    do {                                                                                                     \
        if ((build) == DibBuild::UiPlugin)                                                                   \
            OutputLogEx((level), LOG_MODULE_DRV_UI, (function), DIB_LOG_SOURCE, __LINE__,                    \
                        commlib::logProcessId(), commlib::logThreadId(),                                     \
                        (format)__VA_OPT__(, ) __VA_ARGS__);                                                 \
    } while (0)

#define DIB_TRACE(build, function) DIB_LOG(build, LOG_TRACE, function, u"[IN] ")
