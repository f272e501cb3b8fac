// Runs the page that shows and stores code pages: a labelled character grid on the left, two
// tabbed sheets, memory bars and buttons on the right. The code pages live in func_, which both
// sheets hold by pointer, and the list sheet's selected row picks the one on display. Setup loads
// func_ first, then creates the widgets, then sets initialised_, without which UpdateDispItem does
// nothing. The arrows and drop-downs end in UpdateDispItem, which hands code page, type and form
// to the grid and the edit sheet. Defragmentation runs behind a dialog and updates the memory bars
// on success.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CodePageManageDlg.cpp"
#include "CodePageManageDlg.h"

#include "AllCharacterView.h"
#include "CodePageCommunication.h"
#include "CpCharViewSheet.h"
#include "CpCodePageSheet.h"
#include "DlgCommunication.h"
#include "MainApp.h"
#include "MyUtil.h"
#include "PageWidgets.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "utility/controls/CMyComboBox.h"
#include "utility/controls/CMyListEditCtrl.h"
#include "utility/controls/CMyTabCtrl.h"

#include "utility/controls/CMemoryIndicator.h"

#include "CommLib/ErrorCodes.h"

#include "platform/codepage/CodePage.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

constexpr std::uint8_t kDefragment[4] = {0x12, 0x2A, 0x31, 0x01};

// The page's two columns at 96 dpi: the preview on the left, the sheets, memory and buttons on the right. The
// right column is as wide as the list sheet's two lists side by side need.
constexpr int kPreviewWidth = 196, kRightLeft = 204, kRightWidth = 352;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QString res(unsigned id) {
    return LoadResString(id);
}

} // namespace

CMyBackPreview::CMyBackPreview(QWidget* parent) : QWidget(parent) {
    UTL_LOG_IN();
    setObjectName(QStringLiteral("1314"));
}

// Everything is drawn into an image of the widget's size and copied to the screen in one step at
// the end, so no half-drawn state shows. Without a page only the gradient panel appears.
void CMyBackPreview::paintEvent(QPaintEvent*) {
    QImage buffer(size(), QImage::Format_RGB32);
    buffer.fill(palette().color(QPalette::Light));
    QPainter p(&buffer);
    FillRoundRectGradient(p, rect());
    if (page) {
        // The page's rectangles are in page coordinates, while painting uses the preview's own.
        // With the preview at (4, 4) on the page, origin is (-4, -4), so page point (40, 63) is
        // painted at (36, 59).
        const QPoint origin = mapFrom(page, QPoint(0, 0));
        const QRect large = page->largeRect().translated(origin);
        // The outline on the rectangle's own outer pixels.
        p.setPen(QColor(192, 192, 192));
        // With a one-pixel pen drawRect reaches one pixel beyond the given width and height, hence
        // the -1.
        p.drawRect(large.adjusted(0, 0, -1, -1));
        // The labels follow the grid on display: form value 0, or no drop-down yet, takes the
        // large rectangle, another value the small one. The outline above stays on the large one
        // in both cases.
        const QRect g =
            (page->formCombo() && page->formCombo()->currentData().toInt() != 0 ? page->smallRect()
                                                                                : page->largeRect())
                .translated(origin);
        // 932 is the Japanese ANSI code page, so Japanese systems get a font with Japanese glyphs.
        QFont f(platform::ansiCodePage() == 932 ? QStringLiteral("Meiryo UI") : QStringLiteral("Segoe UI"));
        f.setWeight(QFont::Normal);
        // Qt rejects a pixel size of zero or less, so the scaled size is kept at 1 or more.
        f.setPixelSize(std::max(1, app ? app->Get_ScrPixel(10) : 10));
        p.setFont(f);
        p.setPen(Qt::white);
        const QFontMetrics m(f);
        // Fourteen rows cover the codes from 0x20 up: r = 0 gives "<20>" and r = 13 gives "<f0>".
        // Multiplying before dividing spreads the rounding over the rows: a height of 252 gives
        // rows of 18, while 255 puts the tops at 0, 18, 36, 54, 72, 91 and so on.
        for (int r = 0; r < 14; ++r) {
            const int top = g.top() + g.height() * r * 10 / 140,
                      bottom = g.top() + g.height() * (r + 1) * 10 / 140;
            const QString text = QStringLiteral("<%1>").arg(QString::number(r + 2, 16) + QStringLiteral("0"));
            const int w = m.horizontalAdvance(text);
            p.drawText(QRect(QPoint(g.left() - w - 5, top), QPoint(g.left() - 5, bottom)), Qt::AlignCenter,
                       text);
        }
        // Sixteen columns for the low hex digit, 0 to f. A character's code is its row label plus
        // its column label, so row "<40>" and column "1" mean 0x41.
        for (int c = 0; c < 16; ++c) {
            const int left = g.left() + g.width() * c * 10 / 160,
                      right = g.left() + g.width() * (c + 1) * 10 / 160;
            p.drawText(QRect(QPoint(left, g.top() - m.height() - 5), QPoint(right, g.top() - 5)),
                       Qt::AlignCenter, QString::number(c, 16));
        }
        // The code page's file name goes between the two arrows, shortened to the gap that their
        // geometry leaves. The line is left out when the setting can't be read, an arrow doesn't
        // exist yet or the caption resource is empty.
        std::u16string name;
        const QPushButton* left = page->button(1137);
        const QPushButton* right = page->button(1136);
        if (app && app->GetProfileStr(u"PRO_STR_CP_FILENAME", name) == 0 && left && right &&
            !res(421).isEmpty()) {
            const QRect lr = left->geometry().translated(origin), rr = right->geometry().translated(origin);
            const QRect box(QPoint(lr.right() + 1, lr.top()), QPoint(rr.left() - 1, lr.bottom()));
            const QString text = res(421) + QStringLiteral(": ") + QString::fromStdU16String(name);
            p.drawText(box, Qt::AlignCenter, WordElidedText(m, text, box.width()));
        }
    }
    p.end();
    QPainter(this).drawImage(0, 0, buffer);
}

