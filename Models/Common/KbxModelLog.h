#pragma once
// How the label model writes its log: debug lines and numbered error lines through Kbx6log, gated by the
// application's log switch.

#include <cstdint>
#include <string>
#include <string_view>

// The application's log switch (1 while logging is on); the application sets it at start-up from the Tech
// value and changes it at run time. Every log call of the model passes it. Process-wide, set and read on the
// user-interface thread.
extern std::int32_t OutputLogSwitch;

namespace kbxlog {

// A debug line of the application's category ("Load Label File:Spread Label File:Completed").
void debug(std::u16string_view text);
// An information line of the application's category.
void info(std::u16string_view text);

// An error line: message with its bracketed number ("[3004] Failed to Read Serialize Data"), extra text
// (often "File Path = ..."), the caller's source file name and line, and the model's log code (written as
// 0x2000xxxx).
void error(std::u16string_view message, std::u16string_view extra, const char* sourceFile, int line,
           std::uint32_t code);
// The second line of a failed system call: the system's error code, written as it is.
void systemError(std::u16string_view message, const char* sourceFile, int line, std::uint32_t systemCode);

} // namespace kbxlog

#define KBX_LOG_ERR(message, extra, code) ::kbxlog::error((message), (extra), __FILE_NAME__, __LINE__, (code))
#define KBX_LOG_SYSERR(message, systemCode)                                                                  \
    ::kbxlog::systemError((message), __FILE_NAME__, __LINE__, (systemCode))
