// Ties a dot editor to the cell selected in the page's all-characters view: glyphs go from the
// cell into the editor, from the editor into the cell, or both ways at once, and the edited glyph
// can be printed. Glyphs pass between cell and editor in 48-byte buffers, through the 16-dot or
// 24-dot accessors of the shared code page data, as form_ decides. The code page row comes from
// the list sheet and the cell from the view, both reached through page. app must be set before
// OnInitDialog, and the data handed to Set_CodePageFunc before a transfer. After a transfer the
// sheet refreshes its own buttons first and the page second.
#define KBX_LOG_SOURCE ".\\utility\\printer\\CpCharViewSheet.cpp"
#include "CpCharViewSheet.h"

#include "AllCharacterView.h"
#include "CharacterView.h"
#include "CodePageListFunc.h"
#include "CodePageManageDlg.h"
#include "CpCodePageSheet.h"
#include "MainApp.h"
#include "MyUtil.h"
#include "PageWidgets.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "CommLib/ErrorCodes.h"

#include <QApplication>
#include <QPushButton>

#include <cstring>
#include <vector>

namespace {

struct ButtonRow {
    int id;
    unsigned tooltip; // 0: none
};
// In member order: swap, overlay, apply, all clear, up, left, right, down, undo, print.
constexpr ButtonRow kButtons[] = {{1134, 0},   {1042, 0},   {1044, 0},   {1138, 0}, {1311, 482},
                                  {1312, 484}, {1049, 485}, {1048, 483}, {1046, 0}, {1367, 0}};
// Runs parallel to kButtons: entry 0 captions 1134 and the last entry captions 1367. The loop in
// OnInitDialog is bounded by kButtons alone, so both arrays must be changed together and in the
// same order.
const char* const kCaptions[] = {"<->", ">>", "<<", "Clear", "^", "<", ">", "v", "Undo", "Print"};
// Overlay and right share one set of pictures, apply and left another; clear, undo and print have none.
constexpr PageButtonFaces kButtonFaces[] = {
    {1042, {467, 469, 468}, {621, 622, 623}, 0, {7, 10, 10, 10}},
    {1134, {473, 475, 474}, {707, 708, 709}, 0, {8, 9, 9, 9}},
    {1044, {470, 472, 471}, {624, 625, 626}, 0, {10, 7, 7, 7}},
    {1311, {461, 463, 462}, {615, 616, 617}, 4, {5, 5, 5, 5}},
    {1312, {470, 472, 471}, {624, 625, 626}, 4, {5, 5, 5, 5}},
    {1049, {467, 469, 468}, {621, 622, 623}, 4, {5, 5, 5, 5}},
    {1048, {464, 466, 465}, {618, 619, 620}, 4, {5, 5, 5, 5}},
};

} // namespace

CCpCharViewSheet::CCpCharViewSheet(QWidget* parent) : QWidget(parent) {
    UTL_LOG_IN();
    setObjectName(QString::number(kDialogId));
}

// Looks the button up by its number as object name. The callers below use the result directly, so
// the id has to be one from kButtons and OnInitDialog must have made the buttons.
QPushButton* CCpCharViewSheet::button(int id) const {
    return findChild<QPushButton*>(QString::number(id));
}

// Only the pointer is kept, so the data must live as long as this sheet uses it. A null pointer is
// refused and leaves the earlier one in place.
void CCpCharViewSheet::Set_CodePageFunc(CCodePageListFunc* func) {
    UTL_LOG_IN();
    if (!func) {
        UTL_ASSERT(0);
        return;
    }
    func_ = func;
}

// Only notes the form. The editor itself is switched by the next Update_DispItem, which compares
// this value with editorForm_.
void CCpCharViewSheet::Set_DisplayForm(int form) {
    UTL_LOG_IN();
    form_ = form;
}

// Passes the code through, so a handler can end in one return for success and failure; 0 shows
// nothing. Code 187 is shown as message 116, but the caller still gets 187.
int CCpCharViewSheet::showError(int code) {
    if (code) {
        MyMessageBox(owner, static_cast<DWORD>(code == 187 ? 116 : code), kMbIconError);
        UTL_LOG(LOG_INFO, u"[%s] Display error message box.[res:%d]", LogPrefix(), code);
    }
    return code;
}

