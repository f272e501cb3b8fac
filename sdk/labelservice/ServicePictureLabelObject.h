#pragma once
// The rendering service's picture object: it draws only images stored in the label (or handed in by a
// request); pictures linked to an image file or a named clip art are not read, so they are not drawn.

#include "app/render/CWinPictureLabelObject.h"

#include <string>

class ServicePictureLabelObject : public CWinPictureLabelObject {
public:
    static RefPtr<LabelObject> create(const void* creationArgument);

    int UpdateContents() override;
    // Stores the image file's pixels as the picture's gray image; 0, or non-zero when it cannot be loaded.
    // A linked or named clip-art picture keeps its contents and reports success.
    int ReplaceImageData(const std::u16string& path);

private:
    bool linked() const;
};
