#pragma once
// The one message box every window of the label design application shows: a Win32 style (buttons in bits
// 0-3, icon in bits 4-7, default button in bits 8-11) on a QMessageBox, the Win32 result of the button
// chosen. The callers keep their own test hooks and captions.

#include <QString>

#include <cstdint>

class QWidget;

// The Win32 style and result values.
namespace mb {
// Buttons.
inline constexpr std::uint32_t OK = 0x0, OKCANCEL = 0x1, ABORTRETRYIGNORE = 0x2, YESNOCANCEL = 0x3,
                               YESNO = 0x4, RETRYCANCEL = 0x5, TypeMask = 0xF;
// Icons.
inline constexpr std::uint32_t ICONERROR = 0x10, ICONQUESTION = 0x20, ICONWARNING = 0x30,
                               ICONINFORMATION = 0x40, IconMask = 0xF0;
// Default button.
inline constexpr std::uint32_t DEFBUTTON1 = 0x0, DEFBUTTON2 = 0x100, DEFBUTTON3 = 0x200, DefMask = 0xF00;
// Results.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
} // namespace mb

// A box closed without a button answers Cancel where it has one, OK for a plain box, else 0.
int showWin32MessageBox(QWidget* owner, const QString& text, const QString& caption, std::uint32_t style);
