/*
 * Mirrors the current label's objects in a docked list, in reverse: row 0 is the last object of
 * the root. Selection travels both ways. OnUpdateObjectList() and OnSyncObjectSelection() copy it
 * from the drawings to the rows, with updating_ set so that the list's signal is ignored; a change
 * made in the list goes through OnObjectItemChanged() to the drawings. Reordering and the choice
 * of default text are not applied here but handed as commands to the document's history.
 */
#include "app/frame/CObjManagementPane.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "Models/core/Label/LabelObject/KbxRootLabelObject.h"
#include "app/commands/EditCommands.h"
#include "app/frame/AddViewCommand.h"
#include "app/frame/CContextMenuManager.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CKbxObjectListCtrl.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/RecentPages.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinLabelObject.h"
#include "app/widgets/ResourceImages.h"

#include <QMenu>

#include <cstring>

namespace {

constexpr std::uint32_t kKindIcons = 552, kDefaultMarker = 403;
constexpr int kIconSize = 32;
constexpr std::uint32_t kStringObjectName = 15305, kStringObjectId = 15306, kStringOrder = 15307,
                        kStringPosition = 15308, kStringHorizontal = 15309, kStringVertical = 15310,
                        kStringMillimetre = 10056, kStringInch = 10057;
constexpr std::uint32_t kStringOrderMenu = 15507, kStringProperties = 15512, kStringSetDefault = 15522;
constexpr std::uint32_t kOrderCommands[] = {33514, 33515, 33516, 33517};
constexpr std::uint32_t kPropertyCommand = 33500;
// Marks the menu entry that ShowObjectMenu() handles itself; the other entries carry command ids
// for the router.
constexpr int kSetDefaultItem = 1;

Label* currentLabel() {
    LabelManager* labels = LabelManager::GetInstance();
    return labels ? labels->getCurrentLabel() : nullptr;
}

RootLabelObject* currentRoot() {
    Label* label = currentLabel();
    return label ? label->root.get() : nullptr;
}

// Gives a document only while a view is active, so the methods that test it do nothing without
// one.
CKBXDoc* activeDocument() {
    CMainFrame* frame = CKBXDoc::mainFrame();
    return frame && frame->activeView() ? frame->labelDocument() : nullptr;
}

bool isSelected(LabelObject* object) {
    CWinLabelObject* drawing = CWinLabelObject::from(object);
    return drawing && drawing->IsSelected() != 0;
}

// The default text is known by its id and not by its address, so the 16 bytes of the two GUIDs are
// compared. Objects of other kinds are ruled out before that.
bool isDefaultText(const LabelObject* object) {
    const Label* label = currentLabel();
    return object && label && object->getObjectKind() == LabelObjectKind::Text &&
           std::memcmp(&object->id, &label->defaultTextObject, sizeof(GUID)) == 0;
}

} // namespace

CObjManagementPane::CObjManagementPane(const QString& title, QWidget* parent) : QDockWidget(title, parent) {
    kbxlog::debug(u"Object Pane:Construct");
    // The strip holds 11 cells side by side, each 32 pixels wide: cell 3 starts at x 96. If the
    // strip did not load, the icons stay null images and the pane still works.
    const QImage strip = maskedResourceImage(kKindIcons);
    for (int i = 0; i < 11; ++i)
        icons_[i] = strip.isNull() ? QImage() : strip.copy(i * kIconSize, 0, kIconSize, kIconSize);
    marker_ = iconCellImage(maskedResourceImage(kDefaultMarker), 0);
    list_ = new CKbxObjectListCtrl(this, this);
    setWidget(list_);
    // A cleared selection is not passed on, so emptying the list's selection leaves the drawings
    // as they are.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        if (!selected.isEmpty())
            OnObjectItemChanged(list_->row(selected.front()));
    });
}

CObjManagementPane::~CObjManagementPane() {
    kbxlog::debug(u"Object Pane:Destroy");
}

// Returns a reference, so a cell outside 0 to 10 needs an image that outlives the call: the shared
// empty one.
const QImage& CObjManagementPane::kindIcon(int cell) const {
    static const QImage none;
    return cell >= 0 && cell < 11 ? icons_[cell] : none;
}

