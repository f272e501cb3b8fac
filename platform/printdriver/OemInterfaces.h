/*
 * Fixes the binary contract over which the driver core and a separately built plug-in module call
 * each other. The core binds DllGetClassObject by name, asks it for an IClassFactory and has the
 * factory create the plug-in object, which it then drives through IPrintOemUni2.
 * PublishDriverInterface opens the way back: it hands the plug-in an IPrintOemDriverUni to call
 * while it renders. PDEVOBJ is the device handle that runs through most calls in both directions,
 * and errors travel as HRESULT values. Slot order, parameter types and record layouts must match
 * on both sides, since calls go through the virtual table.
 */
#pragma once
// The published interfaces between the printer driver's core and its plug-in modules: COM results and
// identifiers, IUnknown and IClassFactory, the rendering plug-in interface IPrintOemUni2 and the core's
// service interface IPrintOemDriverUni, with their published slot orders. A plug-in module exports
// DllGetClassObject (and DllCanUnloadNow) as C functions and is written against this header alone.
//
// The interfaces are abstract classes whose virtual functions are the slots, in slot order; none has a
// virtual destructor, as an object is only ever destroyed by its own Release.

#include "platform/printdriver/EngineObjects.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

using HRESULT = std::int32_t;
using REFIID = const GUID&;
using REFCLSID = const GUID&;

inline constexpr HRESULT S_OK = 0;
// A success code too: SUCCEEDED(S_FALSE) is true, so a caller that must tell it from S_OK has to
// compare the value itself.
inline constexpr HRESULT S_FALSE = 1;
// The failure codes have the top bit set and don't fit a positive 32-bit int, so they are written
// unsigned and cast. E_FAIL, 0x80004005, becomes -2147467259.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

// Only the sign decides, so a positive result other than S_OK also counts as success.
inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

inline constexpr GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The class id every rendering plug-in is created under.
inline constexpr GUID CLSID_OEMRENDER = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
// The id stands for the exact slot list of the interface: a module asked for this id is called by
// slot position, so the slots below can't be reordered or extended under the same id.
inline constexpr GUID IID_IPrintOemUni2 = {
    0xB91220AC, 0x15CC, 0x4E7A, {0xA2, 0x1E, 0x95, 0x91, 0xF3, 0x4D, 0x6F, 0x6C}};
