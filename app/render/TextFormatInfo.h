#pragma once
// What the format toolbar hands to the objects: the record of faces, character set, size and format code it
// carries, the bits that say which attributes change, and the style or alignment step the font-group objects
// (address, barcode) apply to their current format code.

#include "app/render/GdiTypes.h"

#include <cstdint>
#include <string>

// Attribute bits of a run or of the default font (format toolbar, attribute comparison, property pages).
// One bit per attribute of a text run or of a default font: the format toolbar's changes, attribute
// comparisons and the property pages' choices.
using TextAttributeMask = std::uint32_t;

namespace textattr {
inline constexpr TextAttributeMask kFit = 0x1, kFace = 0x2, kSecondFace = 0x4, kStyle = 0x8, kSize = 0x10,
                                   kEffect = 0x20, kUnderline = 0x40, kStrike = 0x80, kHorizontal = 0x100,
                                   kVertical = 0x200, kInverse = 0x400, kCharSet = 0x800, kAll = 0xFFFFFFFF;
} // namespace textattr

// The format toolbar's record: the faces, character set, size and format code it carries.
struct TextFormatInfo {
    std::u16string faceName;
    std::u16string secondFace;
    BYTE charSet = gdi::DEFAULT_CHARSET;
    std::uint32_t size = 0;
    std::uint32_t format = 0;
};

// The format code after a style (kStyle) or, without one, a horizontal alignment (kHorizontal) change of the
// toolbar: a bold or italic switch value turns that switch on (and regular off), its complement turns it off
// (regular again when no switch is left); an alignment value replaces the alignment group, its complement
// clears that bit. Anything else keeps current.
std::uint32_t toolbarStyleOrAlignment(std::uint32_t current, std::uint32_t requested, std::uint64_t changes);

struct TextRun;
// The toolbar's record applied to an object's current font (font-group objects): record receives the
// resulting format code and, when a face, style or character set changes, the current font completed from the
// installed fonts. A face change adds the second face and the character set to changes. False when the change
// is cancelled (an empty face or a zero size) or nothing is left to change.
bool mergeToolbarFont(TextRun& current, const TextFormatInfo& format, std::uint64_t& changes,
                      TextRun& record);
