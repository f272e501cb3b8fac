// Implements the COM object through which the printer driver core reaches this plug-in's property
// pages and private device mode. GetInfo and DevMode answer on the spot, while the property sheet
// methods forward to page builders, giving them the shared context_ record and the driver's helper
// interface. That helper is null until PublishDriverInterface has succeeded, so it has to be
// published before the sheets are built if they are to have it. The object lives by its own
// reference count; separate module-wide counts of objects and locks decide whether the module may
// unload.
#define KBX_LOG_SOURCE ".\\driver\\oemui\\wmarkui"
#include "IWaterMarkUI.h"

#include "OemUiLog.h"
#include "PropertySheetEntry.h"

#include <cstring>
#include <new>

// Every operation's exit line, with its result.
#define UI_RETURN(result)                                                                                    \
    do {                                                                                                     \
        const auto returned_ = (result);                                                                     \
        UI_LOG_RET(returned_);                                                                               \
        return returned_;                                                                                    \
    } while (0)

namespace {

constexpr DWORD kSignature = kOEMDevmodeSignature; // "DNLU", as the private device mode's
constexpr DWORD kVersion = 4;
constexpr DWORD kRequestNotSupported = 50;

HANDLE allBitsSet() {
    return reinterpret_cast<HANDLE>(~std::uintptr_t(0));
}

const platform::PrinterHandle* printerOf(HANDLE h) {
    return static_cast<const platform::PrinterHandle*>(h);
}

// The HRESULT is a plain E_FAIL; the reason travels in the thread's last error.
HRESULT invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
}

// The operations the plug-in does not implement, each under its own name.
HRESULT notImplemented(const char* function) {
    // The line number logged is this helper's own, so the function name alone tells which
    // operation was called.
    OutputLogEx(LOG_TRACE, nullptr, function, KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),
                commlib::logThreadId(), u"[IN] ");
    OutputLogEx(LOG_TRACE, nullptr, function, KBX_LOG_SOURCE, __LINE__, commlib::logProcessId(),
                commlib::logThreadId(), u"[OUT] [ret:%d]", static_cast<int>(E_NOTIMPL));
    return E_NOTIMPL;
}

} // namespace

std::atomic<long>& OemUiObjectCount() {
    // A local static is built at first use, so the count is ready even for code that runs while
    // globals are being constructed.
    static std::atomic<long> count{0};
    return count;
}

std::atomic<long>& OemUiLockCount() {
    static std::atomic<long> count{0};
    return count;
}

HANDLE OemUiModuleInstance() {
    // Only the address matters: it is non-null, unique in the process and constant while the
    // module is loaded. Nothing is read through it.
    static const char instance = 0;
    return const_cast<char*>(&instance);
}

IWaterMarkUI::IWaterMarkUI() {
    // The handle and the page value start as all bits set and -1, so a test against null or zero
    // does not show that they are unset.
    context_.hComPropSheet = allBitsSet();
    context_.addedPage = -1;
    ++OemUiObjectCount();
}

// Does no cleanup: the helper interface and the module's object count are given up in Release,
// which is where the object is deleted.
IWaterMarkUI::~IWaterMarkUI() = default;

HRESULT IWaterMarkUI::QueryInterface(REFIID riid, void** ppv) {
    UI_LOG_IN();
    if (!ppv)
        UI_RETURN(E_POINTER);
    // Both interfaces get the same pointer, and the reference added for it belongs to the caller.
    if (riid == IID_IUnknown || riid == IID_IPrintOemUI) {
        *ppv = static_cast<IPrintOemUI*>(this);
        UI_LOG(LOG_DEBUG,
               riid == IID_IUnknown ? u"Return pointer to IUnknown." : u"Return pointer to IPrintOemUI.");
        AddRef();
        UI_RETURN(S_OK);
    }
    *ppv = nullptr;
    UI_RETURN(E_NOINTERFACE);
}

ULONG IWaterMarkUI::AddRef() {
    UI_LOG_IN();
    UI_RETURN(ULONG(++refs_));
}

