#pragma once
// The Win32 code of a failed whole-file read (platform::readFile): a missing file or folder and refused
// access as win32FromErrno says, ERROR_BAD_LENGTH for a file over the reader's limit (EFBIG),
// ERROR_OUTOFMEMORY, and ERROR_READ_FAULT for anything else.

#include "platform/win32/Win32Error.h"

#pragma GCC visibility push(default)
namespace platform {
DWORD win32FromReadErrno(int err);
} // namespace platform
#pragma GCC visibility pop