CCodePageManageDlg::CCodePageManageDlg() : CUtilityPage(kPageCodepage) {
    UTL_LOG_IN();
}

CCodePageManageDlg::~CCodePageManageDlg() = default;

// Buttons are found by object name, which has to be the id in decimal, such as "1326". The search
// goes through all descendants, the sheets included, and gives null when no button has that name.
QPushButton* CCodePageManageDlg::button(int id) const {
    return findChild<QPushButton*>(QString::number(id));
}

// Hands the code back unchanged, so that handlers can end with "return showError(r)". Two codes
// bring up no box: 0 for success and 10, which the handlers here return when the user cancels.
int CCodePageManageDlg::showError(int code) {
    if (code && code != 10) {
        MyMessageBox(this, static_cast<DWORD>(code), kMbIconError);
        UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", LogPrefix(), code);
    }
    return code;
}

// False means that the base class failed. An error from OnInitDialog still gives true, with the
// page disabled.
bool CCodePageManageDlg::Create(int dialogId, QWidget* parent) {
    if (!CUtilityPage::Create(dialogId, parent))
        return false;
    // A page that cannot start shows why and stays empty; the other pages of the window go on.
    if (const int r = OnInitDialog()) {
        showError(r);
        setEnabled(false);
    }
    return true;
}

