/*
 * Keeps a group's box and its members in step while the group is moved, resized or turned. Refresh
 * records each member's rectangle in the unturned group, together with the group's size. From then
 * on SetPosition, SetSize and SetRotation change the box, LayoutMembers derives the members from
 * the records, and FixGroupSize fits the box to what resulted. A recorded size of zero turns
 * layout off, and a raised updating counter keeps SetPosition and SetSize from starting it.
 * Drawing, printing and data calls are passed on to the members.
 */
#include "app/render/CWinGroupLabelObject.h"

#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"

#include <algorithm>
#include <limits>

namespace {

bool quarterTurn(int r) {
    return r == 90 || r == 270;
}

} // namespace

CWinGroupLabelObject::CWinGroupLabelObject(const std::vector<LabelObject*>* children)
    : GroupLabelObject(children), CWinLabelObject(this) {}

// The argument must point to a vector of LabelObject pointers; the cast cannot check this.
RefPtr<LabelObject> CWinGroupLabelObject::create(const void* creationArgument) {
    return createObjectLogged<CWinGroupLabelObject>(
        __FILE_NAME__, __LINE__, static_cast<const std::vector<LabelObject*>*>(creationArgument));
}

// Children without a drawing side are skipped, but the index handed on is still the child's own
// position, so it matches memberRects.
template <typename F> void CWinGroupLabelObject::forEachMember(F f) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (CWinLabelObject* member = CWinLabelObject::from(children_[i].get()))
            f(*member, i);
}

CWinGroupLabelObject::Box CWinGroupLabelObject::GetMemberBounds() {
    constexpr float big = std::numeric_limits<float>::max();
    float left = big, top = big, right = -big, bottom = -big;
    forEachMember([&](CWinLabelObject& m, std::size_t) {
        FloatPair p, z;
        m.GetPosition(p, 1.0f);
        m.GetSize(z, 1.0f);
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x + z.x);
        bottom = std::max(bottom, p.y + z.y);
    });
    return {left, top, right - left, bottom - top};
}

void CWinGroupLabelObject::fitToMembers() {
    const Box b = GetMemberBounds();
    ++updating;
    CWinLabelObject::SetPosition(b.x, b.y, 1.0f);
    CWinLabelObject::SetSize(b.w, b.h, 1.0f);
    --updating;
    // The scale factors in LayoutMembers are measured against these sizes, so from here a box of
    // exactly this size means scale 1.
    recordedWidth = b.w;
    recordedHeight = b.h;
}

void CWinGroupLabelObject::unturnBox(int rotation) {
    // Set directly and not through SetRotation, which would turn the members as well.
    if (property)
        property->rotation = 0;
    if (quarterTurn(rotation)) {
        FloatPair p, z;
        GetPosition(p, 1.0f);
        GetSize(z, 1.0f);
        // Swaps the sides about the centre. A 40 x 100 box at (0, 0) becomes 100 x 40 at (-30,
        // 30), and its centre stays at (20, 50).
        CWinLabelObject::SetPosition(p.x + (z.x - z.y) / 2, p.y + (z.y - z.x) / 2, 1.0f);
        CWinLabelObject::SetSize(z.y, z.x, 1.0f);
    }
    // Layout is off until fitToMembers records a new size, which is why Refresh calls it after
    // each unturning.
    recordedWidth = recordedHeight = 0;
}

// Offsets are counted from the group's corner, so the box must already fit the members; Refresh
// calls fitToMembers first.
void CWinGroupLabelObject::recordMembers(bool refreshAndSelect) {
    FloatPair g;
    GetPosition(g, 1.0f);
    memberRects.clear();
    // Indexed by member position, so that a member without a drawing side keeps the others aligned.
    memberRects.resize(children_.size());
    forEachMember([&](CWinLabelObject& m, std::size_t i) {
        FloatPair p, z;
        m.GetPosition(p, 1.0f);
        m.GetSize(z, 1.0f);
        memberRects[i] = {p.x - g.x, p.y - g.y, z.x, z.y};
        if (refreshAndSelect) {
            m.Refresh();
            m.SetSelected(1);
        }
    });
}

