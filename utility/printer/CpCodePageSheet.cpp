// Keeps two lists side by side: the project's code pages, editable in place, and the user code
// pages registered in the printer. An edited cell goes through Save_CodePageList into func_->list,
// the rows are rebuilt from there, and Update_Parent writes the selection to the profile and
// refreshes the page; Chnage_CodePageVal carries values the other way. Printer work runs behind a
// communication dialog, and Update_RegistedList then fills the second list from func_->deviceList.
// Row numbers serve directly as indexes into these two vectors, so a list must be refilled
// whenever its vector changes. app and the data must be set before OnInitDialog.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CpCodePageSheet.cpp"
#include "CpCodePageSheet.h"

#include "CodePageCommunication.h"
#include "CodePageListFunc.h"
#include "CodePageManageDlg.h"
#include "DlgCommunication.h"
#include "MainApp.h"
#include "MyRegistedFontList.h"
#include "MyUtil.h"
#include "PageWidgets.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "utility/controls/CMyDibSection2.h"

#include "CommLib/ErrorCodes.h"

#include "platform/codepage/CodePage.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// The tooltip and caption arrays below run parallel to this one. The first five buttons belong to
// the project list and the other four to the printer's list, which is why Delete and Print occur
// twice. A tooltip of 0 means none.
constexpr int kButtonIds[] = {1129, 1125, 1133, 1030, 1038, 1121, 1126, 1316, 1124};
constexpr unsigned kTooltips[] = {495, 496, 497, 498, 499, 440, 438, 439, 0};
const char* const kCaptions[] = {"New",    "Open",   "Copy",  "Delete",  "Print",
                                 "Reload", "Delete", "Print", "Register"};
// Upper limit in bytes for a font file. The test is for greater than, so a file of exactly 6144000
// bytes is still accepted.
constexpr std::uintmax_t kMostFontFile = 6144000;

constexpr PageButtonFaces kButtonFaces[] = {
    {1129, {441, 443, 442}, {627, 628, 629}, 4, {7, 5, 7, 5}},
    {1125, {727, 726, 728}, {662, 663, 664}, 4, {6, 6, 6, 6}},
    {1133, {724, 723, 725}, {665, 666, 667}, 4, {6, 5, 5, 7}},
    {1030, {327, 329, 328}, {656, 657, 658}, 4, {9, 8, 9, 8}},
    {1038, {213, 297, 296}, {630, 631, 632}, 4, {6, 6, 6, 7}},
    {1121, {323, 325, 324}, {653, 654, 655}, 4, {9, 8, 9, 8}},
    {1126, {327, 329, 328}, {656, 657, 658}, 4, {9, 8, 9, 8}},
    {1316, {213, 297, 296}, {630, 631, 632}, 4, {6, 6, 6, 7}},
    {1124, {741, 742, 743}, {744, 745, 746}, 0, {6, 6, 6, 7}},
};

QString res(unsigned id) {
    return LoadResString(id);
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// 1041 is the Windows language identifier for Japanese. The answer selects which labels the
// international sets are shown with.
bool japanese() {
    return GetUserDefaultUILanguage() == 1041;
}

} // namespace

CpCodePageSheet::CpCodePageSheet(QWidget* parent) : QWidget(parent) {
    UTL_LOG_IN();
    setObjectName(QString::number(kDialogId));
}

// Loads the picture, scales it to the screen's resolution and puts it on the label with that
// number. The label needs its final size beforehand, because a picture is shrunk only against a
// label whose size is not empty. A missing label gives 104, and a failed load or scale gives its
// own code.
int CpCodePageSheet::Set_Tiff(int controlId, int pictureId) {
    auto* control = findChild<QLabel*>(QString::number(controlId));
    if (!control) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[id:%d]", LogPrefix(), controlId);
        return 104;
    }
    CMyDibSection2 picture;
    int r = picture.Load_ResourceData(pictureId);
    if (r == 0)
        r = picture.Scale_ScreenDpi();
    if (r != 0) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%d]", LogPrefix(), pictureId);
        return r;
    }
    control->setAlignment(Qt::AlignCenter);
    QImage image = picture.ToImage();
    // A picture larger than its control is shown whole, made smaller.
    if (!control->size().isEmpty() &&
        (image.width() > control->width() || image.height() > control->height()))
        image = image.scaled(control->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    control->setPixmap(QPixmap::fromImage(image));
    return 0;
}

// Null until initialize has made the button. layoutControls tests for that, as it can run earlier;
// the other callers rely on a finished start-up.
QPushButton* CpCodePageSheet::button(int id) const {
    return findChild<QPushButton*>(QString::number(id));
}

// Has to come before OnInitDialog: the first fill of the list returns 104 without data, and that
// ends the start-up. A null pointer leaves the earlier one in place.
void CpCodePageSheet::Set_CodePageFunc(CCodePageListFunc* func) {
    UTL_LOG_IN();
    if (!func) {
        UTL_ASSERT(0);
        return;
    }
    func_ = func;
}

// Shows whatever code it is given, 0 included, so callers test for success first. An insert is
// passed on for the message text, as "60" is with code 30 when no more pages fit. Without an
// insert, 187 is shown as message 116, yet the code returned is the one passed in.
int CpCodePageSheet::showResult(int code, const char16_t* insert) {
    if (insert) {
        MyMessageBox(owner, static_cast<DWORD>(code), kMbIconError, insert);
        UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%d, str:%s]", LogPrefix(), code, insert);
    } else {
        MyMessageBox(owner, static_cast<DWORD>(code == 187 ? 116 : code), kMbIconError);
        UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", LogPrefix(), code);
    }
    return code;
}

int CpCodePageSheet::OnInitDialog() {
    UTL_LOG_IN();
    // initialize can stop at many points and only logs there; the one message box for all of them
    // is shown here.
    const int r = initialize();
    // A sheet that could not start says why and is not used.
    if (r)
        showResult(r);
    return r;
}

