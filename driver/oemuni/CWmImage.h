#pragma once
// The image-file watermark: the file is turned to gray at the user's density once per page and drawn into
// every band (source AND destination) before the core dumps it.

#include "platform/printdriver/EngineObjects.h"

#include <QImage>

#include <string>

namespace oemuni {

class COemPDEV;
class DevmodeView;

class CWmImage {
public:
    CWmImage(PDEVOBJ pdevobj, COemPDEV& pdev) : pdevobj_(pdevobj), pdev_(pdev) {}
    virtual ~CWmImage() = default;

    BOOL InitWatermark(SURFOBJ* pso);
    BOOL DriverWatermarkProc(SURFOBJ* pso);
    bool prepared() const { return !prepared_.isNull(); }

private:
    // The gray image of the page's watermark file; FALSE for a file that cannot be read.
    BOOL prepare(const DevmodeView& dm, const std::u16string& path);

    PDEVOBJ pdevobj_;
    COemPDEV& pdev_;
    QImage prepared_; // RGB888 gray
};

} // namespace oemuni
