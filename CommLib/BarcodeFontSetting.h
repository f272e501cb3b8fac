#pragma once
// The barcode settings of the private device mode: ten 1D slots (BarcodeFontSetting, 25 bytes) and five 2D
// slots (Barcode2DFontSetting, 40 bytes). Callers may also fill one themselves for a barcode command
// (BarcodeData.h). Bytes the record does not name are carried unchanged.

#include "platform/win32/Win32Types.h"

#include <array>
#include <cstddef>
#include <span>

struct ModelDefinition;

struct BarcodeFontSetting {
    static constexpr std::size_t kSize = 25;

    BYTE type = 0;               // 0  barcode type 0 to 14
    BYTE codabarStart = 0;       // 1  CODABAR start character, 0 to 4 for A to E
    BYTE codabarStop = 0;        // 2  CODABAR stop character
    BYTE moduleWidth = 0;        // 3  module width in dots
    BYTE height = 0;             // 4  height in dots
    BYTE hriPosition = 0;        // 5  human-readable text: 0 none, 1 to 3 font A, 4 to 6 font B
    BYTE wideNarrowRatio = 0;    // 6  types 4, 5, 6
    BYTE direction = 0xFF;       // 12 barcode direction value (1D 6A n), 0xFF: not sent ("rotation")
    BYTE hexInput = 0;           // 13 data given as hexadecimal text
    BYTE defaultModuleWidth = 0; // 19 copy of the module width at default time
    std::array<BYTE, kSize> carried{};

    static BarcodeFontSetting read(std::span<const BYTE, kSize> bytes);
    void write(std::span<BYTE, kSize> bytes) const;
};

struct Barcode2DFontSetting {
    static constexpr std::size_t kSize = 40;

    BYTE type = 0;              // 0  2D type 0 to 7
    BYTE qrModel = 0;           // 1
    BYTE qrVersion = 0;         // 2  0 automatic
    BYTE mode = 0;              // 3  QR mode letter, MaxiCode mode, Aztec kind
    BYTE errorCorrection = 0;   // 4
    BYTE columns = 0;           // 5  columns or layers
    BYTE rows = 0;              // 6
    BYTE moduleSize = 0;        // 7
    BYTE rowHeight = 0;         // 8  row height or width value
    BYTE dataMatrixRows = 0;    // 9
    BYTE dataMatrixColumns = 0; // 10
    BYTE direction = 0xFF;      // 16 barcode direction value, 0xFF: not sent
    BYTE hexInput = 0;          // 17
    BYTE maxModuleSize = 0;     // 23 the model's largest module size
    BYTE maxPdf417Width = 0;    // 24 the model's largest PDF417 module width
    DWORD maxDataLength = 0;    // 28 the model's largest data length (the QR data limit)
    std::array<BYTE, kSize> carried{};

    static Barcode2DFontSetting read(std::span<const BYTE, kSize> bytes);
    void write(std::span<BYTE, kSize> bytes) const;
};

// Defaults of slot number n (1D: 0 to 14, 2D: 0 to 7) for a model. 0, or 87 for a null slot or model or a
// number out of range (the 2D form still sets its common fields first).
DWORD SetDefaultBarcodeFont(DWORD n, BarcodeFontSetting* slot, const ModelDefinition* model);
DWORD SetDefaultBarcode2DFont(DWORD n, Barcode2DFontSetting* slot, const ModelDefinition* model);

// The least height of a 1D type at a module width: width x 33, 13, 10 or 34 (kept to a byte) for the GS1
// DataBar types 11 to 14, else 1.
BYTE LeastBarcodeHeight(BYTE type, BYTE moduleWidth);