int CCpCharViewSheet::OnInitDialog() {
    UTL_LOG_IN();
    if (!app) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[No MainApp]", LogPrefix());
        return showError(102);
    }
    const int s7 = app->Get_ScrPixel(7);
    editor_ = new CCharacterView(this);
    editor_->setObjectName(QStringLiteral("100"));
    // The editor is sized before the buttons because their places are computed from it. With
    // Get_ScrPixel(7) giving 7 it is 16 * 7 + 4 = 116 wide and 28 * 7 + 4 = 200 high.
    editor_->setGeometry(0, 0, 16 * s7 + 4, 28 * s7 + 4);
    // Lets the editor call back here, so that the enabled states of the buttons can follow its
    // content.
    editor_->onCheck = [this] { return Update_DispItem(); };
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        auto* b = PageButton(this, kButtons[i].id, QString::fromLatin1(kCaptions[i]));
        if (kButtons[i].tooltip)
            b->setToolTip(LoadResString(kButtons[i].tooltip));
    }
    // Overlay and apply at the editor's sides, the arrows around it, the rest below.
    // The three buttons on the left show a caption beside their picture and are wider than the arrows.
    const int e = editor_->width(), h = editor_->height(), bw = app->Get_ScrPixel(40),
              bh = app->Get_ScrPixel(24), sw = app->Get_ScrPixel(54);
    // Leaves room on the left for the wide buttons and at the top for the up arrow. With sw 54 and
    // bh 24 the values are left 60 and top 30, and the up arrow lands at y = 30 - 24 - 3 = 3.
    const int left = sw + 6, top = bh + 6;
    editor_->move(left + bw + 6, top);
    button(1042)->setGeometry(0, top, sw, bh);
    button(1134)->setGeometry(0, top + bh + 4, sw, bh);
    button(1044)->setGeometry(0, top + 2 * (bh + 4), sw, bh);
    button(1312)->setGeometry(left, top + h / 2 - bh / 2, bw, bh);
    button(1049)->setGeometry(left + bw + 6 + e + 3, top + h / 2 - bh / 2, bw, bh);
    button(1311)->setGeometry(left + bw + 6 + e / 2 - bw / 2, top - bh - 3, bw, bh);
    button(1048)->setGeometry(left + bw + 6 + e / 2 - bw / 2, top + h + 3, bw, bh);
    // The right arrow ends at left + 2 * bw + e + 9, so the last column of buttons starts 3 pixels
    // after it.
    const int x = left + 2 * bw + e + 12, rw = app->Get_ScrPixel(64);
    button(1138)->setGeometry(x, top, rw, bh);
    button(1046)->setGeometry(x, top + bh + 4, rw, bh);
    button(1367)->setGeometry(x, top + 2 * (bh + 4), rw, bh);
    if (const int r =
            SetPageBitmapButtons(this, PageButtonTable(kButtonFaces, app->visualStyles != 0).data(), 0))
        UTL_LOG(LOG_WARNING, u"[%s] Failed to set bitmap button.[err:%d]", LogPrefix(), r);
    connect(button(1134), &QPushButton::clicked, this, [this] { OnBnClickedReplaceBtn(); });
    connect(button(1042), &QPushButton::clicked, this, [this] { OnBnClickedOverBtn(); });
    connect(button(1044), &QPushButton::clicked, this, [this] { OnBnClickedApplyBtn(); });
    connect(button(1367), &QPushButton::clicked, this, [this] { OnBnClickedEdtPrintBtn(); });
    connect(button(1138), &QPushButton::clicked, this, [this] { OnBnClickedCAllClearBtn(); });
    connect(button(1046), &QPushButton::clicked, this, [this] { OnBnClickedUndoBtn(); });
    connect(button(1311), &QPushButton::clicked, this, [this] { OnBnClickedUpBtn(); });
    connect(button(1048), &QPushButton::clicked, this, [this] { OnBnClickedDownBtn(); });
    connect(button(1312), &QPushButton::clicked, this, [this] { OnBnClickedLeftBtn(); });
    connect(button(1049), &QPushButton::clicked, this, [this] { OnBnClickedRightBtn(); });
    // The editor was created first and would otherwise lead the Tab chain; this places it directly
    // after the apply button.
    setTabOrder(button(1044), editor_);
    return 0;
}

// Gives -1 when the page or its list sheet is not there yet as well as when no row is selected, so
// callers need only test for a negative index.
int CCpCharViewSheet::Get_CodePageSel() const {
    return page && page->listSheet() ? page->listSheet()->Get_SelRegistListView() : -1;
}

// Gives -1 without a view. Update_DispItem tests for nonzero, so only a plain 0 turns the three
// transfer buttons off.
int CCpCharViewSheet::Is_AllCharView_EnableCel() const {
    return page && page->allView() ? page->allView()->Is_CurrentPos_EnableCel() : -1;
}

// Both coordinates are preset to -1, which makes the callers pass over the cell access when there
// is no view to ask.
void CCpCharViewSheet::Get_SelAllView(int& x, int& y) const {
    x = y = -1;
    if (page && page->allView())
        page->allView()->Get_Pos(x, y);
    else
        UTL_ASSERT(0);
}

