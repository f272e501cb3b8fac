#pragma once
// The driver core's engine records as a rendering plug-in sees them: the device object with its callbacks,
// surfaces, clip, brush, font and string objects, the device mode, the hook table records with the published
// drawing-call indexes and the function type of every hooked call, and the engine's surface and brush calls.
// These are in-process records (a plug-in is handed pointers to them); only the fields the plug-ins read
// carry meaning, the others are kept for their places.

#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <cstdint>

using HANDLE = void*;
using HSURF = void*;
using HBITMAP = void*;
using DHPDEV = void*;
using DHSURF = void*;
using HDEV = void*;
using FLONG = ULONG;
using MIX = ULONG;
using ROP4 = ULONG;
using HGLYPH = ULONG;
using ULONG_PTR = std::uintptr_t;
using PFN = void (*)();
using HDC = void*;

// The engine's rectangle, point and size have the layouts of the window system's.
using RECTL = RECT;
using POINTL = POINT;
using SIZEL = SIZE;

// DEVMODEW, the public device mode (220 bytes, no padding in its natural layout).
struct DEVMODEW {
    WCHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmPaperSize;
    SHORT dmPaperLength;
    SHORT dmPaperWidth;
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    SHORT dmPrintQuality;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    WCHAR dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEW) == 220, "the public device mode's published size");
inline constexpr WORD kDevModeSize = 220;
inline constexpr SHORT DMORIENT_PORTRAIT = 1;
inline constexpr SHORT DMORIENT_LANDSCAPE = 2;
// dmFields bits of the fields a job sets.
inline constexpr DWORD DM_ORIENTATION = 0x1;
inline constexpr DWORD DM_PAPERSIZE = 0x2;
inline constexpr DWORD DM_PAPERLENGTH = 0x4;
inline constexpr DWORD DM_PAPERWIDTH = 0x8;
inline constexpr DWORD DM_FORMNAME = 0x10000;
inline constexpr SHORT DMPAPER_LETTER = 1;
inline constexpr SHORT DMPAPER_A4 = 9;
inline constexpr SHORT DMPAPER_USER = 256; // the first of the printer description's own forms

struct DEVOBJ;
using PDEVOBJ = DEVOBJ*;

// The core's callbacks in the device object.
struct DRVPROCS {
    DWORD (*DrvWriteSpoolBuf)(PDEVOBJ pdevobj, void* buffer, DWORD size);
    INT (*DrvXMoveTo)(PDEVOBJ pdevobj, INT x, DWORD flags);
    INT (*DrvYMoveTo)(PDEVOBJ pdevobj, INT y, DWORD flags);
    BOOL(*DrvGetDriverSetting)
    (void* driverobj, const char* feature, void* output, DWORD size, DWORD* needed, DWORD* optionsReturned);
    BOOL (*DrvGetStandardVariable)(PDEVOBJ pdevobj, DWORD index, void* buffer, DWORD size, DWORD* needed);
    BOOL (*DrvGetGPDData)(PDEVOBJ pdevobj, DWORD type, void* input, void* buffer, DWORD size, DWORD* needed);
    BOOL(*DrvUniTextOut)
    (struct SURFOBJ*, struct STROBJ*, struct FONTOBJ*, struct CLIPOBJ*, RECTL*, RECTL*, struct BRUSHOBJ*,
     struct BRUSHOBJ*, POINTL*, MIX);
    DWORD (*DrvWriteAbortBuf)(PDEVOBJ pdevobj, void* buffer, DWORD size, DWORD wait);
};

// The device object of one device context. hPrinter is the spooler layer's open printer
// (platform::PrinterHandle*), null for a job without one; hEngine belongs to the core.
struct DEVOBJ {
    DWORD dwSize;
    void* pdevOEM; // what the plug-in's EnablePDEV answered
    HANDLE hEngine;
    HANDLE hPrinter;
    HANDLE hOEM;
    DEVMODEW* pPublicDM;
    void* pOEMDM; // the private part, right after the public one
    const DRVPROCS* pDrvProcs;
};

// Standard variables of DrvGetStandardVariable (4-byte values).
inline constexpr DWORD SVI_NUMDATABYTES = 0;
inline constexpr DWORD SVI_WIDTHINBYTES = 1;
inline constexpr DWORD SVI_HEIGHTINPIXELS = 2;
inline constexpr DWORD SVI_COPIES = 3;
inline constexpr DWORD SVI_PRINTDIRECTION = 4;
inline constexpr DWORD SVI_DESTX = 5;
inline constexpr DWORD SVI_DESTY = 6;
inline constexpr DWORD SVI_PHYSPAPERLENGTH = 15;
inline constexpr DWORD SVI_PHYSPAPERWIDTH = 16;
inline constexpr DWORD SVI_TEXTYRES = 25;
inline constexpr DWORD SVI_TEXTXRES = 26;
inline constexpr DWORD SVI_GRAPHICSYRES = 27;
inline constexpr DWORD SVI_GRAPHICSXRES = 28;
inline constexpr DWORD SVI_PAGENUMBER = 40;

