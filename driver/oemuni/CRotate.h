#pragma once
// The 180-degree turn of a finished page: its image, data area and image rectangles.

#include "platform/printdriver/EngineObjects.h"

namespace oemuni {

class COemPDEV;

class CRotate {
public:
    CRotate(PDEVOBJ pdevobj, COemPDEV& pdev) : pdevobj_(pdevobj), pdev_(pdev) {}
    virtual ~CRotate() = default;

    BOOL RotateImage();
    BOOL RotateImageRect();

private:
    PDEVOBJ pdevobj_;
    COemPDEV& pdev_;
};

} // namespace oemuni
