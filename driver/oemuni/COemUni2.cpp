#define KBX_LOG_SOURCE ".\\OemUni"
#include "COemUni2.h"

#include "COemPDEV.h"
#include "COutputRaw.h"
#include "CommLib/OEMDevmode.h"
#include "OemHooks.h"
#include "OemLog.h"
#include "platform/spooler/Spooler.h"

#include <cstring>
#include <new>

namespace oemuni {
namespace {

constexpr DWORD kSignature = 0x444E4C55; // "DNLU"
constexpr DWORD kVersion = 4;

const platform::PrinterHandle* printerOf(HANDLE h) {
    return static_cast<const platform::PrinterHandle*>(h);
}

// The rotation rule of a merge: quarter turns become a change of paper orientation, so that a page is always
// rendered at 0 or 180 degrees.
void applyRotationRule(OEMDMPARAM* param, OEMDevmode& dm) {
    const BYTE rotation = dm.paperValue2;
    if (rotation != 1 && rotation != 3)
        return;
    const bool landscapeIn = param->pPublicDMIn && param->pPublicDMIn->dmOrientation == DMORIENT_LANDSCAPE;
    dm.paperValue3 = rotation;
    if (landscapeIn) {
        if (param->pPublicDMOut)
            param->pPublicDMOut->dmOrientation = DMORIENT_PORTRAIT;
        dm.paperValue2 = BYTE((rotation + 1) % 4);
    } else {
        if (param->pPublicDMOut)
            param->pPublicDMOut->dmOrientation = DMORIENT_LANDSCAPE;
        dm.paperValue2 = BYTE(rotation - 1);
    }
}

// The private parts of a DevMode call, as bytes: the input's length is what the buffer size says.
std::span<BYTE, kOEMDevmodeSize> outPart(OEMDMPARAM* param) {
    return std::span<BYTE, kOEMDevmodeSize>(static_cast<BYTE*>(param->pOEMDMOut), kOEMDevmodeSize);
}

} // namespace

std::atomic<long>& objectCount() {
    static std::atomic<long> count{0};
    return count;
}

std::atomic<long>& lockCount() {
    static std::atomic<long> count{0};
    return count;
}

COemUni2::COemUni2() {
    ++objectCount();
}

COemUni2::~COemUni2() {
    OEM_LOG(LOG_INFO, u"[OUT] [ref:%d]", int(refs_.load()));
}

HRESULT COemUni2::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintOemUni2) {
        *ppv = static_cast<IPrintOemUni2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG COemUni2::AddRef() {
    return ULONG(++refs_);
}

ULONG COemUni2::Release() {
    const long left = --refs_;
    if (left == 0) {
        if (driver_) {
            driver_->Release();
            driver_ = nullptr;
        }
        --objectCount();
        delete this;
    }
    return ULONG(left);
}

HRESULT COemUni2::GetInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) {
    if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION)) {
        OEM_LOG(LOG_ERROR, u"Invalid argument.[mode:%lu]", static_cast<unsigned long>(mode));
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    *needed = 4;
    if (!buffer || size < 4) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        OEM_LOG(LOG_ERROR, u"Invalid argument.[size%lu, needed:%lu]", static_cast<unsigned long>(size), 4ul);
        return E_FAIL;
    }
    const DWORD value = mode == OEMGI_GETSIGNATURE ? kSignature : kVersion;
    std::memcpy(buffer, &value, 4);
    OEM_LOG(LOG_INFO, u"[OUT] [ret:%d, mode:%d]", 0, int(mode));
    return S_OK;
}

