/*
 * Takes a snapshot of an object's subtree and puts it back later. record() walks from the object
 * down into one flat list of entries, and restore() writes the list out, rebuilds the drawing data
 * and writes the list again. Each entry holds its own reference to its object, so restore() needs
 * no second walk of the tree.
 */
#include "app/commands/ObjectGeometry.h"

#include "app/render/CWinIllustLabelObject.h"

ObjectGeometry::ObjectGeometry(LabelObject* object) {
    if (object)
        record(object);
}

// The entry is pushed before the recursion, so a group G with members A and B gives G, A, B. The
// backward loop in restore() relies on this: it meets B, A, then G.
void ObjectGeometry::record(LabelObject* object) {
    Entry e;
    e.object = RefPtr<LabelObject>::share(object);
    if (const CommonProperty* p = object->property.get()) {
        e.hasProperty = true;
        e.x = p->x;
        e.y = p->y;
        e.rotation = p->rotation;
    }
    e.width = object->width;
    e.height = object->height;
    e.anchorCorner = object->anchorCorner;
    if (auto* group = dynamic_cast<CWinGroupLabelObject*>(object)) {
        e.memberRects = group->memberRects;
        e.recordedWidth = group->recordedWidth;
        e.recordedHeight = group->recordedHeight;
    }
    if (auto* line = dynamic_cast<CWinIllustLabelObject*>(object))
        e.lineAngle = line->lineAngle;
    entries_.push_back(std::move(e));
    if (auto* group = dynamic_cast<GroupLabelObject*>(object))
        for (const auto& child : group->objects())
            record(child.get());
}

// Position and turn are written only if the object had a property when recorded and has one now;
// the other values go back regardless.
void ObjectGeometry::write(const Entry& e) {
    LabelObject* object = e.object.get();
    if (CommonProperty* p = object->property.get(); p && e.hasProperty) {
        p->x = e.x;
        p->y = e.y;
        p->rotation = e.rotation;
    }
    object->width = e.width;
    object->height = e.height;
    object->anchorCorner = e.anchorCorner;
    if (auto* group = dynamic_cast<CWinGroupLabelObject*>(object)) {
        group->memberRects = e.memberRects;
        group->recordedWidth = e.recordedWidth;
        group->recordedHeight = e.recordedHeight;
    }
    if (auto* line = dynamic_cast<CWinIllustLabelObject*>(object))
        line->lineAngle = e.lineAngle;
}

void ObjectGeometry::restore() const {
    // All entries are written before the first rebuild, so that UpdateContents() starts from
    // recorded values throughout the subtree.
    for (const Entry& e : entries_)
        write(e);
    // Members first, as a group's drawing data is made from its members'. Rebuilding may fit a box again (a
    // line to its slope): the recorded values are written once more afterwards, so they stand exactly.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (CWinLabelObject* drawing = CWinLabelObject::from(it->object.get()))
            drawing->UpdateContents();
    for (const Entry& e : entries_)
        write(e);
}
