// Builds a page of tabs over one shared sheet and keeps a lamp, its caption and a status picture
// in step with the printer's status. OnInitDialog makes the controls and loads the first tab;
// later tab changes go through Update_TabContent, which turns the tab index into a sheet type for
// the sheet. New status values enter at Update_StatusThread, which drops repeats, redraws the
// indicators, records the value in the profile's history and refreshes the lists while sheet type
// 0 is showing. The two paths meet in sheetType_, and mainApp has to be set before Create for the
// controls to be made.
#define KBX_LOG_SOURCE ".\\utility\\printer\\PrinterStatusDlg.cpp"
#include "PrinterStatusDlg.h"

#include "MainApp.h"
#include "MyUtil.h"
#include "PageWidgets.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "CommLib/ModelDefinition.h"

#include <QLabel>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace {

constexpr unsigned kImageStatus = 700, kImageNoStatus = 699;
constexpr unsigned kStrStatus = 451, kStrNoStatus = 452;
// Wider than the other pages: the status list shows labels and values side by side with the history.
constexpr int kPageWidth = 700, kPageHeight = 380;

} // namespace

CPrinterStatusDlg::CPrinterStatusDlg() : CUtilityPage(kPageInformation) {}

CPrinterStatusDlg::~CPrinterStatusDlg() = default;

bool CPrinterStatusDlg::Create(int dialogId, QWidget* parent) {
    if (!CUtilityPage::Create(dialogId, parent))
        return false;
    // Without mainApp the page still gets a size from a default scale, and OnInitDialog then
    // returns before making a control.
    const ScreenScale s = mainApp ? mainApp->screenScale() : ScreenScale{};
    setFixedSize(kPageWidth * s, kPageHeight * s);
    if (OnInitDialog() != 0)
        DestroyWindow();
    return true;
}

int CPrinterStatusDlg::OnInitDialog() {
    UTL_LOG_IN();
    if (!mainApp) {
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // 255 stands for no status received yet, so that a first status of 0 is not taken for a
    // repeat.
    lastStatus_ = 255;
    const ScreenScale s = mainApp->screenScale();
    tab_ = Named(new QTabBar(this), 1160);
    const int inner = width() - 16 * s;
    tab_->setGeometry(8 * s, 8 * s, inner, 24 * s);
    indicator_ = Named(new QLabel(this), 1310);
    indicator_->setGeometry(width() - 128 * s, 340 * s, 24 * s, 24 * s);
    indicatorText_ = Named(new QLabel(this), 1140);
    indicatorText_->setGeometry(width() - 100 * s, 340 * s, 92 * s, 24 * s);
    picture_ = Named(new QLabel(this), 1313);
    picture_->setGeometry(8 * s, 336 * s, 32 * s, 32 * s);
    const auto& groups = mainApp->profile.groups();
    const bool blocked = tab_->blockSignals(true);
    // Mode 1 leaves out group 0, so its tab 0 stands for group 1. sheetTypeOf adds the same offset
    // back, and the two must change together.
    for (std::size_t g = mainApp->mode == 1 ? 1 : 0; g < groups.size(); ++g)
        tab_->addTab(QString::fromStdU16String(groups[g].name));
    tab_->blockSignals(blocked);
    sheet_.mainApp = mainApp;
    sheet_.pageWindow = this;
    sheet_.setParent(this);
    sheet_.setGeometry(8 * s, 32 * s, inner, 300 * s);
    // The sheet reports success with 1, whereas this page reports it with 0.
    if (sheet_.OnInitDialog() != 1) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[Create Status Sheet]", LogPrefix());
        MyMessageBoxByMode(__LINE__, this, 104, 0x10, nullptr, nullptr, mainApp->mode);
        return 104;
    }
    mainApp->Change_DialogFont_All(this);
    sheet_.displayWidth = sheet_.width();
    sheet_.show();
    tab_->setCurrentIndex(0);
    // Connected after the first tab is selected, so the setup above loads no sheet by itself; the
    // first load is the explicit call below.
    connect(tab_, &QTabBar::currentChanged, this, [this] { OnPsTabSelchange(); });
    // Ctrl+Tab, in the page and in the sheet, moves to the next group, from the last to the first.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this,
            [this] { tab_->setCurrentIndex((tab_->currentIndex() + 1) % std::max(1, tab_->count())); });
    Update_DispItem(0);
    // Types other than 0 load at once; in mode 1 the first tab already has type 1.
    if (sheetTypeOf(tab_->currentIndex()) != 0) {
        Update_TabContent(tab_->currentIndex());
        return 0;
    }
    // On a port the service has just opened, the fresh status read waits for the printer's next status
    // exchange: the page shows its status items as unknown until the read, made once the window has been
    // painted, fills them in.
    Update_TabContent(tab_->currentIndex(), false);
    statusReadPending_ = true;
    return 0;
}

void CPrinterStatusDlg::paintEvent(QPaintEvent* event) {
    CUtilityPage::paintEvent(event);
    if (!statusReadPending_)
        return;
    // Cleared before the read is queued, so that further paint events cannot queue it again.
    statusReadPending_ = false;
    // Queued, so that the painted window reaches the screen before the read.
    QTimer::singleShot(0, this, [this] {
        // The page may have closed or moved to another group before the queue gets here. Coming
        // back to group 0 reads the status anyway, through OnPsTabSelchange.
        if (created() && sheetType_ == 0)
            Update_TabContent(tab_->currentIndex());
    });
}

