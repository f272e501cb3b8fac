// The label view's text format commands: the format toolbar shows the selection's format, and a chosen
// format is applied to every selected text-like object alike (one command each, so one undo step per
// choice) or, while a text is edited in place, to the edited selection.

#include "Models/Common/KbxModelLog.h"
#include "app/commands/CCommandHistory.h"
#include "app/commands/EditCommands.h"
#include "app/editing/property/ObjectControllerTable.h"
#include "app/frame/AddViewCommand.h"
#include "app/frame/CEditInputWnd.h"
#include "app/frame/CFormatToolBar.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/InPlaceFormatTarget.h"
#include "app/render/CWinAddressLabelObject.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinDateTimeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>

#include <algorithm>

namespace {

// Connects the format toolbar and the label view in both directions. Towards the toolbar, the
// selection or the open in-place edit is reduced to one format record and a validity mask, which
// drive what the boxes show and which buttons are enabled or pressed. From the toolbar, the bar
// first takes or toggles its own value, and then a record and mask are fetched from it and
// applied. inPlaceEditor() decides between the edited text and the selected objects. The source it
// asks is a single static shared by all views, so it has to be installed before edits can receive
// formats.
CKBXView::InPlaceFormatSource& inPlaceSource() {
    static CKBXView::InPlaceFormatSource source;
    return source;
}

// The source is called anew for each question, so the answer follows the editor's state at that
// moment. Null stands both for no source installed and for a source that reports no open edit.
InPlaceFormatTarget* inPlaceEditor() {
    return inPlaceSource() ? inPlaceSource()() : nullptr;
}

bool takesFormat(std::int32_t kind) {
    return kind == LabelObjectKind::Text || kind == LabelObjectKind::Barcode ||
           kind == LabelObjectKind::DateTime || kind == LabelObjectKind::Address;
}

// The capacity bound lets a name that fills its whole array without a terminator end at the
// array's end. The cast reads WCHAR units as UTF-16 units, so WCHAR has to be two bytes wide.
std::u16string faceOf(const WCHAR* name, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && name[n] != 0)
        ++n;
    return std::u16string(reinterpret_cast<const char16_t*>(name), n);
}

// The object's format as its kind reports it; text objects keep only the style bits all their runs share.
bool readFormatRecord(LabelObject* object, TextFormatInfo& record) {
    TextRun run;
    // Starting at -1 makes an object of none of the four classes come out as a failure.
    int result = -1;
    if (auto* text = dynamic_cast<CWinTextLabelObject*>(object))
        result = CWinTextLabelObject::GetFontInfo(text->kindProperty(), nullptr, &run);
    else if (auto* barcode = dynamic_cast<CWinBarcodeLabelObject*>(object))
        result = CWinBarcodeLabelObject::GetFontInfo(barcode->kindProperty(), nullptr, &run);
    else if (auto* date = dynamic_cast<CWinDateTimeLabelObject*>(object))
        result = CWinDateTimeLabelObject::GetFontInfo(date->kindProperty(), nullptr, &run);
    else if (auto* address = dynamic_cast<CWinAddressLabelObject*>(object))
        result = CWinAddressLabelObject::GetFontInfo(address->kindProperty(), nullptr, &run);
    // On failure the record is left untouched, so a caller looping over objects keeps what an
    // earlier object wrote.
    if (result < 0)
        return false;
    record.faceName = faceOf(run.logFont.lfFaceName, std::size(run.logFont.lfFaceName));
    record.secondFace = faceOf(run.secondFace, std::size(run.secondFace));
    record.charSet = run.logFont.lfCharSet;
    record.size = run.fontSize;
    record.format = run.format;
    if (auto* text = dynamic_cast<CWinTextLabelObject*>(object)) {
        std::uint32_t common = 0;
        // Shared bits narrow the run's own bits: format 0b0110 with common 0b0010 leaves 0b0010. A
        // failed query or a zero result leaves the format as the run gave it.
        if (text->GetCommonStyle(&common) == 0 && common != 0)
            record.format &= common;
    }
    return true;
}

