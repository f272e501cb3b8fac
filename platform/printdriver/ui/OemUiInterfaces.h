#pragma once
// The published interfaces between the printer driver's user-interface core and its UI plug-in module: the
// plug-in interfaces IPrintOemUI and IPrintOemUI2 and the core's IPrintOemDriverUI, with their published slot
// orders; the common property sheet's records (PROPSHEETUI_INFO and its reasons, the sheet function and its
// CPSFUNC_ calls, OEMUIPSPARAM, OEMCUIPPARAM with OPTITEM, OPTTYPE and OPTPARAM, the OEM item callback); and
// the property pages. A UI plug-in is written against this header (and OemInterfaces.h) alone.
//
// Pages are Qt widgets. A page description names a creation function instead of a dialog procedure; the
// created page is told the sheet's notifications (PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY, PSN_RESET) as
// calls, and tells its sheet PSM_CHANGED, PSM_UNCHANGED and PSM_PRESSBUTTON as calls on IPropSheetSite.
//
// Controls of the core's own pages carry their control ids as object names ("1232"); the orientation item's
// first control (OPTTYPE::BegCtrlID) is a QGroupBox, the form of a group box of radio buttons, with the
// portrait button 1232 and the landscape button 1233 in it.

#include "platform/printdriver/OemInterfaces.h"

#include <cstdint>

class QWidget;

using HWND = void*;
using LPARAM = std::intptr_t;
using LONG_PTR = std::intptr_t;
using HPROPSHEETPAGE = void*;

inline constexpr GUID CLSID_OEMUI = {
    0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr GUID IID_IPrintOemUI = {
    0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
inline constexpr GUID IID_IPrintOemUI2 = {
    0x292515F9, 0xB54B, 0x489B, {0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E}};
inline constexpr GUID IID_IPrintOemDriverUI = {
    0x92B05D50, 0x78BC, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

inline constexpr DWORD OEMGI_GETPUBLISHERINFO = 4;

// CommonUIProp modes.
inline constexpr DWORD OEMCUIP_DOCPROP = 1;
inline constexpr DWORD OEMCUIP_PRNPROP = 2;

// OEMUIPSPARAM / OEMCUIPPARAM flags.
inline constexpr DWORD DM_NOPERMISSION = 0x20;
inline constexpr DWORD DM_USER_DEFAULT = 0x40;

// Printer events.
inline constexpr INT PRINTER_EVENT_CONFIGURATION_CHANGE = 0;
inline constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
inline constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
inline constexpr INT PRINTER_EVENT_INITIALIZE = 3;
inline constexpr INT PRINTER_EVENT_DELETE = 4;

// Sheet reasons.
inline constexpr WORD PROPSHEETUI_REASON_INIT = 0;
inline constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
inline constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;

// Sheet results.
inline constexpr LONG CPSUI_CANCEL = 0;
inline constexpr LONG CPSUI_OK = 1;

// Calls of the sheet function.
inline constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
inline constexpr UINT CPSFUNC_ADD_PROPSHEETPAGEW = 1;
inline constexpr UINT CPSFUNC_DELETE_HCOMPROPSHEET = 6;
inline constexpr UINT CPSFUNC_SET_HSTARTPAGE = 7;
inline constexpr UINT CPSFUNC_GET_PAGECOUNT = 8;
inline constexpr UINT CPSFUNC_SET_RESULT = 9;

// Item option types.
inline constexpr BYTE TVOT_2STATES = 0;
inline constexpr BYTE TVOT_3STATES = 1;
inline constexpr BYTE TVOT_UDARROW = 2;
inline constexpr BYTE TVOT_TRACKBAR = 3;
inline constexpr BYTE TVOT_SCROLLBAR = 4;
inline constexpr BYTE TVOT_LISTBOX = 5;
inline constexpr BYTE TVOT_COMBOBOX = 6;
inline constexpr BYTE TVOT_EDITBOX = 7;
inline constexpr BYTE TVOT_PUSHBUTTON = 8;
inline constexpr BYTE TVOT_CHKBOX = 9;

inline constexpr DWORD OPTIF_COLLAPSE = 0x1;
inline constexpr DWORD OPTIF_HIDE = 0x2;
inline constexpr DWORD OPTIF_DISABLED = 0x20;

// Public items of the common dialog.
inline constexpr BYTE DMPUB_NONE = 0;
inline constexpr BYTE DMPUB_ORIENTATION = 1;
inline constexpr BYTE DMPUB_SCALE = 2;
inline constexpr BYTE DMPUB_COPIES_COLLATE = 3;
inline constexpr BYTE DMPUB_DEFSOURCE = 4;
inline constexpr BYTE DMPUB_FORMNAME = 9;
inline constexpr BYTE DMPUB_USER = 100;

// Callback reasons and its one action.
inline constexpr WORD CPSUICB_REASON_SEL_CHANGED = 0;
inline constexpr WORD CPSUICB_REASON_APPLYNOW = 6;
inline constexpr WORD CPSUICB_REASON_SETACTIVE = 10;
inline constexpr WORD CPSUICB_REASON_KILLACTIVE = 11;
inline constexpr LONG CPSUICB_ACTION_NONE = 0;

// Results of a page's apply.
inline constexpr LONG PSNRET_NOERROR = 0;
inline constexpr LONG PSNRET_INVALID = 1;

// PSM_PRESSBUTTON buttons.
inline constexpr INT PSBTN_OK = 1;
inline constexpr INT PSBTN_APPLYNOW = 4;
inline constexpr INT PSBTN_CANCEL = 5;

inline constexpr DWORD PSP_USETITLE = 0x8;

// The control ids of the core's orientation controls.
inline constexpr WORD kOrientationGroupId = 1230;
inline constexpr WORD kPortraitButtonId = 1232;
inline constexpr WORD kLandscapeButtonId = 1233;

using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};

struct PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    const WCHAR* pTitle;
    HWND hWndParent;
    HANDLE hInst;
    ULONG_PTR IconID;
};

struct SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LONG_PTR Result;
};

