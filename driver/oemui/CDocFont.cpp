/*
 * Coordinates five child panels that work on the same page state and are shown one at a time.
 * CallBackFontProc creates the page, runs onInitDialog once and passes its result to
 * FinishPageCreation. A choice in the tree is posted back to the page as a message, and its
 * handler shows the matching panel, or the note while device fonts are not usable. Leaving the
 * page saves the first three panels, but ControlA is saved only on applying. A null group_ marks a
 * page whose initialisation stopped early, and the sheet callbacks then do no work.
 */
#include "CDocFont.h"

#include "FontLanguagePage.h"

#include "CDlg1DBarcode.h"
#include "CDlg2DBarcode.h"
#include "CDlgFontNone.h"
#include "CDlgQRMControlA.h"
#include "MyPreview.h"
#include "MySpriter.h"
#include "MyTreeView.h"
#include "OemUiResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/Log.h"
#include "CommLib/PrintSettingsLog.h"

#define KBX_LOG_SOURCE ".\\docfont"
#include "CommLib/LogCall.h"
#include "utility/controls/ScreenScale.h"

#include <QGroupBox>

#include <algorithm>

namespace {

struct FontTreeRow {
    int key;
    int icon;
    std::uint32_t caption;
};
// The order must match the SubDialog values and the keys must run on from 56, because
// Disp_SelectedPage gets the index by subtracting 56. Key 58, for example, gives index 2, which is
// kBarcode2D.
constexpr FontTreeRow kItems[] = {{56, 206, 302}, {57, 209, 50}, {58, 210, 51}, {59, 211, 52}};

} // namespace

CDocFont::CDocFont(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page)
    : QWidget(parent), sheet_(sheet), page_(page) {
    setObjectName(QString::number(kDlgFont));
    resize(660, 480);
}

void CDocFont::Release() {
    // Deletion waits for the event loop, so a release that comes from within one of the page's own
    // handlers does not destroy the object while it is running.
    deleteLater();
}

DWORD CDocFont::onInitDialog() {
    DocPageState* state = page_ ? reinterpret_cast<DocPageState*>(page_->lParam) : nullptr;
    if (!state) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.", u"????");
        return kUiInternal;
    }
    // The link has to be filled before the panels are created: CDlgQRMControlA keeps its own copy,
    // so later assignments here would not reach it.
    link_.sheet = sheet_;
    link_.page = this;
    link_.state = state;
    const std::u16string name = PrinterNameOf(state->hPrinter);
    if (name.empty()) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to get printer name[handle:0x%08x])", u"????",
                 unsigned(std::uintptr_t(state->hPrinter)));
        return kUiInternal;
    }
    link_.printerName = name;
    link_.model = PageModelOf(state->hPrinter);
    if (!link_.model) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to acquire model dependent information.", name.c_str());
        return kUiInternal;
    }
    if (Get_Printer(state->hPrinter) != kUiOk) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to get printer information.[handle:0x%08x, err:%d])", name.c_str(),
                 unsigned(std::uintptr_t(state->hPrinter)), int(kUiNoPrinter));
        return kUiNoPrinter;
    }
    group_ = Named(new QGroupBox(this), 1133);
    group_->setGeometry(216, 8, 436, 464);
    subs_[kDeviceFont] = CreateFontLanguagePage(
        this, state,
        [this] {
            if (sheet_)
                sheet_->Changed(this);
        },
        [this] { return int(Update_Preview()); });
    auto* d1 = new CDlg1DBarcode(this, link_);
    subs_[kBarcode1D] = d1;
    auto* d2 = new CDlg2DBarcode(this, link_);
    subs_[kBarcode2D] = d2;
    auto* ca = new CDlgQRMControlA(this, link_);
    subs_[kControlA] = ca;
    subs_[kNote] = FontNoneProc(this, page_);
    if (!subs_[kNote]) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed in internal processing.", name.c_str());
        return kUiInternal;
    }
    if (const DWORD r = d1->onInitDialog(); r == kUiInternal) {
        // A fatal start of the 1D sub-dialog cancels the whole sheet.
        return r;
    }
    // The results of these two calls are not used, so the page opens even if one of the panels
    // could not start.
    d2->onInitDialog();
    ca->onInitDialog();
    for (QWidget* w : subs_)
        w->hide();

    preview_ = Named(new CMyPreview(this), CMySpriter::kPreviewId);
    preview_->setGeometry(8, 8, 200, 190);
    splitter_ = Named(new CMySpriter(this), 1287);
    splitter_->setGeometry(8, 198, 200, 6);
    tree_ = Named(new CMyTreeView(this), CMySpriter::kTreeId);
    tree_->setGeometry(8, 204, 200, 268);
    ScaleTemplate(this, PrimaryScreenScale());
    // A value of -1 means that no position has been kept yet. It is read after ScaleTemplate, so
    // the kept position is the scaled one.
    if (state->splitterTop == -1)
        state->splitterTop = splitter_->y();
    splitter_->onMove = [this](unsigned wParam) { PostUiMessage(this, WM_SET_SPLITTER_POS, wParam); };
    tree_->onSelect = [this](int key) { PostUiMessage(this, WM_SELECT_PAGE_ITEM, std::uintptr_t(key)); };
    tree_->onTab = [this](bool backwards) {
        if (QWidget* next = backwards ? tree_->previousInFocusChain() : tree_->nextInFocusChain())
            next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    };
    if (const DWORD r = Update_Preview(); r != kUiOk) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to update display.[err:%d]", name.c_str(), int(r));
    } else {
        fitSubDialogs();
        buildTree();
        // The top goes into the upper 16 bits and x into the lower 16: a top of 198 and an x of 8
        // give 0x00C60008. The handler in event() uses only the upper half.
        PostUiMessage(this, WM_SET_SPLITTER_POS,
                      (std::uintptr_t(state->splitterTop & 0xFFFF) << 16) |
                          std::uintptr_t(splitter_->x() & 0xFFFF));
    }
    // A panel is shown even if the preview failed and the tree was left unbuilt.
    Update_DispPage(selected_);
    // Each panel gets its own message, because the panels are children of the page and disabling
    // the group box does not reach them. The note is left out.
    if (!state->canChange) {
        for (int i = kDeviceFont; i <= kControlA; ++i)
            SendUiMessage(subs_[i], WM_UI_GRAYOUT);
        group_->setEnabled(false);
    }
    return kUiOk;
}

