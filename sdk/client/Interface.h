#pragma once
// The library's result mapping: every internal result as one of the Win32 codes the entry points return.

#include "platform/win32/Win32Types.h"

DWORD ValidateWin32Error(DWORD result);
