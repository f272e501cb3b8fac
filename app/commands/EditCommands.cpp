/*
 * Carries out the editor's changes to a label as commands that can be undone and redone. The
 * history calls Execute when a command is added, and for most commands this saves the old state
 * before applying the new one; Undo and Redo then work from the saved values. The label is looked
 * up through LabelManager at the time of each call rather than held by the command, so the label
 * being edited must be the current one whenever a step runs. Objects are held counted, which lets
 * a removed object or a dissolved group come back as the same instance.
 */
#include "app/commands/EditCommands.h"

#include "Models/core/KbxLabelManager.h"
#include "app/render/CWinIllustLabelObject.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// Gives null without a manager or a current label. The helpers below pass that on, currentRoot as
// null and indexInRoot as -1, so callers test the result instead of the manager.
Label* currentLabel() {
    LabelManager* manager = LabelManager::GetInstance();
    return manager ? manager->getCurrentLabel() : nullptr;
}

RootLabelObject* currentRoot() {
    Label* label = currentLabel();
    return label ? label->root.get() : nullptr;
}

int indexInRoot(const LabelObject* object) {
    RootLabelObject* root = currentRoot();
    return root && object ? root->indexOf(object) : -1;
}

// A failed allocation gives null, which the text commands treat as nothing saved: their undo or
// redo then skips SetStyledText.
std::unique_ptr<KBXString> copyText(const KBXString& text) {
    return std::unique_ptr<KBXString>(new (std::nothrow) KBXString(text));
}

} // namespace

// ---- adding and removing

CCmdAddObject::CCmdAddObject(EditDocument* document, LabelObject* object)
    : CCommand(object), document_(document) {}

void CCmdAddObject::Execute() {
    if (auto* object = targetAs<LabelObject>()) {
        if (Label* label = currentLabel(); label && label->root) {
            label->coordinateResolution = 96;
            // The object list is refreshed only when addObject reports 0, its success value. The
            // document is marked modified below in either case.
            if (label->root->addObject(object, true) == 0)
                document_->UpdateObjectList();
        }
    }
    document_->SetModifiedFlag(true);
}

// Undoing an addition is a removal that notes the object's index, and Redo puts the object back at
// that index instead of running addObject again.
void CCmdAddObject::Undo() {
    CCmdRemoveObject::remove(document_, targetAs<LabelObject>(), index_);
}

void CCmdAddObject::Redo() {
    CCmdRemoveObject::putBack(document_, targetAs<LabelObject>(), index_);
}

CCmdRemoveObject::CCmdRemoveObject(EditDocument* document, LabelObject* object)
    : CCommand(object), document_(document) {}

void CCmdRemoveObject::remove(EditDocument* document, LabelObject* object, int& index) {
    if (object) {
        // The index has to be read before RemoveObject takes the object out of the root, since it
        // is what putBack later inserts at.
        index = indexInRoot(object);
        // The object comes back selected when the removal is undone.
        if (CWinLabelObject* drawing = CWinLabelObject::from(object))
            drawing->SetSelected(1);
        document->RemoveObject(object);
    }
    document->SetModifiedFlag(true);
}

void CCmdRemoveObject::putBack(EditDocument* document, LabelObject* object, int index) {
    if (object)
        document->InsertObject(object, index, false);
    document->SetModifiedFlag(true);
}

void CCmdRemoveObject::Execute() {
    remove(document_, targetAs<LabelObject>(), index_);
}

void CCmdRemoveObject::Undo() {
    putBack(document_, targetAs<LabelObject>(), index_);
}

// ---- selection

CCmdDeselectAll::CCmdDeselectAll(EditView* view, std::uint32_t clearOnUndo)
    : view_(view), clearOnUndo_(clearOnUndo) {}

// The flag selects one direction: zero clears the selection on Execute, anything else clears it on
// Undo. The opposite call does nothing, so a pair of these commands can bracket a step.
void CCmdDeselectAll::Execute() {
    if (clearOnUndo_ == 0 && view_)
        view_->DeselectAll();
}

