/*
 * Holds what all label objects share: construction from user defaults, the stored head and common
 * fields, and the loader that rebuilds any kind from its tag. Loading runs deserialize, loadKind,
 * the property record, loadCommonFields and then the kind's loadSerializeData, which for a group
 * calls deserialize again for its children. Writing goes through serializeHead in the same field
 * order, and the size methods repeat that order, so all three must change together. Two
 * thread-local counters limit the depth and the number of objects of one load.
 */
#include "Models/core/Label/LabelObject/KbxLabelObject.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"

#include <limits>

std::array<std::uint32_t, kObjectKindSlots> objectSequenceCounters{};

namespace {
constexpr char16_t kWriteFailed[] = u"[3003] Failed to Write Serialize Data";
constexpr char16_t kReadFailed[] = u"[3004] Failed to Read Serialize Data";

// Nesting of the object being loaded; one thread loads a label at a time.
thread_local std::uint32_t loadNesting = 0;
// Objects made so far by the load that the outermost loadKind began.
thread_local std::uint32_t loadedObjects = 0;

// Lowers the nesting on every way out of loadKind, including failures and exceptions; otherwise a
// failed load would leave later ones with less depth.
struct NestingGuard {
    NestingGuard() { ++loadNesting; }
    ~NestingGuard() { --loadNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};
} // namespace

void countObjectOfKind(std::int32_t kind) {
    if (kind >= 0 && static_cast<std::size_t>(kind) < kObjectKindSlots)
        ++objectSequenceCounters[static_cast<std::size_t>(kind)];
}

bool labelDatabaseExists() {
    DatabaseManager* manager = DatabaseManager::GetInstance();
    return manager && manager->getDatabase();
}

void logObjectWriteFailure(const char* sourceFile, int line) {
    kbxlog::error(kWriteFailed, u"", sourceFile, line, kbx::kLogWriteFailed);
}

void logObjectReadFailure(const char* sourceFile, int line) {
    kbxlog::error(kReadFailed, u"", sourceFile, line, kbx::kLogReadFailed);
}

// Every new object gets a fresh id; loading from a file replaces it, while a paste keeps it.
LabelObject::LabelObject() {
    createGuid(id);
}

LabelObject::~LabelObject() = default;

std::unique_ptr<CommonProperty> LabelObject::makeDefaultProperty() const {
    return std::make_unique<CommonProperty>();
}

std::uint32_t LabelObject::loadPropertyPart(Serializer&) {
    return kbx::kResultOk;
}

// Runs from the KindLabelObject constructor, not from that of LabelObject, because
// makeDefaultProperty is virtual: during base construction it would still make a plain
// CommonProperty.
void LabelObject::initializeKind(std::int32_t kind, std::u16string_view debugLine) {
    if (const UserDefaultPropertySource* settings = kbxmodel::userDefaultPropertySource()) {
        kbxlog::debug(debugLine);
        if (const CommonProperty* userDefault = settings->userDefaultProperty(kind)) {
            property = makeDefaultProperty();
            property->assign(*userDefault);
        }
    }
    // Reads the counter without raising it. With the counter at 3 a new object takes 3, and the
    // next one takes 4 only if the first was added with counting in between.
    if (kind >= 0 && static_cast<std::size_t>(kind) < kObjectKindSlots)
        objectNumber = objectSequenceCounters[static_cast<std::size_t>(kind)];
}

std::uint64_t LabelObject::commonFieldsSize() const {
    // Each text character takes 2 bytes: the name "Root" with an empty second text gives 40 + 8 =
    // 48.
    return kCommonFieldsFixedSize + 2 * std::uint64_t{name.length()} + 2 * std::uint64_t{secondText.length()};
}

std::uint64_t LabelObject::storedSize() const {
    return commonFieldsSize();
}

// A missing property is measured with the kind's default record, the same one serializeHead would
// write, so the size still matches the data.
std::uint64_t LabelObject::headStoredSize() const {
    const std::uint64_t propertySize =
        property ? property->storedSize() : makeDefaultProperty()->storedSize();
    return 4 + propertySize + commonFieldsSize();
}

// The order is width, height, id, corner, number, name, second text; loadCommonFields reads the
// same sequence. The first failing write ends the chain.
std::uint32_t LabelObject::serialize(Serializer& writer) const {
    std::uint32_t result = kbx::kResultOk;
    const std::int32_t corner = anchorCorner;
    const std::uint32_t number = objectNumber;
    if ((result = writer.write(width)) != kbx::kResultOk ||
        (result = writer.write(height)) != kbx::kResultOk || (result = writer.write(id)) != kbx::kResultOk ||
        (result = writer.write(corner)) != kbx::kResultOk ||
        (result = writer.write(number)) != kbx::kResultOk ||
        (result = writer.write(name)) != kbx::kResultOk ||
        (result = writer.write(secondText)) != kbx::kResultOk) {
        KBX_LOG_OBJECT_WRITE_FAILED();
    }
    return result;
}

std::uint32_t LabelObject::serializeHead(Serializer& writer, const char* sourceFile) const {
    const std::int32_t kind = getObjectKind();
    std::uint32_t result = writer.write(kind);
    if (result == kbx::kResultOk) {
        // An object made without a user default is stored with its kind's defaults, so that the data stays
        // loadable.
        std::unique_ptr<CommonProperty> stand_in;
        const CommonProperty* record = property.get();
        if (!record)
            record = (stand_in = makeDefaultProperty()).get();
        result = record->serialize(writer);
    }
    if (result != kbx::kResultOk) {
        logObjectWriteFailure(sourceFile, __LINE__);
        return result;
    }
    // The qualified name bypasses virtual dispatch. A plain serialize call would reach the kind's
    // override, which calls serializeHead again without end.
    return LabelObject::serialize(writer);
}

// Meant to be called twice: with a null buffer to learn the size, then with a buffer of that size.
// The second call takes size as the room and does not update it.
std::uint32_t LabelObject::serializeToBuffer(std::uint8_t* buffer, std::uint32_t* size) const {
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

std::uint32_t LabelObject::loadCommonFields(Serializer& reader) {
    float newWidth = 0, newHeight = 0;
    std::int32_t corner = 0;
    std::uint32_t result = kbx::kResultOk;
    if ((result = reader.read(newWidth)) != kbx::kResultOk ||
        (result = reader.read(newHeight)) != kbx::kResultOk) {
        KBX_LOG_OBJECT_READ_FAILED();
        return result;
    }
    // Both values are read into locals first, so a failure on the height leaves the old width in
    // place too.
    width = newWidth;
    height = newHeight;
    // A pasted object (memory reader) keeps the id and the number it got when it was made.
    if (reader.isFileMode())
        result = reader.read(id);
    else
        result = reader.movePosition(16);
    if (result == kbx::kResultOk && (result = reader.read(corner)) == kbx::kResultOk)
        anchorCorner = corner;
    // A paste skips the 4 bytes of the number, as it skips the 16 of the id above, so that the
    // texts are read from the right position.
    if (result == kbx::kResultOk)
        result = reader.isFileMode() ? reader.read(objectNumber) : reader.movePosition(4);
    if (result == kbx::kResultOk)
        result = reader.read(name);
    if (result == kbx::kResultOk)
        result = reader.read(secondText);
    if (result != kbx::kResultOk)
        KBX_LOG_OBJECT_READ_FAILED();
    return result;
}

std::uint32_t LabelObject::loadSerializeData(Serializer& reader, bool) {
    return loadCommonFields(reader);
}

RefPtr<LabelObject> LabelObject::deserialize(Serializer& reader, std::int32_t* typeTag, bool countObjects) {
    std::int32_t tag = 0;
    if (reader.getObjectType(tag) != kbx::kResultOk) {
        KBX_LOG_OBJECT_READ_FAILED();
        return nullptr;
    }
    // Stored before the kind check, so the caller also learns a tag that no class handles.
    if (typeTag)
        *typeTag = tag;
    if (!isObjectKind(tag))
        return nullptr;
    return loadKind(reader, tag, countObjects);
}

RefPtr<LabelObject> LabelObject::loadKind(Serializer& reader, std::int32_t kind, bool countObjects) {
    // Nesting 0 means a new outermost load, so the object total starts again; children loaded
    // within it add to the same total.
    if (loadNesting == 0)
        loadedObjects = 0;
    // Objects of every kind take a nesting level while they load, not only groups: a picture in a
    // top-level group is checked at nesting 1.
    if (loadNesting >= kMaxObjectNesting || loadedObjects >= kMaxLoadedObjects) {
        KBX_LOG_OBJECT_READ_FAILED();
        return nullptr;
    }
    ++loadedObjects;
    NestingGuard nesting;
    RefPtr<LabelObject> object = LabelObjectDidovav::objectCreate({}, {}, nullptr, nullptr, kind);
    // A creator that makes another kind than asked would misread the rest of the stream.
    if (!object || object->getObjectKind() != kind) {
        KBX_LOG_OBJECT_READ_FAILED();
        return nullptr;
    }
    // Steps over the kind tag, which deserialize looked at without moving past it.
    std::uint32_t result = reader.movePosition(4);
    // The stored form contains a property record even if the object had none when written, so
    // there must be one here to read it into.
    if (result == kbx::kResultOk && !object->property)
        object->property = object->makeDefaultProperty();
    // The qualified call reads only the common part, even though the record may be of a derived
    // class; loadPropertyPart then reads what the kind adds.
    if (result == kbx::kResultOk)
        result = object->property->CommonProperty::loadSerializeData(reader);
    if (result == kbx::kResultOk)
        result = object->loadPropertyPart(reader);
    if (result == kbx::kResultOk)
        result = object->loadCommonFields(reader);
    if (result == kbx::kResultOk)
        result = object->loadSerializeData(reader, countObjects);
    // Returning null releases the half-loaded object together with the children it already took,
    // so the caller gets a complete object or none.
    if (result != kbx::kResultOk) {
        KBX_LOG_OBJECT_READ_FAILED();
        return nullptr;
    }
    return object;
}

void logObjectAllocFailure(const char* sourceFile, int line) {
    kbxlog::error(u"[1005] Failed to Allocate Memory", u"", sourceFile, line, kbx::kLogAllocFailed);
}
