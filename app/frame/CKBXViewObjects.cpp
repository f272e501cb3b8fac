// CKBXView, object commands: the add commands arm an add mode that the next drag completes; the new object
// is created from the drag rectangle, within the label's object limit, as one undo step with its selection
// and, for the first text object, the label's default text. Delete removes the selection.

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "app/commands/CCommandHistory.h"
#include "app/commands/EditCommands.h"
#include "app/frame/AddViewCommand.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ViewSupport.h"
#include "app/lang/LanguageLibrary.h"
#include "app/print/KbxPrintEngine.h"
#include "app/render/CWinLabelObject.h"

#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace {

using viewsupport::currentLabel;
using viewsupport::endInPlaceEditing;

// One row per add mode, and m_nAddMode is the row index. Reordering rows changes which command
// creates which kind, and moves the frame away from index 6 and text away from index 0, both of
// which are tested as bare numbers further down.
struct AddMode {
    std::int32_t kind;
    std::int32_t shape; // drawings only, else 0
    const char16_t* log;
};

// By add mode, from command 33400 on; 33403 (index 3 of the commands) clears the mode.
constexpr AddMode kAddModes[] = {
    {LabelObjectKind::Text, 0, u"MenuBar:Object:Add:Text:Click"},
    {LabelObjectKind::Picture, 0, u"MenuBar:Object:Add:Image:Click"},
    {LabelObjectKind::Barcode, 0, u"MenuBar:Object:Add:Barcode:Click"},
    {LabelObjectKind::Illust, 2, u"MenuBar:Object:Add:Drawing:Rectangle:Click"},
    {LabelObjectKind::Illust, 3, u"MenuBar:Object:Add:Drawing:Circle/Ellipse:Click"},
    {LabelObjectKind::Illust, 1, u"MenuBar:Object:Add:Drawing:Straight Line:Click"},
    {LabelObjectKind::Frame, 0, u"MenuBar:Object:Add:Frame:Click"},
    {LabelObjectKind::DateTime, 0, u"MenuBar:Object:Add:Date-Time:Click"},
    {LabelObjectKind::Address, 0, u"MenuBar:Object:Add:Return-Address:Click"},
};

constexpr std::uint32_t kStringLabelFull = 15524;
constexpr std::uint32_t kStringDeleteQuestion = 15526;

// The function-local static is built on first use and shared by every view. It starts out empty,
// so callers test it before calling it.
CKBXView::ObjectStep& createStep() {
    static CKBXView::ObjectStep step;
    return step;
}

CKBXView::ObjectStep& propertyStep() {
    static CKBXView::ObjectStep step;
    return step;
}

// Looks the label's default text id up among the objects actually present, so an id left over from
// a removed object counts as no default text. A label without a root gives false.
bool hasDefaultText(const Label& label) {
    if (!label.root)
        return false;
    for (const auto& object : label.root->objects())
        if (object && object->id == label.defaultTextObject)
            return true;
    return false;
}

} // namespace

void CKBXView::setCreateStep(ObjectStep step) {
    createStep() = std::move(step);
}

void CKBXView::setPropertyStep(ObjectStep step) {
    propertyStep() = std::move(step);
}

void CKBXView::registerObjectCommands() {
    // The range is inclusive and covers 33403 as well. The id is captured by value because the
    // loop variable is gone by the time a handler runs.
    for (std::uint32_t id = kAddFirstCommand; id <= kAddLastCommand; ++id)
        onCommand(id, [this, id] { OnAddObject(id); });
    onCommand(kDeleteCommand, [this] { OnDeleteObjects(); });
    onUpdate(kDeleteCommand, [](CommandUI& ui) { ui.Enable(!CKBXDoc::GetSelectedObjects().empty()); });
    onCommand(kPropertyCommand, [this] { OnObjectProperty(); });
    onUpdate(kPropertyCommand, [](CommandUI& ui) {
        const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
        bool oneKind = !selected.empty();
        // Compares each object with the first one: two barcodes enable the command, a barcode plus
        // a text disable it. With nothing selected the loop body is not entered, so front() is not
        // called on an empty vector.
        for (LabelObject* object : selected)
            oneKind = oneKind && object->getObjectKind() == selected.front()->getObjectKind();
        ui.Enable(oneKind);
    });
}