// Returns 0 for a repeated status or without mainApp, otherwise the result of entering the
// history. A failed entry holds back the status update and both lists, but the lamp and the
// picture have changed by then.
int CPrinterStatusDlg::Update_StatusThread(std::uint32_t status) {
    if (status == lastStatus_)
        return 0;
    lastStatus_ = status;
    if (!mainApp)
        return 0;
    if (status != 0)
        mainApp->GetCmdSystem(1);
    Update_DispItem(status);
    int r = mainApp->profile.Entry_StatusHistory(status);
    if (r != 0) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to enter the status history.[err:%d, status:0x%08x]", LogPrefix(), r,
                status);
    } else if (!sheet_.lock()) {
        if (const int e = mainApp->profile.Update_StatusInfo(status))
            UTL_LOG(LOG_ERROR, u"[%s] Failed to update the status.[err:%d, status:0x%08x]", LogPrefix(), e,
                    status);
    }
    // A locked sheet keeps its status list as it stands, while the history box is still refreshed.
    if (sheetType_ == 0 && r == 0 && sheet_.list()) {
        if (!sheet_.lock())
            sheet_.Update_StatusList(status != 0 ? 1 : 0);
        sheet_.Update_HistoryListBox();
    }
    return r;
}

void CPrinterStatusDlg::Update_DispItem(std::uint32_t status) {
    if (mainApp->mode == 1) {
        for (QLabel* l : {indicator_, indicatorText_}) {
            l->setEnabled(false);
            l->hide();
        }
    } else {
        if (const int r = Set_Tiff(indicator_, status != 0 ? kImageStatus : kImageNoStatus))
            UTL_LOG(LOG_WARNING, u"[%s] Failed to set tiff button.[err:%d]", LogPrefix(), r);
        const unsigned id = status != 0 ? kStrStatus : kStrNoStatus;
        const QString text = LoadResString(id);
        if (text.isEmpty())
            UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%u]", LogPrefix(), id);
        else
            indicatorText_->setText(text);
    }
    // Only a model whose table has enabled equal to 1 shows the picture; for others the status is
    // not evaluated at all.
    const StatusPictureTable* table = mainApp->model ? mainApp->model->statusPicture : nullptr;
    if (!table || table->enabled != 1) {
        picture_->setEnabled(false);
        picture_->hide();
        return;
    }
    picture_->setEnabled(true);
    picture_->show();
    bool matched = true;
    const int state = StatusPictureState(*table, status, matched);
    if (!matched)
        UTL_ASSERT(ERROR_INVALID_DATA);
    static constexpr unsigned kStateImages[] = {813, 817, 816, 815, 814};
    // A state comes from table data, so it is checked before it serves as an index: state 1 picks
    // image 817, state 4 picks 814.
    if (state < 0 || state >= static_cast<int>(std::size(kStateImages))) {
        UTL_ASSERT(ERROR_INVALID_DATA);
        return;
    }
    if (const int r = Set_Tiff(picture_, kStateImages[state]))
        UTL_LOG(LOG_WARNING, u"[%s] Failed to set tiff button.[err:%d]", LogPrefix(), r);
}

// Status 0, or one with a bit of errorMask set, gives state 0 as a match before the pairs are
// looked at. Otherwise one byte of the status is compared: with byteIndex 1, byteMask 0xFF and
// status 0x2400, that byte is 0x24.
int StatusPictureState(const StatusPictureTable& table, std::uint32_t status, bool& matched) {
    matched = true;
    if (status == 0 || (status & table.errorMask))
        return 0;
    // An index of 4 or more would shift by the full width of the status or beyond, which C++
    // leaves undefined, so the value is 0 then.
    const std::uint8_t value =
        table.byteIndex < 4 ? static_cast<std::uint8_t>((status >> (8 * table.byteIndex)) & table.byteMask)
                            : 0;
    int state = -1;
    // The loop runs to the end, so the last of several pairs with the same match decides. Without
    // a matching pair state stays -1 and matched becomes false.
    for (std::int32_t i = 0; table.pairs && i < table.pairCount; ++i)
        if (table.pairs[i].match == value)
            state = table.pairs[i].state;
    matched = state >= 0;
    return matched ? state : 0;
}

int CPrinterStatusDlg::Set_Tiff(QLabel* control, unsigned imageId) {
    if (!control) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        return 104;
    }
    // Image id 0 leaves the control's present picture in place and counts as success.
    if (imageId == 0)
        return 0;
    const QPixmap image = LoadResImage(imageId);
    if (image.isNull()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%d]", LogPrefix(), static_cast<int>(imageId));
        return 107;
    }
    control->setAlignment(Qt::AlignCenter);
    // At the screen's resolution, 120 dpi making a 24-pixel lamp 30 pixels.
    control->setPixmap(image.scaled(mainApp->Get_ScrPixel(image.width()),
                                    mainApp->Get_ScrPixel(image.height()), Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation));
    return 0;
}

int CPrinterStatusDlg::sheetTypeOf(int tab) const {
    return mainApp->mode == 1 ? tab + 1 : tab;
}

void CPrinterStatusDlg::Update_TabContent(int tab, bool readStatus) {
    const int type = sheetTypeOf(tab);
    // Kept before the sheet switches, and also when the switch fails, so that Update_StatusThread
    // goes by the tab chosen last.
    sheetType_ = type;
    if (sheet_.Set_SheetType(type, readStatus) != 0)
        UTL_LOG(LOG_ERROR, u"[%s] Failed to display sheet.[sheet:%d]", LogPrefix(), type);
    update();
}

void CPrinterStatusDlg::OnPsTabSelchange() {
    Update_TabContent(tab_->currentIndex());
    tab_->setFocus();
}
