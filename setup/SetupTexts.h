#pragma once
// The setup program's string table (English and Japanese, chosen from the locale) and its message boxes.
// Message boxes go through one seam: the wizard program shows real boxes; without a window system (and in
// tests) the text goes to standard error as "title: text", answered OK.

#include "platform/win32/Win32Types.h"

#include <functional>
#include <string>

namespace setup {

// The program's title, the caption of every message box.
inline constexpr char16_t kSetupTitle[] = u"Setup for DNL Thermal Printer Drivers";

// String id to text; an id without a text (146 among them) gives an empty text.
std::u16string LoadSetupString(UINT id);
// Whether the Japanese texts are chosen (the locale's language is Japanese).
bool JapaneseTexts();
// Chooses the language for tests; -1 goes back to the locale.
void SetJapaneseTexts(int japanese);

// The example address and share path of strings 141 and 142 use these.
std::u16string DefaultPrinterAddress();

using MessageBoxHook = std::function<void(const std::u16string& text)>;
// Shows an error message box (topmost, error icon, the program's title).
void ShowSetupError(const std::u16string& text);
// The reason a run ends without its mode, on standard error, where a silent run shows no box.
void ReportSetupFailure(const std::u16string& text);
// Installs the way boxes are shown; an empty hook goes back to standard error.
void SetMessageBoxHook(MessageBoxHook hook);

} // namespace setup
