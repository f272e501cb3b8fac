// CKBXView, in-place editing: the hand-off of a text object to the in-place editor over its box (rotated
// objects edited upright), the end of an edit that takes the typed text back, the commands the editor sees
// first, field links put into text and barcode objects, and copied text for the default text object.

#include "Models/Common/KbxModelLog.h"
#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/commands/CCommandHistory.h"
#include "app/commands/EditCommands.h"
#include "app/database/FieldDragPayload.h"
#include "app/frame/CEditInputWnd.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ViewSupport.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"
#include "app/render/StyledTextParagraphs.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Opens, places and ends text editing through one editor window, created on first use and kept for
// later edits. Whether an edit is open is read from the window's visibility, not from a separate
// flag. EditTextObject serves both ends of an edit: an object opens it and null closes it, and
// undo, redo, copied text and the application's hook close it that way. Field links come from menu
// commands and from drops, and both meet in InsertFieldLink, where the limit for the label is
// joined by this smaller one for a single barcode.
constexpr std::size_t kBarcodeLinkLimit = 3;

// Two digits are built by hand, so 7 gives FLD07 and 42 gives FLD42. A field above 99 would
// produce a character past 9; the caller checks the range first.
std::u16string fieldLinkLog(int field) {
    std::u16string text = u"MenuBar:Object:Insert Field-link:FLD";
    text += char16_t(u'0' + field / 10);
    text += char16_t(u'0' + field % 10);
    text += u":Click";
    return text;
}

// The menu state and the drop test share this check, so they agree on which objects take a link.
bool linkableKind(LabelObject* object) {
    const std::int32_t kind = object->getObjectKind();
    return kind == LabelObjectKind::Text || kind == LabelObjectKind::Barcode;
}

} // namespace

CEditInputWnd* CKBXView::inPlaceEditorWindow() {
    return m_pEditor;
}

// Stricter than editorCommandTarget(): formats need an edit in progress, while commands are routed
// to the editor as soon as it is visible.
InPlaceFormatTarget* CKBXView::inPlaceTarget() {
    return m_pEditor && m_pEditor->isVisible() && m_pEditor->isEditing() ? m_pEditor : nullptr;
}

CommandTarget* CKBXView::editorCommandTarget() {
    return m_pEditor && m_pEditor->isVisible() ? m_pEditor : nullptr;
}

// Gives the object's zoomed box in viewport pixels: label origin less scroll offset plus the print
// area's corner, grown by one pixel on each side. An object without a drawing gives an empty
// rectangle.
QRect CKBXView::editorRect(LabelObject* object) const {
    CWinLabelObject* drawing = CWinLabelObject::from(object);
    if (!drawing)
        return {};
    FloatPair position, size;
    drawing->GetPosition(position, m_fZoom);
    drawing->GetSize(size, m_fZoom);
    float x = position.x, y = position.y, w = size.x, h = size.y;
    const int rotation = drawing->GetRotation();
    // A quarter-turned box is turned upright about its centre. A box at 10, 20 sized 100 by 40
    // moves to 40, -10 sized 40 by 100, and the centre stays at 60, 40. The shifts use the old
    // sides, so the swap has to come last.
    if (rotation == 90 || rotation == 270) {
        x += w / 2 - h / 2;
        y += h / 2 - w / 2;
        std::swap(w, h);
    }
    const RECT& area = m_pDrawer->printArea();
    const int left = int(x + float(m_ptOrigin.x() - scrollX() + int(area.left)));
    const int top = int(y + float(m_ptOrigin.y() - scrollY() + int(area.top)));
    return QRect(left, top, int(w), int(h)).adjusted(-1, -1, 1, 1);
}

// Null ends the open edit and returns 1, or 0 when there was none. With an object the result is 1.
int CKBXView::EditTextObject(LabelObject* object) {
    if (!object) {
        if (!m_pEditor || !m_pEditor->isVisible())
            return 0;
        m_pEditor->EndEdit();
        UpdateFormatToolBar();
        viewport()->update();
        return 1;
    }
    if (!m_pEditor) {
        // As a child of the viewport the window is deleted along with it by Qt, so no other owner
        // is needed.
        m_pEditor = new CEditInputWnd(viewport());
        m_pEditor->setDocument(document_);
        m_pEditor->onFormatChanged = [this] { UpdateFormatToolBar(); };
        m_pEditor->onEndRequested = [this] { EditTextObject(nullptr); };
        if (editorLayoutForTests_)
            m_pEditor->setLayoutForTests(editorLayoutForTests_);
    }
    // A running edit is ended before the window is given another object, so its typed text is
    // taken back to the right one.
    if (m_pEditor->isVisible())
        EditTextObject(nullptr);
    m_pEditor->m_fZoom = m_fZoom;
    m_pEditor->setGeometry(editorRect(object));
    CWinLabelObject* drawing = CWinLabelObject::from(object);
    const int own = drawing ? std::max(0, drawing->GetFieldLinkCount()) : 0;
    // The editor is told how many links exist elsewhere: 5 on the label with 2 in this object give
    // 3. The lower bounds keep a negative count out of the sum.
    const int others = std::max(0, int(CKBXDoc::CountFieldLinks()) - own);
    m_pEditor->BeginEdit(object, others);
    // Showing the window is what makes the edit count as open for the checks in this class.
    m_pEditor->show();
    m_pEditor->raise();
    m_pEditor->setFocus();
    viewport()->update();
    return 1;
}

