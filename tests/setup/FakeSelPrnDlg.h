#pragma once
// What the test's printer and port selection page offers and saw.

#include "platform/win32/Win32Types.h"

#include <string>

namespace fakepage {
inline std::u16string port;
inline DWORD createdKind = 0;
inline int installPresses = 0;
} // namespace fakepage
