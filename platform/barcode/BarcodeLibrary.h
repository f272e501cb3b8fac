#pragma once
// The barcode library's calls as the label model makes them, over zint. A handle collects the data, the
// symbology (the library's own type numbers) and the look; BCCreate encodes; BCGetEnhMetaFile hands out the
// symbol as a vector picture (BarcodePicture) laid out in the caller's rectangle. Every call returns 0 or one
// of the BC_ERROR_* codes below; data the symbology cannot carry is refused, never drawn as another symbol.

#include "platform/barcode/BarcodePicture.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <memory>

using BCERR = std::int32_t;

struct BarcodeHandle;
using HBARCODE = BarcodeHandle*;

inline constexpr BCERR BC_OK = 0;
inline constexpr BCERR BC_ERROR_INVALID_HANDLE = 0xBC0001;
inline constexpr BCERR BC_ERROR_NO_MEMORY = 0xBC0002;
inline constexpr BCERR BC_ERROR_INVALID_ARGUMENT = 0xBC0003; // a value outside the call's range
inline constexpr BCERR BC_ERROR_UNKNOWN_TYPE = 0xBC0004;     // a type number this library does not draw
inline constexpr BCERR BC_ERROR_INVALID_DATA = 0xBC0005;     // a character outside the symbology
inline constexpr BCERR BC_ERROR_INVALID_LENGTH = 0xBC0006;   // too short, too long or a length it has not
inline constexpr BCERR BC_ERROR_INVALID_CHECK_DIGIT = 0xBC0007;
inline constexpr BCERR BC_ERROR_INVALID_OPTION = 0xBC0008; // a 2D option the symbology or its data refuses
inline constexpr BCERR BC_ERROR_NO_DATA = 0xBC0009;
inline constexpr BCERR BC_ERROR_NOT_CREATED = 0xBC000A; // size or picture asked for before BCCreate
inline constexpr BCERR BC_ERROR_ENCODING = 0xBC000B;    // the encoder failed for another reason
inline constexpr BCERR BC_ERROR_INVALID_FORMAT = 0xBC000C;

// Library type numbers the label model uses.
inline constexpr std::int32_t BC_TYPE_2OF5_INTERLEAVED = 3;
inline constexpr std::int32_t BC_TYPE_CODE39 = 8;
inline constexpr std::int32_t BC_TYPE_EAN8 = 10;
inline constexpr std::int32_t BC_TYPE_EAN13 = 13;
inline constexpr std::int32_t BC_TYPE_EAN128 = 16;
inline constexpr std::int32_t BC_TYPE_CODABAR = 18;
inline constexpr std::int32_t BC_TYPE_CODE128 = 20;
inline constexpr std::int32_t BC_TYPE_DATABAR = 29;
inline constexpr std::int32_t BC_TYPE_DATABAR_LIMITED = 30;
inline constexpr std::int32_t BC_TYPE_DATABAR_EXPANDED = 31;
inline constexpr std::int32_t BC_TYPE_UPCA = 34;
inline constexpr std::int32_t BC_TYPE_UPCE = 37;
inline constexpr std::int32_t BC_TYPE_POSTNET5 = 40;  // 5 digits
inline constexpr std::int32_t BC_TYPE_POSTNET6 = 41;  // 5 digits and their check digit
inline constexpr std::int32_t BC_TYPE_POSTNET9 = 42;  // 9 digits
inline constexpr std::int32_t BC_TYPE_POSTNET10 = 43; // 9 digits and their check digit
inline constexpr std::int32_t BC_TYPE_POSTNET11 = 44; // 11 digits
inline constexpr std::int32_t BC_TYPE_POSTNET12 = 45; // 11 digits and their check digit
inline constexpr std::int32_t BC_TYPE_PDF417 = 55;
inline constexpr std::int32_t BC_TYPE_MAXICODE = 57;
inline constexpr std::int32_t BC_TYPE_QRCODE = 58;
inline constexpr std::int32_t BC_TYPE_AUSPOST_CUSTOM = 63; // 8-digit delivery point id
inline constexpr std::int32_t BC_TYPE_AUSPOST_CUSTOM2 =
    64; // id and 5 letters/digits or 8 digits of customer data
inline constexpr std::int32_t BC_TYPE_AUSPOST_CUSTOM3 = 65; // id and 10 letters/digits or 15 digits
inline constexpr std::int32_t BC_TYPE_AUSPOST_REPLY = 66;
inline constexpr std::int32_t BC_TYPE_AUSPOST_ROUTING = 67;
inline constexpr std::int32_t BC_TYPE_AUSPOST_REDIRECT = 68;
inline constexpr std::int32_t BC_TYPE_RM4SCC = 70;
inline constexpr std::int32_t BC_TYPE_DATAMATRIX = 71;
inline constexpr std::int32_t BC_TYPE_JAPAN_POST = 76;
inline constexpr std::int32_t BC_TYPE_DATABAR_TRUNCATED = 78;
inline constexpr std::int32_t BC_TYPE_DATABAR_STACKED = 79;
inline constexpr std::int32_t BC_TYPE_DATABAR_STACKED_OMNI = 80;
inline constexpr std::int32_t BC_TYPE_DATABAR_EXPANDED_STACKED = 81;
inline constexpr std::int32_t BC_TYPE_USPS_INTELLIGENT_MAIL = 85;
inline constexpr std::int32_t BC_TYPE_KIX = 90;
inline constexpr std::int32_t BC_TYPE_DPD = 96;

