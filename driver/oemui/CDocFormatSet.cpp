// Runs one property sheet page as two cooperating objects: a window that receives the sheet's
// calls, and a page object that holds the behaviour and is kept only after a successful start. The
// window lays out placeholders; onInitDialog then finds the printer and its model, fills the
// preset list, replaces placeholders by real controls and builds the tree. User actions change the
// working device mode in the shared page state, from which preview and tree are redrawn, and Apply
// copies it over the applied mode. The chosen preset is also matched with the form and orientation
// items of the driver's common dialog.
#define KBX_LOG_SOURCE ".\\CDocFormatSet.cpp"
#include "CDocFormatSet.h"

#include "CDlgCutMark.h"
#include "CDlgDocument.h"
#include "CDlgGeneral.h"
#include "MyPreview.h"
#include "MySpriter.h"
#include "MyTreeView.h"
#include "OemUiResources.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/PrintSettingsLog.h"
#include "CommLib/System/SysInfo.h"
#include "utility/controls/CMyComboBox.h"
#include "utility/controls/DibResources.h"
#include "utility/controls/ScreenScale.h"

#include <QGroupBox>
#include <QTimer>

#include <algorithm>

namespace {
constexpr UINT kIconError = 0x10, kOkCancel = 0x1, kIconWarning = 0x30;
constexpr DWORD OPTIF_CHANGED = 0x100;
// Tree keys of the four option rows, indexed by option tab: tab 2 is key 35. buildTree makes these
// rows from kOptionGroups, which has to hold the same numbers in the same order, or
// Disp_SelectedPage would refuse a row or open another tab.
constexpr int kOptionKeys[4] = {14, 26, 35, 44};
// The template's places (page client pixels). The tree is as wide as its longest rows ("Marked Paper Form
// Feed: Each Page"), the sub-pages' lists as their longest choices ("Minimum Bottom Margin").
constexpr QRect kPreviewRect(8, 8, 290, 150);
// The left column has no gaps: the preview ends at 8 + 150 = 158, where the splitter starts, the
// splitter ends at 166, where the tree starts, and the tree ends at 444, level with the group box
// (44 + 400).
constexpr QRect kSplitterRect(8, 158, 290, 8);
constexpr QRect kTreeRect(8, 166, 290, 278);
constexpr QRect kPresetRect(306, 8, 340, 28);
constexpr QRect kGroupRect(306, 44, 340, 400);
// Number of living page objects that installed the plug-in's pictures; the last of them to go
// takes the pictures out again.
int pagesWithPictures = 0;

// A posted call reaches the page's object only while it has one.
template <class F> void postToObject(DocSettingsPage* page, F call) {
    // The page is the timer's context object, so Qt drops the call if the page is destroyed first.
    // The object is looked up when the call runs, not when it is posted, which covers both a page
    // already released and one whose constructor has not stored its object yet.
    QTimer::singleShot(0, page, [page, call] {
        if (CDocFormatSet* object = page->Object())
            call(object);
    });
}
} // namespace

// ---- the page window ----------------------------------------------------------------------------------

DocSettingsPage::DocSettingsPage(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page)
    : QWidget(parent), m_sheet(sheet),
      m_state(page ? reinterpret_cast<DocPageState*>(page->lParam) : nullptr) {
    setObjectName(QString::number(kDlgDocumentSettings));
    // The size follows from the rectangles plus a margin of 8: 306 + 340 + 8 = 654 wide and 44 +
    // 400 + 8 = 452 high.
    resize(654, 452);
    // The placeholders of the template; the page object puts its controls in their places.
    PlaceControl(new QWidget(this), CDocFormatSet::kPreview, kPreviewRect.x(), kPreviewRect.y(),
                 kPreviewRect.width(), kPreviewRect.height());
    PlaceControl(new QWidget(this), CDocFormatSet::kSplitter, kSplitterRect.x(), kSplitterRect.y(),
                 kSplitterRect.width(), kSplitterRect.height());
    PlaceControl(new QWidget(this), CDocFormatSet::kTree, kTreeRect.x(), kTreeRect.y(), kTreeRect.width(),
                 kTreeRect.height());
    PlaceControl(new CMyComboBox(this, ControlBuild::UiPlugin), CDocFormatSet::kPresetBox, kPresetRect.x(),
                 kPresetRect.y(), kPresetRect.width(), kPresetRect.height());
    PlaceControl(new QGroupBox(this), CDocFormatSet::kGroupBox, kGroupRect.x(), kGroupRect.y(),
                 kGroupRect.width(), kGroupRect.height());
    // The placeholders must exist by now, because onInitDialog finds them by their ids. If the
    // start fails, the local pointer destroys the half-built object when the constructor ends; the
    // page itself stays, with m_object null, and its handlers then answer without doing anything.
    auto object = std::make_unique<CDocFormatSet>(this, m_state);
    const int result = object->onInitDialog();
    if (result == kUiOk)
        m_object = std::move(object);
    else
        ShowError(result);
}

