#pragma once
// What the label objects ask of the managers around them, behind small seams, since those managers are built
// on top of the objects: the settings manager's user default properties, the current label's coordinate
// resolution (label manager) and the barcode creator. The settings manager installs a provider that makes it
// on first use, so a label or object made before anything else still gets the user's defaults. These seams
// are process-wide and used from the user-interface thread only.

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

// Where the user defaults come from when no source is set: the settings manager, made on first use (null
// when it cannot be made). The settings manager installs it when the program starts.
using UserDefaultsProvider = const UserDefaultPropertySource* (*)();
void setUserDefaultsProvider(UserDefaultsProvider provider);

// A source that takes the provider's place (not owned; null: the provider again).
void setUserDefaultPropertySource(const UserDefaultPropertySource* source);
// The set source, else the provider's, else null (no settings manager in this program).
const UserDefaultPropertySource* userDefaultPropertySource();

// The label manager's current label resolution (label units per inch). Without a label manager yet, the
// resolution of the new label it starts with: 72.
using CoordinateResolutionFunction = std::int32_t (*)();
void setCoordinateResolutionSource(CoordinateResolutionFunction source);
std::int32_t currentCoordinateResolution();

void setBarcodeCreator(BarcodeCreatorFunction creator);
// The installed creator's result; 0x1000 (logged) when there is none.
std::uint32_t createBarcodeData(const BarcodeBuildValues& values,
                                std::unique_ptr<platform::BarcodePicture>* metafile, std::int32_t width,
                                std::int32_t height, std::int32_t* barcodeWidth, std::int32_t* barcodeHeight);

} // namespace kbxmodel
