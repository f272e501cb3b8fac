// CKBXView, arrange commands: position against the label, align against each other, rotate, group, ungroup
// and restack the selection. One command per object, all in the undo group of the menu choice.

#include "Models/Common/KbxModelLog.h"
#include "Models/core/KbxLabelManager.h"
#include "app/commands/EditCommands.h"
#include "app/frame/AddViewCommand.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/MessageBoxes.h"
#include "app/frame/ViewSupport.h"
#include "app/render/CWinLabelObject.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using viewsupport::currentLabel;
using viewsupport::endInPlaceEditing;

constexpr std::uint32_t kStringDefaultTextNoGroup = 15539;

// Indexed by id minus kPositionFirst, so the order must match both the command ids and the switch
// in OnPositionCommand. The same holds for the align and rotate tables with their own first ids.
const char16_t* const kPositionLog[] = {
    u"MenuBar:Object:Position:Top Align:Click",    u"MenuBar:Object:Position:Middle Align:Click",
    u"MenuBar:Object:Position:Bottom Align:Click", u"MenuBar:Object:Position:Align Left:Click",
    u"MenuBar:Object:Position:Center:Click",       u"MenuBar:Object:Position:Align Right:Click"};
const char16_t* const kAlignLog[] = {
    u"MenuBar:Object:Align:Top Align:Click", u"MenuBar:Object:Align:Bottom Align:Click",
    u"MenuBar:Object:Align:Align Left:Click", u"MenuBar:Object:Align:Align Right:Click"};
const char16_t* const kRotateLog[] = {u"MenuBar:Object:Rotate:0°:Click", u"MenuBar:Object:Rotate:90°:Click",
                                      u"MenuBar:Object:Rotate:180°:Click",
                                      u"MenuBar:Object:Rotate:270°:Click"};
// By command from 33514: forward, backward, to front, to back.
const char16_t* const kOrderLog[] = {
    u"MenuBar:Object:Order:Bring Forward:Click", u"MenuBar:Object:Order:Send Backward:Click",
    u"MenuBar:Object:Order:Bring to Front:Click", u"MenuBar:Object:Order:Send to Back:Click"};

// Finds the object's place in the root's stacking order, 0 at the back. Gives -1 for an object
// that is not directly under the root, such as a group's child. The root is dereferenced untested,
// so callers check it first.
int indexOf(const Label& label, const LabelObject* object) {
    const auto& objects = label.root->objects();
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == object)
            return int(i);
    return -1;
}

// Top left corner and size in pixels at the zoom passed to geometryOf. The values stay fractional;
// callers truncate where they need whole-pixel edges.
struct Geometry {
    float x, y, w, h;
};

// The drawing side is used without a null test, so pass only objects that came through drawable().
// Commands built from the result must be given the same zoom, or the values would be read in
// another scale.
Geometry geometryOf(LabelObject* object, float zoom) {
    FloatPair p, s;
    CWinLabelObject* drawing = CWinLabelObject::from(object);
    drawing->GetPosition(p, zoom);
    drawing->GetSize(s, zoom);
    return {p.x, p.y, s.x, s.y};
}

// Keeps the selection order and drops objects without a drawing side, which makes the result fit
// for geometryOf.
std::vector<LabelObject*> drawable(const std::vector<LabelObject*>& objects) {
    std::vector<LabelObject*> out;
    for (LabelObject* object : objects)
        if (CWinLabelObject::from(object))
            out.push_back(object);
    return out;
}

} // namespace