DocSettingsPage::~DocSettingsPage() {
    // The object deletes the controls it created on this page, so it has to go while the page is
    // still a whole widget, before the QWidget base deletes the remaining children.
    m_object.reset();
}

void DocSettingsPage::ShowError(int code) {
    KBX_UILOG(LOG_ERROR, u"Display error message box.[res:%d]", code);
    MyMessageBox(this, static_cast<DWORD>(code), kIconError);
    // These two codes mean that the page has nothing to work on, so the whole sheet is cancelled
    // once the message is closed. After other codes the sheet stays open.
    if ((code == kUiInternal || code == kUiNoPrinter) && m_sheet)
        m_sheet->PressButton(PSBTN_CANCEL);
}

// A page without an object still accepts activation, so a failed start does not block the sheet.
BOOL DocSettingsPage::OnSetActive() {
    return m_object ? m_object->OnSetActive() : TRUE;
}

BOOL DocSettingsPage::OnKillActive() {
    if (m_object)
        m_object->OnKillActive();
    return TRUE;
}

LONG DocSettingsPage::OnApply() {
    if (m_object)
        m_object->onApply();
    return PSNRET_NOERROR;
}

// Drops the object while the window lives on. Calls already posted then find Object() null and do
// nothing.
void DocSettingsPage::Release() {
    m_object.reset();
}

bool DocSettingsPage::event(QEvent* event) {
    // The event counts as handled even when there is no object, so it never travels on to QWidget.
    if (event->type() == kPresetCustomEvent) {
        if (m_object)
            m_object->PresetCustom();
        return true;
    }
    return QWidget::event(event);
}

IPropSheetPage* CallBackFormatProc(IPropSheetSite* sheet, QWidget* parent, const PROPSHEETPAGEW* page) {
    return new DocSettingsPage(sheet, parent, page);
}

// ---- the page object ----------------------------------------------------------------------------------

CDocFormatSet::CDocFormatSet(DocSettingsPage* page, DocPageState* state) : m_pPage(page), m_pState(state) {
    // Pictures set by someone else are left alone while no page has installed its own. Otherwise
    // each new page installs and counts: a first page makes the count 1, a second makes it 2, and
    // closing either one leaves the pictures in place for the other.
    KBX_UILOG_IN();
    // The shared controls load the plug-in's pictures while a page lives.
    if (pagesWithPictures > 0 || !CurrentDibResources()) {
        SetDibResources(OemUiPictures());
        ++pagesWithPictures;
        m_bPicturesInstalled = true;
    }
}

CDocFormatSet::~CDocFormatSet() {
    KBX_UILOG_IN();
    if (CommonUiUserData* data = userData(); data && data->hDocSettingsPage == m_pPage)
        data->hDocSettingsPage = nullptr; // the common dialog's callback must not reach a page that is gone
    // The controls go before the pictures are taken out below. The preset box is not deleted here:
    // it was created as a child of the page window and goes with it.
    delete m_pTree;
    delete m_pSpriter;
    delete m_pPreview;
    delete m_pGeneral;
    delete m_pCutMark;
    delete m_pDocument;
    // The count drops only for an object that raised it, since the flag is tested first. The
    // pictures are removed only if they are still the installed ones, so a set put in later by
    // other code survives.
    if (m_bPicturesInstalled && --pagesWithPictures == 0 && CurrentDibResources() == OemUiPictures())
        SetDibResources(nullptr);
}

