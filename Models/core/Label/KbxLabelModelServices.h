#pragma once
// What the label objects ask of the managers around them, behind small seams that their owners install at
// start-up: the settings manager's user default properties, the current label's coordinate resolution (label
// manager) and the barcode creator. Nothing installed means no such manager.

#include <cstdint>
#include <memory>

class CommonProperty;
class LabelProperty;
class BarcodeBuildValues;
namespace platform {
class BarcodePicture;
}

// The settings manager's user default property records.
class UserDefaultPropertySource {
public:
    virtual ~UserDefaultPropertySource() = default;
    // The user default record of an object kind (an object of that kind's record class), or null.
    virtual const CommonProperty* userDefaultProperty(std::int32_t kind) const = 0;
    virtual const LabelProperty* userDefaultLabelProperty() const = 0;
};

// Turns gathered barcode values into a picture: BarcodeDidovav::createBarcodeData's contract.
using BarcodeCreatorFunction = std::uint32_t (*)(const BarcodeBuildValues& values,
                                                 std::unique_ptr<platform::BarcodePicture>* metafile,
                                                 std::int32_t width, std::int32_t height,
                                                 std::int32_t* barcodeWidth, std::int32_t* barcodeHeight);

namespace kbxmodel {

// Not owned; null: no settings manager.
void setUserDefaultPropertySource(const UserDefaultPropertySource* source);
const UserDefaultPropertySource* userDefaultPropertySource();

// The label manager's current label resolution (label units per inch); 96, the editing resolution, when no
// label manager is installed.
using CoordinateResolutionFunction = std::int32_t (*)();
void setCoordinateResolutionSource(CoordinateResolutionFunction source);
std::int32_t currentCoordinateResolution();

void setBarcodeCreator(BarcodeCreatorFunction creator);
// The installed creator's result; 0x1000 (logged) when there is none.
std::uint32_t createBarcodeData(const BarcodeBuildValues& values,
                                std::unique_ptr<platform::BarcodePicture>* metafile, std::int32_t width,
                                std::int32_t height, std::int32_t* barcodeWidth, std::int32_t* barcodeHeight);

} // namespace kbxmodel