// Ties each menu id to its handler and its enabling rule. The ids are captured by value, because
// the loop variable has moved on by the time a command runs.
void CKBXView::registerArrangeCommands() {
    for (std::uint32_t id = kPositionFirst; id < kPositionFirst + 6; ++id) {
        onCommand(id, [this, id] { OnPositionCommand(id); });
        onUpdate(id, [](CommandUI& ui) { ui.Enable(CKBXDoc::GetSelectedObjects().size() == 1); });
    }
    for (std::uint32_t id = kAlignFirst; id < kAlignFirst + 4; ++id) {
        onCommand(id, [this, id] { OnAlignCommand(id); });
        // Aligning takes its edges from the selection itself, so a single object would have
        // nothing to line up with.
        onUpdate(id, [](CommandUI& ui) { ui.Enable(CKBXDoc::GetSelectedObjects().size() > 1); });
    }
    for (std::uint32_t id = kRotateFirst; id < kRotateFirst + 4; ++id) {
        onCommand(id, [this, id] { OnRotateCommand(id); });
        onUpdate(id, [](CommandUI& ui) { OnUpdateRotate(ui); });
    }
    onCommand(kGroupCommand, [this] { OnGroup(); });
    onUpdate(kGroupCommand, [](CommandUI& ui) { ui.Enable(CKBXDoc::GetSelectedObjects().size() > 1); });
    onCommand(kUngroupCommand, [this] { OnUngroup(); });
    onUpdate(kUngroupCommand, [](CommandUI& ui) {
        // One group among the selected objects is enough to enable Ungroup, since OnUngroup passes
        // over the others.
        bool group = false;
        for (LabelObject* object : CKBXDoc::GetSelectedObjects())
            group = group || object->getObjectKind() == LabelObjectKind::Group;
        ui.Enable(group);
    });
    for (std::uint32_t id = kOrderFirst; id < kOrderFirst + 4; ++id) {
        onCommand(id, [this, id] { OnOrderCommand(id); });
        onUpdate(id, [](CommandUI& ui) { OnUpdateOrder(ui); });
    }
}

void CKBXView::OnPositionCommand(std::uint32_t id) {
    // The subtraction is unsigned, so an id below the first one wraps to a huge number (33517 -
    // 33518 gives 4294967295) and the single test below rejects ids on both sides before the log
    // table is indexed.
    const std::uint32_t which = id - kPositionFirst;
    if (which >= 6)
        return;
    kbxlog::info(kPositionLog[which]);
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    const QSize size = labelPixels();
    const float W = float(size.width()), H = float(size.height());
    for (LabelObject* object : drawable(CKBXDoc::GetSelectedObjects())) {
        // Only one axis is changed in the switch; the other goes back into the move command as it
        // was read.
        Geometry g = geometryOf(object, m_fZoom);
        switch (which) {
        case 0:
            g.y = 0;
            break;
        case 1:
            // The height is taken between truncated edges and halved as an integer. With H = 200,
            // y = 10.5 and h = 25.25 the edges are 35 and 10, half of 25 is 12, and y becomes 88.
            g.y = H / 2 - float((int(g.y + g.h) - int(g.y)) / 2);
            break;
        case 2:
            g.y = H - g.h;
            break;
        case 3:
            g.x = 0;
            break;
        case 4:
            g.x = W / 2 - float((int(g.x + g.w) - int(g.x)) / 2);
            break;
        default:
            g.x = W - g.w;
            break;
        }
        addViewCommand(history, new CCmdMove(document_, object, g.x, g.y, m_fZoom, 1));
    }
    viewport()->update();
}

