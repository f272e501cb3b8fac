// The drawable group: member layout on move, resize and turn, the minimum member size, the line on an
// edge, and the operations passed on to the members.

#include "Models/core/Label/KbxProperty.h"
#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "app/render/CWinGroupLabelObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A shape member that answers the print and data operations with fixed values.
class Shape : public IllustLabelObject, public CWinLabelObject {
public:
    // IllustLabelObject comes first in the base list, so it is already constructed when this is
    // handed to CWinLabelObject.
    explicit Shape(std::int32_t shape) : IllustLabelObject(&shape), CWinLabelObject(this) {
        property = std::make_unique<IllustProperty>();
    }
    void DrawSelf(CDC*, float) override {}
    int IsLine() override { return shape() == 1; }
    int PrepareForPrint() override { return prepare; }
    int EndPrint() override { return end; }
    int ApplyRecord(int) override { return apply; }
    int HasSerialNumber() override { return serial; }
    int GetFieldLinkCount() override { return links; }
    // All zero by default, so the layout tests can ignore them; OperationsPassedToMembers writes
    // them directly before it asks the group.
    int prepare = 0, end = 0, apply = 0, serial = 0, links = 0;
};

struct Rect {
    float x, y, w, h;
};

RefPtr<Shape> shape(Rect r, std::int32_t kind = 2) {
    auto s = RefPtr<Shape>::adopt(new Shape(kind));
    s->SetPosition(r.x, r.y, 1);
    s->SetSize(r.w, r.h, 1);
    return s;
}

// The members are held here beside the group so that a test can look at one after acting on the
// group. The group is declared last and is therefore released first.
struct Built {
    std::vector<RefPtr<Shape>> members;
    RefPtr<CWinGroupLabelObject> group;
};

// Only the last member takes lastKind; the others are of kind 2. Passing 1 makes the last one a
// line, because Shape::IsLine compares with 1. An empty list gives a group without members.
Built build(const std::vector<Rect>& rects, std::int32_t lastKind = 2) {
    Built b;
    std::vector<LabelObject*> raw;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        b.members.push_back(shape(rects[i], i + 1 == rects.size() ? lastKind : 2));
        raw.push_back(b.members.back().get());
    }
    // raw ends with this function while the group is used long after it, so the group must not
    // depend on the vector itself, only on the objects in it.
    b.group = RefPtr<CWinGroupLabelObject>::adopt(new CWinGroupLabelObject(&raw));
    b.group->Refresh();
    return b;
}

Rect boxOf(CWinLabelObject& o) {
    FloatPair p, z;
    o.GetPosition(p, 1);
    o.GetSize(z, 1);
    return {p.x, p.y, z.x, z.y};
}

// The tolerance absorbs float rounding in expected values such as 40 * 28 / 30.f; a shift of one
// unit still fails.
void expectRect(const Rect& got, const Rect& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.w, want.w, 1e-3) << what;
    EXPECT_NEAR(got.h, want.h, 1e-3) << what;
}