void CDocFont::fitSubDialogs() {
    const int m = Get_ScrPixel(6);
    const int t = Get_ScrPixel(36);
    // The box and the page widen to hold the sub-dialogs whole: shrunk, they would cut their texts.
    int widest = 0;
    for (int i = kDeviceFont; i <= kControlA; ++i) {
        FitTemplateTexts(subs_[i]);
        widest = std::max(widest, subs_[i]->width());
    }
    // The width needed is the widest panel, a margin on both sides and one pixel. With a panel of
    // 420, a margin of 6 and 400 available, that is 433, so box and page both grow by 33.
    if (const int grow = widest + 2 * m + 1 - group_->contentsRect().width(); grow > 0) {
        group_->resize(group_->width() + grow, group_->height());
        resize(width() + grow, height());
    }
    // The panels are siblings of the group box, so its position has to be added to theirs.
    const QPoint origin = group_->pos();
    const int available = group_->contentsRect().width();
    for (int i = kDeviceFont; i <= kControlA; ++i) {
        QWidget* sub = subs_[i];
        int w = sub->width(), h = sub->height(), scale = 1000;
        Get_NewUISize(m, available, &scale, &w, &h);
        // At 1000 the panel keeps its size. A smaller value is sent on so that the panel's
        // controls shrink along with its frame.
        if (scale < 1000)
            SendUiMessage(sub, WM_UI_RESIZE, std::uintptr_t(scale));
        sub->setGeometry(origin.x() + m, origin.y() + t, w, h);
    }
    // The note's template has no size of its own here: it fills the group below the caption line.
    subs_[kNote]->setGeometry(origin.x() + m, origin.y() + t, std::max(0, available - 2 * m),
                              std::max(0, group_->height() - t - m));
}

void CDocFont::buildTree() {
    std::vector<int> icons;
    for (const FontTreeRow& row : kItems)
        icons.push_back(row.icon);
    tree_->Set_IconList(&icons);
    for (const FontTreeRow& row : kItems) {
        TreeViewItem item;
        item.kind = 0;
        item.key = row.key;
        item.iconId = row.icon;
        item.text = OemUiText(row.caption);
        if (const int r = tree_->Insert_Item(&item); r) {
            KBX_CLOG(LOG_ERROR, u"[%s] Failed in setting tree view.[err:%d]", link_.printerName.c_str(),
                     int(r));
            // The first failure ends the filling; rows inserted before it stay in the tree.
            break;
        }
    }
    if (FocusTreeRow(tree_, kItems[selected_].key, link_.printerName) == kUiOk)
        tree_->Update_View();
}

