#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"

#include "Models/Common/KbxBarcodeDidovav.h"
#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"

#include <array>
#include <string>

namespace {
constexpr std::int32_t kMaxiCodeKind = 10;

// The value of a placeholder's or a link's field in the record, or null.
const char16_t* fieldValue(const Database* source, std::int64_t recordIndex,
                           const std::u16string& fieldName) {
    if (!source || fieldName.empty())
        return nullptr;
    return source->fieldValue(recordIndex, fieldName.c_str());
}

// The MaxiCode text of a link: the record's value of the linked field, else the property's own text.
OwnedWideString maxiText(std::uint16_t link, const OwnedWideString& ownText, const Database* source,
                         std::int64_t recordIndex) {
    const std::u16string name = fieldNameOfNumber(link);
    if (name != u"NONE" && source)
        return OwnedWideString(fieldValue(source, recordIndex, name));
    return ownText;
}
} // namespace

// The barcode creator owns the tables of symbologies, 2D settings and ratios; the object only asks it.
std::int32_t barcodeLibraryType(std::int32_t barcodeKind) {
    return BarcodeDidovav::libraryTypeOfKind(barcodeKind);
}

bool takes2DSettings(std::int32_t type) {
    return BarcodeDidovav::takes2DSettings(type);
}

const char16_t* barRatioText(std::int32_t barRatio) {
    return BarcodeDidovav::ratioTextOf(barRatio);
}

BarcodeLabelObject::BarcodeLabelObject()
    : KindLabelObject(__FILE_NAME__, u"Get User Default of Barcode Property:Call") {}

RefPtr<LabelObject> BarcodeLabelObject::create(const void*) {
    return createObjectLogged<BarcodeLabelObject>(__FILE_NAME__, __LINE__);
}

bool BarcodeLabelObject::hasFieldLink() const {
    const BarcodeProperty* record = kindProperty();
    if (!labelDatabaseExists() || !record)
        return false;
    if (!record->fieldLinks.empty())
        return true;
    return record->barcodeKind == kMaxiCodeKind && (record->mode2D == 2 || record->mode2D == 3) &&
           (record->maxiServiceClassLink != 0 || record->maxiCountryCodeLink != 0 ||
            record->maxiPostalCodeLink != 0);
}

std::uint16_t BarcodeLabelObject::getFieldLinkCount() const {
    const BarcodeProperty* record = kindProperty();
    if (!labelDatabaseExists() || !record || record->data.isNull())
        return 0;
    return countPlaceholderCharacters(record->data.view());
}

OwnedWideString BarcodeLabelObject::insertSerialNumber(const char16_t* text, const char16_t* replaceText,
                                                       std::uint32_t number, std::uint16_t digits) {
    if (!text || !*text || !replaceText || !*replaceText)
        return OwnedWideString();
    std::u16string serial;
    for (char c : std::to_string(number))
        serial.push_back(static_cast<char16_t>(c));
    if (serial.size() < digits)
        serial.insert(0, digits - serial.size(), u'0');
    std::u16string result(text);
    const std::u16string_view pattern(replaceText);
    for (std::size_t at = result.find(pattern); at != std::u16string::npos;
         at = result.find(pattern, at + serial.size())) {
        result.replace(at, pattern.size(), serial);
    }
    return OwnedWideString(result);
}

OwnedWideString BarcodeLabelObject::substituteFieldLinks(const char16_t* text, const Database* source,
                                                         std::int64_t recordIndex,
                                                         const BarcodeProperty& property) {
    if (!text)
        return OwnedWideString();
    const std::u16string_view given(text);
    if (property.fieldLinks.size() > given.size())
        return OwnedWideString();
    std::u16string result;
    for (char16_t c : given) {
        const std::u16string name = fieldNameOfPlaceholder(c);
        if (name.empty()) {
            result.push_back(c);
            continue;
        }
        if (const char16_t* value = fieldValue(source, recordIndex, name))
            result += value;
    }
    return OwnedWideString(result);
}

BarcodeBuildValues BarcodeLabelObject::barcodeValues(const Database* source, std::int64_t recordIndex) const {
    const BarcodeProperty defaults;
    const BarcodeProperty& record = kindProperty() ? *kindProperty() : defaults;
    BarcodeBuildValues values;
    values.barcodeType = barcodeLibraryType(record.barcodeKind);
    if (!record.data.view().empty()) {
        OwnedWideString data;
        if (record.serialEnabled == 1)
            data = insertSerialNumber(record.data.get(), record.serialReplace.get(), record.serialStart,
                                      record.serialLeadingZeros == 1 ? record.serialDigits : 0);
        if (data.isNull())
            data = record.data;
        if (source) {
            if (!record.fieldLinks.empty())
                data = substituteFieldLinks(data.get(), source, recordIndex, record);
        } else {
            std::u16string stripped;
            for (char16_t c : data.view()) {
                if (!fieldNumberOfPlaceholder(c))
                    stripped.push_back(c);
            }
            data = OwnedWideString(stripped);
        }
        values.text = std::move(data);
    }
    values.ratio.assign(barRatioText(record.barRatio));
    values.printText = record.showText;
    values.fontName = record.fullName;
    values.fontHeight = record.pointSize;
    values.textAlignment = BarcodeDidovav::textAlignmentOf(record.horizontalAlign);
    if (takes2DSettings(values.barcodeType)) {
        values.has2DSettings = true;
        values.mode2D = record.mode2D;
        values.security2D = record.security2D;
        values.maxiServiceClass =
            maxiText(record.maxiServiceClassLink, record.maxiServiceClass, source, recordIndex);
        values.maxiCountryCode =
            maxiText(record.maxiCountryCodeLink, record.maxiCountryCode, source, recordIndex);
        values.maxiPostalCode =
            maxiText(record.maxiPostalCodeLink, record.maxiPostalCode, source, recordIndex);
    }
    values.dpi = kbxmodel::currentCoordinateResolution();
    return values;
}

std::uint32_t BarcodeLabelObject::buildBarcode(const Database* source, std::int64_t recordIndex,
                                               std::unique_ptr<platform::BarcodePicture>* metafile,
                                               std::int32_t width, std::int32_t height,
                                               std::int32_t* barcodeWidth,
                                               std::int32_t* barcodeHeight) const {
    const BarcodeBuildValues values = barcodeValues(source, recordIndex);
    return kbxmodel::createBarcodeData(values, metafile, width, height, barcodeWidth, barcodeHeight);
}