// Can be repeated on a turned group without changing its angle. With the group and a member at 90,
// SetRotation(270) brings the member to 360 % 360 = 0, the upright layout is recorded, and
// SetRotation(90) turns both back.
int CWinGroupLabelObject::Refresh() {
    fitToMembers();
    const int r = GetRotation();
    if (r != 0) {
        unturnBox(r);
        fitToMembers();
    }
    recordMembers(true);
    if (r != 0) {
        // The members are recorded as they stand; turning them back by the rest of a full turn gives the
        // unturned frame, recorded once more, and then the group is turned to r again.
        ++updating;
        SetRotation(360 - r);
        --updating;
        unturnBox(GetRotation());
        fitToMembers();
        // The members were refreshed and selected in the first pass; only their rectangles are
        // new.
        recordMembers(false);
        ++updating;
        SetRotation(r);
        --updating;
    }
    return 1;
}

void CWinGroupLabelObject::SetPosition(float x, float y, float s) {
    CWinLabelObject::SetPosition(x, y, s);
    // Before the first recording there is nothing to lay out from, so only the box moves.
    if (!updating && recordedWidth != 0 && recordedHeight != 0) {
        LayoutMembers();
        FixGroupSize();
    }
}

void CWinGroupLabelObject::SetSize(float w, float h, float s) {
    CWinLabelObject::SetSize(w, h, s);
    if (!updating && recordedWidth != 0 && recordedHeight != 0) {
        LayoutMembers();
        FixGroupSize();
    }
}

void CWinGroupLabelObject::SetRotation(int degrees) {
    const int old = GetRotation();
    // Any move or resize of this group during the base call leaves the members alone. They are
    // laid out once, below, after their own angles have been changed.
    ++updating;
    CWinLabelObject::SetRotation(degrees);
    --updating;
    if (degrees != old) {
        // The turn is relative and kept from being negative: from 270 to 90 it is 180, and a
        // member at 270 goes to 450 % 360 = 90.
        int turn = degrees - old;
        if (turn < 0)
            turn += 360;
        forEachMember(
            [&](CWinLabelObject& m, std::size_t) { m.SetRotation((m.GetRotation() + turn) % 360); });
    }
    LayoutMembers();
    FixGroupSize();
}

// Width and height are minimised separately and may come from different members. Nested groups
// answer for their own members; both results are 0 when no member counts.
void CWinGroupLabelObject::GetMinMemberSize(float* width, float* height) {
    float mw = 0, mh = 0;
    bool any = false;
    const auto take = [&](float w, float h) {
        mw = any ? std::min(mw, w) : w;
        mh = any ? std::min(mh, h) : h;
        any = true;
    };
    forEachMember([&](CWinLabelObject& m, std::size_t i) {
        if (auto* group = dynamic_cast<CWinGroupLabelObject*>(&m)) {
            float w = 0, h = 0;
            group->GetMinMemberSize(&w, &h);
            if (w != 0 && h != 0)
                take(w, h);
        } else if (i < memberRects.size()) {
            // Raising small members to the limit keeps a line of zero width from giving a zero
            // minimum, and keeps GetMinScale from exceeding 1.
            take(std::max(memberRects[i].width, kMinMemberSize),
                 std::max(memberRects[i].height, kMinMemberSize));
        }
    });
    *width = mw;
    *height = mh;
}

// Gives the smallest factors at which the smallest member still has the minimum size: with a limit
// of 10, a member 40 wide allows 0.25. Zero means no lower bound.
void CWinGroupLabelObject::GetMinScale(float* x, float* y) {
    float mw = 0, mh = 0;
    GetMinMemberSize(&mw, &mh);
    if (mw != 0 && mh != 0) {
        mw = kMinMemberSize / mw;
        mh = kMinMemberSize / mh;
    }
    *x = mw;
    *y = mh;
}