// Builds in an order that later steps depend on: both lists, then buttons and labels, then the
// layout, then the pictures that are fitted to the labels, then the button connections. The first
// fill comes last because it enables buttons and selects a row.
int CpCodePageSheet::initialize() {
    if (!app) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[No MainApp]", LogPrefix());
        return 102;
    }
    const ScreenScale s = app->screenScale();
    list_ = new CMyListEditCtrl(this);
    list_->setObjectName(QStringLiteral("1132"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setColumnCount(4);
    if (!list_->Create_ComboCtrl() || !list_->Create_EditCtrl()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        return 104;
    }
    QStringList headers;
    for (unsigned id : {421u, 360u, 361u, 362u}) {
        const QString t = res(id);
        if (t.isEmpty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%d]", LogPrefix(), static_cast<int>(id));
            return 109;
        }
        headers << t;
    }
    list_->setHeaderLabels(headers);
    for (int column = 0; column < 4; ++column) {
        const std::u16string header = headers[column].toStdU16String();
        // Each column gets the width of its heading or of its widest sample text, whichever is
        // larger.
        int w = list_->Get_TextWidth(header.c_str(), 35);
        if (column == 0)
            w = std::max(w, list_->Get_TextWidth(u"CP_%03d", 35));
        if (column == 1)
            w = std::max(w, list_->Get_TextWidth(u"24x12", 35));
        // The set names of international pages shown whole, as the short heading leaves less room.
        if (column == 3 && func_)
            for (const auto& [value, label] : func_->interSetList(japanese()))
                w = std::max(w, list_->Get_TextWidth(label.c_str(), 35));
        list_->setColumnWidth(column, w);
    }
    // The columns keep these widths; a list narrower than them scrolls.
    list_->header()->setStretchLastSection(false);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Deleting and adding rows changes the selection as well. Without this guard the page
        // would be refreshed in the middle of a fill, when the rows do not yet match the data.
        if (filling_)
            return;
        int r = Update_DispItem();
        if (!r)
            r = Update_Parent();
        if (r) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
            showResult(r);
        }
    });
    // A committed cell is taken into its page after the editor has closed.
    connect(list_, &CMyListEditCtrl::WM_MYLIST_CHECK, this, [this](unsigned wParam) {
        // The upper 16 bits carry the flags that OnMyListCheck tests: a wParam of 0x00100000
        // arrives there as 0x10.
        const int code = static_cast<int>(wParam >> 16);
        // The handler deletes and refills all rows, which must not happen while the list is still
        // inside its own signal. With this as context, Qt drops the call if the sheet is gone by
        // then.
        QTimer::singleShot(0, this, [this, code] { OnMyListCheck(code); });
    });

    registed_ = new CMyRegistedFontList(this);
    registed_->setScreenDpi(s.dpi);
    registed_->Create(this, QRect(0, 0, 150 * s, 220 * s));
    // Resources 359, 360 and 362 head columns 0, 1 and 2. The second number selects the width: 0
    // for none, -1 for the width of the heading, -2 for the room that is left. The last one is
    // computed from the widths of columns 0 and 1, so those must be inserted before it.
    for (auto [id, width] : {std::pair{359u, 0}, std::pair{360u, -1}, std::pair{362u, -2}}) {
        const QString t = res(id);
        if (t.isEmpty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%d]", LogPrefix(), static_cast<int>(id));
            return 109;
        }
        const int w = width == -1   ? registed_->Get_TextWidth(t.toStdU16String())
                      : width == -2 ? registedNameWidth()
                                    : 0;
        registed_->Insert_Column(static_cast<int>(id == 359 ? 0 : id == 360 ? 1 : 2), t.toStdU16String(), w);
    }
    // A selection in the printer's list only affects the buttons of this sheet; unlike one in the
    // project list, it is not passed on to the page.
    registed_->onSelectionChanged = [this] { Update_DispItem(); };

    for (std::size_t i = 0; i < std::size(kButtonIds); ++i) {
        auto* b = PageButton(this, kButtonIds[i], QString::fromLatin1(kCaptions[i]));
        if (kTooltips[i])
            b->setToolTip(res(kTooltips[i]));
    }
    // From the computer's code pages to the printer's, between the two lists.
    for (int id : {1327, 1328})
        (new QLabel(this))->setObjectName(QString::number(id));
    // Must run before Set_Tiff, which fits each picture to the size its label has at that moment.
    layoutControls();
    for (auto [id, image] : {std::pair{1327, 672}, std::pair{1328, 673}})
        if (const int r = Set_Tiff(id, image)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to set tiff button at initialization.[err:%d]", LogPrefix(),
                    r);
            return r;
        }
    if (const int r =
            SetPageBitmapButtons(this, PageButtonTable(kButtonFaces, app->visualStyles != 0).data(), 0)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to set bitmap button at initialization.[err:%d]", LogPrefix(), r);
        return r;
    }
    connect(button(1129), &QPushButton::clicked, this, [this] { OnBnClickedCpmNewBtn(); });
    connect(button(1125), &QPushButton::clicked, this, [this] { OnBnClickedCpmOpenBtn(); });
    connect(button(1133), &QPushButton::clicked, this, [this] { OnBnClickedCpmCopyBtn(); });
    connect(button(1030), &QPushButton::clicked, this, [this] { OnBnClickedCpmDeleteBtn(); });
    connect(button(1038), &QPushButton::clicked, this, [this] { OnBnClickedCpmPrintBtn(); });
    connect(button(1121), &QPushButton::clicked, this, [this] { OnBnClickedCpmUpdateBtn(); });
    connect(button(1124), &QPushButton::clicked, this, [this] { OnBnClickedCpmRegistPrinterBtn(); });
    connect(button(1126), &QPushButton::clicked, this, [this] { OnBnClickedCpmRegistDelBtn(); });
    connect(button(1316), &QPushButton::clicked, this, [this] { OnBnClickedCpmPagePrintBtn(); });

    // The selection signal is already connected, so choosing the first row also runs
    // Update_Parent. That writes the profile but passes over the page as long as the page has no
    // form box.
    if (const int r = Update_RegistListView(func_ ? func_->selected : -1, 0)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display at initialization.[index:%d]", LogPrefix(),
                func_ ? func_->selected : -1);
        return r;
    }
    return 0;
}

void CpCodePageSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

