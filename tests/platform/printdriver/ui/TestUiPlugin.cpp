// A UI plug-in written from the published interfaces alone: a private device mode of its own, one OEM item
// (a head-drive choice) with its callback, one document page editing a working copy that reaches the private
// part only at SET_RESULT, one device page, and the printer-initialize event writing printer data. It logs
// every call the core makes, for the tests to read in order.

#include "platform/printdriver/ComObject.h"
#include "platform/printdriver/ui/OemUiInterfaces.h"
#include "platform/spooler/Spooler.h"

#include "TestUiPrivate.h"

#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr DWORD kSignature = 0x54455354; // "TEST"
constexpr DWORD kVersion = 7;
constexpr LONG kMaxDarkness = 15;

std::string g_log;
bool g_refuseLandscape = false;
std::atomic<int> g_objects{0};

void log(const std::string& line) {
    g_log += line;
    g_log += '\n';
}

std::string narrow(const WCHAR* text) {
    std::string out;
    for (; text && *text; ++text)
        out += char(*text);
    return out;
}

WCHAR* copyText(const char16_t* text) {
    const std::size_t n = std::char_traits<char16_t>::length(text);
    auto* out = new WCHAR[n + 1];
    std::memcpy(out, text, (n + 1) * sizeof(WCHAR));
    return out;
}

void setDefaults(TestUiPrivate& p) {
    std::memset(&p, 0, sizeof p);
    p.signature = kSignature;
    p.size = sizeof p;
    p.darkness = 3;
}

// What the document sheet works on from INIT to DESTROY.
struct PageState {
    TestUiPrivate work;
    TestUiPrivate* target; // the core's private part
    DEVMODEW* publicDm;
    bool canChange;
    OEMCUIPPARAM* cui;
};

OEMCUIPPARAM* g_lastCui = nullptr;

class DarknessPage final : public IPropSheetPage {
public:
    DarknessPage(IPropSheetSite* site, QWidget* parent, PageState* state) : site_(site), state_(state) {
        widget_ = new QWidget(parent);
        auto* layout = new QVBoxLayout(widget_);
        spin_ = new QSpinBox;
        spin_->setObjectName("1400");
        spin_->setRange(0, 20); // above 15 the page refuses to apply
        spin_->setValue(int(state->work.darkness));
        spin_->setEnabled(state->canChange);
        layout->addWidget(spin_);
        QObject::connect(spin_, &QSpinBox::valueChanged, widget_, [this](int v) {
            state_->work.darkness = DWORD(v);
            site_->Changed(this);
        });
    }
    QWidget* Widget() override { return widget_; }
    BOOL OnSetActive() override {
        log("page SETACTIVE orientation=" + std::to_string(state_->publicDm->dmOrientation));
        return TRUE;
    }
    BOOL OnKillActive() override {
        log("page KILLACTIVE");
        return TRUE;
    }
    LONG OnApply() override {
        log("page APPLY darkness=" + std::to_string(state_->work.darkness));
        return LONG(state_->work.darkness) > kMaxDarkness ? PSNRET_INVALID : PSNRET_NOERROR;
    }
    void OnReset() override { log("page RESET"); }
    void Release() override {
        log("page RELEASE");
        delete this;
    }

private:
    ~DarknessPage() = default;
    IPropSheetSite* site_;
    PageState* state_;
    QWidget* widget_;
    QSpinBox* spin_;
};

IPropSheetPage* createDarknessPage(IPropSheetSite* site, QWidget* parent, const PROPSHEETPAGEW* page) {
    log("page CREATE title=" + narrow(page->pszTitle) + " template=" + std::to_string(page->templateId));
    return new DarknessPage(site, parent, reinterpret_cast<PageState*>(page->lParam));
}

