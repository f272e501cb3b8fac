#pragma once
// Message boxes of the object editing dialogs, with Win32 box types and results, behind a hook that tests
// replace to see and answer them.

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace editing {

inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconWarning = 0x30; // the exclamation icon
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kForceErrorIcon = 1u << 24;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

using MessageBoxHook = std::function<int(QWidget* owner, const QString& text, unsigned type)>;

// The program's message box: the text captioned with string 15523 (the product name when it is missing);
// flag bit 24 forces the error icon. The box's result.
int showMessageText(unsigned flags, QWidget* owner, unsigned type, const QString& text);
// The same with the text of a string id (a missing text: the error box of string 15405, then an empty box).
int showMessageById(int stringId, QWidget* owner, unsigned type);
// The box of an error code: 3 out of memory (string 11006), 0x10000 no more field links (15404), any other
// code string 15405.
int showErrorCodeMessage(std::uint32_t code, QWidget* owner, unsigned type);
// Replaces the boxes (an empty hook restores them).
void setMessageBoxHook(MessageBoxHook hook);

} // namespace editing
