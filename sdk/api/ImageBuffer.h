#pragma once
// The byte buffers that logos and file prints are built in: a 1-bit image of an image file (1 black, rows
// top to bottom, most significant bit leftmost) and the bytes of a text or binary file, each between room
// for a command header and a trailer. Failures return 0 with the thread's last error, normalised to the
// codes the exports report (5, 13, 14, 24, 87, 232; 1006 for anything else).

#include "platform/image/ImageFile.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ImageDimensions {
    std::uint16_t width = 0; // pixels
    std::uint16_t height = 0;
    std::uint16_t rowBytes = 0;
    std::uint16_t heightAgain = 0;
};

// An image file (.bmp or JPEG, over white) in 1 bit per pixel: with option bit 0 clear by error diffusion
// (Burkes weights), else by a threshold of 128. Total size, or 0 with the last error.
std::size_t CreateDataBufFromImageFile(const std::filesystem::path& path, std::vector<BYTE>& buffer,
                                       ImageDimensions& dimensions, std::size_t headerRoom,
                                       std::size_t trailerRoom, BYTE option);
// The pixels of an image already loaded, as above (0 with the last error only for no memory or an image
// too large for the 16-bit dimensions).
std::size_t CreateDataBufFromImage(const platform::DecodedImage& image, std::vector<BYTE>& buffer,
                                   ImageDimensions& dimensions, std::size_t headerRoom,
                                   std::size_t trailerRoom, BYTE option);

// A binary file (headerRoom kBinaryFile: its bytes as they are) or a text file (UTF-8 and UTF-16 with their
// byte-order marks converted to the system's ANSI code page, ended by one zero byte that counts).
inline constexpr std::ptrdiff_t kBinaryFile = -1;
std::size_t CreateDataBufFromFile(const std::filesystem::path& path, std::vector<BYTE>& buffer,
                                  std::ptrdiff_t headerRoom, std::size_t trailerRoom);

// Upper-case hexadecimal text, two digits per byte: 0, or 87 for no data.
DWORD BytesToHexText(const void* data, std::size_t length, std::u16string& text);

// Keeps 5, 13, 14, 24, 87, 232 and 1006; any other code becomes 1006.
void _SetLastError(DWORD code);