class DevicePage final : public IPropSheetPage {
public:
    explicit DevicePage(QWidget* parent) {
        widget_ = new QLabel("device", parent);
        widget_->setWindowTitle("Utility");
    }
    QWidget* Widget() override { return widget_; }
    BOOL OnSetActive() override { return TRUE; }
    BOOL OnKillActive() override { return TRUE; }
    LONG OnApply() override {
        log("device APPLY");
        return PSNRET_NOERROR;
    }
    void OnReset() override {}
    void Release() override { delete this; }

private:
    ~DevicePage() = default;
    QWidget* widget_;
};

IPropSheetPage* createDevicePage(IPropSheetSite*, QWidget* parent, const PROPSHEETPAGEW*) {
    return new DevicePage(parent);
}

LONG itemCallback(CPSUICBPARAM* p, OEMCUIPPARAM* cui) {
    switch (p->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
        log("cb SEL_CHANGED pub=" + std::to_string(p->pCurItem->DMPubID) +
            " sel=" + std::to_string(p->pCurItem->Sel) + " old=" + std::to_string(p->OldSel) +
            " items=" + std::to_string(p->cOptItem));
        if (p->pCurItem->DMPubID == DMPUB_ORIENTATION && p->pCurItem->Sel == 1 && g_refuseLandscape) {
            p->pCurItem->Sel = 0; // as a Cancel of the landscape question
            log("cb refused");
        }
        break;
    case CPSUICB_REASON_SETACTIVE:
        log("cb SETACTIVE dlg=" + std::string(p->hDlg ? "yes" : "no"));
        break;
    case CPSUICB_REASON_APPLYNOW: {
        log("cb APPLYNOW");
        auto* target = static_cast<TestUiPrivate*>(cui->pOEMDM);
        for (DWORD i = 0; i < cui->cOEMOptItems; ++i)
            if (cui->pOEMOptItems[i].DMPubID == DMPUB_USER + 1) {
                target->headDrive = DWORD(cui->pOEMOptItems[i].Sel);
                if (auto* state = static_cast<PageState*>(cui->pOEMUserData))
                    state->work.headDrive = target->headDrive;
            }
        break;
    }
    default:
        break;
    }
    return CPSUICB_ACTION_NONE;
}

void fillItem(OEMCUIPPARAM* cui) {
    OPTITEM& item = cui->pOEMOptItems[0];
    item.Level = 1;
    item.pName = copyText(u"Head Drive");
    item.DMPubID = DMPUB_USER + 1;
    item.Sel = LONG(static_cast<TestUiPrivate*>(cui->pOEMDM)->headDrive);
    auto* type = new OPTTYPE{};
    type->cbSize = sizeof *type;
    type->Type = TVOT_COMBOBOX;
    type->Count = 3;
    type->pOptParam = new OPTPARAM[3]{};
    const char16_t* names[] = {u"Specified Value", u"Fixed 2div.", u"Fixed 3div."};
    for (int i = 0; i < 3; ++i) {
        type->pOptParam[i].cbSize = sizeof(OPTPARAM);
        type->pOptParam[i].pData = copyText(names[i]);
    }
    item.pOptType = type;
}

void freeItems(OEMCUIPPARAM* cui) {
    if (!cui || !cui->pOEMOptItems)
        return;
    for (DWORD i = 0; i < cui->cOEMOptItems; ++i) {
        OPTITEM& item = cui->pOEMOptItems[i];
        if (item.pOptType) {
            for (WORD k = 0; k < item.pOptType->Count; ++k)
                delete[] item.pOptType->pOptParam[k].pData;
            delete[] item.pOptType->pOptParam;
            delete item.pOptType;
            item.pOptType = nullptr;
        }
        delete[] item.pName;
        item.pName = nullptr;
    }
}

class TestUi final : public ComObject<IPrintOemUI, IID_IPrintOemUI> {
public:
    TestUi() { ++g_objects; }
    ~TestUi() override {
        log("Release");
        if (driver_)
            driver_->Release();
        --g_objects;
    }

