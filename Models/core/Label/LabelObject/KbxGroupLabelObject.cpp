/*
 * Keeps an ordered list of counted references and carries out the edits on it: adding, removing,
 * reordering, grouping and ungrouping. Storing recurses through the tree: serialize writes the
 * head, a child count and then the children, and loadSerializeData reads them back through
 * LabelObject::deserialize, which returns here for nested groups. storedSize follows the same path
 * and must change together with serialize. The edits act on direct children, and addObject and
 * insertObject refuse an object that would close a cycle, since the recursive walks have no other
 * end.
 */
#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"

#include <algorithm>
#include <limits>

namespace {
constexpr std::uint32_t kLogGroupFailed = 0x20001040;

// Nesting of the group being written: data deeper than loading accepts is never written.
thread_local std::uint32_t writeNesting = 0;

// Whether group is object itself or lies anywhere inside it: adding object to group would make a cycle, which
// would never end being stored, drawn or released.
bool wouldContainItself(const GroupLabelObject& group, const LabelObject& object) {
    if (&object == &group)
        return true;
    const auto* outer = dynamic_cast<const GroupLabelObject*>(&object);
    if (!outer)
        return false;
    // The walk keeps its own stack instead of recursing, and compares addresses, not ids. It ends
    // because the existing tree has no cycle.
    std::vector<const GroupLabelObject*> pending{outer};
    while (!pending.empty()) {
        const GroupLabelObject* current = pending.back();
        pending.pop_back();
        for (const auto& child : current->objects()) {
            if (child.get() == &group)
                return true;
            if (const auto* inner = dynamic_cast<const GroupLabelObject*>(child.get()))
                pending.push_back(inner);
        }
    }
    return false;
}
} // namespace

// The number is read from the group counter without raising it; the counter goes up when the group
// is added somewhere with countObjects set.
GroupLabelObject::GroupLabelObject(const std::vector<LabelObject*>* children) {
    property = std::make_unique<CommonProperty>();
    objectNumber = objectSequenceCounters[LabelObjectKind::Group];
    if (children) {
        children_.reserve(children->size());
        // Null entries are dropped here, addObject and insertObject refuse null, and loading stops
        // on a null child. The other methods therefore use children_ entries without a null check.
        for (LabelObject* child : *children) {
            if (child)
                children_.push_back(RefPtr<LabelObject>::share(child));
        }
    }
}

GroupLabelObject::~GroupLabelObject() = default;

// The argument must be null or point to a std::vector<LabelObject*>; the cast from void* cannot
// check this.
RefPtr<LabelObject> GroupLabelObject::create(const void* creationArgument) {
    return createObjectLogged<GroupLabelObject>(
        __FILE_NAME__, __LINE__, static_cast<const std::vector<LabelObject*>*>(creationArgument));
}

void GroupLabelObject::dump() {
    for (const auto& child : children_) {
        if (child->getObjectKind() == LabelObjectKind::Group)
            child->dump();
    }
}

bool GroupLabelObject::hasFieldLink() const {
    if (!labelDatabaseExists())
        return false;
    return std::any_of(children_.begin(), children_.end(), [](const auto& c) { return c->hasFieldLink(); });
}

// A nested group answers with the total of its own children, so the sum covers the whole subtree.
std::uint16_t GroupLabelObject::getFieldLinkCount() const {
    if (!labelDatabaseExists())
        return 0;
    std::uint16_t count = 0;
    for (const auto& child : children_)
        count = static_cast<std::uint16_t>(count + child->getFieldLinkCount());
    return count;
}

// The 4 is the child count that serialize writes after the head; a group without children is its
// head plus 4 bytes.
std::uint64_t GroupLabelObject::storedSize() const {
    std::uint64_t size = 4 + headStoredSize();
    for (const auto& child : children_)
        size += child->storedSize();
    return size;
}

std::uint32_t GroupLabelObject::serialize(Serializer& writer) const {
    // This check comes before the increment, so the early return leaves writeNesting balanced. The
    // size check keeps the cast to a 32-bit count exact.
    if (writeNesting >= kMaxObjectNesting || children_.size() > std::numeric_limits<std::uint32_t>::max()) {
        KBX_LOG_OBJECT_WRITE_FAILED();
        return kbx::kResultFailure;
    }
    ++writeNesting;
    std::uint32_t result = serializeHead(writer, __FILE_NAME__);
    const auto count = static_cast<std::uint32_t>(children_.size());
    if (result == kbx::kResultOk && (result = writer.write(count)) != kbx::kResultOk)
        KBX_LOG_OBJECT_WRITE_FAILED();
    // The first failing child ends the loop rather than the method, so the decrement below still
    // runs. A missed decrement would make later writes on this thread start at a nesting above 0.
    for (std::size_t i = 0; result == kbx::kResultOk && i < children_.size(); ++i)
        result = children_[i]->serialize(writer);
    --writeNesting;
    return result;
}