// Returns the index of the first entry with this id in the model's paper list, or -1. Callers use
// the result as a row of the preset box as well. Needs m_pModel, which onInitDialog sets.
int CDocFormatSet::presetPosition(std::int16_t presetId) const {
    const auto papers = m_pModel->paper->papers;
    for (std::size_t i = 0; i < papers.size(); ++i)
        if (papers[i].paperId == presetId)
            return int(i);
    return -1;
}

// Builds the page in a fixed order: printer and model, sub-pages, scaling, preset list, layout,
// then preview, splitter and tree. Each failure returns its code at once and the page's
// constructor shows the message. The control pointers start as null, so the destructor copes with
// a start broken off at any step.
int CDocFormatSet::onInitDialog() {
    KBX_UILOG_IN();
    if (!m_pState)
        return kUiInternal;
    const platform::PrinterHandle* printerHandle = DocPrinter(m_pState);
    platform::PrinterInfo info;
    if (!printerHandle || platform::getPrinterInfo(*printerHandle, info) != ERROR_SUCCESS) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to get printer information.[handle:0x%08x])", printer().c_str(),
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_pState->hPrinter)));
        return kUiNoPrinter;
    }
    const QString name = DocPrinterName(m_pState);
    if (name.isEmpty()) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to get printer name.[handle:0x%08x])", printer().c_str(),
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_pState->hPrinter)));
        return kUiInternal;
    }
    // From here on the log lines carry the real name; until now printer() gives the initial
    // question marks.
    m_printerName = name;
    m_pModel = GetDevData(printerHandle);
    if (!m_pModel) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to get model dependent information.", printer().c_str());
        OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, 0);
        return kUiInternal;
    }
    QWidget* group = FindControl<QWidget>(m_pPage, kGroupBox);
    m_pGeneral = new CDlgGeneral(m_pPage, this, m_pState);
    m_pCutMark = new CDlgCutMark(m_pPage, this, m_pState);
    m_pDocument = new CDlgDocument(m_pPage, this, m_pState);
    // Scaling comes after the sub-pages are created and before any geometry is read, because the
    // layout below takes its positions from the group box and the placeholders.
    ScaleTemplate(m_pPage, PrimaryScreenScale());

    m_pPresetBox = FindControl<CMyComboBox>(m_pPage, kPresetBox);
    QFont font = m_pPage->font();
    // Qt reports a pixel size of -1 for a font that was set in points, so the size is raised in
    // whichever unit the font uses: 12 pixels become 14, or 9 points become 10.5.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + 2);
    else
        font.setPointSizeF(font.pointSizeF() + 1.5);
    m_pPresetBox->setFont(font);
    // Both flags must be set: comparing the masked value with the whole mask refuses a model that
    // has just one of them.
    const BYTE flags = m_pModel->device->flags;
    const bool altNames =
        (flags & (kDeviceMarkSensor | kDeviceAltPaperNames)) == (kDeviceMarkSensor | kDeviceAltPaperNames);
    const auto papers = m_pModel->paper->papers;
    int at = 0;
    for (const PaperEntry& paper : papers) {
        std::size_t row = 0;
        // A paper without an entry in the preset table is left out of the list, except -1, the
        // custom entry, which PresetCustom needs to find there.
        if (!FindPaperIndex(paper.paperId, &row) && paper.paperId != -1)
            continue;
        const PaperPreset& preset = PaperPresetTable()[row];
        // The paper id is stored as the row's data, which lets Select_ItemData below find the row
        // of the working device mode by id.
        m_pPresetBox->InsertString(
            at, OemUiText(static_cast<std::uint32_t>(altNames ? preset.altNameId : preset.nameId)).left(260),
            paper.paperId);
        m_pPresetBox->Set_DrawBmpID(at, static_cast<unsigned>(preset.resource2));
        ++at;
    }
    m_pPresetBox->Update_Content();
    m_pPresetBox->Set_ListWidth();
    m_pPresetBox->Select_ItemData(m_pState->workOemDm.paperId);
    // Connected after the list is filled and the first row selected, so that filling the box does
    // not run onCmbSelChange. That method returns its error codes unshown; the message appears
    // here, once.
    QObject::connect(m_pPresetBox, &CMyComboBox::CBN_SELCHANGE, m_pPage, [this](int id) {
        if (const int result = onCmbSelChange(id))
            errorPath(result);
    });

    // The general sub-page is the visible one because m_nCurrentKey starts at 1, its key in the
    // tree.
    m_pGeneral->show();
    m_pCutMark->hide();
    m_pDocument->hide();
    if (CommonUiUserData* data = userData())
        data->hDocSettingsPage = m_pPage;

    const int margin = Get_ScrPixel(6), top = Get_ScrPixel(36);
    // The box and the page widen to hold the sub-pages whole: shrunk, they would cut their texts.
    int widest = 0;
    for (QWidget* sub : std::initializer_list<QWidget*>{m_pGeneral, m_pCutMark, m_pDocument}) {
        FitTemplateTexts(sub);
        widest = std::max(widest, sub->width());
    }
    // With a widest sub-page of 340, a margin of 6 and 338 pixels inside the box, grow is 340 + 12
    // + 1 - 338 = 15. Group box, preset box and page all widen by the same amount, which keeps the
    // right edges aligned. A zero or negative result changes nothing.
    if (const int grow = widest + 2 * margin + 1 - group->contentsRect().width(); grow > 0) {
        group->resize(group->width() + grow, group->height());
        m_pPresetBox->resize(m_pPresetBox->width() + grow, m_pPresetBox->height());
        m_pPage->resize(m_pPage->width() + grow, m_pPage->height());
    }
    for (QWidget* sub : std::initializer_list<QWidget*>{m_pGeneral, m_pCutMark, m_pDocument}) {
        // The scale is in thousandths, so 1000 means full size; the sub-page's contents are
        // resized only when Get_NewUISize lowers it.
        int scale = 1000, width = sub->width(), height = sub->height();
        Get_NewUISize(margin, group->contentsRect().width(), &scale, &width, &height);
        if (scale < 1000)
            static_cast<DocSubPage*>(sub)->UI_Resize(scale, m_pPage->font());
        // The sub-pages are placed in page coordinates, with the group box's origin added, and all
        // three share one place. They lie over the box, so they are raised or the box could cover
        // them.
        sub->setGeometry(group->x() + margin, group->y() + top, width, height);
        sub->raise();
    }

    // The placeholder is looked up before the real control gets the same id, gives it its scaled
    // geometry and is then deleted, so that later searches for the id find the real control.
    // Splitter and tree are handled the same way below.
    QWidget* previewHolder = FindControl<QWidget>(m_pPage, kPreview);
    m_pPreview = PlaceControl(new CMyPreview(m_pPage), kPreview, previewHolder->x(), previewHolder->y(),
                              previewHolder->width(), previewHolder->height());
    delete previewHolder;
    m_pPreview->show();
    if (const int result = Update_Preview()) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", printer().c_str(), result);
        return result;
    }
    QWidget* splitterHolder = FindControl<QWidget>(m_pPage, kSplitter);
    QWidget* treeHolder = FindControl<QWidget>(m_pPage, kTree);
    m_pSpriter = PlaceControl(new CMySpriter(m_pPage), kSplitter, splitterHolder->x(), splitterHolder->y(),
                              splitterHolder->width(), splitterHolder->height());
    m_pTree = PlaceControl(new CMyTreeView(m_pPage), kTree, treeHolder->x(), treeHolder->y(),
                           treeHolder->width(), treeHolder->height());
    delete splitterHolder;
    delete treeHolder;
    m_pSpriter->show();
    m_pTree->show();
    // -1 stands for no position stored yet; the splitter's starting place is taken then.
    // OnKillActive stores later positions in the same field, which outlives this object.
    if (m_pState->splitterTop == -1)
        m_pState->splitterTop = m_pSpriter->y();
    // The callback captures the page rather than this object and posts the move, so it runs after
    // the splitter has finished its own handling.
    m_pSpriter->onMove = [page = m_pPage](unsigned wParam) {
        postToObject(page, [wParam](CDocFormatSet* object) { object->SetSplitterPos(wParam); });
    };
    // Packs the top into the high 16 bits and the left edge into the low ones: top 158 and left 8
    // give 0x009E0008. SetSplitterPos unpacks the top.
    const unsigned position = (static_cast<unsigned>(m_pState->splitterTop) & 0xFFFF) << 16 |
                              (static_cast<unsigned>(m_pSpriter->x()) & 0xFFFF);
    // Posted, not called: m_object is stored after this method returns, and postToObject finds it
    // by the time the event loop runs.
    postToObject(m_pPage, [position](CDocFormatSet* object) { object->SetSplitterPos(position); });
    m_pTree->onSelect = [page = m_pPage](int key) {
        postToObject(page, [key](CDocFormatSet* object) { object->Disp_SelectedPage(key); });
    };
    m_pTree->onTab = [this](bool backwards) {
        if (QWidget* next = backwards ? m_pTree->previousInFocusChain() : m_pTree->nextInFocusChain())
            next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    };
    if (const int result = buildTree())
        return result;
    // A page that may not change anything greys its inputs but leaves preview, splitter and tree
    // enabled, so the settings can still be looked through.
    if (m_pState->canChange == 0) {
        for (DocSubPage* sub : std::initializer_list<DocSubPage*>{m_pGeneral, m_pCutMark, m_pDocument})
            sub->UI_Grayout();
        m_pPresetBox->setEnabled(false);
        group->setEnabled(false);
    }
    return kUiOk;
}

