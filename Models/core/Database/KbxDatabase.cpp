#include "Models/core/Database/KbxDatabase.h"

#include <string>
#include <string_view>

DatabaseTable::DatabaseTable() {
    fieldIds.reserve(kDatabaseFieldCount);
    for (std::size_t n = 1; n <= kDatabaseFieldCount; ++n) {
        const std::u16string id = u"FLD" + std::u16string(1, static_cast<char16_t>(u'0' + n / 10)) +
                                  std::u16string(1, static_cast<char16_t>(u'0' + n % 10));
        fieldIds.emplace_back(id);
    }
}

std::int32_t DatabaseTable::findFieldIndex(const std::vector<OwnedWideString>& fieldIds,
                                           const char16_t* fieldId) {
    if (!fieldId)
        return -1;
    const std::u16string_view wanted(fieldId);
    for (std::size_t i = 0; i < fieldIds.size(); ++i) {
        if (!fieldIds[i].isNull() && fieldIds[i].view() == wanted)
            return static_cast<std::int32_t>(i + 1);
    }
    return -1;
}

const char16_t* Database::fieldValue(std::int64_t recordIndex, const char16_t* fieldId) const {
    if (recordIndex < 0 || static_cast<std::uint64_t>(recordIndex) >= records.size())
        return nullptr;
    const std::int32_t position = DatabaseTable::findFieldIndex(table.fieldIds, fieldId);
    if (position < 1)
        return nullptr;
    return records[static_cast<std::size_t>(recordIndex)].valueAt(static_cast<std::size_t>(position - 1));
}

void CopyRecordVector(std::vector<DatabaseRecord>& destination, const std::vector<DatabaseRecord>& source) {
    destination.insert(destination.end(), source.begin(), source.end());
}

void FreeRecordVector(std::vector<DatabaseRecord>& records) {
    records.clear();
}

void DatabaseSet::destroy() {
    databases.clear();
    name.reset();
    filePath.reset();
}

bool DatabaseSet::replaceDatabase(const Database& database, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= databases.size())
        return false;
    // Copy first: the given database may be the one being replaced.
    Database copy = database;
    databases[static_cast<std::size_t>(index)] = std::move(copy);
    return true;
}

bool DatabaseSet::setDatabase(const Database& database, std::int32_t index) {
    if (databases.empty()) {
        databases.push_back(database);
        return true;
    }
    return replaceDatabase(database, index);
}
