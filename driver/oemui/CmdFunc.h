#pragma once
// The plug-in's test prints: one RAW spooler document per test, its bytes built here (the watermark tests)
// or by the barcode pages, and the wrappers through which those pages reach the shared barcode command
// builder.

#include "CommLib/BarcodeFontSetting.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

using HANDLE = void*;

// Document names of the test prints.
inline constexpr char16_t kJobNvWatermark[] = u"NV Watermark Test Print";
inline constexpr char16_t kJobImageWatermark[] = u"Image Watermark Test Print";

// The caller's description of an image watermark test.
struct ImageTestInfo {
    std::array<char16_t, 260> path{};
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    std::int32_t printWidth = 0;
    std::int32_t printHeight = 0;
    std::int32_t scale = 0;
};

// One RAW document of one page and one write on the printer handle (a platform::PrinterHandle): 0, 202 when
// the document cannot be started, 107 without a handle. A started document is always ended.
DWORD Send_Cmd(HANDLE printer, std::u16string_view documentName, const BYTE* bytes, DWORD count,
               DWORD* written);

// The bytes of the NV watermark test: initialise, the key code line when info is set, print the NV
// graphics of the key code at 1 x 1, feed 168 dots.
std::vector<BYTE> NvImageTestBytes(BYTE keyCode1, BYTE keyCode2, BOOL info);
DWORD Print_NvImageFunc(HANDLE printer, BYTE keyCode1, BYTE keyCode2, BOOL info);

// The header of the image watermark test (at most 520 bytes; the image itself is the caller's).
std::vector<BYTE> ImageTestHeaderBytes(const ImageTestInfo& info);
DWORD Print_ImgFileHeder(HANDLE printer, const ImageTestInfo& info);

// The barcode command of the 1D setting when given, else of the 2D setting: non-zero with the command; 0
// with the last error (87 when neither setting is given).
BOOL GetBarcodeCommandWrap(HANDLE printer, const BarcodeFontSetting* p1d, const Barcode2DFontSetting* p2d,
                           const char16_t* text, DWORD length, std::vector<BYTE>* command, DWORD* size);
// The byte count of a hexadecimal barcode text.
DWORD StringToHexWrap(std::u16string_view text);

// Text in the system's ANSI code page.
std::string ToAnsi(std::u16string_view text);
