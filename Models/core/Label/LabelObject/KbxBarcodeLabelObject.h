#pragma once
// BarcodeLabelObject (kind 3): a 1D or 2D barcode. Its BarcodeProperty holds every setting; for one printed
// record the object gathers the barcode creator's values: the data with its serial number inserted and its
// field placeholders replaced by the record's values, the symbology, the look of the human-readable text and,
// for 2D symbologies, the 2D settings and the three MaxiCode texts.

#include "Models/core/Label/LabelObject/KbxBarcodeBuildValues.h"
#include "Models/core/Label/LabelObject/KbxKindLabelObject.h"

#include <memory>

class Database;
namespace platform {
class BarcodePicture;
}

class BarcodeLabelObject : public KindLabelObject<LabelObjectKind::Barcode, BarcodeProperty> {
public:
    BarcodeLabelObject();
    static RefPtr<LabelObject> create(const void* creationArgument);

    bool hasFieldLink() const override;
    std::uint16_t getFieldLinkCount() const override;

    // The creator's values for the record at recordIndex of source (null: no record source).
    BarcodeBuildValues barcodeValues(const Database* source, std::int64_t recordIndex) const;
    // The barcode's picture; the result is the barcode creator's.
    std::uint32_t buildBarcode(const Database* source, std::int64_t recordIndex,
                               std::unique_ptr<platform::BarcodePicture>* metafile, std::int32_t width,
                               std::int32_t height, std::int32_t* barcodeWidth,
                               std::int32_t* barcodeHeight) const;

    // text with every occurrence of replaceText replaced by number in decimal, padded with leading zeros to
    // digits; null when text or replaceText is null or empty.
    static OwnedWideString insertSerialNumber(const char16_t* text, const char16_t* replaceText,
                                              std::uint32_t number, std::uint16_t digits);
    // text with each placeholder replaced by its field's value in the record (left out when there is none);
    // null for a null text or when the property holds more field links than the text has characters.
    static OwnedWideString substituteFieldLinks(const char16_t* text, const Database* source,
                                                std::int64_t recordIndex, const BarcodeProperty& property);
};

// The library's symbology number of a barcode kind (1 to 20), 0 for any other.
std::int32_t barcodeLibraryType(std::int32_t barcodeKind);
// The 2D and composite symbologies, which take the 2D settings.
bool takes2DSettings(std::int32_t libraryType);
// The element-ratio text of a bar ratio code, or null.
const char16_t* barRatioText(std::int32_t barRatio);