// Shows the message and hands the code back, so a caller can report and return in one statement.
// Update_Preview and Update_TreeView return codes without a message; UpdatePreview and
// UpdateTreeView, which the sub-pages call, go through here.
int CDocFormatSet::errorPath(int code) {
    m_pPage->ShowError(code);
    return code;
}

// The high word is read as a signed number, so a position above the page's top edge stays
// negative: 0xFFF6 becomes -10. The low word is not used.
void CDocFormatSet::SetSplitterPos(unsigned wParam) {
    if (m_pSpriter)
        m_pSpriter->Move_Position(m_pPage, kPreview, static_cast<std::int16_t>(wParam >> 16));
}

BOOL CDocFormatSet::OnSetActive() {
    if (m_pSpriter)
        m_pSpriter->Move_Position(m_pPage, kPreview, m_pState->splitterTop);
    Disp_SelectedPage(m_nCurrentKey);
    // A nonzero watermarkMode counts as a custom setting. The preset is settled here and in the
    // check that follows, before the general sub-page, preview and tree are refreshed.
    if (m_pState->workOemDm.watermarkMode != 0)
        PresetCustom();
    Check_CommPaperSize();
    m_pGeneral->Update_DispItem();
    if (const int result = Update_Preview())
        errorPath(result);
    if (const int result = Update_TreeView())
        errorPath(result);
    return TRUE;
}

