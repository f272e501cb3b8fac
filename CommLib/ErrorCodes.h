#pragma once
// The printer utility's message codes: the code a Win32 error is shown as, the string each code's text has
// in the utility's resource library, and the message box that shows it.

#include "platform/win32/Win32Types.h"

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>

// The utility code of a Win32 error (0 for 0, 187 for errors it does not list).
DWORD ConvertWin32ErrorToMyError(DWORD win32Error);

// The utility code of a full disk (the Win32 disk-full codes become it; its text says so).
inline constexpr DWORD kMyErrorDiskFull = 249;
// The code of a failed save: kMyErrorDiskFull when errno says there was no room (a full disk, a quota, a
// file-size limit), else the caller's own code.
inline int MyErrorOfSaveFailure(int err, int otherwise) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG ? static_cast<int>(kMyErrorDiskFull) : otherwise;
}

// The string id of a utility code in the resource library (500 for codes it does not list); 0 for the codes
// 0 and 10, which show no box.
DWORD MyMessageStringId(DWORD code);

// The text the box shows: the code's string from "KbxVqRes2.dll" (else string 500, else the fallback text
// that the files are missing), with the argument put in place of its "%s" when given, and widened by a line
// of blanks when short.
std::u16string MyMessageText(DWORD code, const char16_t* argument = nullptr);

// The box stays above other windows (the message-box style flag of the same value).
inline constexpr UINT kMessageBoxTopmost = 0x00040000;

// Shows a message box: the program with a window system installs the presenter (owner window, text, style
// flags) -> the button chosen; it takes the caption from the owner's parent and enables the owner again.
using MessageBoxPresenter = std::function<int(void* owner, std::u16string_view text, UINT style)>;
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// The box for a utility code; 0 for the codes 0 and 10 (and when no presenter is installed).
int MyMessageBox(void* owner, DWORD code, UINT style, const char16_t* argument = nullptr);
// The form other parts call, with the caller's source line and a trailing argument that is not used.
inline int MyMessageBox(int /*sourceLine*/, void* owner, DWORD code, UINT style, const char16_t* argument,
                        const void* /*unused*/) {
    return MyMessageBox(owner, code, style, argument);
}