// Returns 0 or the code that Create shows. An early return leaves later widgets uncreated and
// initialised_ unset, so the methods that use those widgets test that flag or the pointer first.
// The order matters: the code pages are loaded before the sheets that read them, and the sheets
// exist before the grid and the signal handlers that call them.
int CCodePageManageDlg::OnInitDialog() {
    UTL_LOG_IN();
    if (!mainApp) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[No MainApp]", LogPrefix());
        UTL_ASSERT(0);
        return 102;
    }
    CMainApp& app = *mainApp;
    const ScreenScale s = app.screenScale();
    func_.app = &app;
    func_.owner = this;
    func_.InitSet_CodePageFunc();
    int selected = -1;
    if (const int r = func_.Load_CodePageFiles(selected))
        return r;
    // When loading names no selection, the first code page is taken; -1 remains only for an empty
    // list.
    if (selected == -1 && !func_.list.empty())
        selected = 0;
    func_.selected = selected;

    preview_ = new CMyBackPreview(this);
    preview_->app = &app;
    preview_->page = this;
    preview_->setGeometry(4 * s, 4 * s, kPreviewWidth * s, 372 * s);
    tabs_ = new CMyTabCtrl(this);
    tabs_->setObjectName(QStringLiteral("1230"));
    tabs_->setGeometry(kRightLeft * s, 4 * s, kRightWidth * s, 300 * s);
    // The sheets are created without a parent; addTab below makes them children of the tab widget.
    // Their app, page, owner and func_ pointers are set before OnInitDialog runs on them.
    editSheet_ = new CCpCharViewSheet;
    listSheet_ = new CpCodePageSheet;
    editSheet_->app = listSheet_->app = &app;
    editSheet_->page = listSheet_->page = this;
    editSheet_->owner = listSheet_->owner = this;
    listSheet_->Set_CodePageFunc(&func_);
    editSheet_->Set_CodePageFunc(&func_);
    const QString tab0 = res(356), tab1 = res(357);
    if (tab0.isEmpty() || tab1.isEmpty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%u]", LogPrefix(),
                tab0.isEmpty() ? 356u : 357u);
        return 109;
    }
    if (editSheet_->OnInitDialog()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[Create CharView Sheet]", LogPrefix());
        return 104;
    }
    tabs_->addTab(listSheet_, tab0);
    tabs_->addTab(editSheet_, tab1);
    if (listSheet_->OnInitDialog()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[Create CodePage Sheet]", LogPrefix());
        return 104;
    }
    // Connected only after both tabs are in, because adding the first tab already changes the
    // current index and would call Update_TabContent in the middle of the setup.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { Update_TabContent(i); });

    // The type takes the wider part of the row: its "International" is the longer choice.
    formCombo_ = new CMyComboBox(this);
    formCombo_->setObjectName(QStringLiteral("1330"));
    formCombo_->setGeometry(10 * s, 10 * s, 72 * s, 22 * s);
    typeCombo_ = new CMyComboBox(this);
    typeCombo_->setObjectName(QStringLiteral("1331"));
    typeCombo_->setGeometry(86 * s, 10 * s, 110 * s, 22 * s);
    // White items on the panel's dark colour.
    for (QComboBox* combo : {formCombo_, typeCombo_})
        combo->setStyleSheet(
            QStringLiteral("QComboBox, QComboBox QAbstractItemView { color: rgb(255, 255, 255); "
                           "background-color: rgb(10, 8, 17); }"));
    // The activated signal comes from a choice by the user, not from setCurrentIndex. Filling the
    // drop-downs in Set_DispItem therefore doesn't write the settings back.
    connect(formCombo_, &QComboBox::activated, this, [this] { OnCbnSelchangeCpmCharDispformCmb(); });
    connect(typeCombo_, &QComboBox::activated, this, [this] { OnCbnSelchangeCpmCharTypeCmb(); });
    if (const int r = Set_DispItem()) {
        UTL_LOG(LOG_WARNING, u"[%s] Set codepage display items.", LogPrefix());
        return r;
    }

    // The arrows are children of the page, not of the preview, and are created after it, so they
    // lie on top of it. paintEvent looks them up by these ids.
    auto* right = PageButton(this, 1136, QStringLiteral(">"));
    right->setGeometry((kPreviewWidth - 28) * s, 346 * s, 28 * s, 24 * s);
    right->setToolTip(res(486));
    auto* left = PageButton(this, 1137, QStringLiteral("<"));
    left->setGeometry(8 * s, 346 * s, 28 * s, 24 * s);
    left->setToolTip(res(487));
    for (CMyBmpButton* arrow : {right, left})
        arrow->setBackdrop(FillGradientRect);
    SetPageBitmapButtons(this, PageButtonTable(PageArrowFaces(1136, 1137), app.visualStyles != 0).data(), 0);
    connect(right, &QPushButton::clicked, this, [this] { OnBnClickedCpmRightBtn(); });
    connect(left, &QPushButton::clicked, this, [this] { OnBnClickedCpmLeftBtn(); });

    // The grid: k quarter steps of the 96-dpi size that fit the area's height.
    const int h = 280 * s;
    // The full sizes are 16 columns by 14 rows of 12x24 cells (192x336) and of 8x16 cells
    // (128x224).
    const int w24 = app.Get_ScrPixel(192), h24 = app.Get_ScrPixel(336), w16 = app.Get_ScrPixel(128),
              h16 = app.Get_ScrPixel(224);
    // The cast rounds down, so the grid never exceeds the height h. At scale 1, with Get_ScrPixel
    // returning its argument, 280 / 336 * 4 = 3.33 gives k = 3, so the large grid is 48 * 3 = 144
    // wide and 84 * 3 = 252 high, and the small one is 96x168.
    const int k = static_cast<int>(double(h) / h24 * 4.0);
    const int lw = (w24 / 4) * k, lh = (h24 / 4) * k;
    // Centres the large grid between the drop-downs and the arrows. QRect::bottom() is the last
    // row inside, hence the + 1. At scale 1: 32 + (346 - 32 - 252) / 2 = 63.
    const int top = formCombo_->geometry().bottom() + 1 +
                    (right->geometry().top() - formCombo_->geometry().bottom() - 1 - lh) / 2;
    // Centred across the preview, then moved 10 units right to make room for the row labels that
    // paintEvent draws on the left. At scale 1: 4 + (200 - 144 - 4) / 2 + 10 = 40.
    const int lx = preview_->geometry().left() +
                   (preview_->geometry().right() + 1 - lw - preview_->geometry().left()) / 2 + 10 * s;
    large_ = QRect(lx, top, lw, lh);
    // Both forms share the top left corner, and the small one uses the same k, so its cells keep
    // their proportion to the large ones.
    small_ = QRect(lx, top, (w16 / 4) * k, (h16 / 4) * k);
    view_ = new CAllCharacterView(this);
    view_->setObjectName(QStringLiteral("AllCharView"));
    view_->setGeometry(small_);
    view_->Set_DrawImageRect(large_);
    view_->onCheck = [this] { return OnMyAllCharViewCheck(); };
    // Supplies the dots of one character of the selected code page in the form now chosen. Without
    // a selection it returns false and leaves w and hh alone; when the read fails they have
    // already been set, so the caller has to go by the return value.
    view_->zoomCharacter = [this](int x, int y, std::uint8_t* buffer, int& w, int& hh) {
        const int index = listSheet_->Get_SelRegistListView();
        if (index < 0)
            return false;
        const bool smallForm = formCombo_->currentData().toInt() == 1;
        w = smallForm ? 8 : 12;
        hh = smallForm ? 16 : 24;
        const int r = smallForm ? func_.Get_16dot_FontData(buffer, 48, index, x, y)
                                : func_.Get_24dot_FontData(buffer, 48, index, x, y);
        if (r)
            UTL_LOG(LOG_WARNING, u"[%s] Failed to get font data.[err:%d, index:%d, x:%d, y:%d]", LogPrefix(),
                    r, index, x, y);
        return r == 0;
    };

    // Three buttons of 112 with a step of 120 fill the right column exactly: at scale 1 they start
    // at 204, 324 and 444, and the last ends at 556, which is 204 + 352.
    const std::pair<int, const char*> buttons[] = {{1034, "Defragment"}, {1326, "Open"}, {1320, "Save"}};
    int bx = kRightLeft * s;
    for (const auto& [id, caption] : buttons) {
        auto* b = PageButton(this, id, QString::fromLatin1(caption));
        b->setGeometry(bx, 350 * s, 112 * s, 24 * s);
        bx += 120 * s;
    }
    connect(button(1034), &QPushButton::clicked, this, [this] { OnBnClickedCpmDefragBtn(); });
    connect(button(1326), &QPushButton::clicked, this, [this] { OnBnClickedCpmProjectOpenBtn(); });
    connect(button(1320), &QPushButton::clicked, this, [this] { OnBnClickedCpmProjectSaveBtn(); });
    // Creates the two labels used just below, so it has to come first. Their text stays empty
    // until Update_Memory fills it.
    if (const int r = Disp_Memory())
        UTL_LOG(LOG_WARNING, u"[%s] Failed to display memory at initialization.[err:%d]", LogPrefix(), r);
    beforeText_->setText(QString());
    afterText_->setText(QString());
    // Has to be set before the next call, as UpdateDispItem returns at once without it.
    initialised_ = true;
    if (const int r = UpdateDispItem())
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display at initialization.[err:%d]", LogPrefix(), r);
    Update_TabContent(0);
    app.Change_DialogFont_All(this);
    // Enter on a button of the page or its sheets does nothing; Space presses it.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    // Tab order: the choices and arrows of the preview, Open and Save, the tabs with the shown sheet, and
    // Defragment last.
    std::vector<QWidget*> order = {formCombo_, typeCombo_,   left,         right,
                                   view_,      button(1326), button(1320), tabs_->tabBar()};
    // Collects the stops of each sheet in their present order by walking the focus chain, which is
    // a ring, until it comes back to the page. This has to happen before setTabOrder rearranges
    // the chain. Widgets with a focus proxy are left out, since their focus goes to another
    // widget.
    for (QWidget* sheet : {static_cast<QWidget*>(listSheet_), static_cast<QWidget*>(editSheet_)})
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (sheet->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                order.push_back(w);
    order.push_back(button(1034));
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Comes after all widgets are created, because the filter reaches only those that exist now.
    // The page itself is not among its own children; keyPressEvent handles the keys that arrive
    // there.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The default-button look goes with Tab, not with every focus.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    return 0;
}

