#pragma once
// The application's message boxes: every box is captioned with the product name (string 15523), keeps the
// Win32 style word (buttons, icon, default button) and answers with the Win32 result. Boxes go through a
// provider, so tests script the answers; the default provider shows a QMessageBox.
//
// A null owner means the main window (a box of the application never stands alone behind it).

#include "app/widgets/Win32MessageBox.h"

#include <QString>

#include <cstdint>
#include <memory>

class QWidget;

// String ids of the boxes.
inline constexpr std::uint32_t kStringProductName = 15523;
inline constexpr std::uint32_t kStringFileCannotOpen = 15405;
inline constexpr std::uint32_t kStringNoMoreFieldLinks = 15404;
inline constexpr std::uint32_t kStringNoMemory = 11006;

// Bit 24 of ShowMessageText's flags: the box is an error box (OK with the error icon) whatever the style
// says.
inline constexpr std::uint32_t kForceErrorIcon = 0x01000000;

class MessageBoxProvider {
public:
    virtual ~MessageBoxProvider() = default;
    // Shows one box; the Win32 result of the button chosen, 0 when no box could be shown.
    virtual int show(QWidget* owner, const QString& text, const QString& caption, std::uint32_t style) = 0;
};

// The provider every box goes through (the QMessageBox one unless a test installed its own). Returns the
// previous one; null restores the default.
std::unique_ptr<MessageBoxProvider> setMessageBoxProvider(std::unique_ptr<MessageBoxProvider> provider);
MessageBoxProvider& messageBoxProvider();

// The owner a null owner stands for: the main window of the application, or none.
using MainWindowSource = QWidget* (*)();
void setMainWindowSource(MainWindowSource source);

// The caption of every box: string 15523, else "Kabrix Didovav".
QString messageBoxCaption();

int ShowMessageText(std::uint32_t flags, QWidget* owner, std::uint32_t type, const char16_t* text);
int ShowErrorCodeMessage(std::uint32_t code, QWidget* owner, std::uint32_t type);
int ShowMessageById(std::uint32_t id, QWidget* owner, std::uint32_t type);
