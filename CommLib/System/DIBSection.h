#pragma once
// Device-independent bitmap helpers: the information header, gray palettes and the conversion of one pixel
// row between bit depths (1 bit most significant bit first with a set bit lighter, 8-bit gray, 16-bit gray
// little-endian, 24-bit blue-green-red, 48-bit blue-green-red of 16 bits each).

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Types.h"

#include <array>

// A bitmap information header with room for the largest palette (256 entries).
struct BitmapInfo256 {
    BITMAPINFOHEADER bmiHeader;
    std::array<RGBQUAD, 256> bmiColors{};
};

void InitBitmapInfoHeader(BITMAPINFOHEADER* header, LONG width, LONG height, WORD bitsPerPixel, DWORD dpi);

// Fills 2, 16 or 256 gray entries for a header of 1, 4 or 8 bits per pixel (entry i of n: i * 255 / (n - 1));
// other depths get a cleared palette.
void SetGrayPalette(BitmapInfo256* bitmap);

// Converts one row of count pixels. The destination of a 1-bit conversion must be cleared first (bits are
// only set). A gray or colour pixel becomes a set (light) bit when its gray value is above threshold. 0, or
// 87 (with an assertion text) for a pair of depths it does not convert or an in-place conversion to a larger
// depth.
DWORD Convert_Bpp(BYTE* destination, int destinationBpp, const BYTE* source, int sourceBpp, DWORD count,
                  int threshold = 128);