    HRESULT GetInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) override {
        log("GetInfo " + std::to_string(mode));
        if (!needed)
            return E_FAIL;
        *needed = 4;
        if (!buffer || size < 4)
            return E_FAIL;
        const DWORD value = mode == OEMGI_GETSIGNATURE ? kSignature : mode == OEMGI_GETVERSION ? kVersion : 0;
        if (!value)
            return E_FAIL;
        std::memcpy(buffer, &value, 4);
        return S_OK;
    }

    HRESULT DevMode(DWORD mode, OEMDMPARAM* p) override {
        log("DevMode " + std::to_string(mode));
        if (!p)
            return E_FAIL;
        auto* out = static_cast<TestUiPrivate*>(p->pOEMDMOut);
        const auto* in = static_cast<const TestUiPrivate*>(p->pOEMDMIn);
        switch (mode) {
        case OEMDM_SIZE:
            p->cbBufSize = sizeof(TestUiPrivate);
            return S_OK;
        case OEMDM_DEFAULT:
            if (!out || p->cbBufSize < sizeof(TestUiPrivate))
                return E_FAIL;
            setDefaults(*out);
            return S_OK;
        case OEMDM_CONVERT:
        case OEMDM_MERGE:
            if (!out || !in)
                return E_FAIL;
            if (in->signature == kSignature && in->size == sizeof(TestUiPrivate))
                *out = *in;
            if (mode == OEMDM_MERGE && out->darkness > DWORD(kMaxDarkness))
                out->darkness = kMaxDarkness;
            return S_OK;
        default:
            return E_FAIL;
        }
    }

    HRESULT PublishDriverInterface(IUnknown* driver) override {
        log("PublishDriverInterface");
        if (driver_)
            return S_OK;
        void* got = nullptr;
        if (FAILED(driver->QueryInterface(IID_IPrintOemDriverUI, &got)))
            return E_FAIL;
        driver_ = static_cast<IPrintOemDriverUI*>(got);
        return S_OK;
    }

    HRESULT CommonUIProp(DWORD mode, OEMCUIPPARAM* cui) override {
        log("CommonUIProp " + std::to_string(mode) + (cui->pOEMOptItems ? " items" : " count"));
        g_lastCui = cui;
        if (!cui->pOEMOptItems) {
            cui->cOEMOptItems = mode == OEMCUIP_DOCPROP ? 1 : 0;
            return S_OK;
        }
        if (mode != OEMCUIP_DOCPROP)
            return S_OK;
        cui->OEMCUIPCallback = itemCallback;
        fillItem(cui);
        // The paper source list offers its first entry only.
        for (DWORD i = 0; i < cui->cDrvOptItems; ++i)
            if (cui->pDrvOptItems[i].DMPubID == DMPUB_DEFSOURCE && cui->pDrvOptItems[i].pOptType)
                cui->pDrvOptItems[i].pOptType->Count = 1;
        return S_OK;
    }

    HRESULT DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) override {
        if (!info || info->Version != PROPSHEETUI_INFO_VERSION)
            return E_FAIL;
        log("DocumentPropertySheets " + std::to_string(info->Reason));
        switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: {
            const auto* ps = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
            auto* state = new PageState{};
            state->target = static_cast<TestUiPrivate*>(ps->pOEMDM);
            state->work = *state->target;
            state->publicDm = ps->pPublicDM;
            state->canChange = (ps->dwFlags & DM_NOPERMISSION) == 0;
            state->cui = g_lastCui;
            if (g_lastCui)
                g_lastCui->pOEMUserData = state;
            log(std::string("flags user-default=") + ((ps->dwFlags & DM_USER_DEFAULT) ? "1" : "0") +
                " printer=" + narrow(ps->pPrinterName));
            info->UserData = reinterpret_cast<ULONG_PTR>(state);
            PROPSHEETPAGEW page{};
            page.dwSize = sizeof page;
            page.dwFlags = PSP_USETITLE;
            page.templateId = 118;
            page.pszTitle = u"Test Settings";
            page.pfnCreatePage = createDarknessPage;
            page.lParam = reinterpret_cast<LPARAM>(state);
            HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
            info->Result = ULONG_PTR(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                           reinterpret_cast<LPARAM>(handle), 0));
            log("added " + std::string(info->Result ? "yes" : "no"));
            return S_OK;
        }
        case PROPSHEETUI_REASON_SET_RESULT: {
            auto* state = reinterpret_cast<PageState*>(info->UserData);
            const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam);
            if (state && r && r->Result == CPSUI_OK) {
                ++state->work.applyCount;
                *state->target = state->work;
            }
            return S_OK;
        }
        case PROPSHEETUI_REASON_DESTROY: {
            auto* state = reinterpret_cast<PageState*>(info->UserData);
            if (state) {
                freeItems(state->cui);
                if (state->cui)
                    state->cui->pOEMUserData = nullptr;
                delete state;
                info->UserData = 0;
            }
            return S_OK;
        }
        default:
            return S_OK;
        }
    }

    HRESULT DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM) override {
        if (!info || info->Version != PROPSHEETUI_INFO_VERSION)
            return E_FAIL;
        log("DevicePropertySheets " + std::to_string(info->Reason));
        if (info->Reason == PROPSHEETUI_REASON_INIT) {
            PROPSHEETPAGEW page{};
            page.dwSize = sizeof page;
            page.templateId = 121;
            page.pfnCreatePage = createDevicePage;
            info->Result = ULONG_PTR(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                           reinterpret_cast<LPARAM>(&page), 0));
        }
        return S_OK;
    }

    HRESULT DevQueryPrintEx(void*, void*, DEVMODEW*, void*) override { return E_NOTIMPL; }
    HRESULT DeviceCapabilities(void*, HANDLE, WCHAR*, WORD, void*, DEVMODEW*, void*, DWORD, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT UpgradePrinter(DWORD, BYTE*) override { return E_NOTIMPL; }

    HRESULT PrinterEvent(WCHAR* printerName, INT event, DWORD, LPARAM) override {
        log("PrinterEvent " + std::to_string(event) + " " + narrow(printerName));
        if (event != PRINTER_EVENT_INITIALIZE)
            return S_OK;
        platform::PrinterHandle printer;
        if (platform::openPrinter(printerName, printer) != ERROR_SUCCESS)
            return S_OK;
        const char16_t guid[] = u"{00000000-0000-4000-8000-000000000001}";
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(guid);
        platform::setPrinterData(printer, u"UtilityGUID", 1, {bytes, 2 * (sizeof guid / 2 - 1)});
        platform::closePrinter(printer);
        return S_OK;
    }
    HRESULT DriverEvent(DWORD, DWORD, BYTE*, LPARAM) override { return E_NOTIMPL; }
    HRESULT QueryColorProfile(HANDLE, void*, DEVMODEW*, void*, ULONG, void*, ULONG*, FLONG*) override {
        return E_NOTIMPL;
    }
    HRESULT FontInstallerDlgProc(HWND, UINT, std::uintptr_t, LPARAM) override { return E_NOTIMPL; }
    HRESULT UpdateExternalFonts(HANDLE, HANDLE, WCHAR*) override { return E_NOTIMPL; }

private:
    IPrintOemDriverUI* driver_ = nullptr;
};

class Factory final : public ComObject<IClassFactory, IID_IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) TestUi;
        if (!object)
            return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(clsid == CLSID_OEMUI))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) Factory;
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return g_objects == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) const char* KbxTestUiLog() {
    return g_log.c_str();
}

extern "C" __attribute__((visibility("default"))) void KbxTestUiResetLog() {
    g_log.clear();
}

extern "C" __attribute__((visibility("default"))) void KbxTestUiRefuseLandscape(int refuse) {
    g_refuseLandscape = refuse != 0;
}