// Creates the bars and labels anew at each call, so it is meant to run once, from OnInitDialog.
// The upper row is for the memory as it is now, the lower for the memory after defragmentation, at
// y = 308 and 326 at scale 1.
int CCodePageManageDlg::Disp_Memory() {
    UTL_LOG_IN();
    const ScreenScale s = mainApp->screenScale();
    const int capacity = func_.userMemorySize();
    beforeBar_ = new CMemoryIndicator(this);
    beforeBar_->setObjectName(QStringLiteral("102"));
    afterBar_ = new CMemoryIndicator(this);
    afterBar_->setObjectName(QStringLiteral("103"));
    beforeText_ = new QLabel(this);
    beforeText_->setObjectName(QStringLiteral("1066"));
    afterText_ = new QLabel(this);
    afterText_->setObjectName(QStringLiteral("1323"));
    int y = 308 * s;
    for (auto [bar, text] : {std::pair{beforeBar_, beforeText_}, std::pair{afterBar_, afterText_}}) {
        bar->total = capacity;
        bar->used = 0;
        bar->setGeometry(kRightLeft * s, y, 170 * s, 14 * s);
        text->setGeometry((kRightLeft + 174) * s, y - 2 * s, (kRightWidth - 174) * s, 18 * s);
        y += 18 * s;
    }
    return 0;
}