// Surface formats and types.
inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
inline constexpr ULONG STYPE_BITMAP = 0;
inline constexpr ULONG STYPE_DEVICE = 1;
inline constexpr FLONG BMF_TOPDOWN = 0x0001;
inline constexpr FLONG BMF_NOZEROINIT = 0x0002;

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev; // the device object (PDEVOBJ) of the surface's device context
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    void* pvBits;
    void* pvScan0; // the first row
    LONG lDelta;   // bytes from one row to the next (negative for bottom-up)
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};

inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;

struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};

struct BRUSHOBJ {
    ULONG iSolidColor; // an RGB colour (COLORREF); 0xFFFFFFFF for a brush that is not solid
    void* pvRbrush;
    FLONG flColorType;
};

inline constexpr FLONG DEVICE_FONTTYPE = 0x0002;
inline constexpr FLONG TRUETYPE_FONTTYPE = 0x0004;

struct FONTOBJ {
    ULONG iUniq;
    ULONG iFace; // a device face number, 0 for a font the core draws
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize; // points
    void* pvConsumer;
    void* pvProducer;
};

struct GLYPHPOS {
    HGLYPH hg;
    void* pgdf;
    POINTL ptl;
};

inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
inline constexpr FLONG SO_HORIZONTAL = 0x00000002;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000100;

struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;
    WCHAR* pwszOrg;
};

struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
};

// Records the hooked calls pass on without the core reading them.
struct PATHOBJ;
struct XFORMOBJ;
struct LINEATTRS;
struct COLORADJUSTMENT;
struct BLENDOBJ;
struct TRIVERTEX;
struct POINTFIX;
struct IFIMETRICS;
struct GLYPHDATA;
struct GDIINFO;
struct DEVINFO;

// One hooked call: its published index and the function.
struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};

struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};

// The published indexes of the drawing calls a rendering plug-in may hook.
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvDitherColor = 13;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvPaint = 17;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvQueryFont = 26;
inline constexpr ULONG INDEX_DrvQueryFontTree = 27;
inline constexpr ULONG INDEX_DrvQueryFontData = 28;
inline constexpr ULONG INDEX_DrvLineTo = 31;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
inline constexpr ULONG INDEX_DrvFontManagement = 47;
inline constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;
inline constexpr ULONG INDEX_DrvGradientFill = 68;
inline constexpr ULONG INDEX_DrvStretchBltROP = 69;
inline constexpr ULONG INDEX_DrvPlgBlt = 70;
inline constexpr ULONG INDEX_DrvAlphaBlend = 71;
inline constexpr ULONG INDEX_DrvTransparentBlt = 74;
// Every index above, once.
inline constexpr ULONG kHookableIndexes[] = {INDEX_DrvAlphaBlend,
                                             INDEX_DrvBitBlt,
                                             INDEX_DrvCopyBits,
                                             INDEX_DrvDitherColor,
                                             INDEX_DrvFillPath,
                                             INDEX_DrvFontManagement,
                                             INDEX_DrvGetGlyphMode,
                                             INDEX_DrvGradientFill,
                                             INDEX_DrvLineTo,
                                             INDEX_DrvPaint,
                                             INDEX_DrvPlgBlt,
                                             INDEX_DrvQueryAdvanceWidths,
                                             INDEX_DrvQueryFont,
                                             INDEX_DrvQueryFontData,
                                             INDEX_DrvQueryFontTree,
                                             INDEX_DrvRealizeBrush,
                                             INDEX_DrvStretchBlt,
                                             INDEX_DrvStretchBltROP,
                                             INDEX_DrvStrokeAndFillPath,
                                             INDEX_DrvStrokePath,
                                             INDEX_DrvTextOut,
                                             INDEX_DrvTransparentBlt,
                                             INDEX_DrvStartDoc,
                                             INDEX_DrvEndDoc,
                                             INDEX_DrvStartPage,
                                             INDEX_DrvSendPage,
                                             INDEX_DrvStartBanding,
                                             INDEX_DrvNextBand,
                                             INDEX_DrvEscape};