void CCmdDeselectAll::Undo() {
    if (clearOnUndo_ != 0 && view_)
        view_->DeselectAll();
}

// ---- geometry

CCmdMove::CCmdMove(EditDocument* document, LabelObject* object, float x, float y, float scale,
                   std::uint32_t keepPlace)
    : CCommand(object), document_(document), newX_(x / scale), newY_(y / scale), oldX_(newX_), oldY_(newY_),
      keepPlace_(keepPlace) {}

// The constructor has already divided the target by the scale, so 150 at scale 1.5 is held as 100,
// and the old position is read at scale 1.0 to match. Both the position and the geometry snapshot
// must be taken before Redo moves the object.
void CCmdMove::Execute() {
    CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>());
    if (!drawing)
        return;
    FloatPair old;
    drawing->GetPosition(old, 1.0f);
    oldX_ = old.x;
    oldY_ = old.y;
    before_ = ObjectGeometry(drawing->model());
    Redo();
}

void CCmdMove::Undo() {
    if (CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>())) {
        // The snapshot is preferred for going back; the plain old position serves when the
        // snapshot is empty. MoveObjects is not called on this path.
        if (before_.empty())
            drawing->SetPosition(oldX_, oldY_, 1.0f);
        else
            before_.restore();
        document_->SetModifiedFlag(true);
    }
}

void CCmdMove::Redo() {
    if (CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>())) {
        drawing->SetPosition(newX_, newY_, 1.0f);
        // Follows SetPosition so that the document works from the new place. Execute comes through
        // here too, so a first run and a redo behave alike.
        document_->MoveObjects(drawing->model(), static_cast<int>(keepPlace_));
        document_->SetModifiedFlag(true);
    }
}

CCmdResize::CCmdResize(EditDocument* document, LabelObject* object, float width, float height, float scale)
    : CCommand(object), document_(document), newWidth_(width / scale), newHeight_(height / scale),
      oldWidth_(newWidth_), oldHeight_(newHeight_) {}

// Works like CCmdMove::Execute: the size, with width in x and height in y, and the geometry are
// saved before Redo changes them. Sizes are held divided by the scale as well.
void CCmdResize::Execute() {
    CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>());
    if (!drawing)
        return;
    FloatPair old;
    drawing->GetSize(old, 1.0f);
    oldWidth_ = old.x;
    oldHeight_ = old.y;
    before_ = ObjectGeometry(drawing->model());
    Redo();
}

void CCmdResize::Undo() {
    if (CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>())) {
        // Restoring the snapshot brings back the geometry recorded before the resize, where
        // SetSize alone would set nothing but width and height.
        if (before_.empty())
            drawing->SetSize(oldWidth_, oldHeight_, 1.0f);
        else
            before_.restore();
        document_->SetModifiedFlag(true);
    }
}

void CCmdResize::Redo() {
    if (CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>())) {
        drawing->SetSize(newWidth_, newHeight_, 1.0f);
        document_->SetModifiedFlag(true);
    }
}

CCmdRotation::CCmdRotation(EditDocument* document, LabelObject* object, std::int32_t degrees)
    : CCommand(object), document_(document), newRotation_(degrees), oldRotation_(degrees) {}

void CCmdRotation::Execute() {
    CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>());
    if (!drawing)
        return;
    // The angle and the geometry are both read before Redo turns the object; the angle alone is
    // used on undo if the snapshot is empty.
    oldRotation_ = drawing->GetRotation();
    before_ = ObjectGeometry(drawing->model());
    Redo();
}

void CCmdRotation::Undo() {
    if (CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>())) {
        if (before_.empty())
            drawing->SetRotation(oldRotation_);
        else
            before_.restore();
        document_->SetModifiedFlag(true);
    }
}

void CCmdRotation::Redo() {
    if (CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>())) {
        drawing->SetRotation(newRotation_);
        // Called after the new angle is set, with a fixed 1 where CCmdMove passes its keepPlace_
        // value.
        document_->MoveObjects(drawing->model(), 1);
        document_->SetModifiedFlag(true);
    }
}

// ---- order and groups

