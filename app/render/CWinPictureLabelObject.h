#pragma once
// CWinPictureLabelObject: the drawable picture. The printer prints only black and white, so the object draws
// a 1-bit rendition prepared at the current drawing scale (gray, resized to the drawn size, brightened,
// the user's brightness and contrast, binarized), turned by the rotation and clipped to the box, with an
// optional black border. The image comes from a linked file, a clip-art file or the object's own gray pixels.

#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "app/render/CWinLabelObject.h"
#include "app/render/UImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CWinPictureLabelObject : public PictureLabelObject, public CWinLabelObject {
public:
    // Image files larger than this are not read.
    static constexpr std::uintmax_t kMaxImageFileBytes = 64u << 20;
    // Fixed brightening of every prepared image.
    static constexpr std::int16_t kBrightnessOffset = 10;

    CWinPictureLabelObject();
    static RefPtr<LabelObject> create(const void* creationArgument);

    int Refresh() override { return UpdateContents(); }
    int UpdateContents() override;
    void SetSize(float w, float h, float s) override;
    void SetRotation(int degrees) override;
    void DrawSelf(CDC* dc, float s) override;

    // The size in device pixels at preparedScale at which an iw x ih image is drawn.
    void GetDrawnSize(int* width, int* height);

    // The prepared 1-bit image (null until a preparation found an image).
    std::unique_ptr<CBitmap> image;
    float preparedScale = 1.0f;

private:
    struct Gray {
        int width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
    };
    bool sourceImage(Gray& out);
    static bool loadImageFile(const std::u16string& windowsPath, Gray& out);
};
