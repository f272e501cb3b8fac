#pragma once
// The library's negative result codes and the one table that turns a Win32 code into them.

#include "platform/win32/Win32Types.h"

#include <cstdint>

using ApiErrorCode = std::int32_t;

// Codes the exports give directly, beside the table.
inline constexpr ApiErrorCode kApiInvalidType = -10;
inline constexpr ApiErrorCode kApiNoCapabilityMemory = -50;
inline constexpr ApiErrorCode kApiInvalidHandle = -60;
inline constexpr ApiErrorCode kApiTimeout = -70;
inline constexpr ApiErrorCode kApiFailure = -80;
inline constexpr ApiErrorCode kApiInvalidParameter = -90;
inline constexpr ApiErrorCode kApiNotSupported = -100;
inline constexpr ApiErrorCode kApiEmptyImage = -250;
inline constexpr ApiErrorCode kApiInvalidData = -1020;

// 0 for 0, the table's code for a listed Win32 code, -80 for any other (logged at the verbose level).
ApiErrorCode ConvertErrorCode(DWORD win32Code);
