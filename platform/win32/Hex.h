#pragma once
// Bytes as hexadecimal text (two digits a byte) and back.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

enum class HexCase { Lower, Upper };

std::string toHex(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Lower);
// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char32_t c);
// False (out cleared) for an odd length or a character that is not a digit.
bool fromHex(std::string_view text, std::vector<std::uint8_t>& out);
bool fromHex(std::u16string_view text, std::vector<std::uint8_t>& out);

} // namespace platform
#pragma GCC visibility pop
