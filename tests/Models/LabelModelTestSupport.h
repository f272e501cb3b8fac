#pragma once
// Test doubles of the managers around the label model (the settings manager's user defaults, an in-memory
// database manager) and a fixture that gives every test clean process-wide state: counters, creation table,
// installed seams.

#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "Models/core/Label/KbxProperty.h"
#include "Models/core/Label/LabelObject/KbxLabelObject.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "SerializerTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace labeltest {

using serialtest::Bytes;

// User default records of every kind, as the settings manager holds them.
class TestDefaults : public UserDefaultPropertySource {
public:
    TextProperty text;
    PictureProperty picture;
    BarcodeProperty barcode;
    IllustProperty illust;
    DecoProperty frame;
    DateTimeProperty dateTime;
    AddressProperty address;
    LabelProperty label;
    bool hasKindDefaults = true;
    bool hasLabelDefault = true;

    const CommonProperty* userDefaultProperty(std::int32_t kind) const override {
        if (!hasKindDefaults)
            return nullptr;
        switch (kind) {
        case 1:
            return &text;
        case 2:
            return &picture;
        case 3:
            return &barcode;
        case 4:
            return &illust;
        case 5:
            return &frame;
        case 6:
            return &dateTime;
        case 7:
            return &address;
        default:
            return nullptr;
        }
    }
    const LabelProperty* userDefaultLabelProperty() const override {
        return hasLabelDefault ? &label : nullptr;
    }
};

// A database manager whose database files live in memory, keyed by path.
class InMemoryDatabaseManager : public DatabaseManager {
public:
    struct StoredFile {
        DatabaseSet set;
        std::u16string version;
        std::int32_t selectedRecordIndex = -1;
    };
    std::map<std::u16string, StoredFile> files;

    std::uint32_t saveDatabaseToLabel(const char16_t* path, const char16_t* versionText,
                                      const std::int32_t* selectedRecordIndex,
                                      const std::uint32_t*) override {
        DatabaseSet* current = getDatabase();
        if (!path || !current || current->databases.empty())
            return kbx::kResultNoDatabase;
        StoredFile& file = files[path];
        file.set.databases = current->databases;
        file.set.name = current->name;
        file.version = versionText ? versionText : u"";
        file.selectedRecordIndex = selectedRecordIndex ? *selectedRecordIndex : -1;
        return kbx::kResultOk;
    }
    std::uint32_t loadDatabase(const char16_t* path) override {
        auto set = std::make_unique<DatabaseSet>();
        const std::uint32_t result = loadDatabaseFile(path, set.get());
        if (result == kbx::kResultOk) {
            set->filePath.assign(path);
            setCurrentSet(std::move(set));
        }
        return result;
    }
    std::uint32_t loadDatabaseFile(const char16_t* path, DatabaseSet* target) override {
        const auto found = path ? files.find(path) : files.end();
        if (found == files.end() || !target)
            return kbx::kResultFileMissing;
        target->databases = found->second.set.databases;
        target->name = found->second.set.name;
        return kbx::kResultOk;
    }
};

// A database of one table and the given records (each a list of (field number, value)).
Database makeDatabase(std::initializer_list<std::initializer_list<std::pair<int, const char16_t*>>> records);

// A guid whose bytes are all b.
GUID fixedGuid(std::uint8_t b);

// Clean process-wide model state for each test, with the user defaults installed.
class LabelModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestDefaults defaults;
};

// An object's whole stored form through a memory writer sized by its own measure; result in *result.
Bytes storedForm(const LabelObject& object, std::uint32_t* result = nullptr);
// Loads one stored object from bytes through a memory reader (the paste path) or a file (the open path).
RefPtr<LabelObject> loadFromMemory(const Bytes& bytes, std::int32_t* tag = nullptr);

RefPtr<LabelObject> makeObject(std::int32_t kind, const char16_t* name = u"", const void* argument = nullptr);

} // namespace labeltest
