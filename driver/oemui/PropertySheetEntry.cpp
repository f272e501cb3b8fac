// Answers the property sheet host for the document sheet and the device sheet, with the reason in
// PROPSHEETUI_INFO deciding what happens. For documents, INIT builds a DocPageState, keeps it in
// UserData and hands it to each page; SET_RESULT writes the working copy to the job's private
// device mode, and DESTROY frees the state. The device sheet first renews the printer's stored
// device mode, then adds one page that works on the caller's context. A separate printer event
// gives a new printer its GUID.
#define KBX_LOG_SOURCE ".\\driver\\oemui\\wmarkui"
#include "PropertySheetEntry.h"

#include "IWaterMarkUI.h"
#include "MyUtil.h"
#include "OemUiLog.h"
#include "OemUiResources.h"

#include "platform/printdriver/ui/UiHost.h"
#include "platform/spooler/Spooler.h"
#include "platform/uuid/Uuid.h"

#include <cstring>
#include <new>

namespace {

constexpr DWORD REG_SZ = 1;
constexpr const char16_t kHeaderTitle[] = u"WaterMark UI Page";
constexpr std::size_t kTitleChars = 128;

platform::PrinterHandle* printerOf(HANDLE h) {
    return static_cast<platform::PrinterHandle*>(h);
}

// Sets the last error as well as returning false, because both entry points answer a false with a
// bare E_FAIL.
bool argumentsValid(const PROPSHEETUI_INFO* info) {
    if (!info) {
        UI_LOG(LOG_ERROR, u"Invalid argument(pPSUIInfo is NULL).");
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (info->Version != PROPSHEETUI_INFO_VERSION) {
        UI_LOG(LOG_ERROR, u"Invalid argument.[ver:%d]", int(info->Version));
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

std::u16string nameOf(const WCHAR* text) {
    return text ? std::u16string(text) : std::u16string(u"????");
}

// Adds one page: through a page handle, or the description itself when no handle could be made.
LONG_PTR addPage(HANDLE sheet, PFNCOMPROPSHEET function, WORD templateId, UINT titleId,
                 PFNCREATEPROPSHEETPAGE create, LPARAM parameter) {
    // page.pszTitle points into this string, so it has to stay alive until the page has been
    // handed over.
    std::u16string title = LoadOemUiString(titleId);
    // Leaves room for the terminator: a title has at most 127 characters.
    if (title.size() >= kTitleChars)
        title.resize(kTitleChars - 1);
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    // A title id of 0, as the device sheet passes, or a text that cannot be loaded gives a page
    // without PSP_USETITLE and with a null title.
    page.dwFlags = titleId && !title.empty() ? PSP_USETITLE : 0;
    page.hInstance = OemUiModuleInstance();
    page.templateId = templateId;
    page.pszTitle = page.dwFlags ? title.c_str() : nullptr;
    page.pfnCreatePage = create;
    page.lParam = parameter;
    if (HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page)) {
        const LONG_PTR added =
            function(sheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0);
        // The handle passes to the sheet only when the add succeeds; after a refusal it is still
        // ours and is destroyed here, and the caller gets 0.
        if (!added)
            DestroyPropertySheetPage(handle);
        return added;
    }
    // The sheet gets the address of a local variable, which is valid for the length of this call
    // and no longer.
    return function(sheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0);
}

void readOemPart(const void* part, OEMDevmode& out) {
    if (!part)
        return;
    // The part must offer kOEMDevmodeSize readable bytes, since its length is not passed along. If
    // it cannot be read, out keeps the values it had.
    if (std::optional<OEMDevmode> dm =
            OEMDevmode::read(std::span<const BYTE>(static_cast<const BYTE*>(part), kOEMDevmodeSize)))
        out = *dm;
}

// INIT of the document sheet: the page state, or null (no pages then).
DocPageState* buildPageState(PROPSHEETUI_INFO* info, const OEMUIPSPARAM& ps, DevicePageRecord* context,
                             IPrintOemDriverUI* driver, const ModelDefinition*& model) {
    const std::u16string printer = nameOf(ps.pPrinterName);
    // With nothrow a failed allocation gives null, which documentInit turns into S_FALSE instead
    // of letting an exception reach the host.
    auto* state = new (std::nothrow) DocPageState();
    if (!state) {
        UI_LOG(LOG_ERROR, u"Failed to allocate memory area. [memory:%d]", int(sizeof(DocPageState)));
        return nullptr;
    }
    // Also handed back through the reference, because documentInit needs the model to decide on
    // the watermark page.
    model = GetDevData(printerOf(ps.hPrinter));
    if (!model) {
        UI_LOG(LOG_ERROR, u"[%s] Failed to acquire model dependent information.", printer.c_str());
        UI_ASSERT(0);
        delete state;
        return nullptr;
    }
    state->hPrinter = ps.hPrinter;
    state->hComPropSheet = info->hComPropSheet;
    state->pfnComPropSheet = info->pfnComPropSheet;
    state->driverUiHelper = driver;
    state->commonUiParam = context ? context->commonUiParam : nullptr;
    state->splitterTop = -1;
    // Copies the public part alone, limited by both sizes: a smaller dmSize leaves the remaining
    // fields as they were, a larger one cannot run past the structure.
    if (ps.pPublicDM)
        std::memcpy(&state->initialPublicDm, ps.pPublicDM,
                    std::min<std::size_t>(ps.pPublicDM->dmSize, sizeof(DEVMODEW)));
    readOemPart(ps.pOEMDM, state->initialOemDm);
    // Both copies start equal. The working one is what SET_RESULT writes back, the initial one
    // keeps the values the sheet was opened with.
    state->workOemDm = state->initialOemDm;
    state->pPublicDM = ps.pPublicDM;
    state->canChange = (ps.dwFlags & DM_NOPERMISSION) == 0 ? 1 : 0;
    // Stricter than the line above: DM_USER_DEFAULT alone leaves canChange at 1 but sets
    // canChangeDefaults to 0.
    state->canChangeDefaults = (ps.dwFlags & (DM_NOPERMISSION | DM_USER_DEFAULT)) == 0 ? 1 : 0;

    if (state->commonUiParam) {
        // Without a public device mode the job counts as portrait.
        const SHORT orientation = ps.pPublicDM ? ps.pPublicDM->dmOrientation : DMORIENT_PORTRAIT;
        if (CommonUiUserData* data = state->commonUserData()) {
            data->pPublicDM = ps.pPublicDM;
            // The common data points into the state from here on, so it must not be used once the
            // state is deleted.
            data->workOemDm = &state->workOemDm;
            // Any orientation other than portrait counts as landscape here, while the preset below
            // is dropped for DMORIENT_LANDSCAPE alone.
            data->isLandscape = orientation != DMORIENT_PORTRAIT ? 1 : 0;
            const OEMDevmode& dm = state->initialOemDm;
            // The same rule as Check_FontUse, applied to the values the sheet opens with.
            data->deviceFontUsable = dm.paperValue2 == 0 && dm.fitToWidth == 0 && dm.watermarkMode == 0 &&
                                             orientation == DMORIENT_PORTRAIT
                                         ? 1
                                         : 0;
        }
        // A landscape job never keeps a paper preset.
        if (orientation == DMORIENT_LANDSCAPE) {
            // Reset in both copies, so that they still agree when the sheet opens.
            state->initialOemDm.paperId = -1;
            state->workOemDm.paperId = -1;
        }
    }
    return state;
}

HRESULT documentInit(PROPSHEETUI_INFO* info, DevicePageRecord* context, IPrintOemDriverUI* driver) {
    const auto* ps = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
    if (!ps || !info->pfnComPropSheet) {
        UI_LOG(LOG_ERROR, u"Failed in internal processing.");
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    const std::u16string printer = nameOf(ps->pPrinterName);
    const ModelDefinition* model = nullptr;
    DocPageState* state = buildPageState(info, *ps, context, driver, model);
    if (!state) {
        // No state reaches UserData in this case, and S_FALSE with a zero result tells the host
        // that no pages were added.
        info->Result = 0;
        return S_FALSE;
    }
    // Stored before the first page is added, so the state can be reached through UserData even
    // while the pages are being made. Each page gets the same pointer as its parameter.
    info->UserData = reinterpret_cast<ULONG_PTR>(state);
    const LPARAM parameter = reinterpret_cast<LPARAM>(state);
    UI_LOG(LOG_INFO, u"[%s] Create print setting screen.[Document Settings]", printer.c_str());
    state->pageDocumentSettings = addPage(info->hComPropSheet, info->pfnComPropSheet, kDlgDocumentSettings,
                                          kStrDocumentSettings, CallBackFormatProc, parameter);
    info->Result = ULONG_PTR(state->pageDocumentSettings);
    UI_LOG(LOG_INFO, u"[%s] Create print setting screen.[Font Settings]", printer.c_str());
    state->pageFont =
        addPage(info->hComPropSheet, info->pfnComPropSheet, kDlgFont, kStrFont, CallBackFontProc, parameter);
    info->Result = ULONG_PTR(state->pageFont);
    // The one page that depends on the model; without it pageWatermark is not set here.
    if (ModelHasWatermarkPage(model)) {
        UI_LOG(LOG_INFO, u"[%s] Create print setting screen.[Watermark Settings]", printer.c_str());
        state->pageWatermark = addPage(info->hComPropSheet, info->pfnComPropSheet, kDlgWatermark,
                                       kStrWatermark, CallBackWMProc, parameter);
        info->Result = ULONG_PTR(state->pageWatermark);
    }
    // Replaces the page handles put here in between. A page that was refused shows as 0 in the
    // state, and INIT still succeeds.
    info->Result = 0;
    return S_OK;
}

void setHeaderTitle(LPARAM lParam) {
    if (auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam))
        header->pTitle = kHeaderTitle;
}

// The results of the reasons both sheets answer alike.
void finishReason(PROPSHEETUI_INFO* info, LPARAM lParam) {
    // Runs after the caller has done its own work for the reason; it fills in Result and, for the
    // header request, the title.
    switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        setHeaderTitle(lParam);
        info->Result = 1;
        break;
    case PROPSHEETUI_REASON_DESTROY:
        info->Result = 1;
        break;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        // Passes on the result that came from the pages; without a SETRESULT_INFO it is 0.
        info->Result = ULONG_PTR(result ? result->Result : 0);
        break;
    }
    default:
        info->Result = 0;
        break;
    }
}

// The printer's stored device mode is brought up to the driver's version; false when that failed.
bool upgradeStoredDevMode(const OEMUIPSPARAM& ps) {
    // Compares the driver version in the printer's stored device mode with that of the driver's
    // current defaults and replaces the stored one when it is older or missing.
    const std::u16string printer = nameOf(ps.pPrinterName);
    platform::PrinterHandle* handle = printerOf(ps.hPrinter);
    platform::PrinterInfo info;
    const DWORD got = handle ? platform::getPrinterInfo(*handle, info) : DWORD(ERROR_INVALID_HANDLE);
    if (got != ERROR_SUCCESS) {
        UI_LOG(LOG_WARNING, u"[%s] Failed get printer information.[win:%lu]", printer.c_str(),
               static_cast<unsigned long>(got));
        return false;
    }
    // Called without an output buffer, this asks for the size needed; zero or less means that the
    // driver cannot supply a device mode.
    const LONG size = platform::documentProperties(handle, info.printerName, nullptr, nullptr, 0);
    if (size <= 0)
        return false;
    std::vector<std::uint8_t> defaults;
    if (platform::documentProperties(handle, info.printerName, &defaults, nullptr, platform::DM_OUT_BUFFER) !=
            platform::IDOK ||
        defaults.size() < kDevModeSize) {
        UI_LOG(LOG_WARNING, u"[%s] Failed get printer information.[win:%lu, pdm:%hu]", printer.c_str(),
               static_cast<unsigned long>(GetLastError()), 0);
        return false;
    }
    DEVMODEW newest{};
    // Copied into a structure instead of cast, since a byte vector promises no alignment or type
    // for a DEVMODEW.
    std::memcpy(&newest, defaults.data(), kDevModeSize);
    DEVMODEW stored{};
    // A stored device mode that is too short to hold the public structure counts as missing and is
    // replaced.
    const bool hasStored = info.devMode.size() >= kDevModeSize;
    if (hasStored)
        std::memcpy(&stored, info.devMode.data(), kDevModeSize);
    UI_LOG(LOG_DEBUG, u"[%s] [pp:%hu, pdm:%hu]", printer.c_str(), hasStored ? stored.dmDriverVersion : 0,
           newest.dmDriverVersion);
    // With versions 3 stored and 3 current nothing is written; with 2 stored the defaults below
    // take its place.
    if (hasStored && stored.dmDriverVersion >= newest.dmDriverVersion)
        return true;
    // The defaults replace the stored device mode as a whole; settings from the older one are not
    // carried over.
    info.devMode = defaults;
    const DWORD set = platform::setPrinterInfo(*handle, info);
    if (set == ERROR_SUCCESS)
        return true;
    UI_LOG(LOG_WARNING, u"[%s] Failed set printer information.[win:%lu]", printer.c_str(),
           static_cast<unsigned long>(set));
    // A user without the right to change the printer is no failure yet: the new defaults are then
    // applied to this open handle through resetPrinter. Any other error ends the upgrade.
    if (set != ERROR_ACCESS_DENIED)
        return false;
    if (const DWORD reset = platform::resetPrinter(*handle, u"RAW", defaults); reset != ERROR_SUCCESS) {
        UI_LOG(LOG_WARNING, u"[%s] Failed reset printer information.[win:%lu]", printer.c_str(),
               static_cast<unsigned long>(reset));
        return false;
    }
    return true;
}

} // namespace

