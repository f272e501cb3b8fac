// The object tree: creation through the creation table, anchor corners, the group operations (add, insert,
// delete, group, ungroup, order) as tables of scripts, id lists, counters and reference ownership.

#include "LabelModelTestSupport.h"
#include "Models/core/Label/LabelObject/KbxFrameLabelObject.h"
#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "Models/core/Label/LabelObject/KbxRootLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace labeltest;

namespace {

// Children by their one-letter names; a group is written as its children in brackets.
std::string describe(const GroupLabelObject& group) {
    // The inserted brackets show nesting, not names: a group's own name is left out, and a child
    // without a name leaves no trace. The cast to char limits the test names to ASCII.
    std::string out;
    for (const auto& child : group.objects()) {
        if (auto* inner = dynamic_cast<const GroupLabelObject*>(child.get()))
            out.append("(").append(describe(*inner)).append(")");
        else
            for (char16_t c : child->name.view())
                out.push_back(static_cast<char>(c));
    }
    return out;
}

class LabelObjectTreeTest : public LabelModelTest {
protected:
    // A root holding text objects named by the letters of names.
    RefPtr<RootLabelObject> rootOf(const char* names) {
        RefPtr<LabelObject> made = makeObject(LabelObjectKind::Root, u"Root");
        // share takes a reference of its own, so the root lives on when made goes out of scope at
        // the end of the function.
        auto root = RefPtr<RootLabelObject>::share(dynamic_cast<RootLabelObject*>(made.get()));
        for (const char* n = names; *n; ++n) {
            const char16_t name[2] = {static_cast<char16_t>(*n), 0};
            RefPtr<LabelObject> child = makeObject(LabelObjectKind::Text, name);
            // Adding with counting raises the text counter once per letter. The local reference
            // ends with each pass, which leaves the root as the sole owner of its children.
            root->addObject(child.get(), true);
        }
        return root;
    }

    // The first object named letter, searched through groups.
    static LabelObject* find(const GroupLabelObject& group, char letter) {
        // Goes depth first and tests a child before entering it. The pointer returned is borrowed
        // from the tree, and null means that no object has that name.
        for (const auto& child : group.objects()) {
            if (child->name.view() == std::u16string(1, static_cast<char16_t>(letter)))
                return child.get();
            if (auto* inner = dynamic_cast<const GroupLabelObject*>(child.get()))
                if (LabelObject* found = find(*inner, letter))
                    return found;
        }
        return nullptr;
    }