// A row ties a button's command id to its log text. An id without a row is still carried out, just
// not logged.
struct FormatLog {
    std::uint32_t id;
    const char16_t* text;
};
constexpr FormatLog kFormatLog[] = {
    {33900, u"FormatToolbar:Bold:Click"},          {33901, u"FormatToolbar:Italic:Click"},
    {33905, u"FormatToolbar:Reverse:Click"},       {33906, u"FormatToolbar:Shadow:Click"},
    {33907, u"FormatToolbar:Outline:Click"},       {33908, u"FormatToolbar:Border:Click"},
    {33909, u"FormatToolbar:Underline:Click"},     {33910, u"FormatToolbar:Double Underline:Click"},
    {33911, u"FormatToolbar:Strikethrough:Click"}, {33912, u"FormatToolbar:Double Strikethrough:Click"},
    {34000, u"FormatToolbar:Align Left:Click"},    {34001, u"FormatToolbar:Center:Click"},
    {34002, u"FormatToolbar:Align Right:Click"},   {34003, u"FormatToolbar:Top Align:Click"},
    {34004, u"FormatToolbar:Middle Align:Click"},  {34005, u"FormatToolbar:Bottom Align:Click"},
};

// The remembered selection, by object identifier, for the whole program run.
std::vector<GUID>& rememberedSelection() {
    // Identifiers can still be compared after an object is deleted, which stored pointers could
    // not.
    static std::vector<GUID> ids;
    return ids;
}

} // namespace

// A later call replaces the source for all views at once, because it is not kept per view.
void CKBXView::setInPlaceFormatSource(InPlaceFormatSource source) {
    inPlaceSource() = std::move(source);
}

CFormatToolBar* CKBXView::formatToolBar() const {
    return m_pFrame ? m_pFrame->formatToolBar() : nullptr;
}

// The two boxes get update handlers here but no command handler, as their picks and edits arrive
// through OnFormatBoxNotify. Their null check argument makes UpdateFormatCommandUI skip the
// pressed state.
void CKBXView::registerFormatCommands() {
    for (std::uint32_t id : {kFontNameBox, kFontSizeBox}) {
        onUpdate(id, [this](CommandUI& ui) {
            int enabled = 0;
            UpdateFormatCommandUI(ui, &enabled, nullptr);
            ui.Enable(enabled != 0);
        });
    }
    // The id is captured by value: the loop variable passed in is gone by the time a handler runs.
    const auto button = [this](std::uint32_t id) {
        onCommand(id, [this, id] { OnFormatButton(id); });
        onUpdate(id, [this](CommandUI& ui) {
            int enabled = 0, check = 0;
            UpdateFormatCommandUI(ui, &enabled, &check);
            ui.Enable(enabled != 0);
            ui.SetCheck(check);
        });
    };
    for (std::uint32_t id = kFormatFirst; id <= kFormatLast; ++id)
        button(id);
    for (std::uint32_t id = kAlignmentFirst; id <= kAlignmentLast; ++id)
        button(id);
}

// Returns 1 for a null argument or no document, and 0 otherwise, even for an empty selection. The
// kind is the one all objects share, or 0 when the selection is empty or mixed. The mask is
// written only for a kind that takes formats and whose controller can compute one, so callers
// preset it to all ones.
int CKBXView::GetSelectionFormat(std::int32_t* kind, std::vector<LabelObject*>* list, std::uint64_t* mask) {
    if (!kind || !list || !mask || !document_)
        return 1;
    *list = CKBXDoc::GetSelectedObjects();
    *kind = 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::int32_t k = (*list)[i]->getObjectKind();
        if (i == 0) {
            *kind = k;
        } else if (k != *kind) {
            *kind = 0;
            break;
        }
    }
    if (takesFormat(*kind))
        if (const ObjectControllerEntry* entry = FindObjectController(*kind); entry && entry->getCommonMask) {
            // The halves are widened before the shift, since shifting a 32-bit value by 32 is
            // undefined. Low 0x5 and high 0x1 give 0x100000005.
            const CommonFieldMask common = entry->getCommonMask(*list);
            *mask = std::uint64_t(common.low) | (std::uint64_t(common.high) << 32);
        }
    return 0;
}

// The edited text takes precedence over the selection. With a mixed, empty or formatless selection
// the toolbar keeps what it last showed.
void CKBXView::UpdateFormatToolBar() {
    CFormatToolBar* bar = formatToolBar();
    if (!bar)
        return;
    if (InPlaceFormatTarget* editor = inPlaceEditor()) {
        std::uint32_t uniform = 0;
        const TextFormatInfo record = editor->currentFormat(&uniform);
        bar->SetFontInfo(uniform, record);
        return;
    }
    std::int32_t kind = 0;
    std::vector<LabelObject*> list;
    std::uint64_t mask = ~std::uint64_t{0};
    if (GetSelectionFormat(&kind, &list, &mask) != 0 || !takesFormat(kind))
        return;
    TextFormatInfo record;
    bool read = false;
    // The call stands left of the || so that it runs for each object; the other way round it would
    // stop after the first success. The record ends up holding the last readable object's values,
    // and the mask tells which of them are common.
    for (LabelObject* object : list)
        read = readFormatRecord(object, record) || read;
    if (read)
        bar->SetFontInfo(mask, record);
}