void CKBXView::OnAlignCommand(std::uint32_t id) {
    const std::uint32_t which = id - kAlignFirst;
    if (which >= 4)
        return;
    kbxlog::info(kAlignLog[which]);
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    // The list is taken once and serves both passes, so the objects measured are exactly the
    // objects moved.
    const std::vector<LabelObject*> selected = drawable(CKBXDoc::GetSelectedObjects());
    if (selected.empty())
        return;
    // The common box starts from a real object. Starting from zero would pull the top and left to
    // the label's corner: objects at y = 40 and 60 would align at 0 instead of 40.
    const Geometry first = geometryOf(selected.front(), m_fZoom);
    float top = first.y, left = first.x;
    // Bottom and right are kept as whole pixels while top and left stay fractional, so the far
    // edges are compared after truncation.
    int bottom = int(first.y + first.h), right = int(first.x + first.w);
    for (LabelObject* object : selected) {
        const Geometry g = geometryOf(object, m_fZoom);
        top = std::min(top, g.y);
        left = std::min(left, g.x);
        bottom = std::max(bottom, int(g.y + g.h));
        right = std::max(right, int(g.x + g.w));
    }
    // A second pass is needed because the outermost edges are known only after every object has
    // been measured.
    for (LabelObject* object : selected) {
        Geometry g = geometryOf(object, m_fZoom);
        switch (which) {
        case 0:
            g.y = top;
            break;
        case 1:
            // Shifts by the whole-pixel gap and so keeps the fraction of y. With y = 10.5, h =
            // 20.25 and bottom = 50, the object's edge is 30, the shift is 20 and y becomes 30.5.
            // Right align works the same way on x.
            g.y = g.y + float(bottom - int(g.y + g.h));
            break;
        case 2:
            g.x = left;
            break;
        default:
            g.x = g.x + float(right - int(g.x + g.w));
            break;
        }
        addViewCommand(history, new CCmdMove(document_, object, g.x, g.y, m_fZoom, 1));
    }
    viewport()->update();
}

void CKBXView::OnRotateCommand(std::uint32_t id) {
    const std::uint32_t which = id - kRotateFirst;
    if (which >= 4)
        return;
    endInPlaceEditing();
    kbxlog::info(kRotateLog[which]);
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    // The angle follows from the command's place in the range: 33530 - 33528 = 2 gives 180.
    // OnUpdateRotate uses the same formula for the check mark, so the two must change together.
    for (LabelObject* object : drawable(CKBXDoc::GetSelectedObjects()))
        addViewCommand(history, new CCmdRotation(document_, object, std::int32_t(which * 90)));
    viewport()->update();
}

void CKBXView::OnUpdateRotate(CommandUI& ui) {
    const std::vector<LabelObject*> selected = drawable(CKBXDoc::GetSelectedObjects());
    ui.Enable(!selected.empty());
    // The set folds equal angles into one entry, so size 1 means that the whole selection agrees.
    // Objects at 0 and 90 leave every angle unchecked, and an empty selection fails the size test
    // before begin() is dereferenced.
    std::set<int> angles;
    for (LabelObject* object : selected)
        angles.insert(CWinLabelObject::from(object)->GetRotation());
    const int angle = int(ui.id() - kRotateFirst) * 90;
    ui.SetCheck(angles.size() == 1 && *angles.begin() == angle);
}

void CKBXView::OnGroup() {
    kbxlog::info(u"MenuBar:Object:Group:Group:Click");
    Label* label = currentLabel();
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    if (!label || !history || selected.size() < 2)
        return;
    // The whole selection is tested before the first command is added, so a refusal leaves the
    // label and the undo history unchanged.
    for (LabelObject* object : selected)
        if (object->getObjectKind() == LabelObjectKind::Text && object->id == label->defaultTextObject) {
            ShowMessageById(kStringDefaultTextNoGroup, this, mb::ICONWARNING);
            return;
        }
    addViewCommand(history, new CCmdGroup(document_, selected));
    // Reads the selection afresh instead of reusing the list from before, so the loop works on
    // what is selected once the group command has run.
    for (LabelObject* object : drawable(CKBXDoc::GetSelectedObjects())) {
        const Geometry g = geometryOf(object, m_fZoom);
        addViewCommand(history, new CCmdMove(document_, object, g.x, g.y, m_fZoom, 1));
        addViewCommand(history, new CCmdResize(document_, object, g.w, g.h, m_fZoom));
    }
    viewport()->update();
}

