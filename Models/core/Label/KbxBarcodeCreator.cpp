#include "Models/core/Label/KbxBarcodeCreator.h"

#include "Models/Common/KbxBarcodeDidovav.h"
#include "Models/core/Label/LabelObject/KbxBarcodeBuildValues.h"

namespace kbxmodel {

std::uint32_t createBarcodeWithDidovav(const BarcodeBuildValues& values,
                                       std::unique_ptr<platform::BarcodePicture>* metafile,
                                       std::int32_t width, std::int32_t height, std::int32_t* barcodeWidth,
                                       std::int32_t* barcodeHeight) {
    BarcodeDidovav creator;
    creator.text = values.text;
    creator.barcodeType = values.barcodeType;
    creator.fontHeight = values.fontHeight;
    creator.fontName = values.fontName;
    creator.ratio = values.ratio;
    creator.printText = values.printText;
    creator.textAlignment = values.textAlignment;
    if (values.has2DSettings) {
        creator.mode2D = values.mode2D;
        creator.security2D = values.security2D;
        creator.maxiServiceClass = values.maxiServiceClass;
        creator.maxiCountryCode = values.maxiCountryCode;
        creator.maxiPostalCode = values.maxiPostalCode;
    }
    if (values.dpi > 0)
        creator.dpi = values.dpi;
    return static_cast<std::uint32_t>(
        creator.createBarcodeData(metafile, width, height, barcodeWidth, barcodeHeight));
}

} // namespace kbxmodel