// The name column of the printer's list takes the rest of its client width, the room of a vertical bar
// kept free.
int CpCodePageSheet::registedNameWidth() const {
    const ScreenScale s = app ? app->screenScale() : ScreenScale{};
    // The frame is left out through contentsRect. At scale 1, a contents width of 150 with columns
    // of 0 and 60 leaves 150 - 0 - 60 - 18 = 72; a list too narrow for that gives 0, not a
    // negative width.
    return std::max(0, registed_->contentsRect().width() - registed_->columnWidth(0) -
                           registed_->columnWidth(1) - 18 * s);
}

void CpCodePageSheet::layoutControls() {
    // A resize can arrive before initialize has made the two lists.
    if (!list_ || !registed_)
        return;
    const ScreenScale s = app ? app->screenScale() : ScreenScale{};
    // Before the tab control gives the sheet its size, the size it is laid out for.
    const int w = std::max(width(), 340 * s), h = std::max(height(), 250 * s);
    const int gap = 4 * s, bh = 26 * s, between = 36 * s;
    // At scale 1 and the smallest size of 340 by 250, each list is (340 - 36) / 2 = 152 wide and
    // 250 - 26 - 4 = 220 high, and the printer's list starts at x = 188.
    const int listW = (w - between) / 2, listH = h - bh - gap;
    list_->setGeometry(0, 0, listW, listH);
    registed_->setGeometry(listW + between, 0, w - listW - between, listH);
    // During start-up the columns are still being added, and column 2 can be resized only when all
    // three are there.
    if (registed_->columnCount() == 3)
        registed_->header()->resizeSection(2, registedNameWidth());
    const int picture = between - 2 * s;
    if (QWidget* p = findChild<QLabel*>(QStringLiteral("1327")))
        p->setGeometry(listW + 1 * s, listH / 2 - picture - gap, picture, picture);
    if (QWidget* p = findChild<QLabel*>(QStringLiteral("1328")))
        p->setGeometry(listW + 1 * s, listH / 2 + gap, picture, picture);
    // Five picture buttons from the left edge under the project list; to the right edge under the printer's
    // list three and the Register button, whose caption needs the room of about three.
    const int left[] = {1129, 1125, 1133, 1030, 1038};
    // Five buttons and four gaps must fit under the project list: a width of 152 gives (152 - 16)
    // / 5 = 27, so the limit of 26 applies. A narrower list makes the buttons narrower.
    const int bw = std::min(26 * s, (listW - 4 * gap) / 5);
    for (std::size_t i = 0; i < std::size(left); ++i)
        if (QPushButton* b = button(left[i]))
            b->setGeometry(static_cast<int>(i) * (bw + gap), listH + gap, bw, bh);
    const int registerW = 84 * s;
    // Counted back from the right edge. For a width of 340 and buttons of 26, x is 340 - 84 - 3 *
    // 30 = 166; the three small buttons start at 166, 196 and 226, and Register takes 256 to 340.
    int x = w - registerW - 3 * (bw + gap);
    for (int id : {1121, 1126, 1316})
        if (QPushButton* b = button(id)) {
            b->setGeometry(x, listH + gap, bw, bh);
            x += bw + gap;
        }
    if (QPushButton* b = button(1124))
        b->setGeometry(x, listH + gap, w - x, bh);
}

int CpCodePageSheet::Get_CountRegistListView() const {
    return list_ ? list_->topLevelItemCount() : 0;
}

// The list allows several selected rows, but editing, printing, copying and registering work on
// one. This gives the first that Get_SelectedItems reports, or -1 when there is none.
int CpCodePageSheet::Get_SelRegistListView() const {
    if (!list_)
        return -1;
    std::vector<int> rows;
    list_->Get_SelectedItems(rows);
    return rows.empty() ? -1 : rows.front();
}

// A row that does not exist leaves the list without a selection. Outside a fill, the change
// reaches the page through the itemSelectionChanged handler.
void CpCodePageSheet::selectRow(int row) {
    list_->clearSelection();
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
        list_->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list_->scrollToItem(item);
    }
}

// Only hides the in-place editors of the list; rows and data stay as they are.
void CpCodePageSheet::Invalidate_RegistListView() {
    UTL_LOG_IN();
    if (list_)
        list_->Hide_EditCtrls();
}

// Builds the drop-down entries of a column on first use and keeps them. The entries hold bare
// pointers into the strings of choiceTexts_, so those strings must stay alive and must not move
// when more are added, as elements of a growing vector would.
const std::vector<ContenComboItem>& CpCodePageSheet::choices(int column) {
    auto text = [this](const QString& t) { return choiceTexts_.emplace_back(t.toStdU16String()).c_str(); };
    if (column == 1) {
        if (formChoices_.empty())
            formChoices_ = {{0, text(res(363)), 0}, {1, text(res(364)), 1}};
        return formChoices_;
    }
    if (column == 2) {
        if (typeChoices_.empty())
            typeChoices_ = {{0, text(res(365)), 0}, {1, text(res(366)), 1}};
        return typeChoices_;
    }
    // The first field is the running position and the last one the number of the set, so the two
    // can differ. Each row is selected by the number, not by the position.
    if (setChoices_.empty())
        for (const auto& [value, label] : func_->interSetList(japanese()))
            setChoices_.push_back(
                {static_cast<int>(setChoices_.size()), choiceTexts_.emplace_back(label).c_str(), value});
    return setChoices_;
}

