/*
 * Resets the process-wide model state around each test and turns label objects into stored bytes
 * and back, so a test can save an object, alter its bytes and load the result.
 */
#include "LabelModelTestSupport.h"

#include "platform/uuid/Uuid.h"

#include <cstring>

namespace labeltest {

Database makeDatabase(std::initializer_list<std::initializer_list<std::pair<int, const char16_t*>>> records) {
    Database database;
    for (const auto& fields : records) {
        DatabaseRecord record;
        // Field numbers count from 1, so field 1 lands in values index 0; at() throws on 0 or a
        // number past the end.
        for (const auto& [number, value] : fields)
            record.values.at(static_cast<std::size_t>(number - 1)).assign(value);
        database.records.push_back(std::move(record));
    }
    return database;
}

GUID fixedGuid(std::uint8_t b) {
    std::uint8_t bytes[16];
    std::memset(bytes, b, sizeof bytes);
    return platform::guidFromBytes(bytes);
}

void LabelModelTest::SetUp() {
    objectSequenceCounters = {};
    ObjectDidovavTable = {};
    kbxmodel::setUserDefaultPropertySource(&defaults);
    kbxmodel::setCoordinateResolutionSource(nullptr);
    kbxmodel::setBarcodeCreator(nullptr);
    DatabaseManager::destroyInstance();
}

void LabelModelTest::TearDown() {
    // The source points into this fixture, so it must be cleared before the fixture is destroyed.
    kbxmodel::setUserDefaultPropertySource(nullptr);
    kbxmodel::setBarcodeCreator(nullptr);
    kbxmodel::setCoordinateResolutionSource(nullptr);
    DatabaseManager::destroyInstance();
    ObjectDidovavTable = {};
    objectSequenceCounters = {};
}

Bytes storedForm(const LabelObject& object, std::uint32_t* result) {
    std::uint32_t size = 0;
    // Without a buffer this call only measures; if it fails, the second is skipped and the bytes
    // stay zero.
    std::uint32_t r = object.serializeToBuffer(nullptr, &size);
    Bytes bytes(size);
    if (r == 0)
        r = object.serializeToBuffer(bytes.data(), &size);
    if (result)
        *result = r;
    return bytes;
}

RefPtr<LabelObject> loadFromMemory(const Bytes& bytes, std::int32_t* tag) {
    auto reader = Serializer::memoryReader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return LabelObject::deserialize(reader, tag, false);
}

// Fixes the first two creation arguments, so objects differ only by kind, name and argument.
RefPtr<LabelObject> makeObject(std::int32_t kind, const char16_t* name, const void* argument) {
    return LabelObjectDidovav::objectCreate({}, {10, 10}, name, argument, kind);
}

} // namespace labeltest
