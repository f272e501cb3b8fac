#pragma once
// CWinGroupLabelObject: the drawable group. Its box is the bounding box of its members; moving, resizing or
// turning it moves, scales and turns the members. For that it keeps each member's rectangle relative to the
// group in the group's unturned frame, with the group size at which they were recorded, and always lays
// the members out from those records, so repeated resizing never accumulates rounding.

#include "Models/core/Label/LabelObject/KbxGroupLabelObject.h"
#include "app/render/CWinLabelObject.h"

#include <vector>

class CWinGroupLabelObject : public GroupLabelObject, public CWinLabelObject {
public:
    // A member's record: position relative to the group's top-left corner and size, unturned.
    struct MemberRect {
        float x = 0, y = 0, width = 0, height = 0;
    };
    // No member is made smaller than this by a shrinking group (label units).
    static constexpr float kMinMemberSize = 28.0f;

    explicit CWinGroupLabelObject(const std::vector<LabelObject*>* children = nullptr);
    static RefPtr<LabelObject> create(const void* creationArgument);

    int Refresh() override;
    void SetPosition(float x, float y, float s) override;
    void SetSize(float w, float h, float s) override;
    void SetRotation(int degrees) override;
    void DrawSelf(CDC* dc, float s) override;
    int PrepareForPrint() override;
    int EndPrint() override;
    int ApplyRecord(int recordIndex) override;
    int HasSerialNumber() override;
    int GetFieldLinkCount() override;
    int HasFieldLinks() override;
    Database* SetDataSource(Database* source) override;

    virtual void GetMinScale(float* x, float* y);
    virtual void GetMinMemberSize(float* width, float* height);

    float recordedWidth = 0, recordedHeight = 0;
    std::vector<MemberRect> memberRects;
    int updating = 0;
    int edgeFix = 0;

private:
    struct Box {
        float x, y, w, h;
    };
    Box GetMemberBounds();
    void LayoutMembers();
    void FixGroupSize();
    // Sets the box to the members' bounds and records that size.
    void fitToMembers();
    // Stores rotation 0 and, for a quarter turn, turns the box about its centre.
    void unturnBox(int rotation);
    void recordMembers(bool refreshAndSelect);
    template <typename F> void forEachMember(F f) const;
};