void CKBXView::PlaceEditor() {
    if (!m_pEditor || !m_pEditor->isVisible() || !m_pEditor->editedObject())
        return;
    m_pEditor->setGeometry(editorRect(static_cast<TextLabelObject*>(m_pEditor->editedObject())));
    // The new zoom goes in before the text is measured again, and the layout follows the new
    // measures.
    m_pEditor->m_fZoom = m_fZoom;
    m_pEditor->RemeasureAll();
    m_pEditor->UpdateLayout();
    m_pEditor->update();
}

void CKBXView::InsertFieldLink(int field) {
    if (field < 1 || field > inplace::kFieldLinkLimit)
        return;
    kbxlog::info(fieldLinkLog(field));
    // The same as count >= limit: the last link fits while one fewer than the limit exists, and a
    // full label gets the message.
    if (CKBXDoc::CountFieldLinks() > std::uint32_t(inplace::kFieldLinkLimit - 1)) {
        ShowMessageById(kStringNoMoreFieldLinks, this, mb::ICONWARNING);
        return;
    }
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    if (selected.size() != 1 || !document_)
        return;
    LabelObject* object = selected.front();
    CCommandHistory* history = document_->GetCommandHistory();
    if (auto* text = dynamic_cast<CWinTextLabelObject*>(object)) {
        // The command is built while the object still has its old text and handed to the history
        // after the insertion; built later, it would find the link already there.
        RefPtr<CCommand> change = RefPtr<CCommand>::adopt(new CCmdTextObjectChange(document_, object));
        text->InsertFieldLink(field, glyphOfFieldNumber(field));
        viewport()->update();
        if (history) {
            history->BeginGroup();
            history->AddCommand(change.get());
            history->EndGroup();
        }
        return;
    }
    if (auto* barcode = dynamic_cast<BarcodeLabelObject*>(object)) {
        BarcodeProperty* property = barcode->kindProperty();
        if (!property)
            return;
        if (property->fieldLinks.size() >= kBarcodeLinkLimit) {
            ShowMessageById(kStringNoMoreFieldLinks, this, mb::ICONWARNING);
            return;
        }
        // The data grows as a string of its own length: no fixed-size copy to overrun.
        std::unique_ptr<BarcodeProperty> changed(CopyBarcodeProperty(nullptr, property));
        if (!changed)
            return;
        // Work goes on in a copy, so the barcode's own property stays as it was until the command
        // applies the new one.
        std::u16string data(changed->data.view());
        // A link's position is the index of its glyph, which is the old length: data ABC gets its
        // glyph at index 3. It has to be read before the glyph is appended.
        const std::int32_t position = std::int32_t(data.size());
        data += glyphOfFieldNumber(field);
        changed->data.assign(data.c_str());
        changed->fieldLinks.push_back(position);
        // Unlike the text branch, the change reaches the barcode through the command alone, so
        // without a history nothing is altered.
        if (history) {
            RefPtr<CCommand> apply =
                RefPtr<CCommand>::adopt(new CCmdApplyBarcodeProperty(document_, object, *changed));
            history->BeginGroup();
            history->AddCommand(apply.get());
            history->EndGroup();
        }
        viewport()->update();
    }
}

// Returns 1 without a document, label or root and 0 otherwise. The open edit is ended before those
// checks, so it closes in either case.
int CKBXView::OnCopyTextNotify() {
    EditTextObject(nullptr);
    Label* label = viewsupport::currentLabel();
    if (!document_ || !label || !label->root)
        return 1;
    const GUID wanted = label->defaultTextObject;
    LabelObject* target = nullptr;
    for (LabelObject* object : viewsupport::allObjects()) {
        CWinLabelObject* drawing = CWinLabelObject::from(object);
        if (!drawing)
            continue;
        // The identifier alone is not enough: an object with the wanted id but another kind does
        // not count. The loop leaves the default text as the sole selection.
        const bool isDefault = object->id == wanted && object->getObjectKind() == LabelObjectKind::Text;
        drawing->SetSelected(isDefault ? 1 : 0);
        if (isDefault && !target)
            target = object;
    }
    // Without an editor yet or a default text, a text over the whole label is added and opened in the editor.
    if (!m_pEditor || !target) {
        ResetView();
        // Cleared so that the step below does not open the former default text after the reset.
        target = nullptr;
    }
    if (target && (!m_pEditor || !m_pEditor->isVisible()))
        EditTextObject(target);
    viewport()->update();
    sendSelectionSync();
    if (m_pEditor && m_pEditor->isVisible())
        m_pEditor->PasteText(true);
    return 0;
}

