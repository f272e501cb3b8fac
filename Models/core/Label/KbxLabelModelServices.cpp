#include "Models/core/Label/KbxLabelModelServices.h"

#include "Models/core/Label/KbxBarcodeCreator.h"
#include "Models/core/Label/KbxLabel.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"

namespace {
// Constant-initialized, so that providers installed while the program starts find them ready.
const UserDefaultPropertySource* defaultsSource = nullptr;
kbxmodel::UserDefaultsProvider defaultsProvider = nullptr;
kbxmodel::CoordinateResolutionFunction resolutionSource = nullptr;
BarcodeCreatorFunction barcodeCreator = &kbxmodel::createBarcodeWithDidovav;
} // namespace

namespace kbxmodel {

void setUserDefaultPropertySource(const UserDefaultPropertySource* source) {
    defaultsSource = source;
}

void setUserDefaultsProvider(UserDefaultsProvider provider) {
    defaultsProvider = provider;
}

const UserDefaultPropertySource* userDefaultPropertySource() {
    if (defaultsSource)
        return defaultsSource;
    return defaultsProvider ? defaultsProvider() : nullptr;
}

void setCoordinateResolutionSource(CoordinateResolutionFunction source) {
    resolutionSource = source;
}

std::int32_t currentCoordinateResolution() {
    return resolutionSource ? resolutionSource() : Label::kNewCoordinateResolution;
}

void setBarcodeCreator(BarcodeCreatorFunction creator) {
    barcodeCreator = creator;
}

std::uint32_t createBarcodeData(const BarcodeBuildValues& values,
                                std::unique_ptr<platform::BarcodePicture>* metafile, std::int32_t width,
                                std::int32_t height, std::int32_t* barcodeWidth,
                                std::int32_t* barcodeHeight) {
    if (!barcodeCreator) {
        KBX_LOG_ERR(u"[4000] Failed to Create Barcode", u"No Barcode Creator", kbx::kResultFailure);
        return kbx::kResultFailure;
    }
    return barcodeCreator(values, metafile, width, height, barcodeWidth, barcodeHeight);
}

} // namespace kbxmodel
