// CKBXView, context menu, double click and selection commands: the right click selects what it hits and
// offers that kind's commands (or the label's on empty label area), the double click opens an object's
// editor, Delete removes the selection, Select All selects every object.

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxLabelManager.h"
#include "app/frame/CContextMenuManager.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/ViewSupport.h"
#include "app/render/CWinLabelObject.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace {

using viewsupport::allObjects;
using viewsupport::currentLabel;
using viewsupport::endInPlaceEditing;

// The first item's string of each kind that has one (text, picture, barcode, frame, address).
std::uint32_t firstItemString(std::int32_t kind) {
    switch (kind) {
    case LabelObjectKind::Text:
        return 15514;
    case LabelObjectKind::Picture:
        return 15515;
    case LabelObjectKind::Barcode:
        return 15516;
    case LabelObjectKind::Frame:
        return 15517;
    case LabelObjectKind::Address:
        return 15518;
    default:
        // 0 means that the kind has no editing item; BuildContextMenu then starts directly with
        // Cut.
        return 0;
    }
}

// Tells the kinds that get an object menu from those that get the label's menu. Text to Address is
// tested as one range, so the order of these constants matters.
bool inControllerTable(std::int32_t kind) {
    return (kind >= LabelObjectKind::Text && kind <= LabelObjectKind::Address) ||
           kind == LabelObjectKind::Group;
}

// A static inside the function is built on first use, so the step can be set at any point of
// start-up. All views share it, and while it is empty the contents commands do nothing.
CKBXView::ObjectStep& editContentsStep() {
    static CKBXView::ObjectStep step;
    return step;
}

} // namespace

void CKBXView::setEditContentsStep(ObjectStep step) {
    editContentsStep() = std::move(step);
}

void CKBXView::registerSelectionCommands() {
    onCommand(kSelectAllCommand, [this] { OnSelectAll(); });
    // Not while the keyboard is in the navigation bar or the object pane.
    onUpdate(kSelectAllCommand, [this](CommandUI& ui) {
        ui.Enable(!allObjects().empty() && !(m_pFrame && m_pFrame->PanesActive()));
    });
    // Seven consecutive ids, one per object kind from 1 to 7. The id is captured by value because
    // the handlers run long after the loop has ended. The update handler asks only for exactly one
    // selected object, not for one of the matching kind.
    for (std::uint32_t id = kEditContentsFirst; id < kEditContentsFirst + 7; ++id) {
        onCommand(id, [this, id] { OnEditObjectContents(id); });
        onUpdate(id, [](CommandUI& ui) { ui.Enable(CKBXDoc::GetSelectedObjects().size() == 1); });
    }
}

// Builds the menu from string resources. Every early return hands back what has been built so far,
// so a missing string shortens the menu instead of failing.
std::unique_ptr<QMenu> CKBXView::BuildContextMenu(std::int32_t kind) {
    auto menu = std::make_unique<QMenu>(this);
    // An item whose text is missing ends the menu there.
    const auto item = [](QMenu* into, std::uint32_t string, std::uint32_t command) {
        const QString text = resourceString(string);
        if (text.isEmpty())
            return false;
        QAction* action = into->addAction(text);
        action->setObjectName(QString::number(command));
        // The command id travels in the action's data; OnContextMenu reads it back to run the
        // chosen command.
        action->setData(command);
        // The state is asked from the router once, while the menu is built. With no application
        // object every item is enabled.
        action->setEnabled(CKBXApp::instance() ? CKBXApp::instance()->router().update(command).enabled()
                                               : true);
        return true;
    };
    const auto submenu = [&menu](std::uint32_t string) -> QMenu* {
        const QString text = resourceString(string);
        return text.isEmpty() ? nullptr : menu->addMenu(text);
    };
    if (!inControllerTable(kind)) {
        if (item(menu.get(), 15500, 57600) && item(menu.get(), 15501, 33008)) {
            menu->addSeparator();
            if (item(menu.get(), 15505, kPasteCommand)) {
                menu->addSeparator();
                item(menu.get(), 15502, 33007);
            }
        }
        return menu;
    }
    if (const std::uint32_t first = firstItemString(kind)) {
        // The command follows from the kind: kind 3 gives kEditContentsFirst + 2, which
        // OnEditObjectContents turns back into 3. Both sums have to agree.
        if (!item(menu.get(), first, kEditContentsFirst + std::uint32_t(kind) - 1))
            return menu;
        menu->addSeparator();
    }
    // The || chain stops at the first item that fails, so no later item is added after a gap.
    if (!item(menu.get(), 15503, kCutCommand) || !item(menu.get(), 15504, kCopyCommand) ||
        !item(menu.get(), 15505, kPasteCommand) || !item(menu.get(), 15506, kDeleteCommand))
        return menu;
    menu->addSeparator();
    QMenu* order = submenu(15507);
    if (!order || !item(order, 15508, kOrderFirst) || !item(order, 15509, kOrderFirst + 1) ||
        !item(order, 15510, kOrderFirst + 2) || !item(order, 15511, kOrderFirst + 3))
        return menu;
    QMenu* grouping = submenu(15519);
    if (!grouping || !item(grouping, 15520, kGroupCommand) || !item(grouping, 15521, kUngroupCommand))
        return menu;
    menu->addSeparator();
    item(menu.get(), 15512, kPropertyCommand);
    return menu;
}