    // Runs a script of operations separated by ';' and returns the last result:
    //   g LETTERS   group the named direct children    u      ungroup the first child group
    //   m I D       moveObjectOrder(I, D)              c F T  changeObjectOrder(F, T)
    //   d LETTER    deleteObject(its id)               r I    removeObjectAt(I)
    //   i I LETTER  insert a new object at I
    std::uint32_t run(GroupLabelObject& root, const std::string& script) {
        // Each operation overwrites result, so an earlier failure in a script is not reported; the
        // expected tree has to reveal it.
        std::uint32_t result = 0;
        std::stringstream ops(script);
        std::string op;
        while (std::getline(ops, op, ';')) {
            std::stringstream in(op);
            char code = 0;
            in >> code;
            if (code == 'g') {
                std::string letters;
                in >> letters;
                // Keeps the order of the letters, which decides the order inside the new group. "g
                // " with no letters gives an empty selection, and a letter that is not found
                // enters it as null.
                std::vector<LabelObject*> selection;
                for (char l : letters)
                    selection.push_back(find(root, l));
                result = root.groupObjects(selection, nullptr);
            } else if (code == 'u') {
                for (const auto& child : root.objects()) {
                    if (child->getObjectKind() == LabelObjectKind::Group) {
                        root.ungroupObject(child.get());
                        // Ungrouping changes the list this loop runs over, so the loop must end
                        // here.
                        break;
                    }
                }
                result = 0;
            } else if (code == 'm' || code == 'c') {
                // For m the second number is a direction, for c it is the target index; both take
                // the source index first.
                int a = 0, b = 0;
                in >> a >> b;
                result = code == 'm' ? root.moveObjectOrder(static_cast<std::int16_t>(a), b)
                                     : root.changeObjectOrder(static_cast<std::int16_t>(a),
                                                              static_cast<std::int16_t>(b));
            } else if (code == 'd') {
                char l = 0;
                in >> l;
                // find also looks into groups, while deleteObject on the root is expected to
                // refuse anything below its direct children. That is how "g ab;d a" comes to hand
                // over a real id and still gets 0x1000.
                LabelObject* target = find(root, l);
                result = root.deleteObject(target ? target->id : GUID{});
            } else if (code == 'r') {
                int i = 0;
                in >> i;
                result = root.removeObjectAt(static_cast<std::int16_t>(i));
            } else if (code == 'i') {
                int i = 0;
                char l = 0;
                in >> i >> l;
                const char16_t name[2] = {static_cast<char16_t>(l), 0};
                RefPtr<LabelObject> made = makeObject(LabelObjectKind::Text, name);
                // Inserted without counting. The local reference ends here, so after a refused
                // insert the new object is simply gone.
                result = root.insertObject(made.get(), static_cast<std::int16_t>(i), false);
            }
        }
        return result;
    }
};

struct TreeRow {
    const char* source;
    const char* start;
    const char* script;
    const char* expected;
    std::uint32_t lastResult;
};

// The new group stands where the last selected child stood, less the selected ones before it: in
// abcde d is at 3, b goes away in front of it, and the group lands at 2, giving ac(bd)e.
// Ungrouping puts the children in the group's place and does not restore their old positions,
// hence acbde. Moves that lead nowhere return 0, whereas a bad index for removing or inserting
// returns 0x1000.
const TreeRow kTreeRows[] = {
    {"worked example: group 2nd and 4th of five", "abcde", "g bd", "ac(bd)e", 0},
    {"worked example: ungroup that group", "abcde", "g bd;u", "acbde", 0},
    {"group in selection order, not list order", "abcde", "g db", "ac(db)e", 0},
    {"group then group again nests", "abcd", "g ab;g c", "(ab)(c)d", 0},
    {"direction 1 on the last child: nothing", "abc", "m 2 1", "abc", 0},
    {"direction 2 on the first child: nothing", "abc", "m 0 2", "abc", 0},
    {"direction 1 swaps with the next", "abc", "m 0 1", "bac", 0},
    {"direction 2 swaps with the previous", "abc", "m 2 2", "acb", 0},
    {"worked example: direction 3 at 0 moves to the end", "abc", "m 0 3", "bca", 0},
    {"worked example: direction 4 at 2 moves to the start", "abc", "m 2 4", "cab", 0},
    {"direction 3 on the last child: nothing", "abc", "m 2 3", "abc", 0},
    {"unknown direction: nothing", "abc", "m 1 5", "abc", 0},
    {"negative index: nothing", "abc", "m -1 1", "abc", 0},
    {"worked example: change order 0 to 2", "abc", "c 0 2", "bca", 0},
    {"change order 2 to 0", "abc", "c 2 0", "cab", 0},
    {"change order past the end stops at the end", "abc", "c 0 9", "bca", 0},
    {"delete by id", "abc", "d b", "ac", 0},
    {"worked example: a grandchild's id is not found", "abc", "g ab;d a", "(ab)c", 0x1000},
    {"remove at the last index", "abc", "r 2", "ab", 0},
    {"remove outside the list fails", "abc", "r 3", "abc", 0x1000},
    {"insert at the count appends", "abc", "i 3 x", "abcx", 0},
    {"insert at 0", "abc", "i 0 x", "xabc", 0},
    {"insert past the count fails", "abc", "i 4 x", "abc", 0x1000},
    {"mended: a selection naming one object twice is refused", "abc", "g aa", "abc", 0x1000},
    {"mended: an empty selection is refused", "abc", "g ", "abc", 0x1000},
    {"ungroup with no group does nothing", "abc", "u", "abc", 0},
};

TEST_F(LabelObjectTreeTest, OperationsAsScripts) {
    for (std::size_t i = 0; i < std::size(kTreeRows); ++i) {
        const TreeRow& row = kTreeRows[i];
        // A new root for each row, so that no script starts from the outcome of the one before.
        RefPtr<RootLabelObject> root = rootOf(row.start);
        EXPECT_EQ(run(*root, row.script), row.lastResult) << "row " << i << " (" << row.source << ")";
        EXPECT_EQ(describe(*root), row.expected) << "row " << i << " (" << row.source << ")";
    }
}

TEST_F(LabelObjectTreeTest, GroupingSpansTheBoundingBoxAndHoldsTheOnlyReference) {
    RefPtr<RootLabelObject> root = rootOf("a");
    RefPtr<LabelObject> b = LabelObjectDidovav::objectCreate({10, 20}, {15, 25}, u"b", nullptr, 1);
    // The corners are given from bottom right to top left, so this box spans x 30 to 40 and y 8 to
    // 48. Together with b, x 10 to 15 and y 20 to 25, the group must span x 10 to 40 and y 8 to
    // 48, which is 30 wide and 40 high.
    RefPtr<LabelObject> d = LabelObjectDidovav::objectCreate({40, 48}, {30, 8}, u"d", nullptr, 1);
    root->addObject(b.get(), true);
    root->addObject(d.get(), true);
    // Read before grouping so that the check below is on the difference and not on an absolute
    // count.
    const std::uint32_t groupsBefore = objectSequenceCounters[11];

    RefPtr<GroupLabelObject> group;
    ASSERT_EQ(root->groupObjects({b.get(), d.get()}, &group), 0u);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->property->x, 10.0f);
    EXPECT_EQ(group->property->y, 8.0f);
    EXPECT_EQ(group->width, 30.0f);
    EXPECT_EQ(group->height, 40.0f);
    EXPECT_EQ(group->anchorCorner, 1);
    EXPECT_EQ(objectSequenceCounters[11], groupsBefore + 1) << "the group is inserted with counting";
    EXPECT_EQ(group->refCount(), 2u) << "the root and our out reference";
    EXPECT_EQ(b->refCount(), 2u) << "the new group and our local reference; the root let go";