HRESULT COemUni2::DevMode(DWORD mode, OEMDMPARAM* param) {
    if (!param || mode < OEMDM_SIZE || mode > OEMDM_MERGE) {
        OEM_LOG(LOG_ERROR, u"Invalid argument.[mode:%lu]", static_cast<unsigned long>(mode));
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    if (mode == OEMDM_SIZE) {
        param->cbBufSize = kOEMDevmodeSize;
        return S_OK;
    }
    // The output part must hold a whole private device mode.
    if (!param->pOEMDMOut || param->cbBufSize < kOEMDevmodeSize) {
        OEM_LOG(LOG_ERROR, u"Invalid argument.[mode:%lu]", static_cast<unsigned long>(mode));
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    const platform::PrinterHandle* printer = printerOf(param->hPrinter);
    if (mode == OEMDM_DEFAULT) {
        OEMDevmode dm;
        bSetDefaultOEMDevmode(&dm, printer);
        dm.size = kOEMDevmodeSize;
        dm.signature = kSignature;
        dm.version = kVersion;
        dm.write(outPart(param));
        return S_OK;
    }
    std::optional<OEMDevmode> own =
        OEMDevmode::read(std::span<const BYTE>(static_cast<BYTE*>(param->pOEMDMOut), kOEMDevmodeSize));
    if (!own)
        own = OEMDevmode{};
    const std::span<const BYTE> incoming =
        param->pOEMDMIn ? std::span<const BYTE>(static_cast<const BYTE*>(param->pOEMDMIn), kOEMDevmodeSize)
                        : std::span<const BYTE>();
    MergeOEMDevmode(incoming, &*own, printer);
    if (mode == OEMDM_MERGE) {
        bMakeOEMDevmodeValid(&*own, printer);
        applyRotationRule(param, *own);
    }
    own->write(outPart(param));
    return S_OK;
}

HRESULT COemUni2::EnableDriver(DWORD, DWORD, DRVENABLEDATA* ded) {
    if (!ded)
        return E_FAIL;
    ded->iDriverVersion = PRINTER_OEMINTF_VERSION;
    ded->c = hookCount();
    ded->pdrvfn = const_cast<DRVFN*>(hookTable());
    return S_OK;
}

HRESULT COemUni2::DisableDriver() {
    if (driver_) {
        driver_->Release();
        driver_ = nullptr;
    }
    return S_OK;
}

HRESULT COemUni2::EnablePDEV(PDEVOBJ pdevobj, WCHAR* printerName, ULONG, HSURF*, ULONG, GDIINFO*, ULONG,
                             DEVINFO*, DRVENABLEDATA* ded, void** devOem) {
    if (!devOem)
        return E_FAIL;
    COemPDEV* p = new (std::nothrow) COemPDEV();
    if (!p) {
        OEM_LOG(LOG_ERROR, u"Failed in internal processing.");
        return E_FAIL;
    }
    platform::PrinterInfo info;
    const auto* printer = pdevobj ? printerOf(pdevobj->hPrinter) : nullptr;
    const DWORD e = printer ? platform::getPrinterInfo(*printer, info) : ERROR_INVALID_HANDLE;
    if (e == ERROR_SUCCESS)
        p->driverName = info.driverName.substr(0, 31);
    else
        OEM_LOG(LOG_WARNING, u"Failed get printer information.[win:%lu]", static_cast<unsigned long>(e));
    p->enabledName = e == ERROR_SUCCESS
                         ? info.printerName.substr(0, 519)
                         : std::u16string(printerName ? reinterpret_cast<const char16_t*>(printerName) : u"");
    p->CreateWorkingObjects(pdevobj, p->enabledName.c_str());
    if (ded && ded->pdrvfn)
        for (ULONG i = 0; i < ded->c; ++i)
            if (ded->pdrvfn[i].iFunc < p->drv.size())
                p->drv[ded->pdrvfn[i].iFunc] = ded->pdrvfn[i].pfn;
    *devOem = p;
    return S_OK;
}

HRESULT COemUni2::DisablePDEV(PDEVOBJ pdevobj) {
    if (pdevobj) {
        delete pdevOf(pdevobj);
        pdevobj->pdevOEM = nullptr;
    }
    return S_OK;
}

HRESULT COemUni2::ResetPDEV(PDEVOBJ oldDevobj, PDEVOBJ newDevobj) {
    COemPDEV* from = pdevOf(oldDevobj);
    COemPDEV* to = pdevOf(newDevobj);
    if (!from || !to)
        return S_OK;
    to->startDoc = from->startDoc;
    to->pageNumber = from->pageNumber;
    to->bandOrigin = from->bandOrigin;
    to->dataArea = from->dataArea;
    to->bandSize = from->bandSize;
    to->driverName = from->driverName;
    to->printerName = std::move(from->printerName);
    from->printerName.reset();
    to->preBanding = from->preBanding;
    to->banding = from->banding;
    to->bandIndex = from->bandIndex;
    to->bandCount = from->bandCount;
    to->paperLength = from->paperLength;
    to->scaledPaperLength = from->scaledPaperLength;
    to->scaledPaperWidth = from->scaledPaperWidth;
    return S_OK;
}

HRESULT COemUni2::PublishDriverInterface(IUnknown* driver) {
    if (driver_)
        return S_OK;
    void* got = nullptr;
    const HRESULT hr = driver ? driver->QueryInterface(IID_IPrintOemDriverUni, &got) : E_NOINTERFACE;
    if (FAILED(hr) || !got) {
        driver_ = nullptr;
        OEM_LOG(LOG_ERROR, u"[OUT] [ret:%d(%d)]", int(E_FAIL), int(hr));
        return E_FAIL;
    }
    driver_ = static_cast<IPrintOemDriverUni*>(got);
    return S_OK;
}

HRESULT COemUni2::GetImplementedMethod(const char* name) {
    if (!name)
        return S_FALSE;
    for (const char* m : {"CommandCallback", "FilterGraphics", "GetInfo", "MemoryUsage"})
        if (std::strcmp(name, m) == 0)
            return S_OK;
    return S_FALSE;
}

HRESULT COemUni2::CommandCallback(PDEVOBJ pdevobj, DWORD id, DWORD, DWORD*, INT* result) {
    if (result)
        *result = 0;
    COemPDEV* p = pdevOf(pdevobj);
    switch (id) {
    case 1:
    case 2:
        if (p && p->m_pOutputRaw) {
            p->m_pOutputRaw->outputMode = id;
            p->m_pOutputRaw->imageCount = 1;
        }
        break;
    case 10:
        if (result)
            *result = INT(standardVariable(pdevobj, SVI_DESTX, 0));
        break;
    case 11:
    case 60:
    case 61:
    case 62:
        if (result)
            *result = INT(standardVariable(pdevobj, SVI_DESTY, 0));
        break;
    default:
        break;
    }
    return S_OK;
}

HRESULT COemUni2::FilterGraphics(PDEVOBJ pdevobj, BYTE* buffer, DWORD length) {
    COemPDEV* p = pdevOf(pdevobj);
    if (p && p->m_pOutputRaw)
        p->m_pOutputRaw->SavePageImage(buffer, length);
    return S_OK;
}

HRESULT COemUni2::MemoryUsage(PDEVOBJ, OEMMEMORYUSAGE* usage) {
    if (usage) {
        usage->dwFixedMemoryUsage = 0;
        usage->dwPercentMemoryUsage = 50;
        usage->dwMaxBandSize = 0x200000;
    }
    return S_OK;
}

HRESULT COemUni2::DriverDMS(void*, void*, DWORD, DWORD*) {
    return E_NOTIMPL;
}
HRESULT COemUni2::ImageProcessing(PDEVOBJ, BYTE*, BITMAPINFOHEADER*, BYTE*, DWORD, IPPARAMS*, BYTE**) {
    return E_NOTIMPL;
}
HRESULT COemUni2::Compression(PDEVOBJ, BYTE*, BYTE*, DWORD, DWORD, INT*) {
    return E_NOTIMPL;
}
HRESULT COemUni2::HalftonePattern(PDEVOBJ, BYTE*, DWORD, DWORD, DWORD, DWORD, BYTE*, DWORD) {
    return E_NOTIMPL;
}
HRESULT COemUni2::TTYGetInfo(PDEVOBJ, DWORD, void*, DWORD, DWORD*) {
    return E_NOTIMPL;
}
HRESULT COemUni2::DownloadFontHeader(PDEVOBJ, UNIFONTOBJ*, DWORD*) {
    return E_NOTIMPL;
}
HRESULT COemUni2::DownloadCharGlyph(PDEVOBJ, UNIFONTOBJ*, HGLYPH, DWORD*, DWORD*) {
    return E_NOTIMPL;
}
HRESULT COemUni2::TTDownloadMethod(PDEVOBJ, UNIFONTOBJ*, DWORD*) {
    return E_NOTIMPL;
}
HRESULT COemUni2::OutputCharStr(PDEVOBJ, UNIFONTOBJ*, DWORD, DWORD, void*) {
    return E_NOTIMPL;
}
HRESULT COemUni2::SendFontCmd(PDEVOBJ, UNIFONTOBJ*, FINVOCATION*) {
    return E_NOTIMPL;
}
HRESULT COemUni2::TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                  POINTL*, MIX) {
    return E_NOTIMPL;
}
HRESULT COemUni2::WritePrinter(PDEVOBJ, void*, DWORD, DWORD*) {
    return E_NOTIMPL;
}

void OemFactoryTraits::noInterface() {
    OEM_LOG(LOG_ERROR, u"Failed in internal processing.");
}

void OemFactoryTraits::refused() {
    OEM_LOG(LOG_ERROR, u"Failed in internal processing.");
}

} // namespace oemuni