std::uint32_t GroupLabelObject::loadSerializeData(Serializer& reader, bool countObjects) {
    std::uint32_t count = 0;
    std::uint32_t result = reader.read(count);
    // Every child takes at least the smallest stored object, so a count the data cannot hold is refused
    // before anything is made.
    if (result == kbx::kResultOk)
        result = reader.requireAvailable(std::uint64_t{count} * kSmallestStoredObject);
    if (result != kbx::kResultOk) {
        KBX_LOG_OBJECT_READ_FAILED();
        return result;
    }
    // Each child may itself be a group, in which case deserialize comes back to this method. The
    // list grows child by child, so those read before a failure are already in it.
    for (std::uint32_t i = 0; i < count; ++i) {
        RefPtr<LabelObject> child = LabelObject::deserialize(reader, nullptr, countObjects);
        if (!child) {
            KBX_LOG_OBJECT_READ_FAILED();
            return kbx::kResultFailure;
        }
        // Each group counts its direct children, and nested groups receive the same flag, so
        // everything below the outermost object is counted once. The outermost object is not
        // counted here.
        if (countObjects)
            countObjectOfKind(child->getObjectKind());
        children_.push_back(std::move(child));
    }
    return kbx::kResultOk;
}

std::uint32_t GroupLabelObject::addObject(LabelObject* object, bool countObjects) {
    if (!object || wouldContainItself(*this, *object)) {
        KBX_LOG_ERR(u"[1012] Failed to Add Group of Label Object", u"", kLogGroupFailed);
        return kbx::kResultFailure;
    }
    children_.push_back(RefPtr<LabelObject>::share(object));
    if (countObjects)
        countObjectOfKind(object->getObjectKind());
    return kbx::kResultOk;
}

std::uint32_t GroupLabelObject::insertObject(LabelObject* object, std::int16_t index, bool countObjects) {
    // An index equal to the number of children is allowed and appends: with 3 children, 0 to 3 are
    // valid here, but only 0 to 2 in removeObjectAt.
    if (!object || index < 0 || static_cast<std::size_t>(index) > children_.size() ||
        wouldContainItself(*this, *object)) {
        KBX_LOG_ERR(u"[1013] Failed to Insert Group of Label Object", u"", kLogGroupFailed);
        return kbx::kResultFailure;
    }
    children_.insert(children_.begin() + index, RefPtr<LabelObject>::share(object));
    if (countObjects)
        countObjectOfKind(object->getObjectKind());
    return kbx::kResultOk;
}

std::uint32_t GroupLabelObject::deleteObject(const GUID& objectId) {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->id == objectId)
            return removeObjectAt(static_cast<std::int16_t>(i));
    }
    KBX_LOG_ERR(u"[1014] Failed to Delete Group of Label Object", u"", kLogGroupFailed);
    return kbx::kResultFailure;
}

// Erasing drops this list's reference; the object lives on only if something else holds one, which
// is why ungroupObject takes its own first.
std::uint32_t GroupLabelObject::removeObjectAt(std::int16_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= children_.size()) {
        KBX_LOG_ERR(u"[1014] Failed to Delete Group of Label Object", u"", kLogGroupFailed);
        return kbx::kResultFailure;
    }
    children_.erase(children_.begin() + index);
    return kbx::kResultOk;
}

// Compares addresses and does not look into nested groups. Null gives -1, which lets groupObjects
// reject null entries of a selection.
std::int32_t GroupLabelObject::indexOf(const LabelObject* object) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == object)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::uint32_t GroupLabelObject::groupObjects(const std::vector<LabelObject*>& selection,
                                             RefPtr<GroupLabelObject>* newGroup) {
    // A selection that names something outside this group's direct children, or an object twice, would
    // leave objects in two places of the tree.
    bool valid = !selection.empty() && children_.size() < static_cast<std::size_t>(INT16_MAX);
    // The search covers only the entries before i, so finding nothing there means the object is
    // new. For a selection {A, A}, the second A is found at position 0 and the selection is
    // refused.
    for (std::size_t i = 0; valid && i < selection.size(); ++i) {
        valid = indexOf(selection[i]) >= 0 &&
                std::find(selection.begin(), selection.begin() + static_cast<std::ptrdiff_t>(i),
                          selection[i]) == selection.begin() + static_cast<std::ptrdiff_t>(i);
    }
    if (!valid) {
        KBX_LOG_ERR(u"[1015] Failed to Group Label Object", u"", kLogGroupFailed);
        return kbx::kResultFailure;
    }
    // The new group's box encloses the boxes of the selected children. Children at (10, 20) sized
    // 30 x 40 and at (50, 10) sized 20 x 20 give left 10, top 10, right 70, bottom 60.
    float left = std::numeric_limits<float>::max(), top = std::numeric_limits<float>::max();
    float right = 0, bottom = 0;
    std::int32_t insertAt = -1;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        LabelObject* child = children_[i].get();
        if (std::find(selection.begin(), selection.end(), child) == selection.end())
            continue;
        const float x = child->property ? child->property->x : 0.0f;
        const float y = child->property ? child->property->y : 0.0f;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + child->width);
        bottom = std::max(bottom, y + child->height);
        // The loop runs upwards, so the last value kept is the highest selected index, whatever
        // the order of the selection.
        insertAt = static_cast<std::int32_t>(i);
    }
    RefPtr<LabelObject> made = LabelObjectDidovav::objectCreate({left, top}, {right, bottom}, u"", &selection,
                                                                LabelObjectKind::Group);
    auto* group = dynamic_cast<GroupLabelObject*>(made.get());
    // The group goes in before the selected children come out, so a failure up to this point
    // leaves the list as it was. Only the new group is counted, because its children merely change
    // places.
    if (!group || insertObject(group, static_cast<std::int16_t>(insertAt), true) != kbx::kResultOk) {
        KBX_LOG_ERR(u"[1015] Failed to Group Label Object", u"", kLogGroupFailed);
        return kbx::kResultFailure;
    }
    if (newGroup)
        *newGroup = RefPtr<GroupLabelObject>::share(group);
    // Runs backwards so that an erase shifts only entries already visited. With A B C D and the
    // selection {A, C}, the group G is inserted at 2, giving A B G C D, and the erases leave B G
    // D.
    for (std::size_t i = children_.size(); i-- > 0;) {
        if (std::find(selection.begin(), selection.end(), children_[i].get()) != selection.end())
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return kbx::kResultOk;
}