// Lays one row from its data entry. Both texts that can be missing are fetched before the first
// cell is written, so a return of 109 leaves no half-filled row behind.
int CpCodePageSheet::fillRow(int row) {
    const CodePageEntry& e = func_->list[static_cast<std::size_t>(row)];
    // Cells are filed under the file name, and Save_CodePageList reads them back by that name and
    // the column alone. Rows with equal names could not be told apart there.
    const std::u16string key = e.fileNameText();
    // The cell whose drop-down list is open shows no text under it.
    auto shown = [this, row](int column, const QString& text) {
        // The mark holds the row in the upper and the column in the lower 16 bits: row 2, column 3
        // is 0x20003. The value -1 matches no cell.
        return editCell_ == ((row << 16) | column) ? QString() : text;
    };
    const QString form = res(e.form == 0 ? 363 : 364);
    if (form.isEmpty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%d]", LogPrefix(), e.form == 0 ? 363 : 364);
        return 109;
    }
    const QString type = res(e.type == 1 ? 366 : 365);
    if (type.isEmpty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%u]", LogPrefix(), e.type == 1 ? 366u : 365u);
        return 109;
    }
    const LVITEM name{row, 0, QString::fromStdU16String(key)};
    list_->Set_TextItem(&name, key.c_str(), 0);
    const LVITEM formCell{row, 1, shown(1, form)};
    list_->Set_ComboItem(&formCell, key.c_str(), e.form == 0 ? 0 : 1, choices(1), 0);
    const LVITEM typeCell{row, 2, shown(2, type)};
    list_->Set_ComboItem(&typeCell, key.c_str(), e.type == 1 ? 1 : 0, choices(2), 0);
    // Column 3 changes its kind with the type: type 0 has a display name to be typed in, other
    // types a drop-down list of international sets.
    if (e.type == 0) {
        const LVITEM nameCell{row, 3, QString::fromStdU16String(e.dispNameText())};
        list_->Set_EditItem(&nameCell, key.c_str(), 0, u"", 6, 64, 0, 0, 0);
    } else {
        const LVITEM setCell{row, 3,
                             shown(3, QString::fromStdU16String(
                                          func_->interSetLabel(static_cast<int>(e.interSet), japanese())))};
        list_->Set_ComboItem(&setCell, key.c_str(), static_cast<int>(e.interSet), choices(3), 0);
    }
    return 0;
}

// Brings the rows in line with func_->list. A select of -1 keeps the present selection, and an
// index beyond the data selects nothing. With append 0 all rows are laid anew; otherwise only the
// last one is, which is right only after a single page was added at the end.
int CpCodePageSheet::Update_RegistListView(int select, int append) {
    UTL_LOG_IN();
    if (!list_ || !func_)
        return 104;
    if (GetUserDefaultUILanguage() == 0)
        return 107;
    list_->setUpdatesEnabled(false);
    // Must be read before the rows are deleted, because the selection goes with them.
    if (select == -1)
        select = Get_SelRegistListView();
    filling_ = true;
    const int count = static_cast<int>(func_->list.size());
    int start = 0;
    if (append == 0) {
        list_->DeleteAllItems();
    } else {
        // The rows from the last page on are laid anew; those before it stay.
        start = std::max(0, count - 1);
        // After a page was added to three, count is 4 and start is 3: the three old rows stay and
        // only row 3 is filled. If the list already has four rows, its last one is removed and
        // laid again.
        while (list_->topLevelItemCount() > start)
            list_->DeleteItem(list_->topLevelItemCount() - 1);
    }
    int r = 0;
    for (int row = start; row < count && r == 0; ++row)
        r = fillRow(row);
    // Cleared before the selection is made, so that this one change does reach the page, when the
    // rows are complete.
    filling_ = false;
    if (r == 0) {
        // Selecting a row tells the page, as every selection change does.
        if (select >= 0 && select < count)
            selectRow(select);
        r = Update_DispItem();
        if (r)
            UTL_LOG(LOG_WARNING, u"[%s] Failed to display.[err:%d]", LogPrefix(), r);
    }
    list_->setUpdatesEnabled(true);
    list_->viewport()->update();
    return r;
}

// Copies the cells of each row into the data entry with the same index, so rows and entries must
// still correspond. With record set, the mark of the open cell is cleared and handed to the reads
// of the drop-down columns; fillRow uses it afterwards to leave that cell's text blank.
int CpCodePageSheet::Save_CodePageList(int record) {
    UTL_LOG_IN();
    if (!func_ || !list_)
        return 104;
    int result = 0;
    if (record)
        editCell_ = -1;
    const int columns = list_->columnCount();
    for (int row = 0; row < list_->topLevelItemCount() && row < static_cast<int>(func_->list.size()); ++row) {
        CodePageEntry& e = func_->list[static_cast<std::size_t>(row)];
        e.pageNo = kCodePageUserPage;
        const QString key = list_->topLevelItem(row)->text(0);
        // Taken before column 2 can change the type, because column 3 was laid out for the old
        // one. When a row goes from type 0 to 1, column 3 still holds a name; it is read as text
        // and then left alone, and the next fill shows the sets instead.
        const bool standard = e.type == 0;
        bool typeChanged = false;
        // Column 0 holds the key by which the other cells are found, so it is not read as a value.
        for (int column = 1; column < columns; ++column) {
            int value = 0;
            QString text;
            const bool asText = column == 3 && standard;
            result = asText ? list_->Get_ContenTable_strVal(key, column, text)
                            : list_->Get_ContenTable_nVal(key, column, &value, record ? &editCell_ : nullptr);
            if (result) {
                UTL_LOG(LOG_WARNING, u"[%s] Failed in internal processing.[err:%d, str:%s, row:%d]",
                        LogPrefix(), result, key.toStdU16String().c_str(), column);
                continue;
            }
            if (column == 1) {
                e.form = value;
            } else if (column == 2) {
                typeChanged = value != e.type;
                e.type = value;
            } else if (column == 3 && !typeChanged) {
                // A type changed in this pass leaves the name or set of the row alone.
                if (asText)
                    e.setDispName(text.left(64).toStdU16String());
                else
                    e.interSet = static_cast<std::uint32_t>(value);
            }
        }
    }
    return result;
}

int CpCodePageSheet::OnMyListCheck(int code) {
    UTL_LOG_IN();
    // Flag 0x01 or 0x10 saves the cells and redraws the rows. With 0x10 the save also notes the
    // cell being edited; the redraw leaves it blank, and the mark is then dropped so that the next
    // fill shows its text again.
    if (code & 0x11) {
        if (Save_CodePageList(code & 0x10) == 0 && Update_RegistListView(-1, 0) == 0) {
            if (code & 0x10)
                editCell_ = -1;
            if (const int r = Update_Parent())
                UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
        }
    }
    return 0;
}