void CDocFormatSet::OnKillActive() {
    if (m_pSpriter)
        m_pState->splitterTop = m_pSpriter->y();
}

int CDocFormatSet::UpdatePreview() {
    const int result = Update_Preview();
    return result ? errorPath(result) : kUiOk;
}

int CDocFormatSet::UpdateTreeView() {
    const int result = Update_TreeView();
    return result ? errorPath(result) : kUiOk;
}

void CDocFormatSet::SheetChanged() {
    if (IPropSheetSite* sheet = m_pPage->Sheet())
        sheet->Changed(m_pPage);
}

int CDocFormatSet::OnCommand(int id) {
    if (id == CDlgDocument::kEditButton)
        return m_pDocument->OnBtnClickedEdit();
    return errorPath(kUiUnexpectedCommand);
}

// Brings the tree in line when the option tab changes: tab 1 opens row 13 and selects key 26. An
// invalid tab is reported on screen only once the tree exists; during the start the code is just
// returned.
int CDocFormatSet::OnOptionTabChanged(int tab) {
    KBX_UILOG_IN();
    if (tab < 0 || tab > 3)
        return m_pTree ? errorPath(kUiInvalid) : kUiInvalid;
    m_nOptionTab = tab;
    if (!m_pTree)
        return kUiOk; // still starting: the tree comes later
    const int key = kOptionKeys[tab];
    m_pTree->Set_Expand(13, 1);
    m_pTree->Select_Key(key);
    m_pTree->Set_ItemFocus(key);
    m_pTree->Ensure_Visible(key);
    m_pTree->Update_View();
    m_nCurrentKey = key;
    return kUiOk;
}