void GroupLabelObject::ungroupObject(LabelObject* object) {
    auto* group = dynamic_cast<GroupLabelObject*>(object);
    // The cast also accepts classes derived from GroupLabelObject; the kind check leaves out those
    // that report another kind.
    if (!group || object->getObjectKind() != LabelObjectKind::Group)
        return;
    const std::int32_t at = indexOf(group);
    if (at < 0)
        return;
    // Our reference keeps the group alive until its children stand in its place.
    RefPtr<LabelObject> keep = RefPtr<LabelObject>::share(group);
    // Children go in right behind the group, and removing the group then moves them into its
    // place. With A G B and G holding x and y, at is 1, x goes to 2 and y to 3, and removing index
    // 1 leaves A x y B. Counting is off because the children are not new.
    std::int32_t insertAt = at + 1;
    for (const auto& child : group->objects()) {
        if (insertAt > INT16_MAX ||
            insertObject(child.get(), static_cast<std::int16_t>(insertAt), false) != 0)
            break;
        ++insertAt;
    }
    removeObjectAt(static_cast<std::int16_t>(at));
}

// Ids are appended and ids is not cleared first, which the recursion needs. For A, G(B, C), D it
// adds A, B, C, D; null entries and empty groups add nothing.
std::uint32_t GroupLabelObject::createObjectIdList(std::vector<GUID>* ids,
                                                   const std::vector<LabelObject*>* objects) {
    if (!ids || !objects) {
        KBX_LOG_ERR(u"[1011] Failed to Create Object ID List", u"", kLogGroupFailed);
        return kbx::kResultFailure;
    }
    for (LabelObject* object : *objects) {
        if (!object)
            continue;
        if (auto* group = dynamic_cast<GroupLabelObject*>(object)) {
            std::vector<LabelObject*> children;
            for (const auto& child : group->objects())
                children.push_back(child.get());
            createObjectIdList(ids, &children);
        } else {
            ids->push_back(object->id);
        }
    }
    return kbx::kResultOk;
}

// An index out of range, a child already at the edge in question and an unknown direction all
// change nothing and still return kResultOk.
std::uint32_t GroupLabelObject::moveObjectOrder(std::int16_t index, std::int32_t direction) {
    // Signed on purpose: for an empty list count - 2 is -2 and the range tests fail, where an
    // unsigned size would wrap to a huge number.
    const std::int32_t count = static_cast<std::int32_t>(children_.size());
    const std::int32_t i = index;
    const auto at = [this](std::int32_t n) { return children_.begin() + n; };
    switch (direction) {
    case 1:
        if (i >= 0 && i <= count - 2)
            std::iter_swap(at(i), at(i + 1));
        break;
    case 2:
        if (i >= 1 && i <= count - 1)
            std::iter_swap(at(i), at(i - 1));
        break;
    // Rotating keeps the order of the other children: with A B C D, index 1 gives A C D B.
    case 3:
        if (i >= 0 && i <= count - 2)
            std::rotate(at(i), at(i + 1), children_.end());
        break;
    // With A B C D, index 2 gives C A B D; the child at index 3 is outside the rotated range and
    // stays.
    case 4:
        if (i >= 1 && i <= count - 1)
            std::rotate(children_.begin(), at(i), at(i + 1));
        break;
    default:
        break;
    }
    return kbx::kResultOk;
}

// Moves the child one swap at a time, following it by index. From 0 to 2, A B C D becomes B A C D
// and then B C A D. A target past the end leaves the child last, since the remaining steps do
// nothing; equal indexes change nothing.
std::uint32_t GroupLabelObject::changeObjectOrder(std::int16_t from, std::int16_t to) {
    if (from < to) {
        for (std::int32_t i = from; i < to; ++i)
            moveObjectOrder(static_cast<std::int16_t>(i), 1);
    } else {
        for (std::int32_t i = from; i > to; --i)
            moveObjectOrder(static_cast<std::int16_t>(i), 2);
    }
    return kbx::kResultOk;
}