int CpCodePageSheet::Update_DispItem() {
    UTL_LOG_IN();
    if (!list_ || !registed_ || !app)
        return 0;
    // The buttons under the project list need a selected row. Register and the delete under the
    // printer's list also need app->fullAccess.
    const bool row = Get_SelRegistListView() >= 0;
    button(1133)->setEnabled(row);
    button(1038)->setEnabled(row);
    button(1124)->setEnabled(row && app->fullAccess);
    button(1030)->setEnabled(row);
    std::vector<int> selected;
    int r = registed_->Get_SelectItems(selected);
    // Each selected row must have a real page number. A single one that cannot be read or is -1
    // turns print and delete off for the whole selection.
    bool registered = !selected.empty();
    for (int s : selected) {
        int number = 0;
        if (registed_->Get_ItemNumber(s, number) != 0 || number == -1)
            registered = false;
    }
    button(1316)->setEnabled(registered);
    button(1126)->setEnabled(registered && app->fullAccess);
    return r;
}

// Hands the selected page over by way of the profile: file name, type and form are written first,
// and only then is the page told to refresh. Without a valid row only the file name entry is
// rewritten; type and form keep their last values.
int CpCodePageSheet::Update_Parent() {
    UTL_LOG_IN();
    if (!app || !func_)
        return 104;
    const int row = Get_SelRegistListView();
    if (row < 0 || row >= static_cast<int>(func_->list.size())) {
        if (const int r = app->SetProfileStr(u"PRO_STR_CP_FILENAME", u"")) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[err:%d]", LogPrefix(), r);
            return r;
        }
    } else {
        const CodePageEntry& e = func_->list[static_cast<std::size_t>(row)];
        int r = app->SetProfileStr(u"PRO_STR_CP_FILENAME", e.fileNameText());
        if (!r)
            r = app->SetProfileInt(u"PRO_INT_CP_CHAR_TYPE", e.type);
        if (!r)
            r = app->SetProfileInt(u"PRO_INT_CP_DISPFORM", e.form);
        if (r) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[err:%d, val:%d]", LogPrefix(), r, row);
            return r;
        }
    }
    // During the page's own start-up its controls come after this sheet; it shows the selection itself.
    if (page && page->formCombo()) {
        int r = page->Set_DispItem();
        if (!r)
            r = page->UpdateDispItem();
        if (r) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
            return r;
        }
    }
    return 0;
}

// Steps to the next or previous row and wraps at the ends: with three rows, next goes from 2 to 0
// and back from 0 to 2. Without a selection nothing happens. The page needs no extra call, since
// selectRow raises the selection signal.
int CpCodePageSheet::Change_CodePageSelItem(int next) {
    UTL_LOG_IN();
    const int first = Get_SelRegistListView();
    const int count = Get_CountRegistListView();
    if (first < 0 || first >= count)
        return 0;
    const int row = next ? (first + 1 >= count ? 0 : first + 1) : (first == 0 ? count - 1 : first - 1);
    selectRow(row);
    return 0;
}

// The way back from Update_Parent: takes type and form from the profile into the selected entry.
// The refill selects the same row again, and that selection change refreshes the page.
int CpCodePageSheet::Chnage_CodePageVal() {
    UTL_LOG_IN();
    const int row = Get_SelRegistListView();
    if (!func_ || !app || row < 0 || row >= static_cast<int>(func_->list.size()))
        return 0;
    CodePageEntry& e = func_->list[static_cast<std::size_t>(row)];
    int value = -1;
    if (const int r = app->GetProfileIntW(u"PRO_INT_CP_CHAR_TYPE", value)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[err:%d, val:%d]", LogPrefix(), r, value);
        return r;
    }
    e.type = value;
    if (const int r = app->GetProfileIntW(u"PRO_INT_CP_DISPFORM", value)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[err:%d, val:%d]", LogPrefix(), r, value);
        return r;
    }
    e.form = value;
    const int r = Update_RegistListView(-1, 0);
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to display.[err:%d]", LogPrefix(), r);
    return r;
}

int CpCodePageSheet::OnBnClickedCpmNewBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Adding new code page data.", LogPrefix());
    int r = func_->New_CodePage();
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to create new code page data.[err:%d]", LogPrefix(), r);
    } else {
        // The count is read before the refill, so it is the index of the new page: with five rows,
        // 0 to 4, the new one is row 5.
        r = Update_RegistListView(list_->topLevelItemCount(), 1);
        if (r == 0)
            return 0;
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d, sel:%d]", LogPrefix(), r,
                list_->topLevelItemCount());
    }
    return showResult(r, r == 30 ? u"60" : nullptr);
}

// A path passed in replaces the file dialog; the checks on the file are the same for both. The
// page limit is tested first, so the user is not asked for a file that could not be added.
int CpCodePageSheet::OnBnClickedCpmOpenBtn(const std::u16string* chosen) {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Open font data.", LogPrefix());
    int r = 0;
    if (func_->list.size() >= static_cast<std::size_t>(kCodePageMax)) {
        UTL_LOG(LOG_WARNING, u"[%s] Can not add due to upper limit.[val:%d]", LogPrefix(),
                static_cast<int>(func_->list.size()));
        return showResult(30, u"60");
    }
    std::u16string path = chosen ? *chosen : std::u16string();
    if (!chosen) {
        const QString filter = res(184);
        if (filter.isEmpty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to load resource.[res:%u]", LogPrefix(), 184u);
            return showResult(109);
        }
        if (app->Open_FileDialog(path, 1, u"", u"", 0x1004, filter.toStdU16String(), this,
                                 app->picturesFolder, u"CodePageFontDataFilePath") != 1) {
            UTL_LOG(LOG_WARNING, u"[%s] Canceled by user.", LogPrefix());
            return showResult(10);
        }
    }
    const QFileInfo info(QString::fromStdU16String(path));
    // A path that begins with a slash is examined through std::filesystem. Every other path leaves
    // native empty, which the two tests below take as the sign to use QFileInfo instead.
    const std::filesystem::path native =
        path.starts_with(u"/") ? std::filesystem::path(platform::utf16ToUtf8(path)) : std::filesystem::path();
    std::error_code ec;
    // With the error code argument, a path that cannot be examined gives false here instead of an
    // exception.
    const bool readable = !native.empty() ? std::filesystem::is_regular_file(native, ec) : info.isReadable();
    if (!readable) {
        UTL_LOG(LOG_ERROR, u"[%s] Access to the file is not permitted.[path:%s]", LogPrefix(), path.c_str());
        return showResult(244);
    }
    const auto size = !native.empty() ? std::filesystem::file_size(native, ec) : std::uintmax_t(info.size());
    if (!ec && size > kMostFontFile) {
        UTL_LOG(LOG_ERROR, u"[%s] Can not add because the file size is large.[max:%d]", LogPrefix(),
                static_cast<int>(kMostFontFile));
        return showResult(122);
    }
    if (!Check_FileExtension(path, u"bmp") && !Check_FileExtension(path, u"bin")) {
        UTL_LOG(LOG_ERROR, u"[%s] Can not add because of different extension.", LogPrefix());
        return showResult(122);
    }
    r = func_->Open_CodePage(&path);
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to read font data.[err:%d, path:%s]", LogPrefix(), r,
                path.c_str());
    } else {
        // The folder is remembered only after the file was read successfully, so a refused file
        // does not change where the dialog opens next time.
        app->profile.SetRegString(u"CodePageFontDataFilePath", info.absolutePath().toStdU16String() + u"/");
        r = Update_RegistListView(list_->topLevelItemCount(), 0);
        if (r)
            UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d, val:%d]", LogPrefix(), r, 0);
    }
    if (r)
        showResult(r, r == 30 ? u"60" : nullptr);
    return r;
}

