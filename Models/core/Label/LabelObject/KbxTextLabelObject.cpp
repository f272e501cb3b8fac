/*
 * Answers field-link questions about a text object, loads its styled text, and prepares the values
 * from which its postal barcode is drawn. Both link queries first ask whether a label database
 * exists and report nothing without one. For the barcode, buildPostalBarcode has
 * postalBarcodeValues rearrange the data according to the postal type and passes the result to the
 * shared barcode creator.
 */
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"

#include "Models/Common/KbxBarcodeDidovav.h"

#include "Models/core/Label/KbxLabelModelServices.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"

#include <algorithm>
#include <cstdio>
#include <string>

TextLabelObject::TextLabelObject()
    : KindLabelObject(__FILE_NAME__, u"Get User Default of Text Property:Call") {}

RefPtr<LabelObject> TextLabelObject::create(const void*) {
    return createObjectLogged<TextLabelObject>(__FILE_NAME__, __LINE__);
}

bool TextLabelObject::hasFieldLink() const {
    if (!labelDatabaseExists())
        return false;
    const auto& records = text.attributes();
    // One attribute run marked 1 is enough; failing that, a postal field link counts unless it is
    // null or the word NONE.
    if (std::any_of(records.begin(), records.end(), [](const auto& r) { return r.fieldLinkMark == 1; }))
        return true;
    const TextProperty* record = kindProperty();
    return record && !record->postalFieldLink.isNull() && record->postalFieldLink.view() != u"NONE";
}

std::uint16_t TextLabelObject::getFieldLinkCount() const {
    if (!labelDatabaseExists())
        return 0;
    // Counts placeholders in the text alone, so the result can be 0 although hasFieldLink is true
    // because of the postal link.
    return countPlaceholderCharacters(text.text().view());
}

std::uint32_t TextLabelObject::loadSerializeData(Serializer& reader, bool) {
    const std::uint32_t result = text.loadSerializeData(reader);
    if (result != kbx::kResultOk)
        KBX_LOG_OBJECT_READ_FAILED();
    return result;
}

std::int32_t postalBarcodeLibraryType(std::int32_t type) {
    return BarcodeDidovav::libraryTypeOfPostal(type);
}

BarcodeBuildValues TextLabelObject::postalBarcodeValues(const char16_t* value) const {
    // Stands in when the object has no property record. It is declared before the reference so
    // that it outlives every use of record below.
    const TextProperty defaults;
    const TextProperty& record = kindProperty() ? *kindProperty() : defaults;
    BarcodeBuildValues values;
    values.barcodeType = postalBarcodeLibraryType(record.postalBarcodeType);
    if (value) {
        const std::u16string_view given(value);
        // An empty value leaves the text unset, so the tracking digits are not encoded without a
        // routing code.
        if (record.postalBarcodeType == 11 || record.postalBarcodeType == 12) {
            // Intelligent Mail: the tracking fields in fixed widths, then the routing code.
            if (!given.empty()) {
                char head[64];
                // The padded fields give 2 + 3 + 6 + 9 = 20 digits: identifier 0, service 40,
                // mailer 123456 and serial 7 become 00040123456000000007, and the given value
                // follows.
                std::snprintf(head, sizeof head, "%02d%03d%06d%09d", record.barcodeIdentifier,
                              record.serviceType, static_cast<int>(record.mailerId),
                              static_cast<int>(record.mailSerialNumber));
                std::u16string data(head, head + std::char_traits<char>::length(head));
                data += given;
                values.text.assign(data.c_str());
            }
        } else if (record.postalBarcodeType == 15 && given.size() >= 6 && given[5] == u'-') {
            // Drops the dash after the fifth character, so 12345-6789 is encoded as 123456789. The
            // length test before it keeps given[5] in range, and a dash elsewhere is left alone.
            std::u16string data(given);
            data.erase(5, 1);
            values.text.assign(data.c_str());
        } else {
            values.text.assign(value);
        }
    }
    values.printText = 0;
    // Font, alignment and resolution are filled in even for a null value, which leaves just the
    // text at its default.
    values.fontName = record.faceName;
    values.fontHeight = record.pointSize;
    values.textAlignment = BarcodeDidovav::textAlignmentOf(record.horizontalAlign);
    values.dpi = kbxmodel::currentCoordinateResolution();
    return values;
}

std::uint32_t TextLabelObject::buildPostalBarcode(const char16_t* value,
                                                  std::unique_ptr<platform::BarcodePicture>* metafile,
                                                  std::int32_t width, std::int32_t height,
                                                  std::int32_t* barcodeWidth,
                                                  std::int32_t* barcodeHeight) const {
    const BarcodeBuildValues values = postalBarcodeValues(value);
    return kbxmodel::createBarcodeData(values, metafile, width, height, barcodeWidth, barcodeHeight);
}