void CKBXView::OnUngroup() {
    kbxlog::info(u"MenuBar:Object:Group:Ungroup:Click");
    Label* label = currentLabel();
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    if (!label || !label->root || !history)
        return;
    for (LabelObject* object : CKBXDoc::GetSelectedObjects())
        if (object->getObjectKind() == LabelObjectKind::Group)
            addViewCommand(history, new CCmdUngroup(document_, object));
    // Runs after the ungroup commands, so that texts released from a group are seen among the
    // root's objects. It notes whether the default text is still there and finds the text with the
    // lowest object number: of texts numbered 5 and 3, the one with 3.
    bool hasDefault = false;
    const LabelObject* lowest = nullptr;
    for (const auto& object : label->root->objects()) {
        hasDefault = hasDefault || object->id == label->defaultTextObject;
        if (object->getObjectKind() == LabelObjectKind::Text &&
            (!lowest || object->objectNumber < lowest->objectNumber))
            lowest = object.get();
    }
    // Without any text directly under the root there is no candidate, and the default stays as it
    // was.
    if (!hasDefault && lowest)
        addViewCommand(history, new CCmdDefaultText(document_, lowest->id));
    // Puts the objects on whole pixels at the current zoom. Floor rounds towards the top left for
    // negative positions too: 12.7 becomes 12 and -0.5 becomes -1, where an int cast would give 0.
    for (LabelObject* object : drawable(CKBXDoc::GetSelectedObjects())) {
        const Geometry g = geometryOf(object, m_fZoom);
        addViewCommand(history,
                       new CCmdMove(document_, object, std::floor(g.x), std::floor(g.y), m_fZoom, 1));
        addViewCommand(history, new CCmdResize(document_, object, std::floor(g.w), std::floor(g.h), m_fZoom));
    }
    viewport()->update();
}

void CKBXView::OnOrderCommand(std::uint32_t id) {
    const std::uint32_t which = id - kOrderFirst;
    Label* label = currentLabel();
    CCommandHistory* history = document_ ? document_->GetCommandHistory() : nullptr;
    if (which >= 4 || !label || !label->root || !history)
        return;
    endInPlaceEditing();
    kbxlog::info(kOrderLog[which]);
    // Reordering does not change the number of objects, so the count holds for the whole loop.
    const int n = int(label->root->objects().size());
    std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    // Forward and to back run from the last selected, so the selection keeps its relative order.
    if (which == 0 || which == 3)
        std::reverse(selected.begin(), selected.end());
    // Example with A B C D and A, B selected, moving forward: B goes first and gives A C B D, then
    // A gives C A B D. Starting with A would give B A C D, and B's step would then restore A B C
    // D, so nothing would have moved.
    for (LabelObject* object : selected) {
        // Looked up anew for each object, because the commands before it have shifted the
        // positions.
        const int index = indexOf(*label, object);
        int target = index;
        if (which == 0 && index + 1 < n)
            target = index + 1;
        else if (which == 1 && index > 0)
            target = index - 1;
        else if (which == 2)
            target = n - 1;
        else if (which == 3)
            target = 0;
        // An object already in place adds no undo entry. The index test also stops an object that
        // is not under the root: its -1 would otherwise turn into target 0 when moving forward.
        if (index >= 0 && target != index)
            addViewCommand(history, new CCmdChangeOrder(document_, object, target));
    }
    viewport()->update();
}

void CKBXView::OnUpdateOrder(CommandUI& ui) {
    Label* label = currentLabel();
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    if (!label || !label->root || selected.empty()) {
        ui.Enable(false);
        return;
    }
    const int n = int(label->root->objects().size());
    const std::uint32_t which = ui.id() - kOrderFirst;
    // One object at the edge disables the command for the whole selection. With four objects and 1
    // and 3 selected, forward and to front are off while backward and to back stay on.
    bool enabled = true;
    for (LabelObject* object : selected) {
        const int index = indexOf(*label, object);
        if ((which == 1 || which == 3) && index == 0)
            enabled = false;
        if ((which == 0 || which == 2) && index == n - 1)
            enabled = false;
    }
    ui.Enable(enabled);
}