// Chooses the sub-page for a tree key: 1 shows the general one, 8 the cut and mark one, 13 and the
// four option keys the document one. Other keys, such as 2, are refused and leave both the visible
// sub-page and m_nCurrentKey as they were.
int CDocFormatSet::Disp_SelectedPage(int key) {
    KBX_UILOG_IN();
    int tab = -1;
    for (int i = 0; i < 4; ++i)
        if (kOptionKeys[i] == key)
            tab = i;
    if (key == 1 || key == 8) {
        m_pGeneral->setVisible(key == 1);
        m_pCutMark->setVisible(key == 8);
        m_pDocument->hide();
    } else if (key == 13 || tab >= 0) {
        m_pGeneral->hide();
        m_pCutMark->hide();
        m_pDocument->show();
        // The parent row has no tab of its own, so the tree selection moves to the option used
        // last: with m_nOptionTab 3 that is key 44.
        if (key == 13) {
            if (m_nOptionTab < 0 || m_nOptionTab > 3) {
                KBX_UILOG(LOG_ERROR, u"[%s] Invalid argument.[ope:%d]", printer().c_str(), m_nOptionTab);
                return kUiInvalid;
            }
            if (m_pTree) {
                m_pTree->Select_Key(kOptionKeys[m_nOptionTab]);
                m_pTree->Update_View();
            }
        } else {
            m_pDocument->Sel_DocumentOption(tab);
        }
    } else {
        KBX_UILOG(LOG_ERROR, u"[%s] Invalid argument.[key:%d]", printer().c_str(), key);
        return kUiInvalid;
    }
    m_nCurrentKey = key;
    return kUiOk;
}

// Turns the preset into the custom entry, -1, without touching the other settings. If the model
// has no such entry, the problem is logged and row 0 is shown, while the device mode still holds
// -1.
void CDocFormatSet::PresetCustom() {
    KBX_UILOG_IN();
    m_pState->workOemDm.paperId = -1;
    int position = presetPosition(-1);
    if (position < 0) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to acquire model dependent information.[preset:%d, count:%d]",
                  printer().c_str(), -1, int(m_pModel->paper->papers.size()));
        OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, 0);
        position = 0;
    }
    if (m_pPresetBox)
        m_pPresetBox->SetCurSel(position);
    // Cleared so that Check_CommPaperSize does not turn the preset into custom again for the same
    // event at the next activation.
    if (CommonUiUserData* data = userData())
        data->landscapeConfirmed = 0;
}

// Returns 1 to go on, either because OK was pressed or because there is nothing to ask: the
// question appears only for portrait with paperValue2, watermarkMode and fitToWidth all 0 and a
// usable device font. The busy flag keeps a second box from opening while the first one is up.
int CDocFormatSet::Disp_ConfirmMsg() {
    KBX_UILOG_IN();
    const CommonUiUserData* data = userData();
    const OEMDevmode& dm = m_pState->workOemDm;
    if (!data || data->isLandscape != 0 || dm.paperValue2 != 0 || dm.watermarkMode != 0 ||
        dm.fitToWidth != 0 || !data->deviceFontUsable || m_bConfirmBusy)
        return 1;
    m_bConfirmBusy = 1;
    const int answer = MyMessageBox(m_pPage, 1020, kOkCancel | kIconWarning);
    KBX_UILOG(LOG_INFO, u"[%s] Display message box.[res:%u]", printer().c_str(), 1020u);
    if (answer != 1)
        KBX_UILOG(LOG_WARNING, u"[%s] Canceled by user.", printer().c_str());
    m_bConfirmBusy = 0;
    m_pPage->update();
    return answer;
}