void CKBXView::OnObjectProperty() {
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    if (selected.empty())
        return;
    static const char16_t* const kLog[] = {nullptr,
                                           u"MenuBar:Object:Property:Text:Click",
                                           u"MenuBar:Object:Property:Image:Click",
                                           u"MenuBar:Object:Property:Barcode:Click",
                                           u"MenuBar:Object:Property:Drawing:Click",
                                           u"MenuBar:Object:Property:Frame:Click",
                                           u"MenuBar:Object:Property:Date-Time:Click",
                                           u"MenuBar:Object:Property:Return-Address:Click"};
    // The first object's kind stands for the whole selection, which relies on the update handler
    // enabling the command only for selections of one kind.
    const std::int32_t kind = selected.front()->getObjectKind();
    // Slot 0 of the log table is null, and the table ends at 7, so the range test must stay in
    // step with its entries.
    if (kind >= 1 && kind <= 7)
        kbxlog::info(kLog[kind]);
    else if (kind == LabelObjectKind::Group)
        kbxlog::info(u"MenuBar:Object:Property:Group:Click");
    // The property dialogs belong to the editing side, which installs the step.
    if (!propertyStep())
        return;
    // Text still being typed is committed before the step receives the selection, so that it works
    // on the current content.
    if (kind == LabelObjectKind::Text)
        endInPlaceEditing();
    // A result of 0 means nothing to refresh. For any other result the toolbar and view are
    // updated, and text objects also raise the flag for a text fit check.
    if (propertyStep()(kind, selected) != 0) {
        UpdateFormatToolBar();
        if (kind == LabelObjectKind::Text)
            m_bCheckTextFit = 1;
        viewport()->update();
    }
}

namespace {
constexpr std::uint32_t kStringAddModeHint = 10086;
} // namespace

void CKBXView::OnAddObject(std::uint32_t id) {
    if (id < kAddFirstCommand || id > kAddLastCommand)
        return;
    // The typed text goes into its object before the next object is placed.
    endInPlaceEditing();
    const std::uint32_t index = id - kAddFirstCommand;
    // 33403 has no mode; the modes after it are one lower than their command's offset.
    if (index == 3) {
        m_nAddMode = -1;
        return;
    }
    // Closes the gap left by 33403: 33402 has index 2 and stays mode 2, 33404 has index 4 and
    // becomes mode 3, 33407 has index 7 and becomes mode 6, the frame.
    m_nAddMode = int(index > 3 ? index - 1 : index);
    if (m_nAddMode != 6)
        OnSetCursor(viewport()->mapFromGlobal(QCursor::pos()));
    kbxlog::info(kAddModes[m_nAddMode].log);
    if (m_nAddMode != 6)
        if (auto* window = qobject_cast<QMainWindow*>(this->window()))
            if (QStatusBar* status = window->statusBar()) {
                // What the armed tool does: the command's own tip, then how to place the object.
                QString tip = resourceString(id).section(u'\n', 1);
                const QString how = resourceString(kStringAddModeHint);
                // section() keeps what follows the first line break of the command's string. A
                // string without a break yields an empty tip, and the hint is then shown alone.
                status->showMessage(tip.isEmpty() ? how : tip + QStringLiteral(": ") + how);
            }
    // A frame does not wait for a drag: the drag points are set to the label's full pixel area and
    // the object is created at once.
    if (m_nAddMode == 6) {
        const QSize size = labelPixels();
        m_ptDragStart = QPoint(0, 0);
        m_ptDragCurrent = QPoint(size.width(), size.height());
        FitAddRect();
        CreateObjectFromDrag();
        sendSelectionSync();
        viewport()->update();
        m_nHitCode = 0;
        // The mode is cleared only after creation, because CreateObjectFromDrag reads it to choose
        // the kind. Clearing it earlier would make that call return without creating anything.
        m_nAddMode = -1;
        m_ptDragStart = m_ptDragCurrent = QPoint();
    }
}

// Creates a text object without user input, by using mode 0 with a drag rectangle that starts as
// the whole label and then goes through FitAddRect. The mode, hit code, drag points and rubber
// band are cleared afterwards so that no armed tool remains.
void CKBXView::ResetView() {
    viewport()->update();
    const QSize size = labelPixels();
    m_ptDragStart = QPoint(0, 0);
    m_ptDragCurrent = QPoint(size.width(), size.height());
    m_nAddMode = 0;
    FitAddRect();
    CreateObjectFromDrag();
    ++m_nSelectionSyncs;
    m_nHitCode = 0;
    m_nAddMode = -1;
    m_ptDragStart = m_ptDragCurrent = QPoint();
    m_rcRubberBand = QRect();
    viewport()->update();
    UpdateFormatToolBar();
}