// The index is kept in the view as well as handed to the drawings. Another record can bring text
// of another length, so the fit is checked again.
int CKBXView::OnApplyRecord(int recordIndex) {
    m_nRecordIndex = recordIndex;
    const std::vector<LabelObject*> objects = viewsupport::allObjects();
    for (LabelObject* object : objects)
        if (CWinLabelObject* drawing = CWinLabelObject::from(object))
            drawing->ApplyRecord(recordIndex);
    if (!objects.empty())
        m_bCheckTextFit = 1;
    return 0;
}

namespace {

// The field's name beside its id, so that the menu says which column a link takes ("FLD03" alone when the
// field has no name).
std::u16string fieldLinkMenuText(std::size_t number) {
    std::u16string text = databaseFieldId(number);
    DatabaseManager* manager = DatabaseManager::GetInstance();
    const DatabaseSet* set = manager ? manager->getDatabase() : nullptr;
    // The range is tested before the number, which counts from 1, indexes the names from 0. The
    // first database of the set supplies the name.
    if (!set || set->databases.empty() || number < 1 || number > kDatabaseFieldCount)
        return text;
    const OwnedWideString& name = set->databases.front().table.fieldNames[number - 1];
    if (name.isNull() || name.view().empty() || name.view() == text)
        return text;
    std::u16string shown;
    for (char16_t c : name.view()) {
        if (c == u'&')
            shown += u'&'; // a menu shows "&&" as one ampersand
        shown += c;
    }
    // Field 3 named R&D reads R&&D (FLD03). A name equal to the id has already returned, so the id
    // is not shown twice.
    return shown + u" (" + text + u")";
}

} // namespace

void CKBXView::registerInPlaceCommands() {
    // Undo and Redo that the editor declined end the edit and go on to the document.
    for (std::uint32_t id : {inplace::kUndo, inplace::kRedo})
        onCommandMayDecline(id, [this] {
            // The typed text goes back into the object before the document handles the command;
            // false then passes the command on.
            EditTextObject(nullptr);
            return false;
        });
    for (std::uint32_t id = inplace::kFieldLinkFirst; id <= inplace::kFieldLinkLast; ++id) {
        // The first id stands for field 1, hence the added one here and in the menu text.
        onCommand(id, [this, id] { InsertFieldLink(int(id - inplace::kFieldLinkFirst) + 1); });
        onUpdate(id, [id](CommandUI& ui) {
            const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
            ui.Enable(selected.size() == 1 && linkableKind(selected.front()));
            ui.SetText(fieldLinkMenuText(std::size_t(id - inplace::kFieldLinkFirst) + 1));
        });
    }
    if (CKBXApp* app = CKBXApp::instance()) {
        // These callbacks are stored outside the view and may outlive it. The QPointer turns null
        // when the view is destroyed, so they then do nothing or report no editor.
        QPointer<CKBXView> self(this);
        app->setup().endTextEdit = [self] {
            if (self)
                self->EditTextObject(nullptr);
        };
        // The format commands and the toolbar act on the edited text while an edit is open.
        setInPlaceFormatSource(
            [self]() -> InPlaceFormatTarget* { return self ? self->inPlaceTarget() : nullptr; });
    }
}

bool CKBXView::OnQueryFieldLinkDrop(QPoint screen) {
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    if (selected.size() != 1 || !linkableKind(selected.front()))
        return false;
    CWinLabelObject* drawing = CWinLabelObject::from(selected.front());
    if (!drawing)
        return false;
    QPoint p = viewport()->mapFromGlobal(screen);
    ClientToLabel(p);
    FloatPair position, size;
    drawing->GetPosition(position, m_fZoom);
    drawing->GetSize(size, m_fZoom);
    // Strict comparisons leave out the border: a box from 10 to 50 takes 11 to 49.
    return p.x() > int(position.x) && p.y() > int(position.y) && p.x() < int(position.x + size.x) &&
           p.y() < int(position.y + size.y);
}

int CKBXView::OnFieldLinkDrop(int field, QPoint screen) {
    // The position is tested again at the drop itself, and a drop beside the object inserts
    // nothing.
    if (OnQueryFieldLinkDrop(screen))
        InsertFieldLink(field);
    return 0;
}

void CKBXView::dragEnterEvent(QDragEnterEvent* event) {
    // Entering takes any field so that the moves over the label follow; each move says whether it drops.
    if (dbui::fieldOfPayload(event->mimeData()) > 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CKBXView::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint screen = viewport()->mapToGlobal(event->position().toPoint());
    if (dbui::fieldOfPayload(event->mimeData()) > 0 && OnQueryFieldLinkDrop(screen))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CKBXView::dropEvent(QDropEvent* event) {
    const int field = dbui::fieldOfPayload(event->mimeData());
    // Zero or less means the payload carries no field, and the event is left for others.
    if (field <= 0) {
        event->ignore();
        return;
    }
    OnFieldLinkDrop(field, viewport()->mapToGlobal(event->position().toPoint()));
    event->acceptProposedAction();
}
