#pragma once
// The plug-in object the driver core creates through the class factory: its 27 interface slots, the
// answers the core takes from it (signature, implemented methods, memory use, hook table), the device
// contexts' COemPDEV, the private device mode and the command callbacks of the printer description.

#include "platform/printdriver/OemInterfaces.h"
#include "platform/printdriver/PluginClassFactory.h"

#include <atomic>

namespace oemuni {

// Live plug-in objects and LockServer locks of the module.
std::atomic<long>& objectCount();
std::atomic<long>& lockCount();

class COemUni2 final : public IPrintOemUni2 {
public:
    COemUni2();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) override;
    HRESULT DevMode(DWORD mode, OEMDMPARAM* param) override;
    HRESULT EnableDriver(DWORD driverVersion, DWORD size, DRVENABLEDATA* ded) override;
    HRESULT DisableDriver() override;
    HRESULT EnablePDEV(PDEVOBJ pdevobj, WCHAR* printerName, ULONG cPatterns, HSURF* phsurfPatterns,
                       ULONG cjGdiInfo, GDIINFO* gdiInfo, ULONG cjDevInfo, DEVINFO* devInfo,
                       DRVENABLEDATA* ded, void** devOem) override;
    HRESULT DisablePDEV(PDEVOBJ pdevobj) override;
    HRESULT ResetPDEV(PDEVOBJ oldDevobj, PDEVOBJ newDevobj) override;
    HRESULT PublishDriverInterface(IUnknown* driver) override;
    HRESULT GetImplementedMethod(const char* methodName) override;
    HRESULT DriverDMS(void* devobj, void* buffer, DWORD size, DWORD* needed) override;
    HRESULT CommandCallback(PDEVOBJ pdevobj, DWORD callbackId, DWORD count, DWORD* params,
                            INT* result) override;
    HRESULT ImageProcessing(PDEVOBJ pdevobj, BYTE* srcBitmap, BITMAPINFOHEADER* header, BYTE* colorTable,
                            DWORD callbackId, IPPARAMS* params, BYTE** resultBits) override;
    HRESULT FilterGraphics(PDEVOBJ pdevobj, BYTE* buffer, DWORD length) override;
    HRESULT Compression(PDEVOBJ pdevobj, BYTE* in, BYTE* out, DWORD inLength, DWORD outLength,
                        INT* result) override;
    HRESULT HalftonePattern(PDEVOBJ pdevobj, BYTE* pattern, DWORD patternX, DWORD patternY,
                            DWORD patternCount, DWORD callbackId, BYTE* resource,
                            DWORD resourceSize) override;
    HRESULT MemoryUsage(PDEVOBJ pdevobj, OEMMEMORYUSAGE* usage) override;
    HRESULT TTYGetInfo(PDEVOBJ pdevobj, DWORD infoIndex, void* output, DWORD size, DWORD* needed) override;
    HRESULT DownloadFontHeader(PDEVOBJ pdevobj, UNIFONTOBJ* font, DWORD* result) override;
    HRESULT DownloadCharGlyph(PDEVOBJ pdevobj, UNIFONTOBJ* font, HGLYPH glyph, DWORD* width,
                              DWORD* result) override;
    HRESULT TTDownloadMethod(PDEVOBJ pdevobj, UNIFONTOBJ* font, DWORD* result) override;
    HRESULT OutputCharStr(PDEVOBJ pdevobj, UNIFONTOBJ* font, DWORD type, DWORD count, void* glyphs) override;
    HRESULT SendFontCmd(PDEVOBJ pdevobj, UNIFONTOBJ* font, FINVOCATION* invocation) override;
    HRESULT TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra,
                            RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin,
                            MIX mix) override;
    HRESULT WritePrinter(PDEVOBJ pdevobj, void* buffer, DWORD size, DWORD* written) override;

private:
    ~COemUni2();
    std::atomic<long> refs_{1};
    IPrintOemDriverUni* driver_ = nullptr;
};

// What the module's class factory makes, counts and logs.
struct OemFactoryTraits {
    using Object = COemUni2;
    static std::atomic<long>& locks() { return lockCount(); }
    static void noInterface();
    static void refused();
    static void releasing(long) {}
};
using COemCF = platform::PluginClassFactory<OemFactoryTraits>;

} // namespace oemuni
