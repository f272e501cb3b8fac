#define KBX_LOG_SOURCE ".\\driver\\oemui\\oemuicb"
// The plug-in's item of the common printing dialog (the head division) and the callback that keeps the
// common dialog, the private device mode and the plug-in's pages consistent.
#include "MyUtil.h"
#include "OemUiLog.h"
#include "OemUiResources.h"
#include "PropertySheetEntry.h"

#include "CommLib/ErrorCodes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QWidget>

#include <cstring>
#include <string>

namespace {

constexpr UINT kStrHeadDrive = 9;
constexpr DWORD kConfirmLandscape = 1020;
constexpr UINT kMbOkCancel = 0x1;
constexpr UINT kMbIconQuestion = 0x20;
constexpr int kIdOk = 1;
constexpr std::size_t kOffHeadDivision = 12;
constexpr std::size_t kOffPaperId = 14;
constexpr std::size_t kOffReduction = 22;
constexpr std::size_t kOffScale = 24;

struct HeadDivisionText {
    BYTE code;
    UINT stringId;
};
constexpr HeadDivisionText kHeadDivisionTexts[] = {
    {0, 2030}, {2, 2031},   {3, 2032},  {4, 2033},   {5, 2034},   {6, 2035},   {136, 2040},
    {140, 64}, {146, 2039}, {152, 114}, {164, 2038}, {177, 2037}, {208, 2036},
};

// The reduction table: the fit width's target print width in micrometres (-1: none).
struct ReductionRow {
    int reduction;
    long targetWidth;
};
constexpr ReductionRow kReductionTable[] = {
    {0, -1},     {36, 36000}, {48, 48000}, {52, 52000},   {54, 54000}, {70, 70000}, {72, 72000},
    {75, 75000}, {92, 92000}, {97, 97000}, {104, 104000}, {255, -1},   {-1, -1},
};

std::u16string printerName(const OEMCUIPPARAM* p) {
    return p && p->pPrinterName ? std::u16string(p->pPrinterName) : std::u16string(u"????");
}

std::span<const HeadDivisionEntry> headDivisions(const ModelDefinition* model) {
    return model && model->option ? model->option->headDivisions : std::span<const HeadDivisionEntry>();
}

// Fields of a private device mode the callback writes in place (the driver's block and the working copy).
BYTE* oemBytes(void* part) {
    return static_cast<BYTE*>(part);
}
void putWord(BYTE* part, std::size_t at, std::uint16_t v) {
    part[at] = BYTE(v);
    part[at + 1] = BYTE(v >> 8);
}

CommonUiUserData* userData(OEMCUIPPARAM* p) {
    return p ? static_cast<CommonUiUserData*>(p->pOEMUserData) : nullptr;
}

void fillHeadDivisionItem(OPTITEM& item, const OEMCUIPPARAM* param, std::span<const HeadDivisionEntry> rows) {
    item.Level = 1;
    item.Flags = OPTIF_COLLAPSE;
    item.pName = GetStringResource(nullptr, nullptr, kStrHeadDrive);
    if (!item.pName)
        UI_ASSERT(0);
    const BYTE current = oemBytes(param->pOEMDM)[kOffHeadDivision];
    item.Sel = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].value == current)
            item.Sel = LONG(i);
    item.DMPubID = DMPUB_USER + 1;
    item.pOptType = CreateOptType(nullptr, WORD(rows.size()));
    if (!item.pOptType) {
        UI_ASSERT(0);
        return;
    }
    item.pOptType->Type = TVOT_COMBOBOX;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeadDivisionText* text = nullptr;
        for (const HeadDivisionText& t : kHeadDivisionTexts)
            if (t.code == rows[i].other)
                text = &t;
        if (!text) {
            UI_LOG(LOG_WARNING, u"[%s] Invalid argument.[head div:%d, disp:%d]", printerName(param).c_str(),
                   int(rows[i].value), int(rows[i].other));
            continue;
        }
        item.pOptType->pOptParam[i].pData = GetStringResource(nullptr, nullptr, text->stringId);
    }
}

const OPTITEM* driverItem(const OEMCUIPPARAM* p, BYTE pubId) {
    for (DWORD i = 0; p && p->pDrvOptItems && i < p->cDrvOptItems; ++i)
        if (p->pDrvOptItems[i].DMPubID == pubId)
            return &p->pDrvOptItems[i];
    return nullptr;
}