CCmdChangeOrder::CCmdChangeOrder(EditDocument* document, LabelObject* object, std::int32_t newIndex)
    : CCommand(object), document_(document), newIndex_(newIndex), oldIndex_(newIndex) {}

void CCmdChangeOrder::Execute() {
    if (auto* object = targetAs<LabelObject>()) {
        // ChangeObjectOrder returns the place the object had, negative when it was not in the
        // list. Undo and Redo both test that value, so a move that did not happen is neither
        // reversed nor repeated.
        oldIndex_ = document_->ChangeObjectOrder(object, newIndex_);
        document_->SetModifiedFlag(true);
    }
}

void CCmdChangeOrder::Undo() {
    // An object that was not in the list was not moved.
    if (auto* object = targetAs<LabelObject>(); object && oldIndex_ >= 0) {
        document_->ChangeObjectOrder(object, oldIndex_);
        document_->SetModifiedFlag(true);
    }
}

void CCmdChangeOrder::Redo() {
    if (auto* object = targetAs<LabelObject>(); object && oldIndex_ >= 0) {
        document_->ChangeObjectOrder(object, newIndex_);
        document_->SetModifiedFlag(true);
    }
}

CCmdGroup::CCmdGroup(EditDocument* document, const std::vector<LabelObject*>& objects) : document_(document) {
    // Null entries are dropped here, which lets the helpers below use the list without testing.
    // The references keep the members alive for as long as the step exists.
    for (LabelObject* object : objects)
        if (object)
            objects_.push_back(RefPtr<LabelObject>::share(object));
}

namespace {
// The pointers are borrowed from the list and stay valid only while its references do. Their order
// is kept, because GroupObjects receives them in it.
std::vector<LabelObject*> rawList(const std::vector<RefPtr<LabelObject>>& list) {
    std::vector<LabelObject*> raw;
    raw.reserve(list.size());
    for (const auto& object : list)
        raw.push_back(object.get());
    return raw;
}

std::vector<ObjectGeometry> geometryOf(const std::vector<RefPtr<LabelObject>>& objects) {
    std::vector<ObjectGeometry> geometry;
    geometry.reserve(objects.size());
    for (const auto& object : objects)
        geometry.emplace_back(object.get());
    return geometry;
}

void restoreAll(const std::vector<ObjectGeometry>& geometry) {
    for (const ObjectGeometry& g : geometry)
        g.restore();
}

// Puts a kept group back in place of the fresh group that grouping the same objects again made, with the
// members' geometry of the state the step returns to (making the fresh group laid them out anew).
void restoreGroup(EditDocument* document, const std::vector<RefPtr<LabelObject>>& members,
                  const RefPtr<LabelObject>& group, std::int32_t index,
                  const std::vector<ObjectGeometry>& membersGeometry) {
    // Grouping again is what takes the members out of the root; the group it makes is then
    // exchanged for the kept one. Reusing the kept instance matters because other commands in the
    // history may hold that very object as their target. The local reference keeps the fresh group
    // alive through its removal.
    RefPtr<LabelObject> fresh = RefPtr<LabelObject>::share(document->GroupObjects(rawList(members)));
    if (!fresh)
        return;
    document->RemoveObject(fresh.get());
    document->InsertObject(group.get(), index, false);
    // Comes last, after the calls that lay the members out, so that the recorded geometry is what
    // remains.
    restoreAll(membersGeometry);
}
} // namespace

// Indexes and geometry are recorded before GroupObjects changes both. The geometry is taken a
// second time afterwards, since undo returns to the first state and redo to the second.
void CCmdGroup::Execute() {
    memberIndexes_.clear();
    for (const auto& object : objects_)
        memberIndexes_.push_back(indexInRoot(object.get()));
    membersBefore_ = geometryOf(objects_);
    // If no group results, group_ stays null, the document is not marked modified, and Undo and
    // Redo return at once.
    group_ = RefPtr<LabelObject>::share(document_->GroupObjects(rawList(objects_)));
    index_ = indexInRoot(group_.get());
    membersAfter_ = geometryOf(objects_);
    if (group_)
        document_->SetModifiedFlag(true);
}