void CKBXView::contextMenuEvent(QContextMenuEvent* event) {
    OnContextMenu(event->globalPos());
}

// Settles the selection first, then shows the menu that fits it and sends the chosen command to
// the router. In-place editing ends before anything is hit-tested.
void CKBXView::OnContextMenu(QPoint screen) {
    kbxlog::info(u"Label Edit View:Right Click");
    endInPlaceEditing();
    const QPoint client = viewport()->mapFromGlobal(screen);
    QPoint p = client;
    ClientToLabel(p);
    const POINT at{p.x(), p.y()};
    const std::vector<LabelObject*> objects = allObjects();
    LabelObject* target = nullptr;
    // If the click hits an object that is already selected, the selection stays as it is, so the
    // menu's commands can act on several objects.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (CWinLabelObject* drawing = CWinLabelObject::from(*it);
            drawing && drawing->IsSelected() && drawing->HitTest(at, m_fZoom) != HitCode::Miss)
            target = *it;
    if (!target) {
        m_nHitCode = 0;
        bool changed = false, hit = false;
        // The selected objects come first and then the whole list, both from back to front, so a
        // selected object is visited twice. The second visit does no harm, since a deselected
        // object that is missed is left alone.
        std::vector<LabelObject*> order = CKBXDoc::GetSelectedObjects();
        std::reverse(order.begin(), order.end());
        order.insert(order.end(), objects.rbegin(), objects.rend());
        for (LabelObject* object : order) {
            CWinLabelObject* drawing = CWinLabelObject::from(object);
            if (!drawing)
                continue;
            // After the first hit the rest count as misses without being tested, so one click
            // selects at most one object. With A and B selected and a click on C alone, A and B
            // are deselected and C becomes the target.
            const int code = hit ? HitCode::Miss : drawing->HitTest(at, m_fZoom) & 0xFFFF;
            if (code != HitCode::Miss) {
                hit = true;
                if (!drawing->IsSelected()) {
                    drawing->SetSelected(1);
                    target = object;
                    changed = true;
                }
                m_nHitCode = code;
            } else if (drawing->IsSelected() && object != target) {
                // The test against target keeps the object just selected from being deselected
                // when the walk meets it again.
                drawing->SetSelected(0);
                changed = true;
            }
        }
        // The repaint, the selection message and the toolbar update are skipped when the click
        // changed nothing.
        if (changed) {
            viewport()->update();
            sendSelectionSync();
            UpdateFormatToolBar();
        }
    }
    std::unique_ptr<QMenu> menu;
    if (target) {
        menu = BuildContextMenu(target->getObjectKind());
    } else {
        const QSize size = labelPixels();
        const RECT& area = m_pDrawer->printArea();
        // The rectangle is in viewport pixels, so it is compared with client and not with the
        // converted point p. A click outside the label shows no menu, though it has already
        // cleared the selection.
        const QRect label(m_ptOrigin + QPoint(int(area.left), int(area.top)), size);
        if (!label.contains(client))
            return;
        menu = BuildContextMenu(8);
    }
    QAction* chosen = CContextMenuManager::instance().TrackPopupMenu(*menu, screen);
    if (!chosen || !CKBXApp::instance())
        return;
    const std::uint32_t command = chosen->data().toUInt();
    // With no target, only the four commands of the label's own menu are passed on.
    if (command == 57600 || command == 33008 || command == kPasteCommand || command == 33007 || target)
        CKBXApp::instance()->router().execute(command);
}

