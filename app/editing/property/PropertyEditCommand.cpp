/*
 * Applies the steps of a confirmed property dialog to their objects and makes the result undoable.
 * Callers queue property, rotation and move steps; the first Execute saves the state of the
 * objects involved, runs the steps in the order they were added and saves the state again. Undo
 * puts the first set of states back, and a later Execute puts the second set back instead of
 * running the steps again. The states hold copies of the properties, a group's members included,
 * so later edits of the live objects do not reach them.
 */
#include "app/editing/property/PropertyEditCommand.h"

#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "app/render/CWinGroupLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

ActiveEditDocumentProvider& provider() {
    static ActiveEditDocumentProvider installed;
    return installed;
}

template <typename R> std::unique_ptr<CommonProperty> cloneAs(const R& source) {
    std::unique_ptr<R> copy(new (std::nothrow) R());
    if (copy)
        copy->assign(source);
    return copy;
}

} // namespace

void setActiveEditDocumentProvider(ActiveEditDocumentProvider replacement) {
    provider() = std::move(replacement);
}

PropertyEditDocument* activeEditDocument() {
    return provider() ? provider()() : nullptr;
}

// Copies by the property's real type, since a copy as CommonProperty would lose the fields of the
// derived kinds. A kind without its own test here falls through to the last line and is saved with
// its common part only.
std::unique_ptr<CommonProperty> cloneProperty(const CommonProperty& source) {
    if (auto* p = dynamic_cast<const TextProperty*>(&source))
        return cloneAs(*p);
    if (auto* p = dynamic_cast<const BarcodeProperty*>(&source))
        return cloneAs(*p);
    if (auto* p = dynamic_cast<const DateTimeProperty*>(&source))
        return cloneAs(*p);
    if (auto* p = dynamic_cast<const AddressProperty*>(&source))
        return cloneAs(*p);
    if (auto* p = dynamic_cast<const PictureProperty*>(&source))
        return cloneAs(*p);
    if (auto* p = dynamic_cast<const IllustProperty*>(&source))
        return cloneAs(*p);
    if (auto* p = dynamic_cast<const DecoProperty*>(&source))
        return cloneAs(*p);
    return cloneAs(source);
}

struct PropertyEditCommand::ObjectState {
    RefPtr<LabelObject> object;
    std::unique_ptr<CommonProperty> property;
    float width = 0, height = 0;
    std::unique_ptr<KBXString> text;
    // A group's layout records and its members.
    float recordedWidth = 0, recordedHeight = 0;
    std::vector<CWinGroupLabelObject::MemberRect> memberRects;
    std::vector<std::unique_ptr<ObjectState>> members;

    // Recurses through nested groups, so a group's state holds a whole tree. Properties are
    // copied, while the object itself is shared and not duplicated.
    static std::unique_ptr<ObjectState> of(LabelObject* object) {
        auto state = std::make_unique<ObjectState>();
        state->object = RefPtr<LabelObject>::share(object);
        if (object->property)
            state->property = cloneProperty(*object->property);
        state->width = object->width;
        state->height = object->height;
        if (auto* text = dynamic_cast<TextLabelObject*>(object))
            state->text = std::make_unique<KBXString>(text->text);
        if (auto* group = dynamic_cast<CWinGroupLabelObject*>(object)) {
            state->recordedWidth = group->recordedWidth;
            state->recordedHeight = group->recordedHeight;
            state->memberRects = group->memberRects;
        }
        if (auto* group = dynamic_cast<GroupLabelObject*>(object))
            for (const RefPtr<LabelObject>& member : group->objects())
                if (member)
                    state->members.push_back(of(member.get()));
        return state;
    }