    // The root gives up its reference to the group here and takes the children back itself, so our
    // out reference becomes the last one. If the group's references were not released with it, the
    // counts below would be 3.
    root->ungroupObject(group.get());
    group.reset(); // the last reference to the group: it is destroyed with its own references
    EXPECT_EQ(describe(*root), "abd");
    EXPECT_EQ(b->refCount(), 2u) << "the root and our local reference";
    EXPECT_EQ(d->refCount(), 2u);
}

TEST_F(LabelObjectTreeTest, GroupingRefusesObjectsOutsideTheDirectChildren) {
    RefPtr<RootLabelObject> root = rootOf("ab");
    RefPtr<LabelObject> stranger = makeObject(1, u"z");
    // One valid child and one stranger: the selection is refused as a whole, a stays where it was,
    // and the stranger gains no reference.
    EXPECT_EQ(root->groupObjects({root->objectAt(0), stranger.get()}, nullptr), 0x1000u);
    EXPECT_EQ(describe(*root), "ab");
    EXPECT_EQ(stranger->refCount(), 1u);
}

TEST_F(LabelObjectTreeTest, AGroupTakesNeitherItselfNorAnyGroupAroundIt) {
    // outer holds middle, which holds inner: putting inner's ancestors (or inner) into inner makes a cycle.
    RefPtr<LabelObject> inner = makeObject(LabelObjectKind::Group, u"i");
    RefPtr<LabelObject> middle = makeObject(LabelObjectKind::Group, u"m");
    RefPtr<LabelObject> outer = makeObject(LabelObjectKind::Group, u"o");
    auto& innerGroup = dynamic_cast<GroupLabelObject&>(*inner);
    auto& middleGroup = dynamic_cast<GroupLabelObject&>(*middle);
    auto& outerGroup = dynamic_cast<GroupLabelObject&>(*outer);
    // Built without counting, so the group counter is still 0 when the refused calls below ask for
    // counting.
    ASSERT_EQ(middleGroup.addObject(inner.get(), false), 0u);
    ASSERT_EQ(outerGroup.addObject(middle.get(), false), 0u);
    // Each row would close a ring of references, in which no group could ever reach a count of
    // zero and a walk through the children would not end.
    const struct {
        const char* source;
        GroupLabelObject* into;
        LabelObject* object;
    } rows[] = {
        {"a group into itself", &innerGroup, inner.get()},
        {"its parent", &innerGroup, middle.get()},
        {"its grandparent", &innerGroup, outer.get()},
        {"the parent into itself", &middleGroup, middle.get()},
        {"the grandparent into the parent", &middleGroup, outer.get()},
    };
    // Both ways into a group are tried with counting on; otherwise the counter check after the
    // loop would prove nothing.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].into->addObject(rows[i].object, true), 0x1000u)
            << "row " << i << " " << rows[i].source;
        EXPECT_EQ(rows[i].into->insertObject(rows[i].object, 0, true), 0x1000u)
            << "row " << i << " " << rows[i].source;
    }
    EXPECT_EQ(innerGroup.objectCount(), 0u);
    EXPECT_EQ(middleGroup.objectCount(), 1u);
    EXPECT_EQ(outerGroup.objectCount(), 1u);
    EXPECT_EQ(objectSequenceCounters[LabelObjectKind::Group], 0u) << "refused objects are not counted";
    // Outer was offered to two groups, twice each, and must not have kept a reference from any of
    // these attempts.
    EXPECT_EQ(outer->refCount(), 1u);
    // A group beside it, or a descendant into an ancestor's sibling, is fine.
    RefPtr<LabelObject> other = makeObject(LabelObjectKind::Group, u"x");
    EXPECT_EQ(innerGroup.addObject(other.get(), false), 0u);
    EXPECT_EQ(outerGroup.insertObject(other.get(), 0, false), 0u) << "a shared child, not a cycle";
}