void CKBXView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->position().toPoint());
}

// Picks one object, makes it the only selected one and opens its editor. A selected object under
// the pointer wins over an unselected one that comes later in the list.
void CKBXView::OnLButtonDblClk(QPoint client) {
    kbxlog::info(u"Label Edit View:Mouse Double Click");
    QPoint p = client;
    ClientToLabel(p);
    const POINT at{p.x(), p.y()};
    const std::vector<LabelObject*> objects = allObjects();
    LabelObject* found = nullptr;
    for (auto it = objects.rbegin(); it != objects.rend() && !found; ++it)
        if (CWinLabelObject* drawing = CWinLabelObject::from(*it);
            drawing && drawing->IsSelected() && drawing->HitTest(at, m_fZoom) != HitCode::Miss)
            found = *it;
    // This second pass runs only if no selected object was hit; it takes the last hit in list
    // order and selects it.
    for (auto it = objects.rbegin(); it != objects.rend() && !found; ++it)
        if (CWinLabelObject* drawing = CWinLabelObject::from(*it);
            drawing && drawing->HitTest(at, m_fZoom) != HitCode::Miss) {
            found = *it;
            drawing->SetSelected(1);
        }
    if (!found)
        return;
    bool changed = false;
    for (LabelObject* object : objects)
        if (CWinLabelObject* drawing = CWinLabelObject::from(object);
            object != found && drawing && drawing->IsSelected()) {
            drawing->SetSelected(0);
            changed = true;
        }
    if (changed) {
        viewport()->update();
        sendSelectionSync();
    }
    const std::int32_t kind = found->getObjectKind();
    // There is no return here: a text object is opened for editing and then also goes through the
    // contents step below.
    if (kind == LabelObjectKind::Text)
        EditTextObject(found);
    // These kinds stop here, so a double click only selects them.
    if (kind == LabelObjectKind::Picture || kind == LabelObjectKind::Frame ||
        kind == LabelObjectKind::DateTime || kind == LabelObjectKind::Address)
        return;
    // A result other than 0 from the step asks for a repaint.
    if (editContentsStep() && editContentsStep()(kind, {found}) != 0)
        viewport()->update();
}

// The kind comes from the command id and not from the selected object. The range check keeps it
// between 1 and 7, even if the command is run while its menu item is disabled.
void CKBXView::OnEditObjectContents(std::uint32_t id) {
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    if (selected.size() != 1 || id < kEditContentsFirst || id >= kEditContentsFirst + 7)
        return;
    const std::int32_t kind = std::int32_t(id - kEditContentsFirst) + 1;
    if (editContentsStep() && editContentsStep()(kind, selected) != 0)
        viewport()->update();
}

void CKBXView::keyPressEvent(QKeyEvent* event) {
    // Shift+Delete is the Cut accelerator.
    if (event->key() == Qt::Key_Delete && !event->modifiers().testFlag(Qt::ShiftModifier) &&
        !CKBXDoc::GetSelectedObjects().empty()) {
        // With nothing selected the key goes on to the scroll area instead.
        OnDeleteObjects();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CKBXView::OnSelectAll() {
    kbxlog::info(u"MenuBar:Edit:Object:Select All:Click");
    bool changed = false;
    // Only objects not yet selected are touched, so repeating the command on a full selection
    // sends no message and causes no repaint.
    for (LabelObject* object : allObjects())
        if (CWinLabelObject* drawing = CWinLabelObject::from(object); drawing && !drawing->IsSelected()) {
            drawing->SetSelected(1);
            changed = true;
        }
    if (changed) {
        viewport()->update();
        sendSelectionSync();
    }
}