void CCmdGroup::Undo() {
    RootLabelObject* root = currentRoot();
    if (!group_ || !root)
        return;
    // The group keeps its list of members while this command holds it, for the redo.
    root->ungroupObject(group_.get());
    // The members come back in the group's place; members that stood apart go back where they stood, lowest
    // place first, so that every earlier one is already where it belongs.
    std::vector<std::pair<std::int32_t, LabelObject*>> places;
    // A member that was not directly in the root when the step ran has index -1 and gets no place
    // to return to.
    for (std::size_t i = 0; i < objects_.size() && i < memberIndexes_.size(); ++i)
        if (memberIndexes_[i] >= 0)
            places.emplace_back(memberIndexes_[i], objects_[i].get());
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Suppose A and C stood at 0 and 2 in A, B, C, D and ungrouping left B, A, C, D. A moves from
    // 1 to 0, which restores the order, and C is found at 2 and left alone.
    for (const auto& [place, object] : places) {
        const std::int32_t now = root->indexOf(object);
        // Members no longer in the root are passed over, and so are places past the end of a list
        // that has become shorter.
        if (now >= 0 && now != place && place < static_cast<std::int32_t>(root->objectCount()))
            root->changeObjectOrder(static_cast<std::int16_t>(now), static_cast<std::int16_t>(place));
    }
    // Geometry is put back once the order is settled, and the list and views are refreshed after
    // that so they show the final state.
    restoreAll(membersBefore_);
    document_->UpdateObjectList();
    document_->UpdateAllViews();
    document_->SetModifiedFlag(true);
}

void CCmdGroup::Redo() {
    if (!group_)
        return;
    restoreGroup(document_, objects_, group_, index_, membersAfter_);
    document_->SetModifiedFlag(true);
}

CCmdUngroup::CCmdUngroup(EditDocument* document, LabelObject* group)
    : document_(document), group_(RefPtr<LabelObject>::share(group)) {}

void CCmdUngroup::Execute() {
    auto* group = dynamic_cast<GroupLabelObject*>(group_.get());
    RootLabelObject* root = currentRoot();
    // The kind is tested as well as the type because the root is itself a GroupLabelObject and
    // would pass the cast, yet must not be dissolved.
    if (!group || !root || group->getObjectKind() != LabelObjectKind::Group)
        return;
    // The children are copied, with references, before ungroupObject takes them out of the group;
    // undo needs this list to group them again.
    children_.assign(group->objects().begin(), group->objects().end());
    index_ = root->indexOf(group);
    root->ungroupObject(group);
    document_->UpdateObjectList();
    document_->UpdateAllViews();
    document_->SetModifiedFlag(true);
}

void CCmdUngroup::Undo() {
    // An empty list means that Execute found nothing to ungroup or that the step is already
    // undone. Clearing it at the end keeps a second call from grouping the children twice.
    if (children_.empty())
        return;
    // The children's present geometry is captured as an argument, before restoreGroup regroups
    // them and lays them out anew.
    restoreGroup(document_, children_, group_, index_, geometryOf(children_));
    children_.clear();
    document_->SetModifiedFlag(true);
}

// ---- anchor corner

CCmdChangeBeginPos::CCmdChangeBeginPos(EditDocument* document, LabelObject* object, std::int32_t newCorner)
    : CCommand(object), document_(document), newCorner_(newCorner),
      oldCorner_(object ? object->anchorCorner : newCorner) {}

// Objects other than CWinIllustLabelObject are ignored. The old corner is read in the constructor
// and not in Execute, so the command must be built before the corner changes.
void CCmdChangeBeginPos::apply(std::int32_t corner) {
    if (auto* line = targetAs<CWinIllustLabelObject>()) {
        line->anchorCorner = corner;
        document_->SetModifiedFlag(true);
    }
}

void CCmdChangeBeginPos::Execute() {
    apply(newCorner_);
}

void CCmdChangeBeginPos::Undo() {
    apply(oldCorner_);
}

// ---- format toolbar