struct OPTPARAM {
    WORD cbSize;
    BYTE Flags;
    BYTE Style;
    WCHAR* pData;
    ULONG_PTR IconID;
    LPARAM lParam;
    ULONG_PTR dwReserved[2];
};

struct OPTTYPE {
    WORD cbSize;
    BYTE Type;
    BYTE Flags;
    WORD Count;
    WORD BegCtrlID;
    OPTPARAM* pOptParam;
    WORD Style;
    WORD wReserved[3];
    ULONG_PTR dwReserved[3];
};

struct OPTITEM {
    WORD cbSize;
    BYTE Level;
    BYTE DlgPageIdx;
    DWORD Flags;
    ULONG_PTR UserData;
    WCHAR* pName;
    LONG Sel;
    void* pExtChkBox;
    OPTTYPE* pOptType;
    DWORD HelpIndex;
    BYTE DMPubID;
    BYTE UserItemID;
    WORD wReserved;
    void* pOIExt;
    ULONG_PTR dwReserved[3];
};

struct CPSUICBPARAM {
    WORD cbSize;
    WORD Reason;
    HWND hDlg;
    OPTITEM* pOptItem;
    WORD cOptItem;
    WORD Flags;
    OPTITEM* pCurItem;
    LONG OldSel;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};

struct OEMCUIPPARAM;
using OEMCUIPCALLBACK = LONG (*)(CPSUICBPARAM* param, OEMCUIPPARAM* oemParam);

// The common items' block: the core's items, the plug-in's items and its callback.
struct OEMCUIPPARAM {
    DWORD cbSize;
    void* poemuiobj;
    HANDLE hPrinter;
    WCHAR* pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    DEVMODEW* pPublicDM;
    void* pOEMDM;
    DWORD dwFlags;
    OPTITEM* pDrvOptItems;
    DWORD cDrvOptItems;
    OPTITEM* pOEMOptItems;
    DWORD cOEMOptItems;
    void* pOEMUserData;
    OEMCUIPCALLBACK OEMCUIPCallback;
};

// What DocumentPropertySheets and DevicePropertySheets find in PROPSHEETUI_INFO::lParamInit at INIT.
struct OEMUIPSPARAM {
    DWORD cbSize;
    void* poemuiobj;
    HANDLE hPrinter;
    WCHAR* pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    DEVMODEW* pPublicDM;
    void* pOEMDM;
    void* pOEMUserData;
    DWORD dwFlags;
    void* pOemEntry;
};

class IPropSheetPage;
class IPropSheetSite;
struct PROPSHEETPAGEW;

// Makes the page's widget and its notification object; the widget is parented to the sheet.
using PFNCREATEPROPSHEETPAGE = IPropSheetPage* (*)(IPropSheetSite* sheet, QWidget* parent,
                                                   const PROPSHEETPAGEW* page);

// A page description: template id and title, the plug-in's creation function and its parameter.
struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HANDLE hInstance;
    WORD templateId;
    const WCHAR* pszTitle;
    PFNCREATEPROPSHEETPAGE pfnCreatePage;
    LPARAM lParam;
};

