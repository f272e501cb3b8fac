#pragma once
// Image files decoded to pixels, in place of the platform's image codecs: Windows bitmaps (.bmp,
// uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up or top-down) and JPEG (baseline and
// progressive, grey or colour, through libjpeg). The kind comes from the file's first bytes, not its name.

#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

// 24-bit blue-green-red pixels, rows top to bottom, no padding.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Images of more pixels than this are refused (24).
inline constexpr std::uint64_t kMostImagePixels = 16u << 20;

// 0 with the image; 13 for bytes that are no image of these kinds (or a damaged one), 24 for an image too
// large, 14 for no memory.
DWORD decodeImage(std::span<const std::uint8_t> bytes, DecodedImage& image);
// As decodeImage, and 2 for a missing file, 5 for one that may not be read, 30 for a read failure.
DWORD decodeImageFile(const std::filesystem::path& path, DecodedImage& image);

} // namespace platform
#pragma GCC visibility pop
