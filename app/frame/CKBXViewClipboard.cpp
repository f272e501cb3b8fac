// CKBXView, clipboard: Copy writes the selected objects as the private block, Cut deletes them only once the
// copy succeeded, and Paste adds the block's objects with new identifiers inside the object and field-link
// limits, as one undo step, letting the document's placement move each off an identical one beneath.

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxLabelManager.h"
#include "app/commands/EditCommands.h"
#include "app/frame/AddViewCommand.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ObjectClipboard.h"
#include "app/frame/ViewSupport.h"
#include "app/print/KbxPrintEngine.h"
#include "app/render/CWinLabelObject.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

using viewsupport::currentLabel;

constexpr std::uint32_t kStringLabelFull = 15524;
constexpr std::uint32_t kErrorNoMemory = 3;
// The limit itself is allowed: a paste that brings the label to 22 links passes, 23 is refused.
constexpr std::uint32_t kFieldLinkLimit = 22;

// Copies the objects into the list type CountObjectKinds takes, leaving out items without an
// object. Only the total is used; the counts per kind are dropped.
int countOf(const std::vector<objectclipboard::Item>& items) {
    std::vector<RefPtr<LabelObject>> objects;
    for (const auto& item : items)
        if (item.object)
            objects.push_back(item.object);
    ObjectKindCounts counts{};
    return CountObjectKinds(objects, counts);
}

} // namespace

void CKBXView::registerClipboardCommands() {
    const auto copyCut = [](CommandUI& ui) { ui.Enable(!CKBXDoc::GetSelectedObjects().empty()); };
    onCommand(kCopyCommand, [this] { OnEditCopy(); });
    onUpdate(kCopyCommand, copyCut);
    onCommand(kCutCommand, [this] { OnEditCut(); });
    onUpdate(kCutCommand, copyCut);
    onCommand(kPasteCommand, [this] { OnEditPaste(); });
    onUpdate(kPasteCommand, [](CommandUI& ui) {
        // Tests only that the private format is present. The block itself is read in OnEditPaste,
        // which can still refuse it.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ui.Enable(data && data->hasFormat(objectclipboard::kMimeType));
    });
}

bool CKBXView::OnEditCopy() {
    kbxlog::info(u"MenuBar:Edit:Object:Copy:Click");
    std::vector<std::uint8_t> block;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The block is built in memory first. On failure the clipboard is emptied, so a later paste
    // cannot bring in an older copy, and the false result keeps OnEditCut from deleting.
    if (!objectclipboard::write(CKBXDoc::GetSelectedObjects(), block)) {
        ShowErrorCodeMessage(kErrorNoMemory, this, mb::ICONWARNING);
        clipboard->clear();
        return false;
    }
    // The clipboard takes ownership in setMimeData, so this is not deleted here. The byte array
    // copies the block, which ends with this function.
    auto* data = new QMimeData;
    data->setData(objectclipboard::kMimeType,
                  QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
    clipboard->setMimeData(data);
    return true;
}

void CKBXView::OnEditCut() {
    kbxlog::info(u"MenuBar:Edit:Object:Cut:Click");
    // The objects go only when they are safe on the clipboard.
    if (!OnEditCopy())
        return;
    // Raised only around this one call, so a later delete starts with the flag at 0 again.
    m_bSkipDeleteConfirm = 1;
    OnDeleteObjects();
    m_bSkipDeleteConfirm = 0;
}

void CKBXView::OnEditPaste() {
    kbxlog::info(u"MenuBar:Edit:Object:Paste:Click");
    Label* label = currentLabel();
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    if (!label || !label->root || !history)
        return;
    ObjectKindCounts counts{};
    const int existing = CountObjectKinds(label->root->objects(), counts);
    if (existing >= kObjectLimit) {
        ShowMessageById(kStringLabelFull, this, mb::ICONWARNING);
        return;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(objectclipboard::kMimeType))
        return;
    // Must live to the end of both reads, since bytes points into it.
    const QByteArray block = data->data(objectclipboard::kMimeType);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.constData());

    // A trial read to measure the block: both limits are checked on it before anything joins the
    // label, so a paste is accepted or refused as a whole.
    std::vector<objectclipboard::Item> trial;
    if (!objectclipboard::read(bytes, std::size_t(block.size()), false, trial)) {
        ShowErrorCodeMessage(kErrorNoMemory, this, mb::ICONWARNING);
        return;
    }
    // Starts from the links already in the label and adds those of the block.
    std::uint32_t links = CKBXDoc::CountFieldLinks();
    for (const auto& item : trial)
        if (CWinLabelObject* drawing = CWinLabelObject::from(item.object.get()))
            links += std::uint32_t(drawing->GetFieldLinkCount());
    // With 18 objects in the label a block of 2 reaches 20 and passes, while a block of 3 is
    // refused.
    if (existing + countOf(trial) > kObjectLimit) {
        ShowMessageById(kStringLabelFull, this, mb::ICONWARNING);
        return;
    }
    if (links > kFieldLinkLimit) {
        ShowMessageById(kStringNoMoreFieldLinks, this, mb::ICONWARNING);
        return;
    }
    trial.clear();
    // Read again with the kinds counted by the model, as objects that join the label.
    std::vector<objectclipboard::Item> items;
    if (!objectclipboard::read(bytes, std::size_t(block.size()), true, items)) {
        ShowErrorCodeMessage(kErrorNoMemory, this, mb::ICONWARNING);
        return;
    }
    // Clears the old selection through the history, so the pasted objects end up as the only
    // selected ones and the change belongs to the undo step.
    addViewCommand(history, new CCmdDeselectAll(this, 0));
    for (const auto& item : items) {
        CWinLabelObject* drawing = CWinLabelObject::from(item.object.get());
        if (!drawing)
            continue;
        // While a database record is shown, the new objects take it too, so they match the rest of
        // the label; -1 means no record.
        if (m_nRecordIndex >= 0)
            drawing->ApplyRecord(m_nRecordIndex);
        // The overhang and selected state are set before the add command gets the object.
        drawing->SetOutOfArea(int(item.overhang));
        drawing->SetSelected(1);
        addViewCommand(history, new CCmdAddObject(document_, item.object.get()));
        // Read only after the add, so that a position changed by it is the one recorded. The move
        // passes 0 as its last argument, where the arrange commands pass 1.
        FloatPair position;
        drawing->GetPosition(position, m_fZoom);
        addViewCommand(history,
                       new CCmdMove(document_, item.object.get(), position.x, position.y, m_fZoom, 0));
    }
    document_->SetModifiedFlag(true);
    viewport()->update();
}