// Shows the remaining memory now and after defragmentation. Numbers appear only for showValues 1
// and a value of zero or more; otherwise the bar is empty and the text has a dash. With a capacity
// of 1000, a value of 400 reads "400/1000", 1200 is cut to "1000/1000" and -1 reads "-/1000".
void CCodePageManageDlg::Update_Memory(int showValues) {
    UTL_LOG_IN();
    if (!beforeBar_)
        return;
    const int capacity = func_.userMemorySize();
    for (auto [value, bar, text] : {std::tuple{func_.remainMemory, beforeBar_, beforeText_},
                                    std::tuple{func_.remainMemoryDefrag, afterBar_, afterText_}}) {
        int v = 0;
        QString part = QStringLiteral("-");
        if (showValues == 1 && value >= 0) {
            v = std::min(capacity, value);
            part = QString::number(v);
        }
        // The bar's total dates from Disp_Memory while the capacity is read afresh here, so the
        // value is limited to the total as well.
        bar->used = std::min(v, bar->total);
        bar->update();
        text->setText(part + QStringLiteral("/") + QString::number(capacity));
    }
}

// Fills the registered list, by Update_DeviceFontItems when a device is connected, otherwise by
// Update_RegistedList with dashes for the memory. On a page whose setup failed it does nothing, as
// the sheets may not exist.
void CCodePageManageDlg::Init_DispFunc() {
    UTL_LOG_IN();
    if (!initialised_)
        return;
    int r;
    if (mainApp->devInterface && mainApp->devInterface->Is_DeviceConnect() == 1) {
        r = listSheet_->Update_DeviceFontItems();
    } else {
        r = listSheet_->Update_RegistedList(0);
        if (r == 0)
            Update_Memory(0);
    }
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to display registered list at initialization.[err:%d]",
                LogPrefix(), r);
        showError(r);
    }
}

// Fills both drop-downs and selects the stored choices. Each item carries the value kept in the
// settings, 0 or 1, as its data. A stored value with no item makes findData return -1, which
// leaves nothing selected, and UpdateDispItem copes with that. When a setting can't be read, its
// drop-down stays as it was.
int CCodePageManageDlg::Set_DispItem() {
    UTL_LOG_IN();
    int form = 0, type = 0;
    if (const int r = mainApp->GetProfileIntW(u"PRO_INT_CP_DISPFORM", form)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[err:%d]", LogPrefix(), r);
        return r;
    }
    formCombo_->clear();
    formCombo_->addItem(res(363), 0);
    formCombo_->addItem(res(364), 1);
    formCombo_->setCurrentIndex(formCombo_->findData(form));
    if (const int r = mainApp->GetProfileIntW(u"PRO_INT_CP_CHAR_TYPE", type)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[err:%d]", LogPrefix(), r);
        return r;
    }
    typeCombo_->clear();
    typeCombo_->addItem(res(365), 0);
    typeCombo_->addItem(res(366), 1);
    typeCombo_->setCurrentIndex(typeCombo_->findData(type));
    return 0;
}

// Brings grid, buttons and edit sheet in line with the selected row and the two drop-downs. Code
// that changes one of these has to call it afterwards. Before the setup is complete it returns 0
// without doing anything.
int CCodePageManageDlg::UpdateDispItem() {
    UTL_LOG_IN();
    if (!initialised_)
        return 0;
    const int count = listSheet_->Get_CountRegistListView(), sel = listSheet_->Get_SelRegistListView();
    // Save needs at least one code page; the arrows below need two, as with one there is nothing
    // to step to.
    button(1320)->setEnabled(count != 0);
    const int type = typeCombo_->currentIndex() >= 0 ? typeCombo_->currentData().toInt() : -1;
    // The list sheet's row serves directly as an index into func_.list, so both have to keep the
    // same order. Without a valid row the grid gets no image, only the type.
    if (sel >= 0 && sel < static_cast<int>(func_.list.size()))
        view_->Set_CharType(type, func_.list[static_cast<std::size_t>(sel)].image.data(), kCodePageImageSize);
    else
        view_->Set_CharType(type, nullptr, 0);
    const int form = formCombo_->currentIndex() >= 0 ? formCombo_->currentData().toInt() : -1;
    // Only form 1 takes the small rectangle; 0 and the -1 of an empty choice take the large one.
    view_->setGeometry(form == 1 ? small_ : large_);
    button(1136)->setEnabled(count > 1);
    button(1137)->setEnabled(count > 1);
    editSheet_->Set_DisplayForm(form);
    const int r = editSheet_->Update_DispItem();
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d, val:%d]", LogPrefix(), r, form);
    else
        preview_->update();
    return r;
}