struct CornerRow {
    const char* source;
    LabelPoint first, second;
    float x, y, width, height;
    std::int32_t corner;
};

// The box takes the smaller x and y and the absolute distances: (10,20) to (4,5) gives 4, 5, 6,
// 15. The corner tells where the first point lies: 1 at the smaller x and y, 2 at the larger x, 3
// at the larger y, 4 at the larger of both. Equal points count as 1.
const CornerRow kCornerRows[] = {
    {"worked example: (10,20) to (4,5)", {10, 20}, {4, 5}, 4, 5, 6, 15, 4},
    {"worked example: (4,5) to (10,20)", {4, 5}, {10, 20}, 4, 5, 6, 15, 1},
    {"worked example: (10,5) to (4,20)", {10, 5}, {4, 20}, 4, 5, 6, 15, 2},
    {"worked example: (4,20) to (10,5)", {4, 20}, {10, 5}, 4, 5, 6, 15, 3},
    {"worked example: a point to itself", {7, 7}, {7, 7}, 7, 7, 0, 0, 1},
};

TEST_F(LabelObjectTreeTest, CreationPlacesTheBoxAndTheAnchorCorner) {
    for (std::size_t i = 0; i < std::size(kCornerRows); ++i) {
        const CornerRow& row = kCornerRows[i];
        RefPtr<LabelObject> object =
            LabelObjectDidovav::objectCreate(row.first, row.second, nullptr, nullptr, 5);
        ASSERT_TRUE(object) << "row " << i;
        EXPECT_EQ(object->property->x, row.x) << "row " << i << " (" << row.source << ")";
        EXPECT_EQ(object->property->y, row.y) << "row " << i << " (" << row.source << ")";
        EXPECT_EQ(object->width, row.width) << "row " << i << " (" << row.source << ")";
        EXPECT_EQ(object->height, row.height) << "row " << i << " (" << row.source << ")";
        EXPECT_EQ(object->anchorCorner, row.corner) << "row " << i << " (" << row.source << ")";
        EXPECT_TRUE(object->name.isNull()) << "row " << i << ": a null name stays null";
        EXPECT_EQ(object->refCount(), 1u) << "row " << i;
    }
}

