#pragma once
// The model's shared enumerations, as the property records store them.

#include <cstdint>

namespace kbx {

// Horizontal alignment.
inline constexpr std::int32_t kAlignLeft = 101;
inline constexpr std::int32_t kAlignCentre = 102;
inline constexpr std::int32_t kAlignRight = 103;
// Vertical alignment.
inline constexpr std::int32_t kAlignTop = 201;
inline constexpr std::int32_t kAlignMiddle = 202;
inline constexpr std::int32_t kAlignBottom = 203;
// Label orientation.
inline constexpr std::int32_t kOrientationLandscape = 1101;
inline constexpr std::int32_t kOrientationPortrait = 1102;
// Label form (folded: the label drawer makes opposite margins equal).
inline constexpr std::int32_t kLabelFormNormal = 1201;
inline constexpr std::int32_t kLabelFormFolded = 1202;

} // namespace kbx