// Shows sheet 0, the list, or sheet 1, the edit sheet, and rejects other numbers. It serves both
// the tab widget's signal and direct calls, so the enabled states are set here for either route.
void CCodePageManageDlg::Update_TabContent(int tab) {
    UTL_LOG_IN();
    if (tab != 0 && tab != 1) {
        UTL_ASSERT(0);
        return;
    }
    if (tab == 1)
        listSheet_->Invalidate_RegistListView();
    // Changing the index emits currentChanged, which is connected to this method; blocking the
    // signal keeps it from running a second time.
    const QSignalBlocker quiet(tabs_);
    tabs_->setCurrentIndex(tab);
    // Only the shown sheet stays enabled. A disabled widget can't take keyboard focus, so Tab
    // can't land in the hidden sheet.
    listSheet_->setEnabled(tab == 0);
    editSheet_->setEnabled(tab == 1);
}

// The grid calls this through onCheck; only the edit sheet is refreshed, as neither the code page
// nor the form has changed.
int CCodePageManageDlg::OnMyAllCharViewCheck() {
    return editSheet_ ? editSheet_->Update_DispItem() : 0;
}

int CCodePageManageDlg::OnBnClickedCpmRightBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Display the next item in the list.", LogPrefix());
    // The argument gives the direction: 1 for the next code page, 0 for the previous one in the
    // left arrow's handler. The display is refreshed only if the step succeeded, and r keeps the
    // first error for the message.
    int r = listSheet_->Change_CodePageSelItem(1);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to read the list.[err:%d]", LogPrefix(), r);
    else if ((r = UpdateDispItem()))
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
    return showError(r);
}

int CCodePageManageDlg::OnBnClickedCpmLeftBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Display the previous item in the list.", LogPrefix());
    int r = listSheet_->Change_CodePageSelItem(0);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to read the list.[err:%d]", LogPrefix(), r);
    else if ((r = UpdateDispItem()))
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
    return showError(r);
}

// Both drop-downs come through here with their own setting name. The display is refreshed first,
// then the choice is stored, then the list sheet is told. A failure ends the sequence, so a choice
// that couldn't be displayed is not stored either.
int CCodePageManageDlg::comboChanged(QComboBox* combo, const char16_t* setting) {
    int r = UpdateDispItem();
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
        return showError(r);
    }
    const int v = combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
    if ((r = mainApp->SetProfileInt(setting, v))) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[err:%d, val:%d]", LogPrefix(), r, v);
        return showError(r);
    }
    if ((r = listSheet_->Chnage_CodePageVal()))
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
    return showError(r);
}

int CCodePageManageDlg::OnCbnSelchangeCpmCharDispformCmb() {
    UTL_LOG_IN();
    return comboChanged(formCombo_, u"PRO_INT_CP_DISPFORM");
}

int CCodePageManageDlg::OnCbnSelchangeCpmCharTypeCmb() {
    UTL_LOG_IN();
    return comboChanged(typeCombo_, u"PRO_INT_CP_CHAR_TYPE");
}

// With a path in chosen the file dialog is skipped; null asks the user. Returns 0, 10 for a cancel
// at either the dialog or the question, or an error code that has already been shown.
int CCodePageManageDlg::OnBnClickedCpmProjectOpenBtn(const std::u16string* chosen) {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Load project.", LogPrefix());
    std::u16string path = chosen ? *chosen : std::u16string();
    if (!chosen) {
        const QString filter = res(185);
        if (filter.isEmpty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%u]", LogPrefix(), 185u);
            return showError(109);
        }
        if (mainApp->Open_FileDialog(path, 1, u"scp", u"", 0x1004, filter.toStdU16String(), this,
                                     mainApp->documentsFolder, u"CodePageProjectFilePath") != 1) {
            UTL_LOG(LOG_WARNING, u"[%s] Canceled by user.", LogPrefix());
            return 10;
        }
    }
    // Override cursors form a stack, so this needs exactly one restore on each way out, which is
    // why the cancel branch below has its own.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int r = 0;
    const QFileInfo info(QString::fromStdU16String(path));
    if (!info.isReadable()) {
        UTL_LOG(LOG_ERROR, u"[%s] Access to the file is not permitted.[path:%s]", LogPrefix(), path.c_str());
        r = 244;
    } else if (!func_.list.empty() && MyMessageBox(this, 1023, kMbOkCancel | kMbIconQuestion) == kIdCancel) {
        UTL_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", LogPrefix(), 1023u);
        UTL_LOG(LOG_WARNING, u"[%s] Canceled by user.", LogPrefix());
        QApplication::restoreOverrideCursor();
        return 10;
    } else if ((r = func_.Read_Proj(path))) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to load project file.[err:%d, str:%s]", LogPrefix(), r,
                path.c_str());
    } else if ((r = listSheet_->Update_RegistListView(0, 0))) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to select items in the list.[err:%d, item:0]", LogPrefix(), r);
    } else {
        // The folder is remembered only after the project has been read and its first row
        // selected. absolutePath gives the folder without the file name, so "C:/work/a.scp" is
        // stored as "C:/work/". The file dialogs are given the same setting name.
        mainApp->profile.SetRegString(u"CodePageProjectFilePath",
                                      info.absolutePath().toStdU16String() + u"/");
    }
    QApplication::restoreOverrideCursor();
    return showError(r);
}