// A page of the sheet, as its module made it.
class IPropSheetPage {
public:
    virtual QWidget* Widget() = 0;
    virtual BOOL OnSetActive() = 0;
    // FALSE keeps the page shown (its input is not valid).
    virtual BOOL OnKillActive() = 0;
    // PSNRET_NOERROR, or PSNRET_INVALID to keep the sheet open.
    virtual LONG OnApply() = 0;
    virtual void OnReset() = 0;
    // The sheet is done with the page; the widget is deleted by the sheet after this call.
    virtual void Release() = 0;

protected:
    ~IPropSheetPage() = default;
};

// The sheet as its pages reach it.
class IPropSheetSite {
public:
    virtual void Changed(IPropSheetPage* page) = 0;
    virtual void Unchanged(IPropSheetPage* page) = 0;
    virtual void PressButton(INT button) = 0;
    // The sheet's caption, which the pages' message boxes take as their owner's.
    virtual const WCHAR* Caption() = 0;
    virtual QWidget* Window() = 0;
    // The sheet handle its pages were added through (the one PROPSHEETUI_INFO carried).
    virtual HANDLE ComPropSheet() = 0;

protected:
    ~IPropSheetSite() = default;
};

// The UI plug-in's common part (slots 3 and 4).
class IPrintOemCommon : public IUnknown {
public:
    virtual HRESULT GetInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) = 0;
    virtual HRESULT DevMode(DWORD mode, OEMDMPARAM* param) = 0;

protected:
    ~IPrintOemCommon() = default;
};

// The UI plug-in: slots 5 to 16 in the published order.
class IPrintOemUI : public IPrintOemCommon {
public:
    virtual HRESULT PublishDriverInterface(IUnknown* driver) = 0;
    virtual HRESULT CommonUIProp(DWORD mode, OEMCUIPPARAM* param) = 0;
    virtual HRESULT DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) = 0;
    virtual HRESULT DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) = 0;
    virtual HRESULT DevQueryPrintEx(void* poemuiobj, void* info, DEVMODEW* publicDm, void* oemDm) = 0;
    virtual HRESULT DeviceCapabilities(void* poemuiobj, HANDLE printer, WCHAR* deviceName, WORD capability,
                                       void* output, DEVMODEW* publicDm, void* oemDm, DWORD oldResult,
                                       DWORD* result) = 0;
    virtual HRESULT UpgradePrinter(DWORD level, BYTE* driverUpgradeInfo) = 0;
    virtual HRESULT PrinterEvent(WCHAR* printerName, INT driverEvent, DWORD flags, LPARAM lParam) = 0;
    virtual HRESULT DriverEvent(DWORD driverEvent, DWORD level, BYTE* driverInfo, LPARAM lParam) = 0;
    virtual HRESULT QueryColorProfile(HANDLE printer, void* poemuiobj, DEVMODEW* publicDm, void* oemDm,
                                      ULONG queryMode, void* profileData, ULONG* profileSize,
                                      FLONG* profileFlags) = 0;
    virtual HRESULT FontInstallerDlgProc(HWND dlg, UINT message, std::uintptr_t wParam, LPARAM lParam) = 0;
    virtual HRESULT UpdateExternalFonts(HANDLE printer, HANDLE heap, WCHAR* cartridges) = 0;

protected:
    ~IPrintOemUI() = default;
};

// The second UI plug-in interface: slots 17 to 19.
class IPrintOemUI2 : public IPrintOemUI {
public:
    virtual HRESULT QueryJobAttributes(HANDLE printer, DEVMODEW* devmode, DWORD level,
                                       BYTE* attributeInfo) = 0;
    virtual HRESULT HideStandardUI(DWORD mode) = 0;
    virtual HRESULT DocumentEvent(HANDLE printer, void* dc, INT escape, ULONG inSize, void* in, ULONG outSize,
                                  void* out, INT* result) = 0;

protected:
    ~IPrintOemUI2() = default;
};

// The core's service interface that PublishDriverInterface hands the UI plug-in.
class IPrintOemDriverUI : public IUnknown {
public:
    virtual HRESULT DrvGetDriverSetting(void* poemuiobj, const char* feature, void* output, DWORD size,
                                        DWORD* needed, DWORD* optionsReturned) = 0;
    virtual HRESULT DrvUpgradeRegistrySetting(HANDLE printer, const char* feature, const char* option) = 0;
    // Applies the item's new Sel to the core's pages and to the public device mode.
    virtual HRESULT DrvUpdateUISetting(void* poemuiobj, void* optItem, DWORD previousSelection,
                                       DWORD mode) = 0;

protected:
    ~IPrintOemDriverUI() = default;
};

#pragma GCC visibility push(default)
extern "C" {
// Page handles for the sheet function's CPSFUNC_ADD_HPROPSHEETPAGE; null when the description is unusable.
HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
}
#pragma GCC visibility pop