// Results are cleared first, so an early return reports disabled and unchecked. A null check asks
// for the enabled state alone. Besides filling the results, a full pass writes the pressed state
// into the toolbar button, which OnFormatButton relies on.
void CKBXView::UpdateFormatCommandUI(CommandUI& ui, int* enabled, int* check) {
    if (!enabled)
        return;
    const std::uint32_t id = ui.id();
    CFormatToolBar* bar = formatToolBar();
    *enabled = 0;
    if (check)
        *check = 0;
    if (inPlaceEditor()) {
        *enabled = 1;
        // Kind 0 stands for the in-place edit here, where no object kind is looked up.
        CFormatToolBar::IsCommandEnabledForKind(id, 0, enabled);
        if (check && bar)
            bar->IsCommandChecked(id, 0, check);
    } else {
        std::int32_t kind = 0;
        std::vector<LabelObject*> list;
        std::uint64_t mask = ~std::uint64_t{0};
        if (GetSelectionFormat(&kind, &list, &mask) != 0 || !takesFormat(kind))
            return;
        *enabled = 1;
        CFormatToolBar::IsCommandEnabledForKind(id, kind, enabled);
        if (check && *enabled && bar) {
            // A style counts only when every selected object has it.
            std::uint32_t word = ~std::uint32_t{0};
            // All ones is the neutral start for the AND: words 0b0011 and 0b0001 leave 0b0001, so
            // just the second style shows as pressed. An object that cannot be read does not
            // influence the result.
            for (LabelObject* object : list) {
                TextFormatInfo record;
                if (readFormatRecord(object, record))
                    word &= record.format;
            }
            // The selection's word and both mask halves go into the toolbar before the query,
            // because IsCommandChecked is handed nothing but the id.
            bar->m_dwFormatCode = word;
            bar->m_dwValidMask = std::uint32_t(mask);
            bar->m_dwValidMaskHigh = std::uint32_t(mask >> 32);
            bar->IsCommandChecked(id, 0, check);
        }
    }
    if (check && bar)
        bar->SetButtonChecked(id, *check != 0);
}

// One record and mask, taken from the toolbar once, serve all objects; the old format is read per
// object and travels with its command.
void CKBXView::ApplyFormatToSelection(std::uint32_t id) {
    CFormatToolBar* bar = formatToolBar();
    std::int32_t kind = 0;
    std::vector<LabelObject*> list;
    std::uint64_t selectionMask = ~std::uint64_t{0};
    if (!bar || GetSelectionFormat(&kind, &list, &selectionMask) != 0 || !takesFormat(kind))
        return;
    TextFormatInfo record;
    std::uint64_t mask = 0;
    // An empty mask means the command changes no field, so no commands are built.
    if (bar->GetCommandFormat(id, &record, &mask) != 0 || mask == 0)
        return;
    CCommandHistory* history = document_->GetCommandHistory();
    if (!history)
        return;
    for (LabelObject* object : list) {
        TextFormatInfo old;
        if (!readFormatRecord(object, old))
            continue;
        if (kind == LabelObjectKind::Text)
            m_bCheckTextFit = 1;
        // An object that already has the chosen face gets no command. The size test below works
        // alike: with sizes 10 and 12 and a choice of 12, just the first object is changed.
        if (id == kFontNameBox && old.faceName == record.faceName)
            continue;
        if (id == kFontSizeBox && old.size == record.size)
            continue;
        addViewCommand(history, new CCmdFormatTollbar(object, this, document_, record, mask, old));
    }
    viewport()->update();
}

void CKBXView::ApplyFormatToEditor(std::uint32_t id) {
    CFormatToolBar* bar = formatToolBar();
    InPlaceFormatTarget* editor = inPlaceEditor();
    if (!bar || !editor)
        return;
    TextFormatChange change;
    std::uint64_t mask = 0;
    if (bar->GetCommandFormat(id, &change.value, &mask) != 0 || mask == 0)
        return;
    // The editor's change holds 32 mask bits, so the upper half of the toolbar's mask is dropped.
    change.mask = std::uint32_t(mask);
    editor->applyFormat(change);
    // A pick in a toolbar box leaves the focus there: typing goes on in the edited text. A box left for
    // another place (the change applied as it loses the focus) leaves the focus where the user put it.
    QWidget* source = id == kFontNameBox   ? static_cast<QWidget*>(bar->fontBox())
                      : id == kFontSizeBox ? static_cast<QWidget*>(bar->sizeBox())
                                           : static_cast<QWidget*>(bar);
    QWidget* focus = QApplication::focusWidget();
    // Focus returns to the text when nothing holds it, or when it is on the box or inside it. The
    // ancestor test is needed because an editable combo box gives the focus to its inner line
    // edit.
    if (m_pEditor && m_pEditor->isVisible() && source &&
        (!focus || focus == source || source->isAncestorOf(focus)))
        m_pEditor->setFocus();
    viewport()->update();
}

