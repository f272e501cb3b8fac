#pragma once
// The real-time command filter of rendered jobs: three sequences the printer would act on at once (reset,
// clear, drawer pulse) get one byte changed in place, so that they print as data. The match state lives in
// the job and carries over from one block to the next.

#include "platform/win32/Win32Types.h"

#include <cstdint>

// Rewrites the sequences in data[0..length) and updates state (0 when the job starts).
void CheckRealCmd(std::uint8_t& state, BYTE* data, DWORD length);
