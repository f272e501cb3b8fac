#pragma once
// Text of the A exports: ANSI (the system's code page) to and from the UTF-16 the W exports take.

#include <optional>
#include <string>

std::optional<std::u16string> AnsiToWide(const char* text);
std::optional<std::string> WideToAnsi(const char16_t* text);