TEST(GroupDrawing, LayoutOfMembers) {
    enum class Act { None, Resize, Rotate };
    struct Row {
        const char* name;
        std::vector<Rect> members;
        std::int32_t lastKind;
        Act act;
        float w, h; // resize to, or (degrees, 0) for a turn
        // In the order of members. The checking loop runs over this list, so a new row needs one
        // entry for each member.
        std::vector<Rect> placed;
        Rect group;
        // Expected of the members; the group's own rotation is not compared here.
        int rotation;
    };
    // Resizing uses one factor for all members. 100 to 200 wide gives 2, so x 60 becomes 120. 100
    // to 50 would shrink the 30 wide member to 15, so the factor stops at 28 / 30 and the group
    // ends 93.33 wide instead of 50. A member already under 28, such as the 10 wide one, allows no
    // shrinking at all. A line that would land on the far edge is set one unit inside it: 199
    // instead of 200, 39 instead of 40.
    const std::vector<Row> rows = {
        {"box is the members' bounds",
         {{0, 0, 50, 20}, {60, 0, 40, 20}},
         2,
         Act::None,
         0,
         0,
         {{0, 0, 50, 20}, {60, 0, 40, 20}},
         {0, 0, 100, 20},
         0},
        {"wider group scales members",
         {{0, 0, 50, 20}, {60, 0, 40, 20}},
         2,
         Act::Resize,
         200,
         20,
         {{0, 0, 100, 20}, {120, 0, 80, 20}},
         {0, 0, 200, 20},
         0},
        {"a 30 wide member stops at 28",
         {{0, 0, 30, 20}, {40, 0, 60, 20}},
         2,
         Act::Resize,
         50,
         20,
         {{0, 0, 28, 20}, {40 * 28 / 30.f, 0, 56, 20}},
         {0, 0, 100 * 28 / 30.f, 20},
         0},
        {"a 10 wide member keeps the width",
         {{0, 0, 10, 20}, {20, 0, 80, 20}},
         2,
         Act::Resize,
         50,
         20,
         {{0, 0, 10, 20}, {20, 0, 80, 20}},
         {0, 0, 100, 20},
         0},
        {"a quarter turn",
         {{0, 0, 50, 20}, {60, 0, 40, 20}},
         2,
         Act::Rotate,
         90,
         0,
         {{40, 10, 20, 50}, {40, -40, 20, 40}},
         {40, -40, 20, 100},
         90},
        {"a half turn",
         {{0, 0, 50, 20}, {60, 0, 40, 20}},
         2,
         Act::Rotate,
         180,
         0,
         {{50, 0, 50, 20}, {0, 0, 40, 20}},
         {0, 0, 100, 20},
         180},
        {"a vertical line on the right edge",
         {{0, 0, 50, 20}, {100, 0, 0, 20}},
         1,
         Act::Resize,
         200,
         20,
         {{0, 0, 100, 20}, {199, 0, 0, 20}},
         {0, 0, 200, 20},
         0},
        {"a horizontal line on the bottom edge",
         {{0, 0, 50, 20}, {0, 20, 50, 0}},
         1,
         Act::Resize,
         50,
         40,
         {{0, 0, 50, 40}, {0, 39, 50, 0}},
         {0, 0, 50, 40},
         0},
    };
    for (const Row& row : rows) {
        Built b = build(row.members, row.lastKind);
        // A turn goes round the centre of the group, anticlockwise on the screen. The 100 x 20 box
        // has its centre at (50, 10), so after 90 degrees it is 20 x 100 at (40, -40): the left
        // member ends at the bottom, the right one at the top. After 180 degrees the box is the
        // same and the members have changed sides.
        if (row.act == Act::Resize)
            b.group->SetSize(row.w, row.h, 1);
        else if (row.act == Act::Rotate)
            b.group->SetRotation(int(row.w));
        for (std::size_t i = 0; i < row.placed.size(); ++i) {
            expectRect(boxOf(*b.members[i]), row.placed[i], row.name);
            EXPECT_EQ(b.members[i]->GetRotation(), row.rotation) << row.name;
        }
        expectRect(boxOf(*b.group), row.group, row.name);
    }
}

TEST(GroupDrawing, LineOnTheEdgeBesideAnotherMemberDoesNotGrowTheGroup) {
    Built b = build({{0, 0, 50, 20}, {0, 20, 50, 0}}, 1);
    // The line is laid out one unit inside the bottom edge: the group at y 2 ends at 22, so the
    // line sits at 21. If that unit were taken off again at every move, the line would creep
    // upwards; if the edge were measured from the line, the height of 20 would change.
    for (int i = 0; i < 3; ++i)
        b.group->SetPosition(0, float(i), 1);
    expectRect(boxOf(*b.group), {0, 2, 50, 20}, "after three moves");
    expectRect(boxOf(*b.members[1]), {0, 21, 50, 0}, "line kept inside");
}

TEST(GroupDrawing, ScalingTwiceDoesNotAccumulate) {
    // Both members stay wider than 28 throughout, so the minimum size plays no part. The factor
    // 1.37 gives widths that are not whole, 33 to 45.21 for example, and a layout computed from
    // the previous result instead of the recorded one could drift over the 100 resizes.
    Built b = build({{0, 0, 33, 20}, {40, 0, 67, 20}});
    for (int i = 0; i < 50; ++i) {
        b.group->SetSize(107 * 1.37f, 20, 1);
        b.group->SetSize(107, 20, 1);
    }
    expectRect(boxOf(*b.members[1]), {40, 0, 67, 20}, "after resizing back and forth");
}