int CObjManagementPane::IsActive() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus)) ? 1 : 0;
}

// A failed load raises an error box but does not stop the caller, which goes on with whatever the
// string then holds.
QString CObjManagementPane::paneString(std::uint32_t id) {
    std::u16string text;
    if (!loadResourceString(id, text))
        ShowMessageById(kStringFileCannotOpen, this, mb::ICONERROR);
    return QString::fromStdU16String(text);
}

// Pairs the string id of the kind's name with its cell in the icon strip. The cells do not follow
// the order of the ids: 10112 has cell 3, but 10113 has cell 8. An unknown kind or shape gives
// name 0, which callers test before loading a string; icon 0 alone does not tell, since text
// objects use it too.
CObjManagementPane::KindRow CObjManagementPane::kindRowOf(const LabelObject* object) {
    if (!object)
        return {0, 0};
    switch (object->getObjectKind()) {
    case LabelObjectKind::Text:
        return {10101, 0};
    case LabelObjectKind::Picture:
        return {10102, 1};
    case LabelObjectKind::Barcode:
        return {10103, 2};
    case LabelObjectKind::Illust: {
        const auto* drawing = dynamic_cast<const IllustLabelObject*>(object);
        const std::int32_t shape = drawing ? drawing->shape() : 0;
        if (shape == 2)
            return {10112, 3};
        if (shape == 3)
            return {10113, 8};
        if (shape == 1)
            return {10114, 9};
        return {0, 0};
    }
    case LabelObjectKind::Frame:
        return {10107, 4};
    case LabelObjectKind::DateTime:
        return {10108, 5};
    case LabelObjectKind::Address:
        return {10109, 6};
    case LabelObjectKind::Group:
        return {10110, 10};
    default:
        return {0, 0};
    }
}

// With 5 objects, row 0 is index 4 and row 4 is index 0. Negative rows are refused before the cast
// to unsigned, and rows past the end before the subtraction could wrap round. The result is a
// borrowed pointer, still owned by the root.
LabelObject* CObjManagementPane::objectOfRow(int row) {
    RootLabelObject* root = currentRoot();
    if (!root || row < 0)
        return nullptr;
    const auto& objects = root->objects();
    const std::size_t n = objects.size();
    return std::size_t(row) < n ? objects[n - 1 - std::size_t(row)].get() : nullptr;
}

int CObjManagementPane::IsDefaultTextObject(int row) const {
    return isDefaultText(objectOfRow(row)) ? 1 : 0;
}

void CObjManagementPane::OnUpdateObjectList() {
    RootLabelObject* root = currentRoot();
    if (!activeDocument() || !root)
        return;
    const auto& objects = root->objects();
    const int n = int(objects.size());
    // Changing rows and their selection makes the list emit its selection signal. Without this
    // flag OnObjectItemChanged() would take that for a user's choice, end text editing and
    // deselect the other drawings.
    updating_ = 1;
    // Only the difference in row count is added or removed, at the top; the loop below rewrites
    // every row anyway. takeItem() gives up ownership of the item, hence the delete.
    while (list_->count() > n)
        delete list_->takeItem(0);
    while (list_->count() < n)
        list_->insertItem(0, QString());
    bool marked = false;
    for (int r = 0; r < n; ++r) {
        LabelObject* object = objects[std::size_t(n - 1 - r)].get();
        const KindRow kind = kindRowOf(object);
        const QString name = kind.name ? paneString(kind.name) : QString();
        // Object numbers count from 0 and are shown from 1.
        const QString number = QString::number(object->objectNumber + 1);
        QListWidgetItem* row = list_->item(r);
        row->setText(isDefaultText(object) ? name + paneString(kStringDefault) + u' ' + number
                                           : name + u' ' + number);
        row->setData(Qt::UserRole, kind.icon);
        // Only the first selected row is marked. With 5 objects and indices 1 and 3 selected, row
        // 1 (index 3) is marked and row 3 is not, while both drawings stay selected.
        const bool select = !marked && isSelected(object);
        marked = marked || select;
        row->setSelected(select);
    }
    list_->viewport()->update();
    updating_ = 0;
}