inline constexpr std::size_t kHookableIndexCount = sizeof(kHookableIndexes) / sizeof(kHookableIndexes[0]);
static_assert(kHookableIndexCount == 29);

// The function type of every hooked call.
using PFN_DrvAlphaBlend = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclDst,
                                   RECTL* rclSrc, BLENDOBJ* blend);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* rclTrg, POINTL* ptlSrc, POINTL* ptlMask, BRUSHOBJ* pbo,
                               POINTL* ptlBrush, ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclDst,
                                 POINTL* ptlSrc);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* pul);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* ptlBrushOrg,
                                 MIX mix, FLONG options);
using PFN_DrvFontManagement = ULONG (*)(SURFOBJ* pso, FONTOBJ* pfo, ULONG mode, ULONG cjIn, void* in,
                                        ULONG cjOut, void* out);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV dhpdev, FONTOBJ* pfo);
using PFN_DrvGradientFill = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* vertex,
                                     ULONG nVertex, void* mesh, ULONG nMesh, RECTL* rclExtents,
                                     POINTL* ptlDitherOrg, ULONG mode);
using PFN_DrvLineTo = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                               RECTL* rclBounds, MIX mix);
using PFN_DrvPaint = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* ptlBrushOrg, MIX mix);
using PFN_DrvPlgBlt = BOOL (*)(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               COLORADJUSTMENT* pca, POINTL* ptlBrushOrg, POINTFIX* ptfx, RECTL* rcl,
                               POINTL* ptl, ULONG mode);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG mode, HGLYPH* hg, void* widths,
                                           ULONG count);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* id);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG mode, HGLYPH hg, GLYPHDATA* gd,
                                      void* pv, ULONG size);
using PFN_DrvQueryFontTree = void* (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG mode,
                                       ULONG_PTR* id);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                                     XLATEOBJ* pxlo, ULONG hatch);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   COLORADJUSTMENT* pca, POINTL* ptlHTOrg, RECTL* rclDst, RECTL* rclSrc,
                                   POINTL* ptlMask, ULONG mode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                      COLORADJUSTMENT* pca, POINTL* ptlHTOrg, RECTL* rclDst, RECTL* rclSrc,
                                      POINTL* ptlMask, ULONG mode, BRUSHOBJ* pbo, ROP4 rop4);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                          BRUSHOBJ* pboStroke, LINEATTRS* attrs, BRUSHOBJ* pboFill,
                                          POINTL* ptlBrushOrg, MIX mixFill, FLONG options);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                   POINTL* ptlBrushOrg, LINEATTRS* attrs, MIX mix);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* rclExtra,
                                RECTL* rclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* ptlOrg,
                                MIX mix);
using PFN_DrvTransparentBlt = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                       RECTL* rclDst, RECTL* rclSrc, ULONG transColor, ULONG reserved);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* pso, WCHAR* docName, DWORD jobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* pso, FLONG flags);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvStartBanding = BOOL (*)(SURFOBJ* pso, POINTL* ptl);
using PFN_DrvNextBand = BOOL (*)(SURFOBJ* pso, POINTL* ptl);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* pso, ULONG esc, ULONG cjIn, void* in, ULONG cjOut, void* out);

// Escapes the core answers itself.
inline constexpr ULONG QUERYESCSUPPORT = 8;

// The engine's surface and brush calls, exported by the core for the plug-ins.
extern "C" {
__attribute__((visibility("default"))) HBITMAP EngCreateBitmap(SIZEL size, LONG width, ULONG format,
                                                               FLONG flags, void* bits);
__attribute__((visibility("default"))) SURFOBJ* EngLockSurface(HSURF surface);
__attribute__((visibility("default"))) void EngUnlockSurface(SURFOBJ* pso);
__attribute__((visibility("default"))) BOOL EngDeleteSurface(HSURF surface);
__attribute__((visibility("default"))) CLIPOBJ* EngCreateClip();
__attribute__((visibility("default"))) void EngDeleteClip(CLIPOBJ* pco);
__attribute__((visibility("default"))) ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);
// Information contexts of the driver's printers: GetDeviceCaps answers the page of the printer's current job
// for that device mode (HORZRES, PHYSICALWIDTH, ... of RendererHost.h); null when the printer has no job.
__attribute__((visibility("default"))) HDC CreateDCW(const WCHAR* driver, const WCHAR* device,
                                                     const WCHAR* port, const DEVMODEW* devMode);
__attribute__((visibility("default"))) int GetDeviceCaps(HDC dc, int index);
__attribute__((visibility("default"))) BOOL DeleteDC(HDC dc);
}