ULONG IWaterMarkUI::Release() {
    UI_LOG_IN();
    OutputAssertLog(refs_.load() != 0, KBX_LOG_SOURCE, __func__, __LINE__, 0);
    // The new count is kept in a local because the object may be gone by the return line, where no
    // member may be touched.
    const long left = --refs_;
    if (left == 0) {
        if (driver_) {
            driver_->Release();
            driver_ = nullptr;
        }
        --OemUiObjectCount();
        delete this;
    }
    UI_RETURN(ULONG(left));
}

HRESULT IWaterMarkUI::GetInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) {
    UI_LOG_IN();
    if (!needed)
        UI_RETURN(invalid());
    if (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION && mode != OEMGI_GETPUBLISHERINFO) {
        UI_LOG(LOG_ERROR, u"Invalid argument.[mode:%lu]", static_cast<unsigned long>(mode));
        UI_RETURN(invalid());
    }
    *needed = 4;
    // The needed size is already set here, so a caller can pass a null buffer to learn it. A size
    // of 2 fails with ERROR_INSUFFICIENT_BUFFER and 4 in needed.
    if (!buffer || size < 4) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        UI_RETURN(E_FAIL);
    }
    // Reached only with a buffer of at least 4 bytes; a publisher request with a smaller one gets
    // the buffer error above instead.
    if (mode == OEMGI_GETPUBLISHERINFO) {
        *needed = 0;
        SetLastError(kRequestNotSupported);
        UI_RETURN(E_FAIL);
    }
    const DWORD value = mode == OEMGI_GETSIGNATURE ? kSignature : kVersion;
    std::memcpy(buffer, &value, 4);
    UI_RETURN(S_OK);
}

// OEMDM_SIZE needs no buffers and reports the size the other modes require. OEMDM_DEFAULT writes
// fresh defaults, and the remaining modes merge the input into what the output already holds.
HRESULT IWaterMarkUI::DevMode(DWORD mode, OEMDMPARAM* param) {
    UI_LOG_IN();
    if (!param || mode < OEMDM_SIZE || mode > OEMDM_MERGE)
        UI_RETURN(invalid());
    if (mode == OEMDM_SIZE) {
        param->cbBufSize = kOEMDevmodeSize;
        UI_RETURN(S_OK);
    }
    // Nothing is written into an output part that cannot hold a whole private device mode.
    if (!param->pOEMDMOut || param->cbBufSize < kOEMDevmodeSize) {
        UI_LOG(LOG_ERROR, u"Invalid argument.[mode:%lu, size:%lu]", static_cast<unsigned long>(mode),
               static_cast<unsigned long>(param->cbBufSize));
        UI_RETURN(invalid());
    }
    const std::span<BYTE, kOEMDevmodeSize> out(static_cast<BYTE*>(param->pOEMDMOut), kOEMDevmodeSize);
    const platform::PrinterHandle* printer = printerOf(param->hPrinter);
    OEMDevmode dm;
    if (mode == OEMDM_DEFAULT) {
        bSetDefaultOEMDevmode(&dm, printer);
        dm.write(out);
        UI_RETURN(S_OK);
    }
    // The output part is read before it is overwritten: if it holds a readable device mode, that
    // is the base of the merge, otherwise the newly constructed dm is.
    if (std::optional<OEMDevmode> own = OEMDevmode::read(out))
        dm = *own;
    const std::span<const BYTE> incoming =
        param->pOEMDMIn ? std::span<const BYTE>(static_cast<const BYTE*>(param->pOEMDMIn), kOEMDevmodeSize)
                        : std::span<const BYTE>();
    MergeOEMDevmode(incoming, &dm, printer);
    // Only OEMDM_MERGE has the result validated against the printer; a conversion is written as
    // merged.
    if (mode == OEMDM_MERGE)
        bMakeOEMDevmodeValid(&dm, printer);
    dm.write(out);
    UI_RETURN(S_OK);
}

