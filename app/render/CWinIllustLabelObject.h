#pragma once
// CWinIllustLabelObject: the drawable line, rectangle or ellipse. Rectangles and ellipses are stroked inside
// their box; a line runs between two opposite corners of its box, chosen by the anchor corner, keeps its
// slope (lineAngle), shows two end handles and is hit along the segment only.

#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "app/render/CWinLabelObject.h"

class CWinIllustLabelObject : public IllustLabelObject, public CWinLabelObject {
public:
    static constexpr COLORREF kHandleColour = 0x10C810;

    explicit CWinIllustLabelObject(const std::int32_t* shape = nullptr);
    // The creation argument is an optional const std::int32_t* shape.
    static RefPtr<LabelObject> create(const void* creationArgument);

    int IsLine() override { return shape() == kLine ? 1 : 0; }
    int Refresh() override;
    int UpdateContents() override;
    void SetSize(float w, float h, float s) override;
    void SetRotation(int degrees) override;
    int HitTest(POINT point, float s) override;
    void DrawSelectionFrame(CDC* dc, float s) override;
    void GetHandleRects(std::array<RECT, 8>& out, float s) override;
    void DrawSelf(CDC* dc, float s) override;

    // The pen width in points of a width code (0 to 10, clamped).
    static double lineWidthPoints(int code);
    // p turned about c by theta radians, rounded as the drawing code rounds turned end points.
    static POINT RotatePoint(POINT p, POINT c, double theta);
    // True when each segment's end points lie strictly on opposite sides of the other's line.
    static bool SegmentsCross(POINT a0, POINT a1, POINT b0, POINT b1);

    // Direction of the line in radians, as last set by SetSize.
    double lineAngle = 0;

private:
    int anchor() const;
    double angleOfBox() const;
    void AdjustLineBox();
    // The segment of a line at scale s, start at the anchor corner.
    void segment(float s, POINT& start, POINT& end);
};