CCmdFormatTollbar::CCmdFormatTollbar(LabelObject* object, EditView* view, EditDocument* document,
                                     const TextFormatInfo& newInfo, std::uint64_t mask,
                                     const TextFormatInfo& oldInfo)
    : CCommand(object), view_(view), document_(document), new_(newInfo), mask_(mask), old_(oldInfo) {}

// Works out the format code that takes one object back to its own earlier state. The first rule
// whose bit is in the mask decides, so a mask with several bits is handled by the earliest entry
// in the table; with no match the old code is returned unchanged.
std::uint32_t CCmdFormatTollbar::undoFormatCode(std::uint32_t oldCode, std::uint32_t newCode,
                                                std::uint64_t mask) {
    struct Rule {
        std::uint64_t bit;
        std::uint32_t keep; // 0: the complement of the new code
    };
    static constexpr Rule rules[] = {{textattr::kStyle, 0},
                                     {textattr::kEffect, 0x0000000F},
                                     {textattr::kUnderline, 0x000000F0},
                                     {textattr::kStrike, 0x00000F00},
                                     {textattr::kInverse, 0},
                                     {textattr::kHorizontal, 0x0000F000},
                                     {textattr::kVertical, 0x000F0000}};
    for (const Rule& rule : rules) {
        if (!(mask & rule.bit))
            continue;
        if (rule.keep == 0) {
            // A switch (bold, italic, reverse) goes back to the object's own state, which need not be the
            // opposite of the new value: a click that set bold on several objects leaves an already bold one
            // bold after undo.
            const std::uint32_t bit = std::popcount(newCode) == 1 ? newCode : ~newCode;
            return (oldCode & bit) ? bit : ~bit;
        }
        // Keeps just the field the rule covers: old code 0x00002010 under the horizontal rule
        // gives 0x2000. If the field was empty, the complement of the new code is used, for
        // example 0xFFFFDFFF for 0x2000.
        const std::uint32_t kept = oldCode & rule.keep;
        return kept != 0 ? kept : ~newCode;
    }
    return oldCode;
}

void CCmdFormatTollbar::Execute() {
    CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>());
    if (!drawing)
        return;
    // Overwrites the old code with its undo form, so this conversion must happen once per command.
    // Redo therefore applies new_ directly instead of calling Execute.
    old_.format = undoFormatCode(old_.format, new_.format, mask_);
    // The change may split the text's attribute runs; undo puts the runs back as they were.
    if (auto* text = targetAs<TextLabelObject>())
        savedText_ = copyText(text->text);
    drawing->SetFontToolbarInfo(&new_, mask_);
    document_->SetModifiedFlag(true);
}

void CCmdFormatTollbar::Undo() {
    CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>());
    if (!drawing)
        return;
    // The order matters for text: the toolbar values go in first and the saved runs replace the
    // result, so the original runs win. For objects without saved text the toolbar values are all
    // there is.
    drawing->SetFontToolbarInfo(&old_, mask_);
    if (savedText_)
        drawing->SetStyledText(*savedText_);
    // Undo and Redo refresh the toolbar from the view, while Execute leaves it as it is.
    if (view_)
        view_->UpdateFormatToolBar();
    document_->SetModifiedFlag(true);
}

void CCmdFormatTollbar::Redo() {
    CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>());
    if (!drawing)
        return;
    drawing->SetFontToolbarInfo(&new_, mask_);
    if (view_)
        view_->UpdateFormatToolBar();
    document_->SetModifiedFlag(true);
}

// ---- text

CCmdTextObjectChange::CCmdTextObjectChange(EditDocument* document, LabelObject* object)
    : CCommand(object), document_(document) {
    // This snapshot is the text before the edit, so the command must be built before the text
    // changes and added to the history afterwards.
    if (auto* text = dynamic_cast<TextLabelObject*>(object))
        after_ = copyText(text->text);
}

void CCmdTextObjectChange::Execute() {
    auto* text = targetAs<TextLabelObject>();
    if (!text)
        return;
    // What the constructor saved becomes the old text, and the present text becomes the new one.
    // Built at "Ab" and executed at "Abc", the command undoes to "Ab" and redoes to "Abc".
    before_ = std::move(after_);
    after_ = copyText(text->text);
    document_->SetModifiedFlag(true);
}