HRESULT IWaterMarkUI::PublishDriverInterface(IUnknown* driver) {
    UI_LOG_IN();
    // The first interface published is kept, and later calls succeed without querying theirs. The
    // reference gained from QueryInterface is held until Release drops it.
    if (driver_)
        UI_RETURN(S_OK);
    void* found = nullptr;
    if (!driver || FAILED(driver->QueryInterface(IID_IPrintOemDriverUI, &found)) || !found) {
        driver_ = nullptr;
        UI_RETURN(E_FAIL);
    }
    driver_ = static_cast<IPrintOemDriverUI*>(found);
    UI_RETURN(S_OK);
}

HRESULT IWaterMarkUI::CommonUIProp(DWORD mode, OEMCUIPPARAM* param) {
    UI_LOG_IN();
    // Keeps the caller's pointer, not a copy, and does so before the mode is checked, so a refused
    // mode replaces the earlier one too.
    context_.commonUiParam = param;
    if (mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP) {
        UI_LOG(LOG_ERROR, u"Invalid argument.[mode:%lu]", static_cast<unsigned long>(mode));
        UI_RETURN(invalid());
    }
    UI_RETURN(hrDocumentPropertyPage(mode, param));
}

HRESULT IWaterMarkUI::DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    UI_LOG_IN();
    // The builder receives the address of a member, so the record is valid only as long as this
    // object lives.
    UI_RETURN(hrOEMDocumentPropertySheets(info, lParam, &context_, driver_));
}

HRESULT IWaterMarkUI::DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    UI_LOG_IN();
    // The device sheets find the helper in the record, whereas the document sheets get it as an
    // argument, so it is stored before the call.
    context_.driverUiHelper = driver_;
    UI_RETURN(hrOEMDevicePropertySheets(info, lParam, &context_));
}

HRESULT IWaterMarkUI::DevQueryPrintEx(void*, void*, DEVMODEW*, void*) {
    return notImplemented("DevQueryPrintEx");
}

HRESULT IWaterMarkUI::DeviceCapabilities(void*, HANDLE, WCHAR*, WORD, void*, DEVMODEW*, void*, DWORD,
                                         DWORD*) {
    // The log shows this name with a trailing W, unlike the method's. The result parameters are
    // left unwritten.
    return notImplemented("DeviceCapabilitiesW");
}

HRESULT IWaterMarkUI::UpgradePrinter(DWORD, BYTE*) {
    return notImplemented("UpgradePrinter");
}

HRESULT IWaterMarkUI::PrinterEvent(WCHAR* printerName, INT driverEvent, DWORD flags, LPARAM lParam) {
    UI_LOG_IN();
    UI_RETURN(hrOEMPrinterEvent(printerName, driverEvent, flags, lParam));
}

HRESULT IWaterMarkUI::DriverEvent(DWORD, DWORD, BYTE*, LPARAM) {
    return notImplemented("DriverEvent");
}

HRESULT IWaterMarkUI::QueryColorProfile(HANDLE, void*, DEVMODEW*, void*, ULONG, void*, ULONG*, FLONG*) {
    return notImplemented("QueryColorProfile");
}

HRESULT IWaterMarkUI::FontInstallerDlgProc(HWND, UINT, std::uintptr_t, LPARAM) {
    return notImplemented("FontInstallerDlgProc");
}

HRESULT IWaterMarkUI::UpdateExternalFonts(HANDLE, HANDLE, WCHAR*) {
    return notImplemented("UpdateExternalFonts");
}

void OemUiFactoryTraits::noInterface() {
    UI_LOG(LOG_WARNING, u"interface not supported.");
}

void OemUiFactoryTraits::releasing(long refs) {
    OutputAssertLog(refs != 0, KBX_LOG_SOURCE, __func__, __LINE__, 0);
}

HRESULT OemUiGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return platform::getPluginClassObject<IOemCF>(
        clsid, CLSID_OEMUI, riid, ppv, [] { UI_LOG(LOG_ERROR, u"Failed in internal processing."); });
}

HRESULT OemUiCanUnloadNow() {
    // Either count alone keeps the module loaded: no objects but one lock still gives S_FALSE.
    return OemUiObjectCount() != 0 || OemUiLockCount() != 0 ? S_FALSE : S_OK;
}
