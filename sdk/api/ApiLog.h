#pragma once
// The library's own log lines (module "SDK_API"): the caller's function, the source named as ".\<file>".

#include "CommLib/LogCall.h"

#define KBX_APILOG(flags, ...)                                                                               \
    OutputLogEx((flags), nullptr, __func__, ".\\KbxVqApi", __LINE__, commlib::logProcessId(),                \
                commlib::logThreadId(), __VA_ARGS__)