// Composite components of the GS1 DataBar types; the 2D part follows the linear data after a '|'.
inline constexpr std::int32_t BC_COMPOSITE_NONE = 0;
inline constexpr std::int32_t BC_COMPOSITE_AUTO = 1;
inline constexpr std::int32_t BC_COMPOSITE_CC_A = 2;
inline constexpr std::int32_t BC_COMPOSITE_CC_B = 3;
inline constexpr std::int32_t BC_COMPOSITE_CC_C = 4;

// BCGetBarcodeSize units: the rectangle's own units, or thousands of them (callers that keep thousandths
// multiply by 1000 and are back in their units).
inline constexpr std::int32_t BC_SIZE_UNIT_RECT = 0;
inline constexpr std::int32_t BC_SIZE_UNIT_RECT_THOUSANDS = 2;

#pragma GCC visibility push(default)
BCERR BCAlloc(HBARCODE* handle);
BCERR BCFree(HBARCODE handle);

BCERR BCSetTextW(HBARCODE handle, const char16_t* text, std::int32_t length);
BCERR BCSetBCType(HBARCODE handle, std::int32_t type);
// "narrow bar:wide bar:narrow space:wide space", e.g. "1:2.5:1:2.5"; only the two-width symbologies (Code 39,
// Interleaved 2 of 5, Codabar) draw with it, the others keep their fixed widths.
BCERR BCSetRatioW(HBARCODE handle, const char16_t* ratio);
BCERR BCSet2DCompositeComponent(HBARCODE handle, std::int32_t component);
// 0 automatic compaction, 1 binary (the data's UTF-8 bytes as they are).
BCERR BCSet_PDF417_EncodingMode(HBARCODE handle, std::int32_t mode);
// -1 automatic, 0 to 8.
BCERR BCSet_PDF417_ECLevel(HBARCODE handle, std::int32_t level);
// 2 to 6; 0 keeps the default mode 4.
BCERR BCSet_Maxi_Mode(HBARCODE handle, std::int32_t mode);
// The structured carrier message of modes 2 and 3: service class and country code of up to 3 digits each,
// the postal code (mode 2: up to 9 digits; mode 3: up to 6 letters and digits).
BCERR BCSet_Maxi_SCMW(HBARCODE handle, const char16_t* serviceClass, const char16_t* countryCode,
                      const char16_t* postalCode);
BCERR BCSet_DM_Rectangular(HBARCODE handle, std::int32_t rectangular);
// 0 automatic, 1 to 24 the square sizes 10x10 to 144x144, 25 to 30 the rectangular sizes 8x18 to 16x48.
BCERR BCSet_DM_Size(HBARCODE handle, std::int32_t size);
// -1 automatic, 0 no Kanji compaction (text beyond Latin-1 as UTF-8), 1 Kanji (Shift JIS), 2 Chinese (GB
// 2312).
BCERR BCSet_QR_KanjiChineseCompaction(HBARCODE handle, std::int32_t compaction);
// 0 L, 1 M, 2 Q, 3 H.
BCERR BCSet_QR_ECLevel(HBARCODE handle, std::int32_t level);
// 0 the library's own (centred), 1 left, 2 right, 3 centre.
BCERR BCSetTextAlignment(HBARCODE handle, std::int32_t alignment);
BCERR BCSetFontHeight(HBARCODE handle, std::int32_t points);
BCERR BCSetFontNameW(HBARCODE handle, const char16_t* name);
// Any non-zero printText prints the human-readable characters; textAbove 1 puts them above the bars.
BCERR BCSetPrintText(HBARCODE handle, std::int32_t printText, std::int32_t textAbove);
// Only the Japan Post data form "J" is known (for BC_TYPE_JAPAN_POST); null or "" clears the format.
BCERR BCSetFormatA(HBARCODE handle, const char* format);
BCERR BCSetTranslateEsc(HBARCODE handle, std::int32_t translate);
// Checks the data against the symbology (characters, length, given check digits).
BCERR BCCheck(HBARCODE handle);
// Check digits the data does not carry are added when the symbol is encoded; this verifies the rest.
BCERR BCCalcCD(HBARCODE handle);
// Resolution of the caller's units (units per inch); it sizes the human-readable text.
BCERR BCSetDPI(HBARCODE handle, std::int32_t dpiX, std::int32_t dpiY);
BCERR BCCreate(HBARCODE handle);
// Size of the symbol laid out in rect (from its left, top corner); device is reserved and must be 0.
BCERR BCGetBarcodeSize(HBARCODE handle, const RECT* rect, std::int32_t device, std::int32_t unit,
                       double* width, double* height);
// The symbol laid out in a width x height rectangle of the caller's units; the picture belongs to the caller.
BCERR BCGetEnhMetaFile(HBARCODE handle, std::unique_ptr<platform::BarcodePicture>* picture,
                       std::int32_t width, std::int32_t height);

namespace platform {
// The encoder's own text for the last failure of a handle (for logs); empty when there is none.
const char* barcodeErrorText(HBARCODE handle);
} // namespace platform
#pragma GCC visibility pop