bool ModelHasWatermarkPage(const ModelDefinition* model) {
    // A model without an option block has no feature flags to ask and so gets no watermark page.
    return model && model->option && (model->option->featureFlags & kFeatureWatermark) != 0;
}

WCHAR* GetStringResource(HANDLE, HANDLE, UINT id) {
    UI_LOG_IN();
    const std::u16string text = LoadOemUiString(id);
    if (text.empty()) {
        UI_LOG(LOG_WARNING, u"Failed to load resource.[res:%u]", id);
        return nullptr;
    }
    // At most 259 characters are kept, 260 with the terminator; a longer text is cut without
    // notice.
    const std::size_t chars = std::min<std::size_t>(text.size(), 259);
    auto* out = static_cast<WCHAR*>(LocalAlloc((chars + 1) * sizeof(WCHAR)));
    if (!out) {
        UI_LOG(LOG_ERROR, u"Failed to allocate memory area. [memory:%d]", 520);
        return nullptr;
    }
    // The terminator is not copied: it is the last character of the zero-filled block. The caller
    // owns the block and gives it back with LocalFree.
    std::memcpy(out, text.data(), chars * sizeof(WCHAR));
    return out;
}

HRESULT hrOEMPrinterEvent(const WCHAR* printerName, INT driverEvent, DWORD, LPARAM) {
    UI_LOG_IN();
    // Other events are accepted and ignored. Failures further down are logged and also answered
    // with S_OK, so a missing GUID does not make the event fail.
    if (driverEvent != PRINTER_EVENT_INITIALIZE || !printerName)
        return S_OK;
    const std::u16string name(printerName);
    const std::u16string guid = platform::guidToText(platform::createGuid(), true, true);
    // A GUID in braces has 32 digits, 4 hyphens and 2 braces; another length means that none was
    // made.
    if (guid.size() != 38) {
        UI_LOG(LOG_WARNING, u"[%s] Failed to create GUID.[win:%lu]", name.c_str(),
               static_cast<unsigned long>(GetLastError()));
        return S_OK;
    }
    platform::PrinterHandle printer;
    if (const DWORD e = platform::openPrinter(name, printer); e != ERROR_SUCCESS) {
        UI_LOG(LOG_WARNING, u"[%s] Failed get printer information.[win:%lu]", name.c_str(),
               static_cast<unsigned long>(e));
        return S_OK;
    }
    // REG_SZ without its terminating null.
    std::vector<std::uint8_t> data;
    // Stores each character low byte first, as UTF-16LE: "A" becomes 41 00, and the 38 characters
    // give 76 bytes.
    for (char16_t c : guid) {
        data.push_back(std::uint8_t(c));
        data.push_back(std::uint8_t(c >> 8));
    }
    platform::setPrinterData(printer, u"UtilityGUID", REG_SZ, data);
    platform::closePrinter(printer);
    UI_LOG(LOG_DEBUG, u"[%s] Set guid. [guid:%s]", name.c_str(), guid.c_str());
    return S_OK;
}