QWidget* control(HWND dialog, WORD id) {
    auto* page = static_cast<QWidget*>(dialog);
    return page ? page->findChild<QWidget*>(QString::number(id)) : nullptr;
}

// The user is asked before landscape makes the device fonts unusable; false when the change is refused.
bool confirmLandscape(CPSUICBPARAM* p, OEMCUIPPARAM* oem, CommonUiUserData& data) {
    OPTITEM& item = *p->pCurItem;
    const std::u16string name = printerName(oem);
    QWidget* first = item.pOptType ? control(p->hDlg, item.pOptType->BegCtrlID) : nullptr;
    auto refuse = [&](QAbstractButton* portrait) {
        UI_LOG(LOG_WARNING, u"[%s] Canceled by user.", name.c_str());
        item.Sel = 0;
        data.isLandscape = 0;
        if (portrait)
            portrait->setFocus();
        return false;
    };
    if (auto* group = qobject_cast<QGroupBox*>(first)) {
        const QList<QAbstractButton*> buttons = group->findChildren<QAbstractButton*>();
        QAbstractButton* portrait = buttons.size() > 0 ? buttons[0] : nullptr;
        QAbstractButton* landscape = buttons.size() > 1 ? buttons[1] : nullptr;
        // The question belongs to the user's own change: the landscape button checked with the focus, or
        // checked while no control has the focus (a change made by a program acting for the user).
        const bool byUser =
            landscape && landscape->isChecked() && (landscape->hasFocus() || !QApplication::focusWidget());
        if (!byUser)
            return refuse(portrait);
        UI_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", name.c_str(), unsigned(kConfirmLandscape));
        if (MyMessageBox(p->hDlg, kConfirmLandscape, kMbOkCancel | kMbIconQuestion) != kIdOk)
            return refuse(portrait);
        return true;
    }
    UI_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", name.c_str(), unsigned(kConfirmLandscape));
    if (MyMessageBox(p->hDlg, kConfirmLandscape, kMbOkCancel | kMbIconQuestion) != kIdOk) {
        UI_LOG(LOG_WARNING, u"[%s] Canceled by user.", name.c_str());
        item.Sel = 0;
        data.isLandscape = 0;
        return false;
    }
    return true;
}

void selectionChanged(CPSUICBPARAM* p, OEMCUIPPARAM* oem) {
    OPTITEM* item = p->pCurItem;
    CommonUiUserData* data = userData(oem);
    if (!item)
        return;
    if (item->Sel == p->OldSel) {
        if (item->DMPubID == DMPUB_COPIES_COLLATE && item->Sel == 0 && data && data->pPublicDM)
            item->Sel = data->pPublicDM->dmCopies;
        return;
    }
    if (item->DMPubID != DMPUB_ORIENTATION || !data)
        return;
    if (item->Sel == 0) {
        data->isLandscape = 0;
        Check_FontUse(data);
        return;
    }
    data->isLandscape = 1;
    if (data->deviceFontUsable == 1 && !confirmLandscape(p, oem, *data))
        return;
    data->landscapeConfirmed = 1;
    if (auto* page = static_cast<QObject*>(data->hDocSettingsPage)) {
        QEvent event(kPresetCustomEvent);
        QCoreApplication::sendEvent(page, &event);
    }
}