// Works from the recorded rectangles and not from the members' present places, so rounding does
// not build up over repeated moves.
void CWinGroupLabelObject::LayoutMembers() {
    if (recordedWidth == 0 || recordedHeight == 0)
        return;
    FloatPair p, z;
    GetPosition(p, 1.0f);
    GetSize(z, 1.0f);
    const float X = p.x, Y = p.y, W = z.x, H = z.y;
    const int r = GetRotation();
    const float unturnedW = quarterTurn(r) ? H : W, unturnedH = quarterTurn(r) ? W : H;
    float minX = 0, minY = 0;
    GetMinScale(&minX, &minY);
    // The records are unturned, so the box is unturned before comparing. Recorded as 100 x 50 and
    // now 100 x 200 at 90 degrees, the group counts as 200 x 100, and both factors are 2.
    const float sx = std::max(unturnedW / recordedWidth, minX);
    const float sy = std::max(unturnedH / recordedHeight, minY);
    edgeFix = 0;
    forEachMember([&](CWinLabelObject& m, std::size_t i) {
        if (i >= memberRects.size())
            return;
        const MemberRect& rec = memberRects[i];
        const float rx = rec.x * sx, ry = rec.y * sy, rw = rec.width * sx, rh = rec.height * sy;
        float x = 0, y = 0;
        // Continuing that example, a member recorded at (10, 5) with size 20 x 10 scales to (20,
        // 10) and 40 x 20. At 90 degrees it goes to X + 10, Y + 200 - 20 - 40 = Y + 140, and its
        // sides are swapped to 20 x 40.
        switch (r) {
        case 0:
            x = X + rx, y = Y + ry;
            break;
        case 90:
            x = X + ry, y = Y + H - rx - rw;
            break;
        case 180:
            x = X + W - rx - rw, y = Y + H - ry - rh;
            break;
        case 270:
            x = X + W - ry - rh, y = Y + rx;
            break;
        default:
            break;
        }
        const auto* illust = dynamic_cast<const IllustLabelObject*>(m.model());
        if (illust && illust->shape() == 1) {
            // A line on the right or bottom edge would lie outside the box it defines.
            if (rw == 0 && x == X + W) {
                x -= 1;
                edgeFix = 1;
            }
            if (rh == 0 && y == Y + H) {
                y -= 1;
                edgeFix = 2;
            }
        }
        m.SetPosition(x, y, 1.0f);
        if (quarterTurn(r))
            m.SetSize(rh, rw, 1.0f);
        else
            m.SetSize(rw, rh, 1.0f);
    });
}

// Needed after each layout, since the minimum scale can leave members larger than the requested
// box.
void CWinGroupLabelObject::FixGroupSize() {
    Box b = GetMemberBounds();
    if (children_.empty())
        return;
    // The unit a line was moved in by is given back, unless another member already reaches that edge:
    // adding it then would grow the group by one unit at every move.
    FloatPair p;
    GetPosition(p, 1.0f);
    // In a group 100 wide, a line moved in to 99 leaves bounds of 99, so one unit is added. If
    // another member reaches 100, nothing is.
    if (edgeFix == 1 && b.x + b.w < p.x + width)
        b.w += 1;
    if (edgeFix == 2 && b.y + b.h < p.y + height)
        b.h += 1;
    if (b.w != width || b.h != height) {
        // Written to the fields directly, because SetSize would start another layout.
        width = b.w;
        height = b.h;
    }
}

void CWinGroupLabelObject::DrawSelf(CDC* dc, float s) {
    // Members are drawn in child order, so later ones lie on top.
    forEachMember([&](CWinLabelObject& m, std::size_t) { m.Draw(dc, s); });
}

// All members are prepared even after one reports a non-zero status; the last such status is
// returned.
int CWinGroupLabelObject::PrepareForPrint() {
    int result = 0;
    forEachMember([&](CWinLabelObject& m, std::size_t) {
        if (const int v = m.PrepareForPrint())
            result = v;
    });
    return result;
}

int CWinGroupLabelObject::EndPrint() {
    int result = 0;
    // Unlike PrepareForPrint, this returns the last member's result, zero or not.
    forEachMember([&](CWinLabelObject& m, std::size_t) { result = m.EndPrint(); });
    return result;
}

int CWinGroupLabelObject::ApplyRecord(int recordIndex) {
    int result = 0;
    forEachMember([&](CWinLabelObject& m, std::size_t) {
        if (const int v = m.ApplyRecord(recordIndex))
            result = v;
    });
    return result;
}

int CWinGroupLabelObject::HasSerialNumber() {
    int result = 0;
    forEachMember([&](CWinLabelObject& m, std::size_t) {
        // Once one member has answered non-zero, the rest are not asked.
        if (result == 0)
            result = m.HasSerialNumber();
    });
    return result;
}

int CWinGroupLabelObject::GetFieldLinkCount() {
    int sum = 0;
    forEachMember([&](CWinLabelObject& m, std::size_t) { sum += m.GetFieldLinkCount(); });
    return sum;
}

int CWinGroupLabelObject::HasFieldLinks() {
    int any = 0;
    // Reduces each count to 0 or 1, so the result is a flag and not a number of links.
    forEachMember([&](CWinLabelObject& m, std::size_t) { any |= m.GetFieldLinkCount() != 0; });
    return any;
}

Database* CWinGroupLabelObject::SetDataSource(Database* source) {
    // The members get the source first; the value returned is the base class's for the group
    // itself.
    forEachMember([&](CWinLabelObject& m, std::size_t) { m.SetDataSource(source); });
    return CWinLabelObject::SetDataSource(source);
}