    // Assigns into the object's existing property instead of replacing it, so pointers to that
    // property stay valid.
    void putBack() const {
        LabelObject* o = object.get();
        if (o->property && property)
            o->property->assign(*property);
        o->width = width;
        o->height = height;
        // Members go first; the group's layout records are written after them, so the saved values
        // have the last word. The group itself then returns before the Refresh below.
        for (const auto& member : members)
            member->putBack();
        if (auto* group = dynamic_cast<CWinGroupLabelObject*>(o)) {
            group->recordedWidth = recordedWidth;
            group->recordedHeight = recordedHeight;
            group->memberRects = memberRects;
            return;
        }
        if (auto* t = dynamic_cast<TextLabelObject*>(o); t && text)
            t->text = *text;
        if (CWinLabelObject* drawing = CWinLabelObject::from(o))
            drawing->Refresh();
    }
};

PropertyEditCommand::PropertyEditCommand() = default;
PropertyEditCommand::~PropertyEditCommand() = default;

void PropertyEditCommand::addProperty(LabelObject* object, std::unique_ptr<CommonProperty> property,
                                      std::uint32_t textFontMask) {
    Step step;
    step.object = RefPtr<LabelObject>::share(object);
    step.property = std::move(property);
    step.textFontMask = textFontMask;
    steps_.push_back(std::move(step));
}

void PropertyEditCommand::addRotation(LabelObject* object, std::int32_t degrees) {
    Step step;
    step.object = RefPtr<LabelObject>::share(object);
    step.rotate = true;
    step.rotation = degrees;
    steps_.push_back(std::move(step));
}

void PropertyEditCommand::addMove(LabelObject* object, float x, float y) {
    Step step;
    step.object = RefPtr<LabelObject>::share(object);
    step.move = true;
    step.x = x;
    step.y = y;
    steps_.push_back(std::move(step));
}

void PropertyEditCommand::capture(std::vector<std::unique_ptr<ObjectState>>& states) const {
    states.clear();
    std::vector<LabelObject*> seen;
    for (const Step& step : steps_) {
        LabelObject* o = step.object.get();
        // One object can have several steps: a single selection may queue property, rotation and
        // move. It still gets one state, taken once.
        if (!o || std::find(seen.begin(), seen.end(), o) != seen.end())
            continue;
        seen.push_back(o);
        states.push_back(ObjectState::of(o));
    }
}

void PropertyEditCommand::restore(const std::vector<std::unique_ptr<ObjectState>>& states) {
    for (const auto& state : states)
        state->putBack();
}

void PropertyEditCommand::Execute(PropertyEditDocument& document) {
    if (executed_) {
        restore(after_);
        document.SetModifiedFlag();
        return;
    }
    // Stays set after Undo, which is how the next Execute knows that it is a redo.
    executed_ = true;
    capture(before_);
    for (const Step& step : steps_) {
        LabelObject* o = step.object.get();
        CWinLabelObject* drawing = CWinLabelObject::from(o);
        if (step.property && o->property) {
            o->property->assign(*step.property);
            auto* text = dynamic_cast<CWinTextLabelObject*>(o);
            // The mask holds only for this UpdateContents call and goes back to all ones
            // afterwards, so later updates of the text are not limited by this dialog.
            if (text)
                text->pendingFontMask = step.textFontMask;
            if (drawing)
                drawing->UpdateContents();
            if (text)
                text->pendingFontMask = 0xFFFFFFFF;
        }
        if (step.rotate && drawing) {
            drawing->SetRotation(step.rotation);
            document.MoveObjects(o, 1);
        }
        if (step.move && drawing) {
            drawing->SetPosition(step.x, step.y, 1.0f);
            document.MoveObjects(o, 1);
        }
    }
    // Taken after the steps, so that a redo also brings back sizes and texts that changed as a
    // result of them.
    capture(after_);
    document.SetModifiedFlag();
}

// Does nothing before the first Execute, when before_ is not yet filled.
void PropertyEditCommand::Undo(PropertyEditDocument& document) {
    if (!executed_)
        return;
    restore(before_);
    document.SetModifiedFlag();
}
