#pragma once
// The printer's own barcode commands: GetBarcodeCommand turns a 1D or 2D barcode setting and a text into the
// command that makes the printer draw the symbol. Data and settings are tested against the symbology's rules
// first, so that the printer never receives a command it would reject.

#include "BarcodeFontSetting.h"

#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32Types.h"

#include <optional>
#include <string_view>
#include <vector>

// The command for a text as the 1D barcode of p1d when given, else as the 2D barcode of p2d. The printer is
// not used. The settings are not changed (zero fields are completed in a copy). The text is read as
// hexadecimal pairs when the setting's hex flag is set, else converted to the system's ANSI code page.
// Non-zero with the command in *command and its length in *commandSize; 0 on failure with the last error:
// 87 bad arguments or text/ratio settings, 13 data the symbology cannot encode, 24 lengths, widths and
// heights.
BOOL GetBarcodeCommand(const platform::PrinterHandle* printer, const BarcodeFontSetting* p1d,
                       const Barcode2DFontSetting* p2d, const char16_t* text, DWORD textLength,
                       std::vector<BYTE>* command, DWORD* commandSize);
inline BOOL GetBarcodeCommand(const BarcodeFontSetting* p1d, const Barcode2DFontSetting* p2d,
                              const char16_t* text, DWORD textLength, std::vector<BYTE>* command,
                              DWORD* commandSize) {
    return GetBarcodeCommand(nullptr, p1d, p2d, text, textLength, command, commandSize);
}

// 0 or a Win32 error; zero module sizes, heights and widths of the setting are completed with defaults.
DWORD IsValidDataFor1DBarcode(BarcodeFontSetting* setting, const BYTE* data, DWORD length);
DWORD IsValidDataFor2DBarcode(Barcode2DFontSetting* setting, const BYTE* data, DWORD length);

// The symbol values of CODE93 full-ASCII data (at most twice the byte count plus one) and of CODE128 data
// with its "{" codes (at most the byte count plus one); no value for data the symbology cannot take.
std::optional<std::vector<BYTE>> CreateBufCode93(const BYTE* data, DWORD length);
std::optional<std::vector<BYTE>> CreateBufCode128(const BYTE* data, DWORD length);

// Hexadecimal pairs to bytes, high digit first; a non-digit where a pair starts is skipped, a pair whose
// second character is no digit gives nothing.
std::vector<BYTE> HexTextToBytes(std::u16string_view text);

// The type names used in messages ("0 UPC-A", ...); empty for an unknown type.
std::u16string_view BarcodeTypeName(BYTE type);
std::u16string_view Barcode2DTypeName(BYTE type);
