/*
 * Gives the utility's pages their common base behaviour and picks the class for a page index. A
 * page starts hidden, is sized and parented by Create, and from then on passes status changes to
 * the application core and takes Tab focus coming from outside. mainApp has to be set before
 * Create for the page to follow the application's screen scale.
 */
#include "UtilityPage.h"

#include "CodePageManageDlg.h"
#include "ImportExportDlg.h"
#include "LogSettingDlg.h"
#include "MainApp.h"
#include "MemorySwitchDlg.h"
#include "NVImageControlDlg.h"
#include "PrinterStatusDlg.h"
#include "TestPrintDlg.h"

CUtilityPage::CUtilityPage(int pageIndex) : pageIndex_(pageIndex) {
    firstDisplay = pageIndex == kPageMemorySwitch || pageIndex == kPageNvImage || pageIndex == kPageCodepage;
    hide();
}

CUtilityPage::~CUtilityPage() = default;

bool CUtilityPage::Create(int dialogId, QWidget* parent) {
    dialogId_ = dialogId;
    setObjectName(QString::number(dialogId));
    setParent(parent);
    const ScreenScale s = mainApp ? mainApp->screenScale() : ScreenScale{};
    setFixedSize(560 * s, 380 * s);
    // Qt shows a child along with its parent unless it was hidden explicitly.
    hide();
    created_ = true;
    return true;
}

void CUtilityPage::DestroyWindow() {
    hide();
    created_ = false;
}

int CUtilityPage::Update_StatusThread(std::uint32_t status) {
    // Repeats are dropped, so the history gets one entry per change. lastStatus_ starts at
    // 0xFFFFFFFF, which lets a first status of 0 count as a change.
    if (status == lastStatus_)
        return 0;
    lastStatus_ = status;
    if (!mainApp)
        return 0;
    if (status != 0)
        mainApp->GetCmdSystem(1);
    mainApp->profile.Entry_StatusHistory(status);
    mainApp->profile.Update_StatusInfo(status);
    return 0;
}

std::vector<QWidget*> CUtilityPage::TabStops() const {
    // In the window's focus order, which is the order Tab walks.
    std::vector<QWidget*> stops;
    const QWidget* start = window();
    // The focus chain is a ring, so the walk ends on returning to the window. Visibility is judged
    // relative to this page, so controls count even while the page itself is hidden.
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain())
        if (isAncestorOf(w) && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(this))
            stops.push_back(w);
    return stops;
}

bool CUtilityPage::PreTranslateTab(bool backwards) {
    // From outside the page into it: Tab to its first control, Shift+Tab to its last.
    const std::vector<QWidget*> stops = TabStops();
    // With nothing to focus, false leaves the key to the caller.
    if (stops.empty())
        return false;
    QWidget* target = backwards ? stops.back() : stops.front();
    target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

// The caller owns the page, but Create also gives it a Qt parent that deletes its children, so the
// pointer must release the page before that parent goes.
std::unique_ptr<CUtilityPage> CreatePageObject(int pageIndex) {
    if (pageIndex == kPageTestPrint)
        return std::make_unique<CTestPrintDlg>(pageIndex);
    if (pageIndex == kPageCodepage)
        return std::make_unique<CCodePageManageDlg>();
    if (pageIndex == kPageInformation)
        return std::make_unique<CPrinterStatusDlg>();
    if (pageIndex == kPageMemorySwitch)
        return std::make_unique<CMemorySwitchDlg>();
    if (pageIndex == kPagePrintJob)
        return std::make_unique<CLogSettingDlg>();
    if (pageIndex == kPageOthers)
        return std::make_unique<CImportExportDlg>();
    if (pageIndex == kPageNvImage)
        return std::make_unique<CNVImageControlDlg>();
    return std::make_unique<CUtilityPage>(pageIndex);
}
