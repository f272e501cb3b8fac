#pragma once
// TextLabelObject (kind 1): styled text, with field-link placeholders and an optional postal barcode band.

#include "Models/Common/KbxString.h"
#include "Models/core/Label/LabelObject/KbxBarcodeBuildValues.h"
#include "Models/core/Label/LabelObject/KbxKindLabelObject.h"

#include <memory>

namespace platform {
class BarcodePicture;
}

class TextLabelObject : public KindLabelObject<LabelObjectKind::Text, TextProperty> {
public:
    KBXString text; // empty when made

    TextLabelObject();
    static RefPtr<LabelObject> create(const void* creationArgument);

    bool hasFieldLink() const override;
    std::uint16_t getFieldLinkCount() const override;
    std::uint32_t loadSerializeData(Serializer& reader, bool countObjects) override;

    // The barcode creator's values for the postal barcode of value (null: no data).
    BarcodeBuildValues postalBarcodeValues(const char16_t* value) const;
    // The postal barcode's picture; the result is the barcode creator's.
    std::uint32_t buildPostalBarcode(const char16_t* value,
                                     std::unique_ptr<platform::BarcodePicture>* metafile, std::int32_t width,
                                     std::int32_t height, std::int32_t* barcodeWidth,
                                     std::int32_t* barcodeHeight) const;

protected:
    std::uint64_t ownDataSize() const override { return text.storedSize(); }
    std::uint32_t serializeOwnData(Serializer& writer) const override { return text.serialize(writer); }
};

// The library type of a postal barcode type (1 to 18), 0 for any other.
std::int32_t postalBarcodeLibraryType(std::int32_t postalBarcodeType);