void CDocFont::Update_DispPage(unsigned index) {
    // The index is unsigned, so this one test also rejects a negative number converted to it.
    if (index > 3 || !group_)
        return;
    const bool usable = DeviceFontsUsable(link_.state->workOemDm, link_.state->commonUserData());
    QWidget* shown = usable ? subs_[index] : subs_[kNote];
    for (QWidget* w : subs_)
        if (w != shown)
            w->hide();
    // The note is rebuilt from the other pages' settings as it is shown, so it is shown afresh.
    if (!usable)
        shown->hide();
    shown->show();
    group_->setTitle(OemUiText(kItems[index].caption));
    // The choice is kept even while the note is shown, so OnSetActive can bring the chosen panel
    // back once device fonts are usable again.
    selected_ = index;
    tree_->Select_Key(kItems[index].key);
    tree_->Ensure_Visible(kItems[index].key);
    tree_->Update_View();
}

DWORD CDocFont::Disp_SelectedPage(int key) {
    if (key < 56 || key > 59) {
        KBX_CLOG(LOG_ERROR, u"[%s] Invalid argument.[key:%d]", link_.printerName.c_str(), key);
        return kUiInvalid;
    }
    Update_DispPage(unsigned(key - 56));
    return kUiOk;
}

DWORD CDocFont::Update_Preview() {
    const bool usable = DeviceFontsUsable(link_.state->workOemDm, link_.state->commonUserData());
    const std::uint32_t id = usable ? 257 : 258;
    const QPixmap picture = LoadOemUiPicture(id);
    if (picture.isNull()) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to load resource.[err:%d, res:%d]", link_.printerName.c_str(),
                 int(kUiInvalid), int(id));
        return kUiInvalid;
    }
    if (const DWORD r = ShowPreviewPicture(preview_, picture.toImage()); r) {
        KBX_CLOG(LOG_ERROR, u"[%s] Failed to load resource.[err:%d, res:%d]", link_.printerName.c_str(),
                 int(r), int(id));
        return r;
    }
    // The id is set only after the picture has been shown, so after a failure it still names the
    // last one that was.
    previewId_ = id;
    return kUiOk;
}

void CDocFont::Save_SubDialogs() {
    // ControlA is missing from this function because its save writes to the store at once; onApply
    // sends it the message separately. Switching pages therefore stores no ControlA commands.
    SaveFontLanguagePage(subs_[kDeviceFont]);
    for (int i = kBarcode1D; i <= kBarcode2D; ++i)
        SendUiMessage(subs_[i], WM_SAVE_UI_SETTING);
}

BOOL CDocFont::OnSetActive() {
    if (!group_)
        return TRUE;
    // The splitter returns to the position in the page state, which OnKillActive stores on
    // leaving.
    if (splitter_)
        splitter_->Move_Position(this, CMySpriter::kPreviewId, link_.state->splitterTop);
    Update_DispPage(selected_);
    if (const DWORD r = Update_Preview(); r) {
        MyMessageBox(this, r, kMbIconError);
        KBX_CLOG(LOG_INFO, u"Display error message box.[res:%d]", int(r));
    }
    return TRUE;
}

BOOL CDocFont::OnKillActive() {
    if (!group_)
        return TRUE;
    link_.state->splitterTop = splitter_->y();
    Save_SubDialogs();
    return TRUE;
}

LONG CDocFont::OnApply() {
    onApply();
    return PSNRET_NOERROR;
}

void CDocFont::onApply() {
    DocPageState* state = link_.state;
    if (!state || !group_)
        return;
    // The panels have to save first, so that the result reported and the settings logged below
    // include their latest values.
    Save_SubDialogs();
    SendUiMessage(subs_[kControlA], WM_SAVE_UI_SETTING);
    ReportPageResult(state);
    const OEMDevmode& dm = state->workOemDm;
    const char16_t* name = link_.printerName.c_str();
    OutputPrintSettingsLog(LOG_INFO, nullptr, __func__, KBX_LOG_SOURCE, __LINE__, name,
                           u"Print settings applied.", dm, kPrintSettingsFont);
}

bool CDocFont::event(QEvent* e) {
    if (UiMessageEvent::is(e)) {
        auto* m = static_cast<UiMessageEvent*>(e);
        // The cast to a signed 16-bit number restores positions below zero: 0xFFFE becomes -2 and
        // not 65534.
        if (m->message == WM_SET_SPLITTER_POS && splitter_)
            splitter_->Move_Position(this, CMySpriter::kPreviewId, std::int16_t((m->wParam >> 16) & 0xFFFF));
        else if (m->message == WM_SELECT_PAGE_ITEM)
            Disp_SelectedPage(int(m->wParam));
        return true;
    }
    return QWidget::event(e);
}

IPropSheetPage* CallBackFontProc(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page) {
    auto* font = new CDocFont(sheet, parent, page);
    // A failed start does not delete the page here; FinishPageCreation receives both the page and
    // the result.
    const DWORD r = font->onInitDialog();
    return FinishPageCreation(font, r, sheet);
}