void applyNow(CPSUICBPARAM* p, OEMCUIPPARAM* oem) {
    const std::u16string name = printerName(oem);
    const ModelDefinition* model = UiModelOf(oem->hPrinter);
    if (!model) {
        UI_LOG(LOG_ERROR, u"[%s] Failed to acquire model dependent information.", name.c_str());
        UI_ASSERT(0);
        return;
    }
    CommonUiUserData* data = userData(oem);
    OEMDevmode* work = data ? data->workOemDm : nullptr;
    BYTE* driverPart = oemBytes(oem->pOEMDM);
    const std::span<const HeadDivisionEntry> rows = headDivisions(model);
    if (rows.size() < 2) {
        UI_LOG(LOG_DEBUG, u"[%s] HeadDiv is not suported.[count:%d]", name.c_str(), int(rows.size()));
    } else {
        const std::u16string headDrive = LoadOemUiString(kStrHeadDrive);
        for (DWORD i = 0; oem->pOEMOptItems && i < oem->cOEMOptItems; ++i) {
            const OPTITEM& item = oem->pOEMOptItems[i];
            if (!item.pName || headDrive != item.pName)
                continue;
            UI_LOG(LOG_DEBUG, u"[%s] HeadDiv is suported.[count:%d]", name.c_str(), int(rows.size()));
            if (item.Sel < 0 || std::size_t(item.Sel) >= rows.size())
                continue;
            const BYTE value = rows[std::size_t(item.Sel)].value;
            if (work && work->headDivision != value) {
                work->headDivision = value;
                if (driverPart)
                    driverPart[kOffHeadDivision] = value;
            }
        }
    }
    if (const OPTITEM* orientation = driverItem(oem, DMPUB_ORIENTATION);
        orientation && orientation->Sel == 1) {
        if (driverPart)
            putWord(driverPart, kOffPaperId, 0xFFFF);
        if (work)
            work->paperId = -1;
    }
    LONG formWidth = 0;
    if (Get_FormSize(oem->hPrinter, oem, &formWidth, nullptr) != kUiOk || formWidth <= 0)
        return;
    const int reduction = work ? work->fitToWidth : (driverPart ? driverPart[kOffReduction] : 0);
    unsigned long scale = 100;
    if (reduction == 255) {
        scale = work ? work->scale : 100;
    } else if (reduction != 0) {
        long target = -1;
        for (std::size_t i = 1; i < std::size(kReductionTable) && kReductionTable[i].reduction != -1; ++i)
            if (kReductionTable[i].reduction == reduction)
                target = kReductionTable[i].targetWidth;
        if (target < 0) {
            UI_LOG(LOG_ERROR, u"[%s] Invalid argument.[mode:%d]", name.c_str(), reduction);
            UI_ASSERT(0);
            return;
        }
        scale = static_cast<unsigned long>(target) / static_cast<unsigned long>(formWidth);
    }
    if (reduction != 0) {
        const unsigned long rounded = std::clamp<unsigned long>(scale, 15, 100);
        if (rounded != scale)
            UI_LOG(LOG_WARNING, u"[%s] Run with rounded values.[scale:%lu -> %lu]", name.c_str(), scale,
                   rounded);
        scale = rounded;
    }
    UI_LOG(LOG_DEBUG, u"[%s] Set user scale. [scale:%lu]", name.c_str(), scale);
    if (driverPart)
        putWord(driverPart, kOffScale, std::uint16_t(scale));
    if (work)
        work->scale = WORD(scale);
    (void)p;
}

void setActive(CPSUICBPARAM* p) {
    OPTITEM* item = nullptr;
    for (WORD i = 0; p->pOptItem && i < p->cOptItem; ++i)
        if (p->pOptItem[i].DMPubID == DMPUB_ORIENTATION)
            item = &p->pOptItem[i];
    if (!item)
        return;
    QWidget* first = item->pOptType ? control(p->hDlg, item->pOptType->BegCtrlID) : nullptr;
    QWidget* portraitControl = control(p->hDlg, kPortraitButtonId);
    if (!portraitControl)
        return;
    if (qobject_cast<QGroupBox*>(first)) {
        auto* portrait = qobject_cast<QAbstractButton*>(portraitControl);
        auto* landscape = qobject_cast<QAbstractButton*>(control(p->hDlg, kLandscapeButtonId));
        if (!portrait || !landscape)
            return;
        if (portrait->isChecked() && item->Sel == 1) {
            portrait->setChecked(false);
            landscape->setChecked(true);
        } else if (!portrait->isChecked() && item->Sel == 0) {
            portrait->setChecked(true);
            landscape->setChecked(false);
        }
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(portraitControl); combo && combo->currentIndex() != item->Sel)
        combo->setCurrentIndex(int(item->Sel));
}

} // namespace