// Does the selection part of OnUpdateObjectList() without touching the texts. The rows are not
// recounted here, so the list may be longer than the objects; r < n is therefore tested before the
// index is formed.
void CObjManagementPane::OnSyncObjectSelection() {
    RootLabelObject* root = currentRoot();
    if (!activeDocument() || !root)
        return;
    updating_ = 1;
    const auto& objects = root->objects();
    const int n = int(objects.size());
    bool marked = false;
    for (int r = 0; r < list_->count(); ++r) {
        const bool select = !marked && r < n && isSelected(objects[std::size_t(n - 1 - r)].get());
        marked = marked || select;
        list_->item(r)->setSelected(select);
    }
    updating_ = 0;
}

void CObjManagementPane::OnObjectItemChanged(int row) {
    // Comes before everything else, so a refresh by the pane itself does not even end a running
    // text edit.
    if (updating_ == 1)
        return;
    if (CKBXApp* app = CKBXApp::instance(); app && app->setup().endTextEdit)
        app->setup().endTextEdit();
    // Fetched after the text edit has ended, so that root, frame and view are those that hold once
    // the callback is done.
    RootLabelObject* root = currentRoot();
    CMainFrame* frame = CKBXDoc::mainFrame();
    CKBXView* view = frame ? frame->activeView() : nullptr;
    if (!activeDocument() || !root || root->objects().empty() || row < 0)
        return;
    const auto& objects = root->objects();
    const std::size_t n = objects.size();
    // A row past the end is held to the last row: with 5 objects, row 7 counts as row 4 and gives
    // index 0. The objects were found not to be empty above, so n - 1 cannot wrap.
    std::size_t index = n - 1 - std::min<std::size_t>(std::size_t(row), n - 1);
    bool changed = false;
    if (CWinLabelObject* chosen = CWinLabelObject::from(objects[index].get());
        chosen && !chosen->IsSelected()) {
        chosen->SetSelected(1);
        changed = true;
    }
    // Counts down with the test before the decrement, which lets an unsigned index reach 0 and
    // stop. Only drawings whose state differs are touched, so choosing the object that is already
    // the only one selected causes no repaint.
    for (std::size_t i = n; i-- > 0;)
        if (i != index)
            if (CWinLabelObject* other = CWinLabelObject::from(objects[i].get());
                other && other->IsSelected()) {
                other->SetSelected(0);
                changed = true;
            }
    if (changed && view) {
        view->viewport()->update();
        view->UpdateFormatToolBar();
    }
}

void CObjManagementPane::OnChangeObjectOrder(int targetRow, int draggedRow) {
    RootLabelObject* root = currentRoot();
    CKBXDoc* document = activeDocument();
    if (!document || !root)
        return;
    const int n = int(root->objects().size());
    // Signed on purpose of the range test: with 5 objects, dragging row 0 onto row 3 gives from 4
    // and to 1, while row 5 gives -1 and row -1 gives 5, both refused below.
    const int from = n - 1 - draggedRow, to = n - 1 - targetRow;
    if (from < 0 || from >= n || to < 0 || to >= n)
        return;
    addViewCommand(document->GetCommandHistory(),
                   new CCmdChangeOrder(document, root->objects()[std::size_t(from)].get(), to));
}