// Takes chosen as the open handler does, but reports differently: the box shows message 245 for
// whatever failure, while the return value and the log carry the actual code.
int CCodePageManageDlg::OnBnClickedCpmProjectSaveBtn(const std::u16string* chosen) {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Save project.", LogPrefix());
    std::u16string path = chosen ? *chosen : std::u16string();
    int r = 0;
    if (!chosen) {
        const QString filter = res(185);
        if (filter.isEmpty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%u]", LogPrefix(), 185u);
            MyMessageBox(this, 245, kMbIconError);
            return 109;
        }
        if (mainApp->Open_FileDialog(path, 0, u"scp", u"NewProject", 6, filter.toStdU16String(), this,
                                     mainApp->documentsFolder, u"CodePageProjectFilePath") != 1) {
            UTL_LOG(LOG_WARNING, u"[%s] Canceled by user.", LogPrefix());
            return 10;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QFileInfo info(QString::fromStdU16String(path));
    // isWritable is false for a file that doesn't exist, so it is asked only about an existing
    // one; otherwise no new project could be saved.
    if (info.exists() && !info.isWritable()) {
        UTL_LOG(LOG_ERROR, u"[%s] Access to the file is not permitted.[path:%s]", LogPrefix(), path.c_str());
        r = 245;
    } else if ((r = func_.Save_Proj(path))) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to save project file.[err:%d, str:%s]", LogPrefix(), r,
                path.c_str());
    } else {
        mainApp->profile.SetRegString(u"CodePageProjectFilePath",
                                      info.absolutePath().toStdU16String() + u"/");
    }
    QApplication::restoreOverrideCursor();
    if (r && r != 10) {
        MyMessageBox(this, 245, kMbIconError);
        UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", LogPrefix(), r);
    }
    return r;
}

// Without a connected device the result is 111 and nothing is sent. Unlike the other handlers it
// also confirms success with a box, since the page itself may show little change.
int CCodePageManageDlg::OnBnClickedCpmDefragBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Executing defragmentation.", LogPrefix());
    int r;
    if (!mainApp->devInterface || mainApp->devInterface->Is_DeviceConnect() == 0) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed due to offline.", LogPrefix());
        r = 111;
    } else if ((r = Do_DefragProc()) == 0) {
        MyMessageBox(this, 1141, kMbIconInformation);
        UTL_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", LogPrefix(), 1141u);
        return 0;
    } else {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to execute defragmentation.[err:%d]", LogPrefix(), r);
    }
    return showError(r);
}

// Runs thread_DefragFunc behind the communication dialog and gives back its result. The bars are
// updated here, after the dialog's work is over, and only on success, because only then has func_
// fetched new memory figures.
int CCodePageManageDlg::Do_DefragProc() {
    UTL_LOG_IN();
    const int r = RunBehindCommunication(
        this, QString(), [this](CDlgCommunication& dialog) { return thread_DefragFunc(dialog); },
        &communication_, kDialogLateForDefragmentation);
    if (r == 0)
        Update_Memory(1);
    return r;
}

// Does the device's part in a fixed order: clear the raw data, send the command, wait for the
// progress to finish, then read the memory again. An error in one of the first two steps returns
// before the printer is locked.
int CCodePageManageDlg::thread_DefragFunc(CDlgCommunication& dialog) {
    UTL_LOG_IN();
    CDevInterface& dev = *mainApp->devInterface;
    std::uint32_t read = 0;
    if (const int r = dev.ReadCmd(u"GET_RAW_DATA_CLR", nullptr, 0, read))
        return r;
    if (const int r = dev.WriteCmd(kDefragment, sizeof kDefragment)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to write.[cmd:User Area Defragment, err:%d]", LogPrefix(), r);
        return r;
    }
    const QString format = res(382);
    // Fills the printf-style resource text by hand: with "%d%% done" and p = 40 the first
    // replacement gives "40%% done" and the second "40% done". The lambda refers to format and
    // dialog, so it may only be used while this function runs.
    auto progressText = [&](int p) {
        QString text = format;
        text.replace(QLatin1String("%d"), QString::number(p))
            .replace(QLatin1String("%%"), QLatin1String("%"));
        return dialog.Set_DispText(text);
    };
    if (progressText(0))
        UTL_ASSERT(0);
    // The lock lasts until UnlockPrinter below. No return stands between the two, so a timeout or
    // a read error also reaches the unlock; a new early exit here would have to unlock first.
    dev.LockPrinter();
    DefragmentProgressWait wait;
    wait.read = [&dev](std::int32_t& p) {
        const int r = dev.Get_RawDataProgress(p);
        if (r)
            UTL_LOG(LOG_WARNING, u"[%s] Failed to receive.[receive:Progress situation response, err:%d]",
                    LogPrefix(), r);
        return r;
    };
    wait.show = progressText;
    wait.showEveryValue = true;
    int r = WaitDefragmentProgress(wait);
    // 150 is the timeout result and gets its own log entry; it is then returned like other errors.
    if (r == 150)
        UTL_LOG(LOG_ERROR, u"[%s] Failed due to timeout.[Execute defragmentation, timeout:%d]", LogPrefix(),
                static_cast<int>(wait.timeout.count()));
    dev.UnlockPrinter();
    if (r == 0) {
        // A failure here becomes the result of the whole run even though the defragmentation
        // itself has finished, so the user sees an error and the bars keep their old values.
        r = func_.Get_Memory();
        if (r)
            UTL_LOG(LOG_WARNING, u"[%s] Failed to get remaining memory capacity.[err:%d]", LogPrefix(), r);
        sleepMs(100);
    }
    return r;
}

