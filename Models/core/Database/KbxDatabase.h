#pragma once
// The label database as the label model sees it: a set of databases, each a table of the 22 field ids and a
// list of records of 22 values. The database link builds its file formats, import and grid on these records.

#include "Models/Common/ReplaceWideString.h"

#include <cstdint>
#include <vector>

inline constexpr std::size_t kDatabaseFieldCount = 22;

class DatabaseRecord {
public:
    // Field n is value n - 1; a missing value is null.
    std::vector<OwnedWideString> values = std::vector<OwnedWideString>(kDatabaseFieldCount);
    std::uint8_t printMark = 0; // set: a print run prints the record

    // The value of field position (0-based), or null when the record has no such value.
    const char16_t* valueAt(std::size_t position) const {
        return position < values.size() ? values[position].get() : nullptr;
    }
};

class DatabaseTable {
public:
    DatabaseTable();

    // "FLD01" to "FLD22", in order.
    std::vector<OwnedWideString> fieldIds;

    // The 1-based position of the first id equal to fieldId (exact UTF-16 comparison), or -1 when there is
    // none or the list is empty.
    static std::int32_t findFieldIndex(const std::vector<OwnedWideString>& fieldIds, const char16_t* fieldId);
};

class Database {
public:
    DatabaseTable table;
    std::vector<DatabaseRecord> records;
    OwnedWideString name;

    // The value of the named field in the record at recordIndex, or null when the record, the field or the
    // value is missing.
    const char16_t* fieldValue(std::int64_t recordIndex, const char16_t* fieldId) const;
};

void CopyRecordVector(std::vector<DatabaseRecord>& destination, const std::vector<DatabaseRecord>& source);
void FreeRecordVector(std::vector<DatabaseRecord>& records);

class DatabaseSet {
public:
    std::int32_t number = 1;
    // The first database is the one printed and saved.
    std::vector<Database> databases;
    OwnedWideString name;
    OwnedWideString filePath; // null: the data is tied to no file

    // Frees the texts and the list of databases.
    void destroy();
    // Replaces the database at index by a copy of the given one; false (nothing changed) when index lies
    // outside the list.
    bool replaceDatabase(const Database& database, std::int32_t index);
    // Appends a copy to an empty set; otherwise replaces the database at index (false when outside the list).
    bool setDatabase(const Database& database, std::int32_t index);
    Database* firstDatabase() { return databases.empty() ? nullptr : &databases.front(); }
};
