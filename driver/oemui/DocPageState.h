#pragma once
// What the UI plug-in's pages work on: the record of one opened document sheet (DocPageState), the record of
// the device page (DevicePageRecord), the common dialog's user data (CommonUiUserData), and the creation
// functions of the pages, one per page template, which the sheet entry hands to the property sheet.

#include "CommLib/OEMDevmode.h"
#include "platform/printdriver/EngineObjects.h"
#include "platform/printdriver/ui/OemUiInterfaces.h"

#include <QEvent>

#include <cstdint>

class IPrintOemDriverUI;

// The common printing dialog's user data (OEMCUIPPARAM::pOEMUserData), made by the common-items call and
// freed with the document sheet.
struct CommonUiUserData {
    std::int32_t isLandscape = 0;
    // Device fonts can be used: portrait, and no direction, reduction or watermark in the working copy.
    std::int32_t deviceFontUsable = 0;
    std::int32_t landscapeConfirmed = 0;
    // The Document Settings page's widget once it exists; it takes kPresetCustomEvent.
    HWND hDocSettingsPage = nullptr;
    DEVMODEW* pPublicDM = nullptr;
    OEMDevmode* workOemDm = nullptr;
};

// One per opened document sheet, from INIT to DESTROY (PROPSHEETUI_INFO::UserData). The pages edit workOemDm;
// it reaches the driver's private device mode only at SET_RESULT (OK or Apply).
struct DocPageState {
    HANDLE hComPropSheet = nullptr;
    PFNCOMPROPSHEET pfnComPropSheet = nullptr;
    HANDLE hPrinter = nullptr;
    // The device mode as it was when the sheet opened.
    DEVMODEW initialPublicDm{};
    OEMDevmode initialOemDm{};
    // The caller's public device mode itself (current orientation and the like).
    DEVMODEW* pPublicDM = nullptr;
    OEMDevmode workOemDm{};
    std::int64_t pageDocumentSettings = 0;
    std::int64_t pageFont = 0;
    std::int64_t pageWatermark = 0;
    IPrintOemDriverUI* driverUiHelper = nullptr;
    // The block of the last common-items call, or null; its pOEMUserData is the CommonUiUserData.
    OEMCUIPPARAM* commonUiParam = nullptr;
    // Shared splitter position of the document pages; -1 until the first page records it.
    std::int32_t splitterTop = -1;
    // 0: the user may not change these settings, the pages disable their controls.
    std::int32_t canChange = 0;
    std::int32_t canChangeDefaults = 0;

    CommonUiUserData* commonUserData() const {
        return commonUiParam ? static_cast<CommonUiUserData*>(commonUiParam->pOEMUserData) : nullptr;
    }
};

// The device page's record (inside the plug-in object); the Utility page gets its address as lParam.
struct DevicePageRecord {
    HANDLE hComPropSheet = nullptr;
    std::int64_t addedPage = 0;
    PFNCOMPROPSHEET pfnComPropSheet = nullptr;
    OEMCUIPPARAM* commonUiParam = nullptr;
    IPrintOemDriverUI* driverUiHelper = nullptr;
};

// Page templates and their titles.
inline constexpr WORD kDlgDocumentSettings = 118;
inline constexpr WORD kDlgFont = 119;
inline constexpr WORD kDlgWatermark = 120;
inline constexpr WORD kDlgUtility = 121;
inline constexpr UINT kStrDocumentSettings = 500;
inline constexpr UINT kStrFont = 501;
inline constexpr UINT kStrWatermark = 502;

// Sent to the Document Settings page when a change to landscape was accepted: its preset shows "User
// Setting".
inline constexpr UINT WM_PRESET_CUSTOM = 2026;
inline constexpr QEvent::Type kPresetCustomEvent = static_cast<QEvent::Type>(QEvent::User + WM_PRESET_CUSTOM);

// The pages (PROPSHEETPAGEW::lParam is the DocPageState, or the DevicePageRecord for the Utility page).
IPropSheetPage* CallBackFormatProc(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page);
IPropSheetPage* CallBackFontProc(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page);
IPropSheetPage* CallBackWMProc(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page);
IPropSheetPage* DeviceProcTool(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page);
