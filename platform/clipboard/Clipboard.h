#pragma once
// The clipboard's Unicode text, as far as code without a window system needs it: the program that owns a
// window system (a Qt program) installs the source; without one there is no clipboard text.

#include <functional>
#include <optional>
#include <string>

#pragma GCC visibility push(default)
namespace platform {

using ClipboardTextSource = std::function<std::optional<std::u16string>()>;

// Installs (or with an empty function removes) the process's clipboard text source.
void setClipboardTextSource(ClipboardTextSource source);

// The clipboard's Unicode text, or no value when there is none or no source is installed.
std::optional<std::u16string> clipboardText();

} // namespace platform
#pragma GCC visibility pop