// Fills in the text and returns 1 if the position differs from the one recorded by an earlier
// call, otherwise 0. It also returns 0 when the row has no drawing or there is no label, and then
// leaves the text untouched.
int CObjManagementPane::GetObjectToolTip(int row, QString& text) {
    LabelObject* object = objectOfRow(row);
    CWinLabelObject* drawing = CWinLabelObject::from(object);
    Label* label = currentLabel();
    if (!drawing || !label)
        return 0;
    CKbxLabelDrawer drawer;
    // Laid out at 96 dots per inch and scale 1, the same scale as GetPosition() below, so the
    // print area's origin and the object's position can be added.
    drawer.UpdateCanvas(nullptr, label, 96, 1.0f, FALSE);
    const float ox = float(drawer.printArea().left), oy = float(drawer.printArea().top);
    FloatPair p;
    drawing->GetPosition(p, 1.0f);
    int changed = 0;
    if (p.x != float(lastTooltip_.x()) || p.y != float(lastTooltip_.y())) {
        lastTooltip_ = QPointF(p.x, p.y);
        changed = 1;
    }
    const KindRow kind = kindRowOf(object);
    QString name = kind.name ? paneString(kind.name) : QString();
    if (isDefaultText(object))
        name += u' ' + paneString(kStringDefault);
    const CKBXApp* app = CKBXApp::instance();
    const bool imperial = app && app->MeasureUnit == 1;
    // 96 dots make an inch, or 25.4 mm. An origin of 12 and a position of 84 add up to 96, shown
    // as 25.4 in millimetres or 1.00 in inches.
    const double mmX = double(ox + p.x) / 96.0 * 25.4, mmY = double(oy + p.y) / 96.0 * 25.4;
    QString position;
    // The unit, %3, is placed after both numbers. Passing all the arguments in one call replaces
    // them in a single pass, so a percent sign in a loaded string is not taken for a placeholder.
    if (imperial)
        position = QStringLiteral("%1 %2%3 %4 %5%3")
                       .arg(paneString(kStringHorizontal), QString::number(mmX / 25.4, 'f', 2),
                            paneString(kStringInch), paneString(kStringVertical),
                            QString::number(mmY / 25.4, 'f', 2));
    else
        position = QStringLiteral("%1 %2%3 %4 %5%3")
                       .arg(paneString(kStringHorizontal), QString::number(mmX, 'f', 1),
                            paneString(kStringMillimetre), paneString(kStringVertical),
                            QString::number(mmY, 'f', 1));
    text = paneString(kStringObjectName) + name + u'\n' + paneString(kStringObjectId) +
           QString::number(object->objectNumber + 1) + u'\n' + paneString(kStringOrder) +
           QString::number(row + 1) + u'\n' + paneString(kStringPosition) + position;
    return changed;
}

void CObjManagementPane::SetDefaultTextObject(int row) {
    LabelObject* object = objectOfRow(row);
    CKBXDoc* document = activeDocument();
    if (!document || !object || object->getObjectKind() != LabelObjectKind::Text)
        return;
    kbxlog::debug(u"Set as Default Text Object");
    // The command gets the object's id and not a pointer, matching the way isDefaultText()
    // recognises the object.
    addViewCommand(document->GetCommandHistory(), new CCmdDefaultText(document, object->id));
    list_->viewport()->update();
}

void CObjManagementPane::ShowObjectMenu(int row, int x, int y) {
    LabelObject* object = objectOfRow(row);
    CMainFrame* frame = CKBXDoc::mainFrame();
    CKBXView* view = frame ? frame->activeView() : nullptr;
    if (!object || !view)
        return;
    QMenu menu(this);
    QMenu* order = menu.addMenu(paneString(kStringOrderMenu));
    // The four strings from 15508 on and kOrderCommands run in step: entry i of one names command
    // i of the other.
    for (std::uint32_t i = 0; i < 4; ++i)
        order->addAction(paneString(15508 + i))->setData(kOrderCommands[i]);
    menu.addAction(paneString(kStringProperties))->setData(kPropertyCommand);
    if (object->getObjectKind() == LabelObjectKind::Text) {
        QAction* setDefault = menu.addAction(paneString(kStringSetDefault));
        setDefault->setData(kSetDefaultItem);
        // The entry stays visible but greyed on the text that is already the default.
        setDefault->setEnabled(!isDefaultText(object));
    }
    view->viewport()->update();
    QAction* chosen = CContextMenuManager::instance().TrackPopupMenu(menu, QPoint(x + 5, y + 5));
    // Null when the menu was closed without a choice. The action belongs to the menu on this stack
    // frame, so its data is read before returning.
    if (!chosen || !chosen->isEnabled())
        return;
    const std::uint32_t id = chosen->data().toUInt();
    if (id == std::uint32_t(kSetDefaultItem)) {
        SetDefaultTextObject(row);
    } else if (FrameApplication* app = FrameApplication::instance()) {
        // The view's own commands act on its selection, which is the row's object.
        app->router().execute(id);
    }
}