// Having no page counts as success, as there is nothing else to refresh then.
int CCpCharViewSheet::Update_Parent() {
    if (!page)
        return 0;
    const int r = page->UpdateDispItem();
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
    return r;
}

void CCpCharViewSheet::OnBnClickedCAllClearBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Clear all character view.", LogPrefix());
    editor_->OnBtnClear();
}

void CCpCharViewSheet::OnBnClickedUndoBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Make the character view the previous state.", LogPrefix());
    editor_->Undo();
}

// The text is a log format and must hold exactly one %s, because the log prefix is the only
// argument passed with it.
void CCpCharViewSheet::moveEditor(int direction, const char16_t* line) {
    UTL_LOG(LOG_INFO, line, LogPrefix());
    editor_->Move(direction);
}

void CCpCharViewSheet::OnBnClickedUpBtn() {
    UTL_LOG_IN();
    moveEditor(0, u"[%s] Move character view up one line.");
}

void CCpCharViewSheet::OnBnClickedDownBtn() {
    UTL_LOG_IN();
    moveEditor(1, u"[%s] Move character view down one line.");
}

void CCpCharViewSheet::OnBnClickedLeftBtn() {
    UTL_LOG_IN();
    moveEditor(2, u"[%s] Move character view one column to the left.");
}

void CCpCharViewSheet::OnBnClickedRightBtn() {
    UTL_LOG_IN();
    moveEditor(3, u"[%s] Move character view one column to the right.");
}

int CCpCharViewSheet::Update_DispItem() {
    UTL_LOG_IN();
    if (!editor_)
        return 0;
    // editorForm_ starts at -1, so the first call hands the form over whatever it is; later calls
    // do so only after a change.
    if (form_ != editorForm_) {
        editorForm_ = form_;
        if (const int r = editor_->SetDisplayForm(form_)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
            return r;
        }
    }
    const bool cell = Is_AllCharView_EnableCel() != 0;
    for (int id : {1134, 1042, 1044})
        button(id)->setEnabled(cell);
    const bool empty = editor_->Is_Empty();
    // A button that gives up the focus hands it to the editor.
    for (int id : {1138, 1367, 1046}) {
        QPushButton* b = button(id);
        // Undo depends on whether the editor remembers an earlier state, clear and print on
        // whether it holds a character now. After a clear, undo can therefore be enabled while the
        // other two are off.
        const bool on = id == 1046 ? editor_->Is_MemoryEmpty() != 1 : !empty;
        // Must come before setEnabled: Qt passes the focus on by itself when the focused widget is
        // disabled, and it could then land on some other control.
        if (!on && b->hasFocus())
            editor_->setFocus();
        b->setEnabled(on);
    }
    return 0;
}

// Form 1 reads 16-dot data and every other form 24-dot data. The buffer must hold 48 bytes in both
// cases, since that size is passed on either way. Without code page data the answer is 104.
int CCpCharViewSheet::readCell(std::uint8_t* bitmap, int index, int x, int y) const {
    if (!func_)
        return 104;
    return form_ == 1 ? func_->Get_16dot_FontData(bitmap, 48, index, x, y)
                      : func_->Get_24dot_FontData(bitmap, 48, index, x, y);
}

int CCpCharViewSheet::OnBnClickedOverBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Overlay the character.", LogPrefix());
    std::uint8_t bitmap[48] = {};
    int x = -1, y = -1;
    Get_SelAllView(x, y);
    const int index = Get_CodePageSel();
    if (x >= 0 && y >= 0 && index >= 0) {
        if (const int r = readCell(bitmap, index, x, y)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to get font data.[err:%d, index:%d, x:%d, y:%d]", LogPrefix(),
                    r, index, x, y);
            return showError(r);
        }
    }
    // The last argument is 1 for the overlay, while the swap passes 0. If no cell was selected,
    // the buffer still holds the zeros it was created with.
    editor_->Set_Pointarray_FromData(bitmap, 48, 1);
    int r = Update_DispItem();
    if (!r)
        r = Update_Parent();
    if (r)
        UTL_LOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", LogPrefix(), r);
    return showError(r);
}

