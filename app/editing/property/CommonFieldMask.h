#pragma once
// CommonFieldMask: which fields of a kind's property record are common to every edited object (set when the
// dialog opens) and which the dialog's working record carries for all of them (set by the pages for every
// field the user gives a value). The bits are per kind; high bit 31 is the rotation of every kind.

#include <cstdint>

struct CommonFieldMask {
    std::uint32_t low = 0;
    std::uint32_t high = 0;

    static constexpr std::uint32_t kRotation = 0x80000000; // high word

    static CommonFieldMask all() { return {0xFFFFFFFF, 0xFFFFFFFF}; }
    CommonFieldMask& operator&=(const CommonFieldMask& other) {
        low &= other.low;
        high &= other.high;
        return *this;
    }
    friend bool operator==(const CommonFieldMask&, const CommonFieldMask&) = default;
};

// Bits of each kind, as the compare functions set them and the masked copies read them.
namespace fieldmask {

// Text: the font fields one bit each (the textattr bits 0x1 .. 0x800).
inline constexpr std::uint32_t kFit = 0x1, kFace = 0x2, kFullFace = 0x4, kStyle = 0x8, kSize = 0x10,
                               kEffect = 0x20, kUnderline = 0x40, kStrike = 0x80, kHorizontal = 0x100,
                               kVertical = 0x200, kReverse = 0x400, kCharSet = 0x800, kFontFields = 0xFFF;
// Serial numbering fields (display, text and barcode): on, replacement, start, increment, zeros, digits,
// prompt.
inline constexpr std::uint32_t kSerialOn = 0x1000, kSerialReplace = 0x2000, kSerialStart = 0x4000,
                               kSerialIncrement = 0x8000, kSerialZeros = 0x10000, kSerialDigits = 0x20000,
                               kSerialPrompt = 0x40000;
// Postal barcode fields of a text (display).
inline constexpr std::uint32_t kPostalLink = 0x80000, kPostalPosition = 0x100000, kPostalType = 0x200000,
                               kPostalMailer = 0x400000, kPostalSerial = 0x800000,
                               kPostalIdentifier = 0x1000000, kPostalService = 0x2000000;
// High word of a text: the two groups, copied whole.
inline constexpr std::uint32_t kTextSerialGroup = 0x1000, kTextPostalGroup = 0x2000;

// Barcode display bits, low word.
inline constexpr std::uint32_t kSymbology = 0x4000000, kBarHeight = 0x8000000, kData = 0x10000000,
                               kRatio = 0x40000000, kFieldLink = 0x80000000;
// Barcode, high word.
inline constexpr std::uint32_t kShowText = 0x1, kMode = 0x2, kSecurity = 0x4, kBarcodeGroup = 0x4000,
                               kBarcodeSerialGroup = 0x8000, kServiceText = 0x40000, kCountryText = 0x80000,
                               kPostalText = 0x100000, kServiceLink = 0x200000, kCountryLink = 0x400000,
                               kPostalCodeLink = 0x800000;

// Date-time, high word.
inline constexpr std::uint32_t kDateType = 0x8, kDateFormat = 0x10, kUserYear = 0x20, kUserMonth = 0x40,
                               kUserDay = 0x80, kUserHour = 0x100, kUserMinute = 0x200, kDateStyle = 0x400,
                               kDateGroup = 0x10000;

// Address, high word.
inline constexpr std::uint32_t kFontToText = 0x800, kReturnAddress = 0x20000;

// Picture, low word.
inline constexpr std::uint32_t kScaleMode = 0x1, kBorder = 0x2, kTrackSize = 0x4, kSinglePicture = 0x8,
                               kKeepBrightness = 0x10, kBrightness = 0x20, kKeepContrast = 0x40,
                               kContrast = 0x80, kDither = 0x100;

// Drawing, low word.
inline constexpr std::uint32_t kLineType = 0x1, kLineWidth = 0x2, kKeepAspect = 0x4, kAllLines = 0x8,
                               kKeepAspectUnknown = 0x10, kAspectOff = 0x20, kAspectOn = 0x40;

// Frame, low word.
inline constexpr std::uint32_t kFrameName = 0x1, kFrameKeepAspect = 0x2;

// Group, high word: the second common field (y) agrees.
inline constexpr std::uint32_t kGroupPosition = 0x20000000;

} // namespace fieldmask