void CKBXView::CreateObjectFromDrag() {
    // A mode of -1 means no tool is armed, and the upper bound protects the table lookup below.
    if (m_nAddMode < 0 || m_nAddMode >= int(std::size(kAddModes)))
        return;
    Label* label = currentLabel();
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    if (!label || !label->root || !history)
        return;
    ObjectKindCounts counts{};
    const int count = CountObjectKinds(label->root->objects(), counts);

    const AddMode& mode = kAddModes[m_nAddMode];
    const float z = m_fZoom;
    const int x1 = m_ptDragStart.x(), y1 = m_ptDragStart.y(), x2 = m_ptDragCurrent.x(),
              y2 = m_ptDragCurrent.y();
    // Drag points are view pixels, so dividing by the zoom gives label units. At zoom 2, a drag
    // from (200, 50) to (120, 90) gives left 60, top 25, width 40 and height 20, whichever way it
    // was drawn.
    const float left = float(std::min(x1, x2)) / z, top = float(std::min(y1, y2)) / z;
    const float width = float(std::abs(x2 - x1)) / z, height = float(std::abs(y2 - y1)) / z;
    std::int32_t shape = mode.shape;
    // Only drawings pass a shape. Other kinds pass null, so the 0 in their rows never reaches the
    // factory.
    RefPtr<LabelObject> object =
        LabelObjectDidovav::objectCreate({left, top}, {left + width, top + height}, u"",
                                         mode.kind == LabelObjectKind::Illust ? &shape : nullptr, mode.kind);
    CWinLabelObject* drawing = CWinLabelObject::from(object.get());
    if (!object || !drawing)
        return;
    // Records the drag direction, which the normalised rectangle has lost: 1 for right and down, 2
    // for left and down, 3 for right and up, 4 for left and up. The drag from (200, 50) to (120,
    // 90) gives 2.
    object->anchorCorner = x2 >= x1 ? (y2 >= y1 ? 1 : 3) : (y2 >= y1 ? 2 : 4);
    drawing->SetPosition(left * z, top * z, z);
    drawing->SetSize(width * z, height * z, z);

    // Nothing has entered the history yet, so returning here or after the step below leaves the
    // label unchanged and simply drops this reference to the new object.
    if (count >= kObjectLimit) {
        ShowMessageById(kStringLabelFull, this, mb::ICONWARNING);
        return;
    }
    // An installed step can cancel the creation by returning 0. Without a step, the object is
    // added as it is.
    if (createStep() && createStep()(mode.kind, {object.get()}) == 0)
        return;
    // A negative index means no record is current. The record is applied before the add command,
    // so it does not need a command of its own.
    if (m_nRecordIndex >= 0)
        drawing->ApplyRecord(m_nRecordIndex);

    // The old selection is cleared through the history, then the new object is marked selected
    // before it is added, so it enters the label as the selected one.
    addViewCommand(history, new CCmdDeselectAll(this, 0));
    drawing->SetSelected(1);
    addViewCommand(history, new CCmdAddObject(document_, object.get()));
    FloatPair position;
    drawing->GetPosition(position, z);
    addViewCommand(history, new CCmdMove(document_, object.get(), position.x, position.y, z, 1));
    // The position is read again because the clamp must work from where the first move left the
    // object. A result of (-3, 10) leads to a second move to (0, 10).
    drawing->GetPosition(position, z);
    if (position.x < 0 || position.y < 0)
        addViewCommand(history, new CCmdMove(document_, object.get(), std::max(0.0f, position.x),
                                             std::max(0.0f, position.y), z, 1));
    // The check runs for text only and after the add, so a default that is already present is
    // kept.
    if (m_nAddMode == 0 && !hasDefaultText(*label))
        addViewCommand(history, new CCmdDefaultText(document_, object->id));
    if (m_nAddMode == 0)
        EditTextObject(object.get());
}

void CKBXView::OnDeleteObjects() {
    kbxlog::info(u"MenuBar:Edit:Object:Delete:Click");
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    Label* label = currentLabel();
    if (!history || !label || !label->root)
        return;
    // Any answer other than yes returns before a command is added, leaving the objects and the
    // history untouched.
    if (!m_bSkipDeleteConfirm &&
        ShowMessageById(kStringDeleteQuestion, this, mb::YESNO | mb::ICONWARNING) != mb::IDYES)
        return;
    // The objects stay alive through the commands, which hold them.
    for (LabelObject* object : selected)
        addViewCommand(history, new CCmdRemoveObject(document_, object));
    addViewCommand(history, new CCmdDeselectAll(this, 1));
    // A remaining text object takes over as default text when the old one went (the lowest object number).
    bool anyText = false;
    for (LabelObject* object : selected)
        anyText = anyText || object->getObjectKind() == LabelObjectKind::Text;
    // This check has to follow the remove commands, since it searches the label's remaining
    // objects. Deleting a text that was not the default changes nothing here.
    if (anyText && !hasDefaultText(*label)) {
        // With remaining text numbers 5, 2 and 7, the object numbered 2 is chosen; on equal
        // numbers the earlier one in the list wins. If no text is left, lowest stays null and no
        // command is added.
        const LabelObject* lowest = nullptr;
        for (const auto& object : label->root->objects())
            if (object && object->getObjectKind() == LabelObjectKind::Text &&
                (!lowest || object->objectNumber < lowest->objectNumber))
                lowest = object.get();
        if (lowest)
            addViewCommand(history, new CCmdDefaultText(document_, lowest->id));
    }
    viewport()->update();
}
