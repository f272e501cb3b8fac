#pragma once
// Win32 results of the printing system's driver and monitor modules, beyond Win32Error.h's.

#include "platform/win32/Win32Types.h"

// A driver or monitor module that refuses a step of its life cycle.
inline constexpr DWORD ERROR_BAD_DRIVER = 2001;