int CpCodePageSheet::OnBnClickedCpmCopyBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Copy font data.", LogPrefix());
    const int row = Get_SelRegistListView();
    int r = row >= 0 ? func_->Copy_CodePage(row) : 0;
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to copy font data.[err:%d, val:%d]", LogPrefix(), r, row);
    } else {
        // Relies on the copy standing at the end of the data: only the last row is laid anew, and
        // the old row count is the index to select.
        r = Update_RegistListView(list_->topLevelItemCount(), 1);
        if (r)
            UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d, val:%d]", LogPrefix(), r, row);
    }
    if (r)
        showResult(r, r == 30 ? u"60" : nullptr);
    return r;
}

// Moves the focus off a delete button that has lost its purpose. The printer's delete button gets
// it while that list still has a selection, otherwise the reload button does; the same button
// becomes the default one.
void CpCodePageSheet::setFocusAfterDelete() {
    std::vector<int> sel;
    registed_->Get_SelectItems(sel);
    QPushButton* target =
        registed_->count() > 0 && !func_->deviceList.empty() && !sel.empty() ? button(1126) : button(1121);
    target->setFocus();
    Set_DefStyleButton(target);
}

int CpCodePageSheet::OnBnClickedCpmDeleteBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Delete font data.", LogPrefix());
    const int first = Get_SelRegistListView();
    std::vector<int> rows;
    // The whole selection is collected before anything is deleted, since the rows are renumbered
    // with each removal.
    list_->Get_SelectedItems(rows);
    const int answer = MyMessageBox(owner, 1014, kMbYesNo | kMbIconExclamation);
    UTL_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", LogPrefix(), 1014u);
    if (answer != kIdYes) {
        UTL_LOG(LOG_WARNING, u"[%s] Canceled by user.", LogPrefix());
        UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", LogPrefix(), 10);
        return 10;
    }
    int removed = 0;
    // Each removal moves the later pages down by one, so the row numbers must ascend. Rows 1, 3
    // and 4 are deleted as 1, then 3 - 1 = 2, then 4 - 2 = 2.
    for (int row : rows)
        func_->Delete_CodePage(row - removed++);
    int select = first;
    // The selection stays at the same position or falls back to the last page left: with the last
    // of three deleted, first is 2, two remain, and row 1 is selected. An emptied list gives -1.
    if (select >= static_cast<int>(func_->list.size()))
        select = static_cast<int>(func_->list.size()) - 1;
    if (const int r = Update_RegistListView(select, 0)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d, val:%d]", LogPrefix(), r, select);
        return showResult(r);
    }
    if (select == -1)
        setFocusAfterDelete();
    // An emptied list selects nothing, and the fill itself raises no selection handling, so the
    // page would go on showing the deleted page without this call.
    if (const int r = Update_Parent()) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
        return showResult(r);
    }
    return 0;
}

int CpCodePageSheet::OnBnClickedCpmPrintBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Print font data.", LogPrefix());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int r = 0;
    const int row = Get_SelRegistListView();
    if (row < 0) {
        UTL_LOG(LOG_ERROR, u"[%s] List not selected.", LogPrefix());
        UTL_ASSERT(0);
        r = 104;
    } else if ((r = app->devInterface->IsEnablePrintState())) {
        UTL_LOG(LOG_WARNING, u"[%s] Printer is not in communicable state.[err:%d]", LogPrefix(), r);
    } else if ((r = func_->Print_CodePage(row))) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to print font data.[err:%d, val:%d]", LogPrefix(), r, row);
    }
    // Restored before the message, so that the box does not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (r)
        showResult(r);
    return r;
}

// Splits the selected rows into those the printer still holds and those it does not. If row 1 of
// the rows 0, 1 and 2 is no longer held, held gets 0 and 2, notHeld gets 1, message 134 is shown
// and the result is 0. When none is held the result is 10, for which the callers show no further
// message.
int CpCodePageSheet::Check_RegistedCodePage(std::vector<int>& held, std::vector<int>& notHeld,
                                            bool showMessage) {
    UTL_LOG_IN();
    held.clear();
    notHeld.clear();
    std::vector<int> selected;
    if (const int r = registed_->Get_SelectItems(selected))
        return r;
    for (int row : selected) {
        int flag = 0;
        if (const int r = func_->Is_Regist_DeviceCodePage(flag, row)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to check registered user code page.[err:%d]", LogPrefix(), r);
            return r;
        }
        (flag ? held : notHeld).push_back(row);
    }
    if (!notHeld.empty() && showMessage) {
        MyMessageBox(owner, 134, kMbIconError);
        UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%u]", LogPrefix(), 134u);
    }
    return held.empty() ? 10 : 0;
}

