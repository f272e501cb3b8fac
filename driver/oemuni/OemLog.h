#pragma once
// The plug-in's log lines. Whether a level is written is asked of the log at most once a second, so that
// the per-command lines of a page cost nothing while the log is off (an unset log is looked up again on
// every ask).

#include "CommLib/LogCall.h"

namespace oemuni {

bool logEnabled(DWORD flags);

} // namespace oemuni

#define OEM_LOG(flags, ...)                                                                                  \
    do {                                                                                                     \
        if (oemuni::logEnabled(flags))                                                                       \
            KBX_CLOG((flags), __VA_ARGS__);                                                                  \
    } while (0)