OPTTYPE* CreateOptType(HANDLE, WORD count) {
    const std::size_t size = sizeof(OPTTYPE);
    auto* type = static_cast<OPTTYPE*>(LocalAlloc(size));
    if (!type) {
        UI_LOG(LOG_ERROR, u"Failed to allocate memory area. [memory:%d]", int(size));
        return nullptr;
    }
    type->cbSize = sizeof(OPTTYPE);
    type->Count = count;
    type->pOptParam = static_cast<OPTPARAM*>(LocalAlloc(sizeof(OPTPARAM) * std::max<WORD>(count, 1)));
    if (!type->pOptParam) {
        UI_LOG(LOG_ERROR, u"Failed to allocate memory area. [memory:%d]", int(sizeof(OPTPARAM) * count));
        LocalFree(type);
        return nullptr;
    }
    for (WORD i = 0; i < count; ++i)
        type->pOptParam[i].cbSize = sizeof(OPTPARAM);
    return type;
}

void FreeCommonUiItems(OEMCUIPPARAM* param) {
    if (!param)
        return;
    for (DWORD i = 0; param->pOEMOptItems && i < param->cOEMOptItems; ++i) {
        OPTITEM& item = param->pOEMOptItems[i];
        if (OPTTYPE* type = item.pOptType) {
            for (WORD k = 0; type->pOptParam && k < type->Count; ++k) {
                LocalFree(type->pOptParam[k].pData);
                type->pOptParam[k].pData = nullptr;
            }
            LocalFree(type->pOptParam);
            LocalFree(type);
            item.pOptType = nullptr;
        }
        LocalFree(item.pName);
        item.pName = nullptr;
    }
    LocalFree(param->pOEMUserData);
    param->pOEMUserData = nullptr;
}

HRESULT hrDocumentPropertyPage(DWORD mode, OEMCUIPPARAM* param) {
    UI_LOG_IN();
    const std::u16string name = printerName(param);
    if (!param || (mode == OEMCUIP_DOCPROP && !param->pOEMDM)) {
        UI_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", name.c_str());
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    if (!param->pOEMOptItems) {
        param->cOEMOptItems = 1;
        UI_LOG(LOG_DEBUG, u"[%s] Requesting items.", name.c_str());
        return S_OK;
    }
    if (mode != OEMCUIP_DOCPROP)
        return S_OK;
    const ModelDefinition* model = UiModelOf(param->hPrinter);
    if (!model) {
        UI_LOG(LOG_ERROR, u"[%s] Failed to acquire model dependent information.", name.c_str());
        UI_ASSERT(0);
    }
    UI_LOG(LOG_INFO, u"[%s] Fill out items.", name.c_str());
    param->OEMCUIPCallback = OEMUICallBack;
    for (DWORD i = 0; i < param->cOEMOptItems; ++i) {
        std::memset(&param->pOEMOptItems[i], 0, sizeof(OPTITEM));
        param->pOEMOptItems[i].cbSize = sizeof(OPTITEM);
    }
    if (const std::span<const HeadDivisionEntry> rows = headDivisions(model); rows.size() > 1)
        fillHeadDivisionItem(param->pOEMOptItems[0], param, rows);
    // A sheet opened again keeps one record.
    if (!param->pOEMUserData) {
        param->pOEMUserData = LocalAlloc(sizeof(CommonUiUserData));
        if (param->pOEMUserData)
            new (param->pOEMUserData) CommonUiUserData();
        else {
            UI_LOG(LOG_ERROR, u"[%s] Failed to allocate memory area. [memory:%d]", name.c_str(),
                   int(sizeof(CommonUiUserData)));
            UI_ASSERT(0);
        }
    }
    for (DWORD i = 0; param->pDrvOptItems && i < param->cDrvOptItems; ++i)
        if (param->pDrvOptItems[i].DMPubID == DMPUB_DEFSOURCE && param->pDrvOptItems[i].pOptType)
            param->pDrvOptItems[i].pOptType->Count = 1;
    return S_OK;
}

LONG OEMUICallBack(CPSUICBPARAM* param, OEMCUIPPARAM* oemParam) {
    UI_LOG_IN();
    if (!param || !oemParam)
        return CPSUICB_ACTION_NONE;
    switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
        selectionChanged(param, oemParam);
        break;
    case CPSUICB_REASON_APPLYNOW:
        applyNow(param, oemParam);
        break;
    case CPSUICB_REASON_SETACTIVE:
        if (param->pOptItem)
            setActive(param);
        break;
    default:
        break;
    }
    return CPSUICB_ACTION_NONE;
}