void CCmdTextObjectChange::Undo() {
    CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>());
    if (!drawing)
        return;
    // A snapshot that could not be made leaves the text as it is, though the document is still
    // marked modified.
    if (before_)
        drawing->SetStyledText(*before_);
    document_->SetModifiedFlag(true);
}

void CCmdTextObjectChange::Redo() {
    CWinLabelObject* drawing = CWinLabelObject::from(targetAs<LabelObject>());
    if (!drawing)
        return;
    if (after_)
        drawing->SetStyledText(*after_);
    document_->SetModifiedFlag(true);
}

// ---- label settings

CCmdApplyLabelProperty::CCmdApplyLabelProperty(EditDocument* document, const LabelProperty& property)
    : document_(document), new_(CopyLabelProperty(nullptr, &property)) {}

void CCmdApplyLabelProperty::apply(const LabelProperty* property) {
    Label* label = currentLabel();
    // The null test also covers an undo after an Execute that found no label, when old_ was not
    // filled.
    if (!label || !property)
        return;
    // The label's own record is overwritten in place, and the layout is updated after it because
    // it depends on the new values.
    CopyLabelProperty(&label->labelProperty, property);
    document_->UpdateLabelLayout();
    document_->SetModifiedFlag(true);
    if (EditView* view = document_->GetFirstView())
        view->SetZoomLevel(-1.0f);
}

void CCmdApplyLabelProperty::Execute() {
    Label* label = currentLabel();
    if (!label)
        return;
    // The pointer is released before the call so that reset does not free the block that was
    // handed to CopyLabelProperty as its destination.
    old_.reset(CopyLabelProperty(old_.release(), &label->labelProperty));
    apply(new_.get());
}

void CCmdApplyLabelProperty::Undo() {
    apply(old_.get());
}

void CCmdApplyLabelProperty::Redo() {
    apply(new_.get());
}

// ---- picture and frame contents

CCmdChangePictureContents::CCmdChangePictureContents(EditDocument* document, LabelObject* object,
                                                     const PictureImageBlock* image, std::int32_t sourceKind,
                                                     const char16_t* filePath)
    : CCommand(object), document_(document), newKind_(sourceKind), newPath_(filePath) {
    // The pixels are copied, so the caller's block need not outlive the constructor. A null image,
    // or a failed allocation, is later applied as a picture without pixels.
    if (image)
        newImage_.reset(new (std::nothrow) PictureImageBlock(*image));
}

void CCmdChangePictureContents::refresh(LabelObject* object) {
    if (CWinLabelObject* drawing = CWinLabelObject::from(object))
        drawing->UpdateContents();
}

void CCmdChangePictureContents::apply(PictureLabelObject* object, std::int32_t kind,
                                      const PictureImageBlock* image, const OwnedWideString& path) {
    PictureProperty* record = object->kindProperty();
    if (!record)
        return;
    // The kind is written first because setImageData reads it from the record and refuses pixels
    // while it still names a path-only source.
    record->imageSource = kind;
    if (keepsPath(kind)) {
        // With a null path just the kind changes, and the object's present path and pixels stay as
        // they were.
        if (!path.isNull()) {
            object->imagePath.assign(path.get());
            object->clearImageData();
        }
        document_->SetModifiedFlag(true);
        return;
    }
    if (!image || image->bytes.empty()) {
        // A state without pixels (a picture that had none yet) comes back empty, without a stale path.
        object->imagePath.reset();
        object->clearImageData();
        document_->SetModifiedFlag(true);
        return;
    }
    // The bytes are passed as gray because the snapshots from getImageData are already in the
    // stored form. On success setImageData releases the path itself, and a refusal leaves the
    // modified flag alone.
    if (object->setImageData(image->bytes.data(), static_cast<std::uint32_t>(image->bytes.size()),
                             image->width, image->height, PictureLabelObject::kFormatGray8) == 0)
        document_->SetModifiedFlag(true);
}

