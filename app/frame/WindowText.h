#pragma once
// A window's text read and written as a whole number, as the property pages use their number boxes.

#include <cstdint>

class QWidget;

// The text converted like the C library's decimal conversion: leading blanks skipped, one sign, digits up
// to the first other character; no digits give 0, values beyond 32 bits the nearest limit.
std::int32_t GetWindowTextInt(const QWidget* window);
// The text set to the decimal form of the value.
void SetWindowTextInt(QWidget* window, std::int32_t value);

// The conversion itself.
std::int32_t windowTextToInt(const char16_t* text);