HRESULT hrOEMDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam, DevicePageRecord* context,
                                    IPrintOemDriverUI* driver) {
    UI_LOG_IN();
    if (!argumentsValid(info))
        return E_FAIL;
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        return documentInit(info, context, driver);
    auto* state = reinterpret_cast<DocPageState*>(info->UserData);
    if (info->Reason == PROPSHEETUI_REASON_DESTROY && state) {
        // Comes before the delete because the pointer is read from the state, and the common data
        // refers to the working copy inside it.
        FreeCommonUiItems(state->commonUiParam);
        delete state;
        // Cleared so that a later call finds no state instead of a deleted one.
        info->UserData = 0;
    }
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT && state) {
        // Every change of the pages reaches the job here; the public device mode is not written.
        const auto* ps = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
        // lParamInit is read again at this point, so the host has to keep the INIT parameters and
        // their private part alive until the result is set.
        if (ps && ps->pOEMDM)
            state->workOemDm.write(
                std::span<BYTE, kOEMDevmodeSize>(static_cast<BYTE*>(ps->pOEMDM), kOEMDevmodeSize));
    }
    // Reached with or without a state, so the host gets its result even when INIT added no pages.
    finishReason(info, lParam);
    return S_OK;
}

HRESULT hrOEMDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam, DevicePageRecord* context) {
    UI_LOG_IN();
    if (!argumentsValid(info))
        return E_FAIL;
    // Nothing is freed on DESTROY here: the context comes from the caller and stays the caller's.
    if (info->Reason != PROPSHEETUI_REASON_INIT) {
        finishReason(info, lParam);
        return S_OK;
    }
    const auto* ps = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
    if (!ps || !context || !info->pfnComPropSheet) {
        UI_LOG(LOG_ERROR, u"Failed in internal processing.");
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    // The page is not added when the stored device mode could not be renewed; the call still
    // returns S_OK, with Result 1 where success gives 0.
    if (!upgradeStoredDevMode(*ps)) {
        info->Result = 1;
        return S_OK;
    }
    UI_LOG(LOG_INFO, u"[%s] Create print setting screen.[Utility Seet]", nameOf(ps->pPrinterName).c_str());
    // Recorded before the page is added, because the page receives this context as its parameter
    // and may need the sheet while it is being created.
    context->hComPropSheet = info->hComPropSheet;
    context->pfnComPropSheet = info->pfnComPropSheet;
    context->addedPage = addPage(info->hComPropSheet, info->pfnComPropSheet, kDlgUtility, 0, DeviceProcTool,
                                 reinterpret_cast<LPARAM>(context));
    info->Result = 0;
    return S_OK;
}