TEST_F(LabelObjectTreeTest, CreationTableFillsEmptyEntriesAndRefusesKindsWithoutClass) {
    for (std::int32_t kind : {0, 8, 9, 12, -1})
        EXPECT_FALSE(makeObject(kind)) << "kind " << kind;
    // Kind 8 was refused just above, and the refusal must not have put anything in its entry.
    EXPECT_EQ(ObjectDidovavTable[8], nullptr);
    // The entry has to be empty before the first object of kind 5 is made, or the check that
    // creation fills it would pass without showing anything.
    ASSERT_EQ(ObjectDidovavTable[5], nullptr);
    RefPtr<LabelObject> frame = makeObject(5);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->getObjectKind(), 5);
    EXPECT_NE(ObjectDidovavTable[5], nullptr) << "worked example: the empty entry got the model's creator";
    for (std::int32_t kind : {1, 2, 3, 4, 6, 7, 10, 11}) {
        RefPtr<LabelObject> object = makeObject(kind);
        ASSERT_TRUE(object) << "kind " << kind;
        EXPECT_EQ(object->getObjectKind(), kind);
    }
}

// A drawing class as the application registers it: derived from the kind's model class.
class DrawnFrame : public FrameLabelObject {
public:
    // adopt takes over the reference that the new object starts with and does not add one. The
    // signature is that of a creation table entry, and the argument is not used.
    static RefPtr<LabelObject> create(const void*) { return RefPtr<LabelObject>::adopt(new DrawnFrame()); }
};

TEST_F(LabelObjectTreeTest, LoadingMakesObjectsThroughTheApplicationsCreators) {
    RefPtr<LabelObject> plain = makeObject(5);
    plain->property->x = 12.5f;
    const Bytes stored = storedForm(*plain);
    // Set after the object was made and stored by the model's own class, so a DrawnFrame can come
    // out only if loading looks up the table again.
    ObjectDidovavTable[5] = &DrawnFrame::create;
    RefPtr<LabelObject> loaded = loadFromMemory(stored);
    ASSERT_TRUE(loaded);
    EXPECT_NE(dynamic_cast<DrawnFrame*>(loaded.get()), nullptr);
    EXPECT_EQ(loaded->property->x, 12.5f);
}

TEST_F(LabelObjectTreeTest, LoadingRefusesACreatorThatMakesAnotherKind) {
    RefPtr<LabelObject> frame = makeObject(5);
    const Bytes stored = storedForm(*frame);
    // The stored form says kind 5, but this entry makes a text object. Loading must return nothing
    // here and not read a frame's data into an object of another class.
    ObjectDidovavTable[5] = &TextLabelObject::create;
    EXPECT_FALSE(loadFromMemory(stored));
}

TEST_F(LabelObjectTreeTest, NumbersComeFromTheKindCountersWhichCountingRaises) {
    objectSequenceCounters[1] = 3;
    // An empty root adds no text objects, so the counter keeps the 3 set above.
    RefPtr<RootLabelObject> root = rootOf("");
    RefPtr<LabelObject> text = makeObject(1, u"t");
    // Creation reads the counter without raising it; adding with counting is what raises it. Two
    // objects made before either is added would therefore carry the same number.
    EXPECT_EQ(text->objectNumber, 3u) << "worked example: counter at 3";
    root->addObject(text.get(), true);
    EXPECT_EQ(objectSequenceCounters[1], 4u);
    // The temporary holds the object until the end of this statement, by which time the root has
    // its own reference.
    root->addObject(makeObject(1).get(), false);
    EXPECT_EQ(objectSequenceCounters[1], 4u) << "no counting asked";
    root->insertObject(makeObject(6).get(), 0, true);
    EXPECT_EQ(objectSequenceCounters[6], 1u);
    EXPECT_EQ(root->addObject(nullptr, true), 0x1000u);
    EXPECT_EQ(root->insertObject(nullptr, 0, true), 0x1000u);
    EXPECT_EQ(root->addObject(root.get(), false), 0x1000u) << "mended: a group is never its own child";
    EXPECT_EQ(root->insertObject(root.get(), 0, false), 0x1000u);
}

