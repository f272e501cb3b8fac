#pragma once
// What the format commands, the format toolbar and the editor's context menu reach while a text object is
// edited in place: one format change to the edited text (one undo step when it changed something) and the
// format common to the edited selection. The view hands out the editor through this while an edit is open.

#include "app/render/TextFormatInfo.h"

#include <cstdint>

// One attribute group (a textattr bit: kFace, kSecondFace, kStyle, kSize, kEffect, kUnderline, kStrike,
// kHorizontal, kVertical, kInverse) and its new value. Style, effect, underline, strike-through and inverse
// values in format are a textformat bit to switch on or its complement (~bit) to switch it off; the
// alignments are a textformat value of their group; kFace carries faceName and charSet, kSize the size.
struct TextFormatChange {
    std::uint32_t mask = 0;
    TextFormatInfo value;
};

class InPlaceFormatTarget {
public:
    virtual ~InPlaceFormatTarget() = default;
    // Applies the change at the selection (or, without one, to what is typed next) and repaints.
    virtual void applyFormat(const TextFormatChange& change) = 0;
    // The format at the selection; *uniform gets the textattr bits of the groups that are the same over all
    // of it (all bits without a selection). Groups that differ come back blank (empty faces, size 0, group
    // bits clear); style bits are set only where every selected run has them.
    virtual TextFormatInfo currentFormat(std::uint32_t* uniform) const = 0;
};
