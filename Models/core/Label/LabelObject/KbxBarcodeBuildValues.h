#pragma once
// The values a barcode object or a text object's postal barcode hands to the barcode creator: the record the
// creator is filled with, field for field, with its callers' defaults.

#include "Models/Common/ReplaceWideString.h"

#include <cstdint>

class BarcodeBuildValues {
public:
    OwnedWideString text; // the data, serial numbers and field values applied
    std::int32_t barcodeType = 8;
    std::int32_t fontHeight = 24; // points
    OwnedWideString fontName;
    OwnedWideString ratio; // null: the library's own ratio
    std::int32_t printText = 1;
    std::int32_t textAlignment = 0; // 0 the library's own, 1 left, 2 right, 3 centre
    // Set only for the 2D and composite symbologies (has2DSettings).
    bool has2DSettings = false;
    std::int16_t mode2D = 0;
    std::int16_t security2D = 0;
    OwnedWideString maxiServiceClass;
    OwnedWideString maxiCountryCode;
    OwnedWideString maxiPostalCode;
    std::int32_t dpi = 0; // the current label's coordinate resolution

    friend bool operator==(const BarcodeBuildValues&, const BarcodeBuildValues&) = default;
};