TEST_F(LabelObjectTreeTest, IdListEntersGroupsInPlace) {
    RefPtr<RootLabelObject> root = rootOf("abcd");
    ASSERT_EQ(run(*root, "g bc"), 0u);
    auto* group = dynamic_cast<GroupLabelObject*>(root->objectAt(1));
    // Groups c inside the first group, so the tree is two levels deep and the list has to go down
    // more than once.
    ASSERT_EQ(group->groupObjects({group->objectAt(1)}, nullptr), 0u);
    ASSERT_EQ(describe(*root), "a(b(c))d");
    std::vector<LabelObject*> list;
    for (const auto& child : root->objects())
        list.push_back(child.get());
    std::vector<GUID> ids;
    ASSERT_EQ(GroupLabelObject::createObjectIdList(&ids, &list), 0u);
    // The tree holds six objects below the root, but the ids of the two groups are left out. The
    // four that remain follow the order of the letters as describe writes them.
    ASSERT_EQ(ids.size(), 4u);
    const char order[] = "abcd";
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(ids[i] == find(*root, order[i])->id) << "id " << i;
    EXPECT_EQ(GroupLabelObject::createObjectIdList(&ids, nullptr), 0x1000u);
}

TEST_F(LabelObjectTreeTest, GroupsSumTheirChildrensFieldLinks) {
    RefPtr<RootLabelObject> root = rootOf("");
    RefPtr<LabelObject> made = makeObject(1);
    auto* text = dynamic_cast<TextLabelObject*>(made.get());
    text->text.initialize(u"A\u00A0\u00ADB");
    root->addObject(text, false);
    RefPtr<LabelObject> second = makeObject(1);
    dynamic_cast<TextLabelObject*>(second.get())->text.initialize(u"\u00B6");
    root->addObject(second.get(), false);
    // The first text gives 2, since U+00AD is counted too, and the second gives 1 for U+00B6.
    EXPECT_EQ(root->getFieldLinkCount(), 3u);
    EXPECT_FALSE(root->hasFieldLink()) << "no attribute record marks a link, no postal link";
    // One child with a link is enough for the whole tree; the first text still has none.
    dynamic_cast<TextLabelObject*>(second.get())->kindProperty()->postalFieldLink.assign(u"FLD03");
    EXPECT_TRUE(root->hasFieldLink());
}

TEST_F(LabelObjectTreeTest, ObjectsWithoutUserDefaultsHaveNoPropertyButStayStorable) {
    defaults.hasKindDefaults = false;
    RefPtr<LabelObject> text = makeObject(1, u"t");
    EXPECT_EQ(text->property, nullptr);
    // Starts at a value other than 0, so that the check for 0 shows that storing really reported
    // success.
    std::uint32_t result = 1;
    const Bytes stored = storedForm(*text, &result);
    ASSERT_EQ(result, 0u);
    RefPtr<LabelObject> loaded = loadFromMemory(stored);
    ASSERT_TRUE(loaded);
    // Storing and loading does not bring the null property back: the loaded object has a property
    // with default values, so code working on loaded texts finds one even where the stored object
    // had none.
    ASSERT_NE(dynamic_cast<TextProperty*>(loaded->property.get()), nullptr);
    EXPECT_TRUE(loaded->property->equals(TextProperty()));
}

} // namespace
