#pragma once
// The label model's result codes: 0 for success, else one of these. Callers stop at the first non-zero result
// and pass it up.

#include <cstdint>

namespace kbx {

inline constexpr std::uint32_t kResultOk = 0;
// An object was not made, found or loaded; a manager is missing.
inline constexpr std::uint32_t kResultFailure = 0x1000;
// No room or no data left in a memory buffer, or no memory.
inline constexpr std::uint32_t kResultNoMemory = 0x1001;
// An unreadable or foreign file.
inline constexpr std::uint32_t kResultBadFile = 0x1002;
// A file read or seek failed (also: a count larger than what the file still holds).
inline constexpr std::uint32_t kResultReadFailed = 0x1003;
inline constexpr std::uint32_t kResultWriteFailed = 0x1004;
inline constexpr std::uint32_t kResultDeleteFailed = 0x1005;
// A file is missing or a copy failed.
inline constexpr std::uint32_t kResultFileMissing = 0x1006;
// The target exists and overwriting is off.
inline constexpr std::uint32_t kResultTargetExists = 0x1007;
// A missing or wrong argument, path, kind or mode.
inline constexpr std::uint32_t kResultBadArgument = 0x1100;
inline constexpr std::uint32_t kResultNoDatabase = 0x1200;
inline constexpr std::uint32_t kResultRestoreFailed = 0x1300;
inline constexpr std::uint32_t kResultRestoreLimit = 0x1302;

// Log codes of the error lines shared by the model's readers and writers.
inline constexpr std::uint32_t kLogAllocFailed = 0x20001011;
inline constexpr std::uint32_t kLogMemoryShort = 0x20001013;
inline constexpr std::uint32_t kLogReadFailed = 0x20003004;
inline constexpr std::uint32_t kLogWriteFailed = 0x20003005;

} // namespace kbx
