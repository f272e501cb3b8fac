#pragma once
// 16-byte identifiers: random creation, stored form and text.

#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

// A new random (version 4) identifier, as CoCreateGuid.
GUID createGuid();

// The 16 stored bytes: Data1, Data2, Data3 little-endian, then Data4.
std::array<std::uint8_t, 16> guidToBytes(const GUID& g);
GUID guidFromBytes(const std::uint8_t* bytes16);

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (36 characters), optionally in braces and lower case.
std::u16string guidToText(const GUID& g, bool braces = false, bool upperCase = true);
// Parses the form above with or without braces, any case.
std::optional<GUID> guidFromText(std::u16string_view text);

} // namespace platform
#pragma GCC visibility pop
