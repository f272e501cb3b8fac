#pragma once
// Reading barcodes back from rendered canvases with zxing-cpp, in any orientation.

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QImage>

#include <string>

namespace drawtest {

// The text of the barcode found in the image, or "" when none is read.
inline std::string readBarcode(const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result =
        ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                            ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                           hints);
    return result.isValid() ? result.text() : std::string();
}

} // namespace drawtest