// Flag 0 stores the current selection and returns false; another flag compares and returns true
// when the selection has changed. Order does not matter: equal counts plus each remembered id
// being present make A, B match B, A.
bool CKBXView::RememberSelection(int flag) {
    const std::vector<LabelObject*> selection = CKBXDoc::GetSelectedObjects();
    std::vector<GUID>& remembered = rememberedSelection();
    if (flag == 0) {
        remembered.clear();
        for (LabelObject* object : selection)
            remembered.push_back(object->id);
        return false;
    }
    if (remembered.size() != selection.size())
        return true;
    for (const GUID& id : remembered)
        if (std::none_of(selection.begin(), selection.end(),
                         [&](LabelObject* object) { return object->id == id; }))
            return true;
    return false;
}

void CKBXView::OnFontNameSelected() {
    kbxlog::info(u"FormatToolbar:Font:Click");
    CFormatToolBar* bar = formatToolBar();
    if (!bar)
        return;
    if (inPlaceEditor()) {
        bar->TakeFontName(1);
        ApplyFormatToEditor(kFontNameBox);
        return;
    }
    // Stored again on a pick, so that an edit notification following it compares with this
    // selection.
    RememberSelection(0);
    bar->TakeFontName(1);
    ApplyFormatToSelection(kFontNameBox);
}

// Entering the box notes which objects the name is meant for, and OnFontNameEdited checks against
// that note.
void CKBXView::OnFontNameFocus() {
    RememberSelection(0);
    if (CFormatToolBar* bar = formatToolBar())
        bar->TakeFontName(1);
}

// A name typed for one object is dropped if another was selected before the box reported the edit.
// Without the comparison the name would land on the newly selected object.
void CKBXView::OnFontNameEdited() {
    if (inPlaceEditor())
        ApplyFormatToEditor(kFontNameBox);
    else if (!RememberSelection(1))
        ApplyFormatToSelection(kFontNameBox);
}

void CKBXView::OnFontSizeSelected() {
    kbxlog::info(u"FormatToolbar:Font Size:Click");
    if (CFormatToolBar* bar = formatToolBar())
        bar->TakeFontSize(1);
    // A pick continues on the path of a typed size, so both are applied the same way. No selection
    // is remembered for sizes.
    OnFontSizeEdited();
}

void CKBXView::OnFontSizeFocus() {
    if (CFormatToolBar* bar = formatToolBar())
        bar->TakeFontSize(0);
}

void CKBXView::OnFontSizeEdited() {
    if (inPlaceEditor())
        ApplyFormatToEditor(kFontSizeBox);
    else
        ApplyFormatToSelection(kFontSizeBox);
}

void CKBXView::OnFormatButton(std::uint32_t id) {
    for (const FormatLog& row : kFormatLog)
        if (row.id == id)
            kbxlog::info(row.text);
    CFormatToolBar* bar = formatToolBar();
    if (!bar)
        return;
    // The button's pressed state as the selection now gives it (the idle update may not have run yet).
    CommandUI ui(id);
    int enabled = 0, check = 0;
    UpdateFormatCommandUI(ui, &enabled, &check);
    // The order matters: the refresh above sets the state, this flips it, and the apply step then
    // fetches the format from the toolbar. Toggling before the refresh would have its result
    // overwritten.
    bar->ToggleButtonState(id);
    if (inPlaceEditor())
        ApplyFormatToEditor(id);
    else
        ApplyFormatToSelection(id);
}

// Codes not listed for the font and size boxes are ignored, whereas the zoom box reacts to
// whatever code arrives.
void CKBXView::OnFormatBoxNotify(std::uint32_t id, int code) {
    if (id == kFontNameBox) {
        if (code == 1)
            OnFontNameSelected();
        else if (code == CFormatToolBar::kEditUpdate)
            OnFontNameEdited();
        else if (code == 0x200)
            OnFontNameFocus();
    } else if (id == kFontSizeBox) {
        if (code == 1)
            OnFontSizeSelected();
        else if (code == CFormatToolBar::kEditUpdate)
            OnFontSizeEdited();
        else if (code == 0x200)
            OnFontSizeFocus();
    } else if (id == kZoomCombo) {
        OnZoomComboCommand();
    }
}
