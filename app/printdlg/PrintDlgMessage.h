#pragma once
// Message boxes of the print dialog, shown by string id with Win32 box types and results, behind a hook
// that tests replace to answer them.

#include <functional>

class QWidget;

namespace printdlg {

inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbDefButton2 = 0x100;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

using MessageBoxHook = std::function<int(QWidget* owner, int stringId, unsigned type)>;

// Shows the text of the string id, captioned with the product name, owned by owner; the box's result.
int showMessageById(int stringId, QWidget* owner, unsigned type);
// Replaces the boxes (an empty hook restores them).
void setMessageBoxHook(MessageBoxHook hook);

} // namespace printdlg