// Stores the code pages together with the selected row each time the page is hidden, for example
// on a change to another page. After a failed setup nothing is stored, as there may be no list
// sheet to ask.
void CCodePageManageDlg::hideEvent(QHideEvent* event) {
    CUtilityPage::hideEvent(event);
    if (initialised_)
        func_.Save_CodePage(listSheet_->Get_SelRegistListView());
}

QWidget* CCodePageManageDlg::tabControl() const {
    return tabs_ ? tabs_->tabBar() : nullptr;
}

// Moves to the next tab and wraps from the last to the first. The focus goes to the tab bar
// because Update_TabContent has just disabled the sheet that may have held it.
void CCodePageManageDlg::NextInnerTab() {
    if (!tabs_)
        return;
    Update_TabContent((tabs_->currentIndex() + 1) % tabs_->count());
    tabs_->tabBar()->setFocus(Qt::TabFocusReason);
}

void CCodePageManageDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const QWidget* focus = QApplication::focusWidget();
    // Escape never closes anything; Enter on a drop-down list of the page (not a list's in-place one) does
    // not reach the window.
    if (key == Qt::Key_Escape || (enter && qobject_cast<const QComboBox*>(focus) &&
                                  focus->objectName() != QString::number(CMyListEditCtrl::kComboId))) {
        event->accept();
        return;
    }
    // Both directions go forward, which with two tabs comes to the same. Presses on child widgets
    // are normally caught earlier, in eventFilter.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier)) {
        NextInnerTab();
        event->accept();
        return;
    }
    CUtilityPage::keyPressEvent(event);
}

// Sees the children's events before they do. Ctrl+Tab has to be taken here, since a focused widget
// could otherwise use it itself. Returning true ends the event; events not taken that way go on to
// the default-button handling and the base class.
bool CCodePageManageDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier)) {
            NextInnerTab();
            return true;
        }
        if (EnterPressesNothing(watched, event))
            return true;
    }
    DefaultButtonFollowsFocus(watched, event);
    return CUtilityPage::eventFilter(watched, event);
}

// Picks the target itself only around the tab bar: from the stop before it, and from the bar in
// either direction. Other moves, including those past the first or last stop, leave target null or
// return early and go to the base class.
bool CCodePageManageDlg::focusNextPrevChild(bool next) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* bar = tabControl();
    if (!focus || !bar || !isAncestorOf(focus) || !listSheet_)
        return CUtilityPage::focusNextPrevChild(next);
    const std::vector<QWidget*> stops = TabStops();
    QWidget* target = nullptr;
    // With no code page Save takes no focus, and Tab goes between Open and the tabs.
    QWidget* open = button(1326);
    if (listSheet_->Get_CountRegistListView() == 0 && open &&
        ((next && focus == open) || (!next && focus == bar))) {
        target = next ? bar : open;
    } else if (!stops.empty() && focus == (next ? stops.back() : stops.front())) {
        return CUtilityPage::focusNextPrevChild(next); // the main window's strip
    } else {
        // before stays null when the bar is missing from the stops or is the first of them, so
        // that at - 1 is never formed at the start of the vector.
        const auto at = std::find(stops.begin(), stops.end(), bar);
        QWidget* before = at != stops.end() && at != stops.begin() ? *(at - 1) : nullptr;
        if (next && before && focus == before) {
            target = bar;
        } else if (focus == bar) {
            if (!next) {
                target = before;
            } else if (QWidget* sheet = tabs_->currentWidget()) {
                // Forward from the bar goes to the first stop inside the shown sheet. If the sheet
                // has none, target stays null and the base class decides.
                for (QWidget* w : stops)
                    if (sheet->isAncestorOf(w)) {
                        target = w;
                        break;
                    }
            }
        }
    }
    if (!target)
        return CUtilityPage::focusNextPrevChild(next);
    // The reason tells the widget how the focus arrived; a line edit, for instance, selects its
    // text when reached with Tab.
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool CCodePageManageDlg::PreTranslateTab(bool backwards) {
    return CUtilityPage::PreTranslateTab(backwards);
}