// Applies a newly chosen preset. The old row is worked out first, so that a refused question can
// put the box back; after that the device mode, the common dialog, the sub-pages, the preview and
// the tree follow in this order.
int CDocFormatSet::onCmbSelChange(int id) {
    KBX_UILOG_IN();
    if (id != kPresetBox)
        return kUiInvalid;
    const auto papers = m_pModel->paper->papers;
    const int chosen = m_pPresetBox->currentIndex();
    if (chosen < 0 || chosen >= int(papers.size()))
        return kUiInvalid;
    const std::int16_t newId = papers[std::size_t(chosen)].paperId;
    int current = presetPosition(m_pState->workOemDm.paperId);
    if (current < 0) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to acquire model dependent information.[preset:%d, count:%d]",
                  printer().c_str(), int(m_pState->workOemDm.paperId), int(papers.size()));
        OutputAssertLog(0, KBX_LOG_SOURCE, __func__, __LINE__, 0);
        current = 0;
    }
    // Choosing the same row again must not mark the sheet as changed or reset the orientation.
    if (chosen == current) {
        m_pPresetBox->SetCurSel(current);
        return kUiOk;
    }
    if (FindPaperIndexById(newId) == kPaperKindFit && Disp_ConfirmMsg() != 1) {
        m_pPresetBox->SetCurSel(current);
        return kUiOk;
    }
    m_pPresetBox->SetCurSel(chosen);
    OEMDevmode& dm = m_pState->workOemDm;
    dm.paperId = newId;
    // A real preset and a nonzero watermarkMode cannot stay together: OnSetActive would turn the
    // preset back into custom at the next activation.
    if (newId != -1)
        dm.watermarkMode = 0;
    // Form and orientation follow the new paper id, so it has to be stored first. If the form were
    // left behind, Check_CommPaperSize would see a mismatch and fall back to custom.
    Update_CommPaperSize();
    Update_CommOrientaition();
    m_pGeneral->PresetChange();
    m_pCutMark->PresetChange();
    m_pDocument->PresetChange();
    Disp_SelectedPage(m_nCurrentKey);
    SheetChanged();
    if (const int result = Update_Preview()) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to update display.[err:%d]", printer().c_str(), result);
        return result;
    }
    if (const int result = Update_TreeView()) {
        KBX_UILOG(LOG_WARNING, u"[%s] Failed to update tree view.[err:%d]", printer().c_str(), result);
        return result;
    }
    // Repeated here because Update_CommOrientaition returns before its own font check when the
    // preset is custom.
    if (CommonUiUserData* data = userData())
        Check_FontUse(data);
    return kUiOk;
}

// Finds the position of the preset's form in the driver's form list by comparing names: the preset
// gives a string id, the resource module its text, and the first equal entry wins. Returns -1 if
// the parameters, the module, the text, the form item or a match is lacking; callers then leave
// the form alone.
int CDocFormatSet::Get_PaperSizeIndxFromPreset() {
    KBX_UILOG_IN();
    if (!m_pState->commonUiParam)
        return -1;
    static constexpr char16_t kResources[] = u"KbxVqRes.dll";
    const platform::Module resources = LoadDriverModule(kResources);
    if (!resources.isLoaded()) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed to load module.[mod:%s]", printer().c_str(), kResources);
        return -1;
    }
    KBX_UILOG(LOG_INFO, u"[%s] Load the module.[mod:%s]", printer().c_str(), kResources);
    QString form;
    std::int32_t nameId = 0, pictureId = 0, formId = 0;
    if (GetPaperPresetInfo(m_pState->workOemDm.paperId, m_pModel, &nameId, &pictureId, &formId)) {
        using ResourceString = const char16_t* (*)(std::uint32_t id);
        if (const auto load = resources.function<ResourceString>("KbxResourceString"))
            if (const char16_t* text = load(static_cast<std::uint32_t>(formId)))
                form = QString::fromUtf16(text).left(260);
    }
    int position = -1;
    const OPTITEM* item = FindDriverItem(m_pState, DMPUB_FORMNAME);
    if (!form.isEmpty() && item && item->pOptType && item->pOptType->pOptParam) {
        for (WORD i = 0; i < item->pOptType->Count && position < 0; ++i) {
            const WCHAR* text = item->pOptType->pOptParam[i].pData;
            if (text && QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) == form)
                position = i;
        }
    }
    KBX_UILOG(LOG_INFO, u"[%s] Unload the module.[mod:%s]", printer().c_str(), kResources);
    return position;
}