// Empties the printer's list and, with fill set, builds it again from func_->deviceList. A fill of
// 0 leaves it empty, for use after the printer could not be read.
int CpCodePageSheet::Update_RegistedList(int fill) {
    UTL_LOG_IN();
    if (!registed_) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        return 104;
    }
    registed_->Delete_AllItems();
    int result = 0;
    if (fill) {
        for (const DeviceCodePage& page : func_->deviceList) {
            RegistedFontItem item;
            item.number = static_cast<std::int32_t>(page.pageNo);
            int last = 0;
            for (const DeviceFontInfo& info : page.fonts) {
                RegistedFontSubItem sub;
                const QString label = res(info.form == 0 ? 363 : 364);
                last = label.isEmpty() ? 109 : 0;
                sub.label = label.left(63).toStdU16String();
                std::u16string name = info.name;
                // Trailing spaces and tabs are cut off, so a name made up only of these counts as
                // empty and gives no text.
                while (!name.empty() && (name.back() == u' ' || name.back() == u'\t'))
                    name.pop_back();
                if (!name.empty())
                    sub.texts.push_back(name.substr(0, 127));
                // One font can give several lines: its own name and one for each international set
                // that has a label. A font left without any line is not listed.
                for (std::int32_t set : info.interSets) {
                    const std::u16string text = func_->interSetLabel(set, japanese());
                    if (!text.empty())
                        sub.texts.push_back(text.substr(0, 127));
                }
                if (!sub.texts.empty())
                    item.subItems.push_back(std::move(sub));
            }
            if (last == 0)
                registed_->Add_Item(std::move(item));
            result = last;
        }
        // With a row selected, Update_DispItem below can enable print and delete straight away.
        if (!func_->deviceList.empty())
            registed_->Select_FirstItem();
        if (result)
            return result;
    }
    const int r = Update_DispItem();
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to display.[err:%d]", LogPrefix(), r);
    return r;
}

void CpCodePageSheet::dropRows(const std::vector<int>& rows) {
    // Ascending rows, each lowered by those already gone.
    if (rows.empty())
        return;
    int removed = 0;
    // The rows must be free of repeats as well: 2 and 2 would be removed as 2 and then 1, taking
    // out a neighbour. The refill afterwards makes row numbers and deviceList agree again.
    for (int row : rows)
        func_->Del_CodePage_Device(row - removed++);
    Update_RegistedList(1);
}

void CpCodePageSheet::Update_Memory() {
    UTL_LOG_IN();
    if (page)
        page->Update_Memory(1);
    else
        UTL_ASSERT(0);
}

// Reads the registered pages and then the free memory behind the communication dialog. The worker
// only fills the data; the controls are updated after it has returned.
int CpCodePageSheet::Update_DeviceFontItems() {
    UTL_LOG_IN();
    int r = RunBehindCommunication(
        this, res(384),
        [this](CDlgCommunication&) {
            int w = func_->Get_CodePage_From_Device();
            if (w) {
                UTL_LOG(LOG_WARNING, u"[%s] Failed to acquire registered user code page information.[err:%d]",
                        LogPrefix(), w);
                return w;
            }
            w = func_->Get_Memory();
            if (w)
                UTL_LOG(LOG_WARNING, u"[%s] Failed to get remaining memory capacity.[err:%d]", LogPrefix(),
                        w);
            return w;
        },
        &communication_);
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to acquire registered user code page information.[err:%d]",
                LogPrefix(), r);
        // After a failed read the list is emptied, so that it does not offer pages whose state is
        // unknown.
        Update_RegistedList(0);
    } else if ((r = Update_RegistedList(1))) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to display registered list.[err:%d]", LogPrefix(), r);
    }
    Update_Memory();
    return r;
}

int CpCodePageSheet::OnBnClickedCpmUpdateBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Reload user codepage data.", LogPrefix());
    int r;
    // Only the answer 1 counts as connected; anything else ends in message 111.
    if (app->devInterface->Is_DeviceConnect() != 1) {
        UTL_LOG(LOG_WARNING, u"[%s] Printer is not in communicable state.", LogPrefix());
        r = 111;
    } else if ((r = Update_DeviceFontItems()) == 0) {
        return 0;
    } else {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update registered user code page.[err:%d]", LogPrefix(), r);
    }
    return showResult(r);
}

// Each step runs only if the one before it succeeded: connection, memory check, defragmentation if
// the check asks for it, a check of the page to send, the sending, and reading the printer again.
// The second check follows the defragmentation because that changes the memory. The success
// message comes after the list has been read anew.
int CpCodePageSheet::OnBnClickedCpmRegistPrinterBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Register user code page data.", LogPrefix());
    const int row = Get_SelRegistListView();
    int r = 0;
    int defragment = 0;
    if (app->devInterface->Is_DeviceConnect() != 1) {
        UTL_LOG(LOG_WARNING, u"[%s] Printer is not in communicable state.", LogPrefix());
        r = 111;
    } else if ((r = func_->Check_UserMemory(defragment, row))) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to check remaining memory.[err:%d]", LogPrefix(), r);
    } else if (defragment && page && (r = page->Do_DefragProc())) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to execute defragmentation.[err:%d]", LogPrefix(), r);
    } else if ((r = func_->Check_SendCodePage(row))) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to check remaining memory.[err:%d, val:%d]", LogPrefix(), r, row);
    } else if ((r = RunBehindCommunication(
                    this, res(383),
                    [this, row](CDlgCommunication&) {
                        const int w = func_->Send_CodePageData_To_Device(row);
                        if (w)
                            UTL_LOG(LOG_WARNING, u"[%s] Failed to send registered user code page.[err:%d]",
                                    LogPrefix(), w);
                        sleepMs(100);
                        return w;
                    },
                    &communication_))) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to register user code page.[err:%d]", LogPrefix(), r);
    } else if ((r = Update_DeviceFontItems())) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update registered user code page.[err:%d]", LogPrefix(), r);
    } else {
        MyMessageBox(owner, 1142, kMbIconInformation);
        UTL_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", LogPrefix(), 1142u);
        return 0;
    }
    // Three outcomes: 31 needs a message with an insert, 10 is only logged, and any other code
    // gets the usual box.
    if (r == 31)
        showResult(r, u"");
    else if (r == 10)
        UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", LogPrefix(), r);
    else
        showResult(r);
    return r;
}

