#pragma once
// The plain records and constants of the drawing code: logical fonts, text metrics, transforms, pens and
// brushes, with the values their Win32 counterparts carry, so that the drawing classes keep their shape.

#include "platform/win32/Win32Types.h"

#include <cstdint>

struct LOGFONTW {
    LONG lfHeight = 0; // < 0: character (em) height; > 0: cell height; 0: a default size
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0; // 0 default, 400 regular, 700 bold
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[32] = {};
};

// LOGFONTW plus the names the font enumeration reports.
struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[64] = {};
    WCHAR elfStyle[32] = {};
    WCHAR elfScript[32] = {};
};

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmCharSet = 0;
};

struct ABC {
    int abcA = 0;  // left bearing
    UINT abcB = 0; // ink width
    int abcC = 0;  // right bearing
};

// x' = x * eM11 + y * eM21 + eDx, y' = x * eM12 + y * eM22 + eDy.
struct XFORM {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

struct GdiPen {
    int style = 0; // PS_SOLID
    int width = 0; // logical units; 0 = one device pixel whatever the transform
    COLORREF color = 0;
};

struct GdiBrush {
    int style = 0; // BS_SOLID or BS_HOLLOW
    COLORREF color = 0xFFFFFF;
};

namespace gdi {
// Pen styles and end caps (may be combined with one end cap).
inline constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5;
inline constexpr int PS_ENDCAP_ROUND = 0x0000, PS_ENDCAP_SQUARE = 0x0100, PS_ENDCAP_FLAT = 0x0200;
inline constexpr int PS_STYLE_MASK = 0x000F, PS_ENDCAP_MASK = 0x0F00;
inline constexpr int BS_SOLID = 0, BS_HOLLOW = 1;
// Background modes, text alignment, graphics modes, world transform changes.
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
inline constexpr UINT TA_TOP = 0, TA_LEFT = 0, TA_BASELINE = 24, TA_BOTTOM = 8, TA_CENTER = 6, TA_RIGHT = 2;
inline constexpr int GM_COMPATIBLE = 1, GM_ADVANCED = 2;
inline constexpr DWORD MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3;
// Device capabilities.
inline constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, LOGPIXELSX = 88, LOGPIXELSY = 90;
// Stretch modes of the blits.
inline constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
// Raster operations of the blits.
inline constexpr DWORD SRCCOPY = 0x00CC0020, SRCAND = 0x008800C6, SRCPAINT = 0x00EE0086,
                       SRCINVERT = 0x00660046, NOTSRCCOPY = 0x00330008, WHITENESS = 0x00FF0062,
                       BLACKNESS = 0x00000042;
// Font weights, qualities and character sets.
inline constexpr LONG FW_NORMAL = 400, FW_BOLD = 700;
inline constexpr BYTE DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4;
inline constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128,
                      HANGUL_CHARSET = 129, JOHAB_CHARSET = 130, GB2312_CHARSET = 134,
                      CHINESEBIG5_CHARSET = 136, GREEK_CHARSET = 161, TURKISH_CHARSET = 162,
                      VIETNAMESE_CHARSET = 163, HEBREW_CHARSET = 177, ARABIC_CHARSET = 178,
                      BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204, THAI_CHARSET = 222,
                      EASTEUROPE_CHARSET = 238, MAC_CHARSET = 77, OEM_CHARSET = 255;
} // namespace gdi