void CDocFormatSet::Update_CommPaperSize() {
    KBX_UILOG_IN();
    const int position = Get_PaperSizeIndxFromPreset();
    OPTITEM* item = FindDriverItem(m_pState, DMPUB_FORMNAME);
    // A position of 0 or more also proves that commonUiParam is set, which the update call below
    // relies on. An unchanged selection is not reported to the driver.
    if (position < 0 || !item || item->Sel == position)
        return;
    item->Sel = position;
    item->Flags |= OPTIF_CHANGED;
    if (m_pState->driverUiHelper)
        m_pState->driverUiHelper->DrvUpdateUISetting(m_pState->commonUiParam->poemuiobj, item, 0,
                                                     OEMCUIP_DOCPROP);
}

int CDocFormatSet::Update_CommOrientaition() {
    KBX_UILOG_IN();
    if (!m_pState) {
        KBX_UILOG(LOG_ERROR, u"[%s] Failed in internal processing.", printer().c_str());
        return kUiInvalid;
    }
    // Custom keeps whatever orientation the user has; a real preset forces selection 0, portrait,
    // in both the driver's item and the shared user data.
    if (m_pState->workOemDm.paperId == -1)
        return kUiOk;
    OPTITEM* item = FindDriverItem(m_pState, DMPUB_ORIENTATION);
    if (!item)
        return kUiOk;
    item->Sel = 0;
    item->Flags |= OPTIF_CHANGED;
    if (m_pState->driverUiHelper)
        m_pState->driverUiHelper->DrvUpdateUISetting(m_pState->commonUiParam->poemuiobj, item, 0,
                                                     OEMCUIP_DOCPROP);
    if (CommonUiUserData* data = userData()) {
        data->isLandscape = 0;
        Check_FontUse(data);
    }
    return kUiOk;
}

// Detects changes made in the common dialog: a form other than the preset's, or a confirmed
// landscape, turns the preset into custom. If the first test already did so, PresetCustom has
// cleared landscapeConfirmed and the second test does not fire.
void CDocFormatSet::Check_CommPaperSize() {
    KBX_UILOG_IN();
    if (!m_pState->commonUiParam)
        return;
    const int position = Get_PaperSizeIndxFromPreset();
    const OPTITEM* item = FindDriverItem(m_pState, DMPUB_FORMNAME);
    if (position >= 0 && item && item->Sel != position)
        PresetCustom();
    if (const CommonUiUserData* data = userData(); data && data->landscapeConfirmed == 1)
        PresetCustom();
}

void CDocFormatSet::onApply() {
    KBX_UILOG_IN();
    if (!m_pState)
        return;
    // The applied mode is what the tree compares with, so this copy also decides that the red
    // change marks disappear at the next Update_TreeView.
    m_pState->initialOemDm = m_pState->workOemDm;
    const OEMDevmode& dm = m_pState->workOemDm;
    OutputPrintSettingsLog(LOG_INFO, LOG_MODULE_DRV_UI, __func__, KBX_LOG_SOURCE, __LINE__, printer().c_str(),
                           u"Print settings applied.", dm, kPrintSettingsFormat);
    // Reports CPSUI_OK to the common property sheet, if the host supplied its callback.
    if (m_pState->pfnComPropSheet)
        m_pState->pfnComPropSheet(m_pState->hComPropSheet, CPSFUNC_SET_RESULT,
                                  static_cast<LPARAM>(m_pState->pageFont), CPSUI_OK);
}
