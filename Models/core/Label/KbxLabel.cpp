#include "Models/core/Label/KbxLabel.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/Common/SerializerFields.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"

#include <cstring>
#include <limits>
#include <new>

Label::Label() {
    RefPtr<LabelObject> made =
        LabelObjectDidovav::objectCreate({}, {}, u"Root", nullptr, LabelObjectKind::Root);
    if (auto* madeRoot = dynamic_cast<RootLabelObject*>(made.get()))
        root = RefPtr<RootLabelObject>::share(madeRoot);
    if (const UserDefaultPropertySource* settings = kbxmodel::userDefaultPropertySource()) {
        kbxlog::debug(u"Get User Default of Label Property:Call");
        if (const LabelProperty* userDefault = settings->userDefaultLabelProperty()) {
            // The three 8-bit values belong to the label, not to the user's defaults.
            const LabelProperty own = labelProperty;
            labelProperty = *userDefault;
            labelProperty.currentSeries = own.currentSeries;
            labelProperty.extraFlag = own.extraFlag;
            labelProperty.useOwnDensity = own.useOwnDensity;
        }
    }
}

Label::~Label() = default;

void Label::dump() {
    if (root)
        root->dump();
}

bool Label::setImage(const std::uint8_t* data, std::uint32_t size, std::uint32_t newWidth,
                     std::uint32_t newHeight) {
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[std::size_t{size} + 1]());
    if (!copy)
        return false;
    if (size)
        std::memcpy(copy.get(), data, size);
    imageData = std::move(copy);
    imageSize = size;
    imageWidth = newWidth;
    imageHeight = newHeight;
    return true;
}

std::uint64_t Label::storedSize() const {
    const std::uint64_t rootSize = root ? root->storedSize() : 0;
    return 33 + 2 * std::uint64_t{filePath.length()} + rootSize + 8 + 2 * std::uint64_t{name.length()} + 8 +
           2 * std::uint64_t{linkedDatabasePath.length()} + 4 + 2 * std::uint64_t{fourthLabelText.length()} +
           6 + 2 * std::uint64_t{templateText1.length()} + 32 + 2 * std::uint64_t{templateText2.length()} +
           4 + 2 * std::uint64_t{sixthLabelText.length()} + 12 + (imageData ? imageSize : 0) + 68;
}

std::uint32_t Label::serialize(Serializer& writer) const {
    if (!root) {
        KBX_LOG_ERR(u"[3003] Failed to Write Serialize Data", u"", kbx::kLogWriteFailed);
        return kbx::kResultFailure;
    }
    const std::int32_t version = kFormatVersion;
    std::uint32_t result =
        writeFields(writer, version, labelProperty, printerDataNumber, labelTypeId, filePath);
    if (result == kbx::kResultOk)
        result = root->serialize(writer);
    if (result == kbx::kResultOk)
        result = writeFields(writer, saveKind, name, thirdLabelValue, linkedDatabasePath, fourthLabelText,
                             selectedRecordIndex, templateText1, coordinateResolution, width, length, m1, m2,
                             m3, m4, templateText2, sixthLabelText, imageWidth, imageHeight);
    if (result == kbx::kResultOk)
        result = writer.writeBlob(imageData.get(), imageData ? imageSize : 0, true);
    if (result == kbx::kResultOk)
        result = writeFields(writer, seventhLabelValue, defaultTextObject);
    for (std::size_t i = 0; result == kbx::kResultOk && i < objectSequenceCounters.size(); ++i)
        result = writer.write(objectSequenceCounters[i]);
    if (result != kbx::kResultOk)
        KBX_LOG_ERR(u"[3003] Failed to Write Serialize Data", u"", kbx::kLogWriteFailed);
    return result;
}

std::uint32_t Label::serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const {
    if (!size)
        return kbx::kResultBadArgument;
    if (!buffer) {
        const std::uint64_t measured = storedSize();
        if (measured > std::numeric_limits<std::uint32_t>::max())
            return kbx::kResultNoMemory;
        *size = static_cast<std::uint32_t>(measured);
        return kbx::kResultOk;
    }
    auto writer = Serializer::memoryWriter(buffer, *size);
    return serialize(writer);
}

std::uint32_t Label::loadSerializeData(Serializer& reader) {
    // Loading the tree counts its objects; a load that fails leaves the counters as they were.
    const auto countersBefore = objectSequenceCounters;
    const std::uint32_t result = loadBody(reader);
    if (result != kbx::kResultOk)
        objectSequenceCounters = countersBefore;
    return result;
}

std::uint32_t Label::loadBody(Serializer& reader) {
    std::uint32_t result = readFields(reader, labelProperty, printerDataNumber, labelTypeId, filePath);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(u"[3004] Failed to Read Serialize Data", u"", kbx::kLogReadFailed);
        return result;
    }
    RefPtr<RootLabelObject> loaded = RootLabelObject::deserialize(reader, true);
    if (!loaded) {
        KBX_LOG_ERR(u"[3004] Failed to Read Serialize Data", u"", kbx::kLogReadFailed);
        return kbx::kResultFailure;
    }
    root = std::move(loaded);
    std::uint32_t newImageWidth = 0, newImageHeight = 0, blobSize = 0;
    const std::uint8_t* blob = nullptr;
    result = readFields(reader, saveKind, name, thirdLabelValue, linkedDatabasePath, fourthLabelText,
                        selectedRecordIndex, templateText1, coordinateResolution, width, length, m1, m2, m3,
                        m4, templateText2, sixthLabelText, newImageWidth, newImageHeight);
    if (result == kbx::kResultOk)
        result = reader.readBlob(&blob, &blobSize);
    if (result == kbx::kResultOk && blobSize != 0 && !setImage(blob, blobSize, newImageWidth, newImageHeight))
        result = kbx::kResultNoMemory;
    std::array<std::uint32_t, kObjectKindSlots> counters{};
    if (result == kbx::kResultOk)
        result = readFields(reader, seventhLabelValue, defaultTextObject);
    for (std::size_t i = 0; result == kbx::kResultOk && i < counters.size(); ++i)
        result = reader.read(counters[i]);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(u"[3004] Failed to Read Serialize Data", u"", kbx::kLogReadFailed);
        return result;
    }
    objectSequenceCounters = counters;
    return kbx::kResultOk;
}

std::unique_ptr<Label> Label::deserialize(Serializer& reader) {
    std::unique_ptr<Label> label;
    try {
        label = std::make_unique<Label>();
    } catch (const std::bad_alloc&) {
        KBX_LOG_ERR(u"[1005] Failed to Allocate Memory", u"", kbx::kLogAllocFailed);
        return nullptr;
    }
    std::uint32_t result = reader.movePosition(4);
    if (result == kbx::kResultOk)
        result = label->loadSerializeData(reader);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(u"[3004] Failed to Read Serialize Data", u"", kbx::kLogReadFailed);
        return nullptr;
    }
    return label;
}
