#pragma once
// The UI plug-in object the driver core creates through the module's class factory, its class factory and
// the module-wide counts that decide when the module may be unloaded.

#include "DocPageState.h"

#include "platform/printdriver/PluginClassFactory.h"

#include <atomic>

// The record through which the object hands the property sheets to the page builders; the Utility page gets
// its address as its parameter.
using OEMUIPageContext = DevicePageRecord;

// Live plug-in objects and LockServer locks of the module.
std::atomic<long>& OemUiObjectCount();
std::atomic<long>& OemUiLockCount();

// What the module's pages and dialogs are made from (PROPSHEETPAGEW::hInstance).
HANDLE OemUiModuleInstance();

class IWaterMarkUI final : public IPrintOemUI {
public:
    IWaterMarkUI();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) override;
    HRESULT DevMode(DWORD mode, OEMDMPARAM* param) override;
    HRESULT PublishDriverInterface(IUnknown* driver) override;
    HRESULT CommonUIProp(DWORD mode, OEMCUIPPARAM* param) override;
    HRESULT DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) override;
    HRESULT DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) override;
    HRESULT DevQueryPrintEx(void* poemuiobj, void* info, DEVMODEW* publicDm, void* oemDm) override;
    HRESULT DeviceCapabilities(void* poemuiobj, HANDLE printer, WCHAR* deviceName, WORD capability,
                               void* output, DEVMODEW* publicDm, void* oemDm, DWORD oldResult,
                               DWORD* result) override;
    HRESULT UpgradePrinter(DWORD level, BYTE* driverUpgradeInfo) override;
    HRESULT PrinterEvent(WCHAR* printerName, INT driverEvent, DWORD flags, LPARAM lParam) override;
    HRESULT DriverEvent(DWORD driverEvent, DWORD level, BYTE* driverInfo, LPARAM lParam) override;
    HRESULT QueryColorProfile(HANDLE printer, void* poemuiobj, DEVMODEW* publicDm, void* oemDm,
                              ULONG queryMode, void* profileData, ULONG* profileSize,
                              FLONG* profileFlags) override;
    HRESULT FontInstallerDlgProc(HWND dlg, UINT message, std::uintptr_t wParam, LPARAM lParam) override;
    HRESULT UpdateExternalFonts(HANDLE printer, HANDLE heap, WCHAR* cartridges) override;

    const OEMUIPageContext& pageContext() const { return context_; }
    IPrintOemDriverUI* driverInterface() const { return driver_; }

private:
    ~IWaterMarkUI();
    std::atomic<long> refs_{1};
    IPrintOemDriverUI* driver_ = nullptr;
    OEMUIPageContext context_;
};

// What the module's class factory makes, counts and logs.
struct OemUiFactoryTraits {
    using Object = IWaterMarkUI;
    static std::atomic<long>& locks() { return OemUiLockCount(); }
    static void noInterface();
    static void refused() {}
    static void releasing(long refs);
};
using IOemCF = platform::PluginClassFactory<OemUiFactoryTraits>;

// The module's class object (DllGetClassObject without the module's export wrapper).
HRESULT OemUiGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
// S_FALSE while a plug-in object lives or a lock is held, else S_OK.
HRESULT OemUiCanUnloadNow();
