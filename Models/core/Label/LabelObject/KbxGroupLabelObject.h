#pragma once
// GroupLabelObject: an object that holds an ordered list of children, one reference to each. The list order
// is the order in which objects are stored and drawn. Its property record is a plain CommonProperty.

#include "Models/core/Label/LabelObject/KbxLabelObject.h"

#include <cstdint>
#include <vector>

class GroupLabelObject : public LabelObject {
public:
    // Holds a reference to each listed object, in list order.
    explicit GroupLabelObject(const std::vector<LabelObject*>* children = nullptr);
    ~GroupLabelObject() override;

    static RefPtr<LabelObject> create(const void* creationArgument);

    // Calls dump on the children that are groups.
    void dump() override;
    std::int32_t getObjectKind() const override { return LabelObjectKind::Group; }
    bool hasFieldLink() const override;
    std::uint16_t getFieldLinkCount() const override;
    std::uint32_t serialize(Serializer& writer) const override;
    std::uint64_t storedSize() const override;
    // The children: a count, then that many stored objects. Children loaded before a failure stay.
    std::uint32_t loadSerializeData(Serializer& reader, bool countObjects) override;

    const std::vector<RefPtr<LabelObject>>& objects() const { return children_; }
    std::size_t objectCount() const { return children_.size(); }
    LabelObject* objectAt(std::size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }

    // Appends the object and takes a reference to it; countObjects raises its kind's counter.
    std::uint32_t addObject(LabelObject* object, bool countObjects);
    // Inserts before the child at index (0 to the number of children; the number appends).
    std::uint32_t insertObject(LabelObject* object, std::int16_t index, bool countObjects);
    // Removes the first direct child with the id.
    std::uint32_t deleteObject(const GUID& objectId);
    std::uint32_t removeObjectAt(std::int16_t index);
    // Replaces the selected direct children by one new group holding them in selection order, standing where
    // the last selected child stood. Every selected object must be a distinct direct child.
    std::uint32_t groupObjects(const std::vector<LabelObject*>& selection,
                               RefPtr<GroupLabelObject>* newGroup);
    // Replaces a direct child group by its children; anything else is left alone.
    void ungroupObject(LabelObject* group);
    // The ids of every object of the list that is not a group, groups entered in place.
    static std::uint32_t createObjectIdList(std::vector<GUID>* ids, const std::vector<LabelObject*>* objects);
    // Direction 1 swaps with the next child, 2 with the previous, 3 moves to the end, 4 to the start.
    std::uint32_t moveObjectOrder(std::int16_t index, std::int32_t direction);
    std::uint32_t changeObjectOrder(std::int16_t from, std::int16_t to);

    // Index of the direct child, or -1.
    std::int32_t indexOf(const LabelObject* object) const;

protected:
    std::vector<RefPtr<LabelObject>> children_;
};
