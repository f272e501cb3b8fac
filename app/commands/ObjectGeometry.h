#pragma once
// The geometry of an object and of everything below it, as stored (position, turn, size, anchor corner) and
// as the drawing side keeps it (a group's member records, a line's slope). Undoing a move, resize or turn
// puts it back exactly: turning a group back or moving it by the opposite amount recomputes its members in
// floating point and would leave them a rounding away from where they were.

#include "Models/Common/CRefObject.h"
#include "app/render/CWinGroupLabelObject.h"

#include <cstdint>
#include <vector>

class LabelObject;

class ObjectGeometry {
public:
    ObjectGeometry() = default;
    // The object's subtree as it is now.
    explicit ObjectGeometry(LabelObject* object);

    bool empty() const { return entries_.empty(); }
    // Writes the recorded geometry back and rebuilds each object's drawing data.
    void restore() const;

private:
    struct Entry {
        RefPtr<LabelObject> object;
        bool hasProperty = false;
        float x = 0, y = 0;
        std::int32_t rotation = 0;
        float width = 0, height = 0;
        std::int32_t anchorCorner = 1;
        std::vector<CWinGroupLabelObject::MemberRect> memberRects;
        float recordedWidth = 0, recordedHeight = 0;
        double lineAngle = 0;
    };
    void record(LabelObject* object);
    static void write(const Entry& entry);

    std::vector<Entry> entries_; // the object first, then its members depth first
};
