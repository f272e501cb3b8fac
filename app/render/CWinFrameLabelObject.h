#pragma once
// CWinFrameLabelObject: the drawable decoration frame. Its package is composed into four 1-bit border bands
// at 300 dpi (top, left, right, bottom), kept with the object and drawn into its rectangle at any zoom and in
// four rotations. The inside is never painted, so objects beneath stay visible.

#include "Models/Common/KbxImageProcessor.h"
#include "Models/core/Label/LabelObject/KbxFrameLabelObject.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/UImage.h"

#include <memory>
#include <string>
#include <vector>

struct FrameBandBitmap {
    std::unique_ptr<CBitmap> bitmap; // 1-bit; null for a display rectangle
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Composes the package at packagePath into gray bands for a width x height frame at 300 dpi, in the order
// top, left, right, bottom; an empty list when the package cannot be had.
using FrameBandComposer = std::vector<KBXGrayImagePtr> (*)(const std::u16string& packagePath, int width,
                                                           int height);
// The decoration package loader's composition (what frames use unless another composer is set).
std::vector<KBXGrayImagePtr> composeDecorationBands(const std::u16string& packagePath, int width, int height);
// Null: frames compose to nothing.
void setFrameBandComposer(FrameBandComposer composer);

class CWinFrameLabelObject : public FrameLabelObject, public CWinLabelObject {
public:
    static constexpr int kMinimumBandPixels = 10;

    CWinFrameLabelObject();
    ~CWinFrameLabelObject() override;
    static RefPtr<LabelObject> create(const void* creationArgument);

    int Refresh() override { return UpdateContents(); }
    void SetSize(float w, float h, float s) override;
    int UpdateContents() override;
    void DrawSelf(CDC* dc, float s) override;

    // Label units to pixels at 300 dpi, as the bands are built.
    static int to300(float labelUnits) { return int(labelUnits / 96.0f * 300.0f); }

    std::vector<std::unique_ptr<FrameBandBitmap>> bands;
    std::vector<std::unique_ptr<FrameBandBitmap>> displayRects;
};
