#pragma once
// One logo of the NV image project: its key code in the printer, its name, its three work files and its
// conversion parameters; and the texts in which key codes are shown.

#include <cstdint>
#include <string>

struct NVImageItem {
    std::int32_t KeyNumber = 0; // first key character in bits 0-7, second in bits 8-15; 0: none yet
    std::int32_t ImageSize = 0;
    std::u16string KeyName;
    std::u16string BWFilePath;
    std::u16string GrayFilePath;
    std::u16string FullFilePath;
    std::int32_t PaperFitting = 1;
    std::int32_t LockScale = 1;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::int32_t ScaleX = 100;
    std::int32_t ScaleY = 100;
    std::int32_t Rotate = 0;
    std::int32_t Dither = 1;
    std::int32_t Contrast = 0;
    std::int32_t Lightness = 0;

    friend bool operator==(const NVImageItem&, const NVImageItem&) = default;
};

// The eight conversion values of a new item, in item order: PaperFitting, LockScale, ScaleX, ScaleY, Rotate,
// Dither, Contrast, Lightness.
inline constexpr std::int32_t kNvConversionDefaults[8] = {1, 1, 100, 100, 0, 1, 0, 0};

inline constexpr int kNvImageLimit = 20;

// A reset item: no key, no texts, the eight conversion values given.
NVImageItem NvItemWithDefaults(const std::int32_t* conversion);

// "%c%c" of a key number (up to its first zero character).
std::u16string NvKeyText(std::int32_t keyNumber);
// The key number of a key text's first two characters (low bytes).
std::int32_t NvKeyNumber(std::u16string_view keyText);
// The key display text "12 ( 0x31, 0x32 )" of a key text; one character gets a leading "0".
void Convert_DispHex(std::u16string_view keyText, std::u16string& out);
// The first two characters of a display text read as a decimal number; 0 when none.
std::int32_t Get_Hex_From_DispHex(std::u16string_view displayText);
// A hexadecimal digit's value, 0 for any other character.
std::uint8_t Convert_ChrHex(char c);
// The two key bytes of a display text's parenthesised part; false when it has none.
bool ParseNvDisplayKey(std::u16string_view displayText, std::uint8_t& kc1, std::uint8_t& kc2);
// The display text the printer's two key bytes are shown as.
std::u16string NvDisplayTextOfBytes(std::uint8_t kc1, std::uint8_t kc2);