inline constexpr GUID IID_IPrintOemDriverUni = {
    0xD67EBBF1, 0x78BF, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

// The driver interface version the core hands EnableDriver and expects back.
inline constexpr DWORD PRINTER_OEMINTF_VERSION = 0x00010000;

// GetInfo modes.
inline constexpr DWORD OEMGI_GETSIGNATURE = 1;
inline constexpr DWORD OEMGI_GETINTERFACEVERSION = 2;
// Read through readPluginInfo, like the signature: the plug-in must fill four bytes and report
// exactly 4 as needed, or binding ends with ERROR_BAD_DRIVER.
inline constexpr DWORD OEMGI_GETVERSION = 3;

// DevMode modes.
inline constexpr DWORD OEMDM_SIZE = 1;
inline constexpr DWORD OEMDM_DEFAULT = 2;
inline constexpr DWORD OEMDM_CONVERT = 3;
inline constexpr DWORD OEMDM_MERGE = 4;

// The parameter record of DevMode.
struct OEMDMPARAM {
    // The record is shared by address across the module boundary, so the order and width of its
    // fields are part of the contract.
    DWORD cbSize;
    void* pdriverobj;
    HANDLE hPrinter;
    HANDLE hModule;
    DEVMODEW* pPublicDMIn;
    DEVMODEW* pPublicDMOut;
    void* pOEMDMIn;
    void* pOEMDMOut;
    DWORD cbBufSize;
};

// The plug-in's memory needs, which size the core's bands.
struct OEMMEMORYUSAGE {
    DWORD dwFixedMemoryUsage;
    DWORD dwPercentMemoryUsage;
    DWORD dwMaxBandSize;
};

// Declared but not defined, since the interfaces only pass pointers to them; code that reads their
// fields needs the full definitions.
struct IPPARAMS;
struct UNIFONTOBJ;
struct FINVOCATION;

// Takes slots 0 to 2 of every interface here, which is why the derived interfaces start at slot 3.
class IUnknown {
public:
    // A successful call hands out a counted reference that the caller must Release.
    // PluginClassFactory sets *ppv to null when it doesn't know the id.
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    // Returns the count that is left. After giving up its own reference a caller must not use the
    // pointer again, as the object may be gone.
    virtual ULONG Release() = 0;

protected:
    // Being protected, it makes delete through an interface pointer a compile error, which leaves
    // Release as the way to end an object.
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    // outer is for aggregation and is null in the core's call; PluginClassFactory answers
    // CLASS_E_NOAGGREGATION to anything else.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The rendering plug-in: slots 3 to 26 in the published order.
class IPrintOemUni2 : public IUnknown {
public:
    // needed reports the size of the answer apart from the result code, and readPluginInfo checks
    // both.
    virtual HRESULT GetInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) = 0;
    virtual HRESULT DevMode(DWORD mode, OEMDMPARAM* param) = 0;
    virtual HRESULT EnableDriver(DWORD driverVersion, DWORD size, DRVENABLEDATA* ded) = 0;
    virtual HRESULT DisableDriver() = 0;
    // Must be balanced by DisablePDEV once it has succeeded; the RenderJob destructor makes that
    // call under its pdevEnabled flag.
    virtual HRESULT EnablePDEV(PDEVOBJ pdevobj, WCHAR* printerName, ULONG cPatterns, HSURF* phsurfPatterns,
                               ULONG cjGdiInfo, GDIINFO* gdiInfo, ULONG cjDevInfo, DEVINFO* devInfo,
                               DRVENABLEDATA* ded, void** devOem) = 0;
    virtual HRESULT DisablePDEV(PDEVOBJ pdevobj) = 0;
    virtual HRESULT ResetPDEV(PDEVOBJ oldDevobj, PDEVOBJ newDevobj) = 0;
    // Called by bindPlugin after the signature and version have been read, so a plug-in can't
    // count on the services during GetInfo.
    virtual HRESULT PublishDriverInterface(IUnknown* driver) = 0;
    virtual HRESULT GetImplementedMethod(const char* methodName) = 0;
    virtual HRESULT DriverDMS(void* devobj, void* buffer, DWORD size, DWORD* needed) = 0;
    virtual HRESULT CommandCallback(PDEVOBJ pdevobj, DWORD callbackId, DWORD count, DWORD* params,
                                    INT* result) = 0;
    virtual HRESULT ImageProcessing(PDEVOBJ pdevobj, BYTE* srcBitmap, BITMAPINFOHEADER* header,
                                    BYTE* colorTable, DWORD callbackId, IPPARAMS* params,
                                    BYTE** resultBits) = 0;
    // Carries only bytes and a length. The shape and position of the block are not in the
    // arguments: dumpBand leaves them in the job's state before it calls.
    virtual HRESULT FilterGraphics(PDEVOBJ pdevobj, BYTE* buffer, DWORD length) = 0;
    virtual HRESULT Compression(PDEVOBJ pdevobj, BYTE* in, BYTE* out, DWORD inLength, DWORD outLength,
                                INT* result) = 0;
    virtual HRESULT HalftonePattern(PDEVOBJ pdevobj, BYTE* pattern, DWORD patternX, DWORD patternY,
                                    DWORD patternCount, DWORD callbackId, BYTE* resource,
                                    DWORD resourceSize) = 0;
    virtual HRESULT MemoryUsage(PDEVOBJ pdevobj, OEMMEMORYUSAGE* usage) = 0;
    virtual HRESULT TTYGetInfo(PDEVOBJ pdevobj, DWORD infoIndex, void* output, DWORD size, DWORD* needed) = 0;
    virtual HRESULT DownloadFontHeader(PDEVOBJ pdevobj, UNIFONTOBJ* font, DWORD* result) = 0;
    virtual HRESULT DownloadCharGlyph(PDEVOBJ pdevobj, UNIFONTOBJ* font, HGLYPH glyph, DWORD* width,
                                      DWORD* result) = 0;
    virtual HRESULT TTDownloadMethod(PDEVOBJ pdevobj, UNIFONTOBJ* font, DWORD* result) = 0;
    virtual HRESULT OutputCharStr(PDEVOBJ pdevobj, UNIFONTOBJ* font, DWORD type, DWORD count,
                                  void* glyphs) = 0;
    virtual HRESULT SendFontCmd(PDEVOBJ pdevobj, UNIFONTOBJ* font, FINVOCATION* invocation) = 0;
    virtual HRESULT TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra,
                                    RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin,
                                    MIX mix) = 0;
    virtual HRESULT WritePrinter(PDEVOBJ pdevobj, void* buffer, DWORD size, DWORD* written) = 0;

protected:
    ~IPrintOemUni2() = default;
};

// The core's service interface that PublishDriverInterface hands the plug-in.
class IPrintOemDriverUni : public IUnknown {
public:
    // PluginBinding releases the plug-in before this services object, so the plug-in can still
    // reach it during its own last Release.
    virtual HRESULT DrvGetDriverSetting(void* driverobj, const char* feature, void* output, DWORD size,
                                        DWORD* needed, DWORD* optionsReturned) = 0;
    virtual HRESULT DrvWriteSpoolBuf(PDEVOBJ pdevobj, void* buffer, DWORD size, DWORD* written) = 0;
    virtual HRESULT DrvXMoveTo(PDEVOBJ pdevobj, INT x, DWORD flags, INT* result) = 0;
    virtual HRESULT DrvYMoveTo(PDEVOBJ pdevobj, INT y, DWORD flags, INT* result) = 0;
    virtual HRESULT DrvGetStandardVariable(PDEVOBJ pdevobj, DWORD index, void* buffer, DWORD size,
                                           DWORD* needed) = 0;
    virtual HRESULT DrvGetGPDData(PDEVOBJ pdevobj, DWORD type, void* input, void* buffer, DWORD size,
                                  DWORD* needed) = 0;
    // Takes the same parameters in the same order as TextOutAsBitmap, so a plug-in can pass a text
    // call on unchanged.
    virtual HRESULT DrvUniTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra,
                                  RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin,
                                  MIX mix) = 0;
    virtual HRESULT DrvWriteAbortBuf(PDEVOBJ pdevobj, void* buffer, DWORD size, DWORD wait) = 0;

protected:
    ~IPrintOemDriverUni() = default;
};

extern "C" {
// The plug-in module's exports, bound by name.
using DllGetClassObjectProc = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);
using DllCanUnloadNowProc = HRESULT (*)();
}