// Reads both characters into local buffers before writing either side, which is what makes the
// exchange possible. A failed read returns while cell and editor are still unchanged.
int CCpCharViewSheet::OnBnClickedReplaceBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Flip the character.", LogPrefix());
    std::uint8_t mine[48] = {}, cell[48] = {};
    int size = 48;
    editor_->Get_CharViewData(mine, size);
    int x = -1, y = -1;
    Get_SelAllView(x, y);
    int index = Get_CodePageSel();
    if (x >= 0 && y >= 0 && index >= 0) {
        if (const int r = readCell(cell, index, x, y)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to get font data.[err:%d, index:%d, x:%d, y:%d]", LogPrefix(),
                    r, index, x, y);
            return showError(r);
        }
    }
    index = Get_CodePageSel();
    if (x >= 0 && y >= 0 && index >= 0 && func_) {
        std::uint8_t* image = func_->list[static_cast<std::size_t>(index)].image.data();
        if (form_ == 1) {
            func_->Set_16dot_FontData(mine, 48, image, x, y);
        } else if (const int r = func_->Set_24dot_FontData(mine, 48, image, x, y)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed to set font data.[err:%d, index:%d, x:%d, y:%d]", LogPrefix(),
                    r, index, x, y);
            // Leaves before the editor is overwritten, so the edited character is still there
            // after a failed write.
            return showError(r);
        }
    }
    editor_->Set_Pointarray_FromData(cell, 48, 0);
    int r = Update_DispItem();
    if (!r)
        r = Update_Parent();
    return showError(r);
}

// Moves the character rather than copying it: the cell takes the dots, then the editor is emptied
// and both displays are refreshed.
int CCpCharViewSheet::OnBnClickedApplyBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Overwrite the character.", LogPrefix());
    std::uint8_t mine[48] = {};
    int size = 48;
    editor_->Get_CharViewData(mine, size);
    int x = -1, y = -1;
    Get_SelAllView(x, y);
    const int index = Get_CodePageSel();
    if (x >= 0 && y >= 0 && index >= 0 && func_ && index < static_cast<int>(func_->list.size())) {
        // Points straight into the image of the selected page. The setters change the project data
        // in place, so nothing has to be stored back afterwards.
        std::uint8_t* image = func_->list[static_cast<std::size_t>(index)].image.data();
        if (form_ == 1)
            func_->Set_16dot_FontData(mine, 48, image, x, y);
        else
            func_->Set_24dot_FontData(mine, 48, image, x, y);
    }
    editor_->OnBtnClear();
    int r = Update_DispItem();
    if (!r)
        r = Update_Parent();
    return showError(r);
}

int CCpCharViewSheet::OnBnClickedEdtPrintBtn() {
    UTL_LOG_IN();
    UTL_LOG(LOG_INFO, u"[%s] Print character view.", LogPrefix());
    if (!app || !app->devInterface)
        return showError(110);
    // Qt stacks override cursors, so each way out from here on needs its own
    // restoreOverrideCursor; the check above returns before the cursor is set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CDevInterface& dev = *app->devInterface;
    int r = dev.IsEnablePrintState();
    if (r) {
        UTL_LOG(LOG_WARNING, u"[%s] Printer is not in communicable state.[err:%d]", LogPrefix(), r);
    } else {
        int n = 0;
        // The first call, without a buffer, only asks for the size; the second fills a buffer of
        // that size.
        editor_->Get_CharViewData(nullptr, n);
        std::vector<std::uint8_t> data(static_cast<std::size_t>(n), 0);
        editor_->Get_CharViewData(data.data(), n);
        // Runs before StartSpool, so a failure here can return without an EndSpool.
        if (const int e = Reverse_BitData(data.data(), n)) {
            UTL_LOG(LOG_WARNING, u"[%s] Failed in internal processing.[err:%d]", LogPrefix(), e);
            QApplication::restoreOverrideCursor();
            return showError(e);
        }
        dev.StartSpool();
        const std::uint8_t init[2] = {0x1B, 0x40};
        // A failed initialise command is only logged; the result that decides about the cut and
        // the message comes from the raster image.
        if (const int e = dev.SpoolCmd(init, 2))
            UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Printer Initialize, err:%d]", LogPrefix(), e);
        // Width in bytes times height in dots has to match the data: 2 * 24 = 48 bytes for the
        // large form, 1 * 16 = 16 bytes for the small one.
        const bool wide = n == 48;
        r = dev.SpoolRasterImg(wide ? 2 : 1, wide ? 24 : 16, data.data(), n);
        if (r == 0) {
            const std::uint8_t cut[4] = {0x1D, 0x56, 0x41, 0x00};
            r = dev.SpoolCmd(cut, 4);
            if (r)
                UTL_LOG(LOG_WARNING, u"[%s] Failed in spooling.[cmd:Paper Cut, err:%d]", LogPrefix(), r);
        }
        // Called after a failure too, so that each StartSpool has its EndSpool. It is given the
        // result so far, and its own answer is the one shown to the user.
        r = dev.EndSpool(r);
        if (r)
            UTL_LOG(LOG_WARNING, u"[%s] Failed to write spool data.[err:%d]", LogPrefix(), r);
    }
    QApplication::restoreOverrideCursor();
    return showError(r);
}