void CCmdChangePictureContents::Execute() {
    auto* object = targetAs<PictureLabelObject>();
    if (!object)
        return;
    if (PictureProperty* record = object->kindProperty()) {
        oldPath_.reset();
        // One of the two old forms is saved, depending on the kind: the path for a path-only
        // picture, the pixels for the others.
        if (keepsPath(record->imageSource))
            oldPath_.assign(object->imagePath.get());
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0, width = 0, height = 0;
        oldImage_.reset();
        // The kind is tested first so that getImageData is not asked, and does not log an error,
        // for a path-only picture. If it fails for lack of pixels, oldImage_ stays null and undo
        // restores an empty picture.
        if (!keepsPath(record->imageSource) && object->getImageData(&data, &size, &width, &height) == 0) {
            oldImage_.reset(new (std::nothrow) PictureImageBlock());
            // Without memory to hold the old pixels the change is not applied at all, since it
            // could not be undone.
            if (!oldImage_) {
                refresh(object);
                return;
            }
            oldImage_->width = width;
            oldImage_->height = height;
            // getImageData lends the object's own buffer, which apply is about to replace or free,
            // so the bytes are copied out here.
            oldImage_->bytes.assign(data, data + size);
        }
        oldKind_ = record->imageSource;
        apply(object, newKind_, newImage_.get(), newPath_);
    }
    refresh(object);
}

void CCmdChangePictureContents::Undo() {
    if (auto* object = targetAs<PictureLabelObject>()) {
        // Takes the same path as a forward change, with the old kind choosing whether oldPath_ or
        // oldImage_ is put back.
        apply(object, oldKind_, oldImage_.get(), oldPath_);
        refresh(object);
    }
}

void CCmdChangePictureContents::Redo() {
    if (auto* object = targetAs<PictureLabelObject>()) {
        apply(object, newKind_, newImage_.get(), newPath_);
        refresh(object);
    }
}

CCmdChangeFrameContents::CCmdChangeFrameContents(EditDocument* document, LabelObject* object,
                                                 const char16_t* frameName)
    : CCommand(object), document_(document), nameA_(frameName) {}

void CCmdChangeFrameContents::apply(const OwnedWideString& name) {
    auto* frame = targetAs<FrameLabelObject>();
    if (!frame)
        return;
    if (DecoProperty* record = frame->kindProperty()) {
        record->frameName.assign(name.get());
        document_->SetModifiedFlag(true);
    }
    // The drawing is updated after the name is stored, and also when there was no record to store
    // it in.
    if (CWinLabelObject* drawing = CWinLabelObject::from(frame))
        drawing->UpdateContents();
}

void CCmdChangeFrameContents::Execute() {
    auto* frame = targetAs<FrameLabelObject>();
    if (!frame)
        return;
    if (DecoProperty* record = frame->kindProperty()) {
        nameB_.assign(record->frameName.get());
        document_->SetModifiedFlag(true);
    }
    if (CWinLabelObject* drawing = CWinLabelObject::from(frame))
        drawing->UpdateContents();
}

void CCmdChangeFrameContents::Undo() {
    apply(nameB_);
}

void CCmdChangeFrameContents::Redo() {
    apply(nameA_);
}

// ---- default text object

CCmdDefaultText::CCmdDefaultText(EditDocument* document, const GUID& objectId)
    : document_(document), new_(objectId), old_(objectId) {}

// The default text object is held by its identifier and not by a reference, so this command does
// not keep the object itself alive.
void CCmdDefaultText::apply(const GUID& id) {
    Label* label = currentLabel();
    if (!label)
        return;
    label->defaultTextObject = id;
    document_->UpdateObjectList();
    document_->SetModifiedFlag(true);
}

void CCmdDefaultText::Execute() {
    if (Label* label = currentLabel()) {
        // Read before apply overwrites it. Until then old_ equals the new identifier, because the
        // constructor has no label to ask.
        old_ = label->defaultTextObject;
        apply(new_);
    }
}

void CCmdDefaultText::Undo() {
    apply(old_);
}

void CCmdDefaultText::Redo() {
    apply(new_);
}