// Deletes the selected pages from the printer and then takes them off the list. The first check
// fills a with the pages still held and b with those already missing; b then collects all the rows
// that have to leave the list, whatever the reason, for dropRows.
int CpCodePageSheet::OnBnClickedCpmRegistDelBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Delete user codepage data.", LogPrefix());
    int r = 0;
    if (app->devInterface->Is_DeviceConnect() != 1) {
        UTL_LOG(LOG_WARNING, u"[%s] Printer is not in communicable state.", LogPrefix());
        return showResult(111);
    }
    std::vector<int> a, b;
    // Can return 10 with b filled, when none of the selected pages is held any more. No question
    // is asked then, but those rows still leave the list below.
    r = Check_RegistedCodePage(a, b);
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to check registered user code page.[err:%d]", LogPrefix(), r);
    } else {
        const int answer = MyMessageBox(owner, 1009, kMbYesNo | kMbIconExclamation);
        UTL_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", LogPrefix(), 1009u);
        if (answer != kIdYes) {
            UTL_LOG(LOG_WARNING, u"[%s] Canceled by user.", LogPrefix());
            // Declining sends nothing to the printer; rows that were found missing before the
            // question are dropped all the same.
            r = 10;
        } else if (!a.empty()) {
            // The worker checks the whole selection again: what the printer no longer holds is told once
            // more and joins the rows that leave.
            std::vector<int> selection = a;
            selection.insert(selection.end(), b.begin(), b.end());
            std::sort(selection.begin(), selection.end());
            std::vector<int> deleted, gone;
            r = RunBehindCommunication(
                this, res(385),
                [&](CDlgCommunication&) {
                    std::vector<int> held;
                    for (int row : selection) {
                        int flag = 0;
                        if (const int e = func_->Is_Regist_DeviceCodePage(flag, row)) {
                            UTL_LOG(LOG_WARNING, u"[%s] Failed to check registered user code page.[err:%d]",
                                    LogPrefix(), e);
                            return e;
                        }
                        (flag ? held : gone).push_back(row);
                    }
                    if (held.empty())
                        return 10;
                    // The rows are copied to deleted only if the command succeeded, so after a
                    // failure the pages that were still held remain in the list.
                    const int e = func_->Send_DelCmd_To_Device(held);
                    if (e)
                        UTL_LOG(LOG_WARNING, u"[%s] Failed to delete registered user code page.[err:%d]",
                                LogPrefix(), e);
                    else
                        deleted = held;
                    sleepMs(100);
                    return e;
                },
                &communication_);
            if (!gone.empty()) {
                MyMessageBox(owner, 134, kMbIconError);
                UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%u]", LogPrefix(), 134u);
            }
            if (r)
                UTL_LOG(LOG_WARNING, u"[%s] Failed to delete registered user code page.[err:%d]", LogPrefix(),
                        r);
            b.insert(b.end(), gone.begin(), gone.end());
            b.insert(b.end(), deleted.begin(), deleted.end());
            std::sort(b.begin(), b.end());
            // Removes the rows that both checks found missing, as dropRows needs each row once.
            // With b holding 3, gone 3 and deleted 0 and 1, the sorted rows 0, 1, 3, 3 become 0,
            // 1, 3.
            b.erase(std::unique(b.begin(), b.end()), b.end());
        }
    }
    dropRows(b);
    if (r == 0 || r == 10) {
        // Gives the printer time to answer again before its memory is read: one second, then up to
        // 1001 further waits of 100 ms, about 100 seconds, as long as the connection test gives 0.
        // Any other answer ends the wait.
        sleepMs(1000);
        for (int i = 0; i < 1001 && app->devInterface->Is_DeviceConnect() == 0; ++i)
            sleepMs(100);
        if (const int m = func_->Get_Memory()) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to get remaining memory capacity.[err:%d]", LogPrefix(), m);
            // A failed memory reading replaces the result, so the success message is not shown and
            // the user gets this code instead.
            r = m;
        }
    }
    if (r == 0) {
        Update_Memory();
        MyMessageBox(owner, 1143, kMbIconInformation);
        UTL_LOG(LOG_INFO, u"[%s] Display message box.[res:%u]", LogPrefix(), 1143u);
        setFocusAfterDelete();
        return 0;
    }
    if (r == 10)
        UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", LogPrefix(), r);
    else
        showResult(r);
    return r;
}

int CpCodePageSheet::OnBnClickedCpmPagePrintBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Print user codepage data.", LogPrefix());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<int> a, b;
    int r = app->devInterface->IsEnablePrintState();
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Printer is not in communicable state.[err:%d]", LogPrefix(), r);
    } else if ((r = Check_RegistedCodePage(a, b))) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to check registered user code page.[err:%d]", LogPrefix(), r);
    } else {
        // Printing stops at the first page that fails, and its code becomes the result.
        for (int row : a)
            if ((r = func_->SpoolRegisted_CodePage(row))) {
                UTL_LOG(LOG_WARNING, u"[%s] Failed to print User codepage data.[err:%d, val:%d]", LogPrefix(),
                        r, row);
                break;
            }
    }
    // Must follow the printing: the rows in a index deviceList, and removing the missing pages
    // earlier would shift them. If the printer was not ready, b is empty and nothing changes.
    dropRows(b);
    QApplication::restoreOverrideCursor();
    if (r && r != 10)
        showResult(r);
    return r;
}

void CpCodePageSheet::keyPressEvent(QKeyEvent* event) {
    // Escape never closes anything; Ctrl+Tab, also with Shift, steps through the page's inner tabs.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Qt reports Tab together with Shift as Key_Backtab, so both keys are tested. Without a page
    // the key goes on to QWidget.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier) && page) {
        page->NextInnerTab();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Takes the page's tab order and keeps the controls that lie inside this sheet. The order is thus
// defined in one place, the page, and is empty without one.
std::vector<QWidget*> CpCodePageSheet::TabStops() const {
    std::vector<QWidget*> stops;
    if (!page)
        return stops;
    for (QWidget* w : page->TabStops())
        if (isAncestorOf(w))
            stops.push_back(w);
    return stops;
}

bool CpCodePageSheet::focusNextPrevChild(bool next) {
    // Past the last control to Defragment, before the first to the page's tabs.
    QWidget* target =
        page ? SheetTabTarget(this, TabStops(), page->button(1034), page->tabControl(), next) : nullptr;
    // Without a target of its own the sheet leaves the step to Qt, as it does when it has no page.
    if (!target)
        return QWidget::focusNextPrevChild(next);
    // The reason tells the target that the focus came by keyboard and from which side, which Qt
    // controls can act on.
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