TEST(GroupDrawing, RefreshOfATurnedGroupRecordsTheUnturnedFrame) {
    Built b = build({{0, 0, 50, 20}, {60, 0, 40, 20}});
    b.group->SetRotation(90);
    // Taken after the turn, so these are the turned boxes that Refresh has to leave alone.
    const Rect before0 = boxOf(*b.members[0]), before1 = boxOf(*b.members[1]);
    b.group->Refresh();
    // Stops the test here if the count is wrong, since r[0] and r[1] are read next.
    ASSERT_EQ(b.group->memberRects.size(), 2u);
    const auto& r = b.group->memberRects;
    // The first member now stands at {40, 10, 20, 50}, yet its record has to be the box it would
    // have at rotation 0. Recording the turned box would make the next SetRotation turn it a
    // second time.
    expectRect({r[0].x, r[0].y, r[0].width, r[0].height}, {0, 0, 50, 20}, "first record");
    expectRect({r[1].x, r[1].y, r[1].width, r[1].height}, {60, 0, 40, 20}, "second record");
    expectRect(boxOf(*b.members[0]), before0, "first member stays");
    expectRect(boxOf(*b.members[1]), before1, "second member stays");
    EXPECT_EQ(b.group->GetRotation(), 90);
    EXPECT_EQ(b.members[0]->GetRotation(), 90);
    // Turning back from the refreshed group restores the first layout.
    b.group->SetRotation(0);
    expectRect(boxOf(*b.members[0]), {0, 0, 50, 20}, "turned back");
    expectRect(boxOf(*b.members[1]), {60, 0, 40, 20}, "turned back");
}

TEST(GroupDrawing, MovingMovesMembers) {
    Built b = build({{10, 5, 50, 20}, {70, 5, 40, 20}});
    // The group's corner goes from (10, 5) to (110, 205), and the members shift by the same (100,
    // 200), keeping their distance of 60.
    b.group->SetPosition(110, 205, 1);
    expectRect(boxOf(*b.members[0]), {110, 205, 50, 20}, "first");
    expectRect(boxOf(*b.members[1]), {170, 205, 40, 20}, "second");
    // The scale of the interface divides as for every object.
    b.group->SetPosition(20, 10, 2);
    expectRect(boxOf(*b.members[0]), {10, 5, 50, 20}, "at scale 2");
}

TEST(GroupDrawing, OperationsPassedToMembers) {
    Built empty = build({});
    EXPECT_EQ(empty.group->GetFieldLinkCount(), 0);
    EXPECT_EQ(empty.group->HasFieldLinks(), 0);
    EXPECT_EQ(empty.group->PrepareForPrint(), 0);
    EXPECT_EQ(empty.group->EndPrint(), 0);
    EXPECT_EQ(empty.group->ApplyRecord(0), 0);
    EXPECT_EQ(empty.group->HasSerialNumber(), 0);

    // The values are chosen to tell similar rules apart. EndPrint has to give 0 although an
    // earlier member answers 4, and PrepareForPrint has to give 5 although the last member answers
    // 0. HasFieldLinks gives 1, not the sum of 5.
    Built b = build({{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}});
    auto& m = b.members;
    m[0]->prepare = 5, m[1]->prepare = 0, m[2]->prepare = 0; // last non-zero
    m[0]->end = 3, m[1]->end = 4, m[2]->end = 0;             // the last member's
    m[0]->apply = 0, m[1]->apply = 7, m[2]->apply = 0;       // last non-zero
    m[0]->serial = 0, m[1]->serial = 2, m[2]->serial = 9;    // first non-zero
    m[0]->links = 2, m[1]->links = 0, m[2]->links = 3;       // sum
    EXPECT_EQ(b.group->PrepareForPrint(), 5);
    EXPECT_EQ(b.group->EndPrint(), 0);
    EXPECT_EQ(b.group->ApplyRecord(1), 7);
    EXPECT_EQ(b.group->HasSerialNumber(), 2);
    EXPECT_EQ(b.group->GetFieldLinkCount(), 5);
    EXPECT_EQ(b.group->HasFieldLinks(), 1);
}

TEST(GroupDrawing, RefreshSelectsMembers) {
    Built b = build({{0, 0, 10, 10}, {20, 0, 10, 10}});
    // Nothing here calls SetSelected; the selection comes from the Refresh inside build.
    EXPECT_EQ(b.members[0]->IsSelected(), 1);
    EXPECT_EQ(b.members[1]->IsSelected(), 1);
}

} // namespace
