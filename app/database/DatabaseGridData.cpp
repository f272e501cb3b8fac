/*
 * Looks up the manager, its set and the first database in each call, then reads or changes that
 * database's records and table in place. Where a link of that chain is missing or a position is
 * out of range, the call gives a neutral answer (null, 0, false or -1) or changes nothing. Rows
 * are positions in the record vector, so after sortRecords the same row can mean another record;
 * the record number moves with its record, and rowOfNumber finds the row again.
 */
#include "DatabaseGridData.h"

#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Database/KbxDatabaseManager.h"

#include <algorithm>

namespace {

bool validField(int position) {
    return position >= 0 && position < DatabaseGridData::kFieldCount;
}

std::u16string_view textOf(const DatabaseRecord& record, int position) {
    const char16_t* text = record.valueAt(static_cast<std::size_t>(position));
    // A missing value becomes an empty view, because a string view must not be built from a null
    // pointer. In a sort such records therefore count as equal to those with empty text.
    return text ? std::u16string_view(text) : std::u16string_view();
}

} // namespace

Database* DatabaseGridData::database() const {
    DatabaseManager* manager = manager_ ? manager_ : DatabaseManager::GetInstance();
    DatabaseSet* set = manager ? manager->getDatabase() : nullptr;
    return set ? set->firstDatabase() : nullptr;
}

int DatabaseGridData::recordCount() const {
    const Database* db = database();
    // Rows are int throughout, so a larger record count is capped at INT32_MAX instead of turning
    // negative in the cast.
    return db ? static_cast<int>(std::min<std::size_t>(db->records.size(), INT32_MAX)) : 0;
}

const char16_t* DatabaseGridData::value(int row, int fieldPosition) const {
    const Database* db = database();
    if (!db || row < 0 || static_cast<std::size_t>(row) >= db->records.size() || !validField(fieldPosition))
        return nullptr;
    // The pointer leads into the record and is no copy; fetch it again after setValue, which puts
    // a new string in the field's place.
    return db->records[static_cast<std::size_t>(row)].valueAt(static_cast<std::size_t>(fieldPosition));
}

bool DatabaseGridData::setValue(int row, int fieldPosition, std::u16string_view text) {
    Database* db = database();
    if (!db || row < 0 || static_cast<std::size_t>(row) >= db->records.size() || !validField(fieldPosition))
        return false;
    DatabaseRecord& record = db->records[static_cast<std::size_t>(row)];
    // A record may hold fewer values than kFieldCount. It is not extended: with 5 values, writing
    // position 7 returns false and changes nothing.
    if (static_cast<std::size_t>(fieldPosition) >= record.values.size())
        return false;
    record.values[static_cast<std::size_t>(fieldPosition)] = OwnedWideString(text);
    return true;
}

bool DatabaseGridData::printMark(int row) const {
    const Database* db = database();
    return db && row >= 0 && static_cast<std::size_t>(row) < db->records.size() &&
           db->records[static_cast<std::size_t>(row)].printMark != 0;
}

void DatabaseGridData::setPrintMark(int row, bool marked) {
    Database* db = database();
    if (db && row >= 0 && static_cast<std::size_t>(row) < db->records.size())
        db->records[static_cast<std::size_t>(row)].printMark = marked ? 1 : 0;
}

bool DatabaseGridData::allMarked() const {
    const Database* db = database();
    // std::all_of is true for an empty range, so the empty database needs its own test to count as
    // not marked.
    return db && !db->records.empty() &&
           std::all_of(db->records.begin(), db->records.end(),
                       [](const DatabaseRecord& r) { return r.printMark; });
}

void DatabaseGridData::markAll(bool marked) {
    if (Database* db = database()) {
        for (DatabaseRecord& record : db->records)
            record.printMark = marked ? 1 : 0;
    }
}

std::int32_t DatabaseGridData::recordNumber(int row) const {
    const Database* db = database();
    if (!db || row < 0 || static_cast<std::size_t>(row) >= db->records.size())
        return 0;
    return db->records[static_cast<std::size_t>(row)].index;
}

bool DatabaseGridData::setRecordNumber(int row, std::int32_t number) {
    Database* db = database();
    if (!db || row < 0 || static_cast<std::size_t>(row) >= db->records.size())
        return false;
    db->records[static_cast<std::size_t>(row)].index = number;
    return true;
}

int DatabaseGridData::rowOfNumber(std::int32_t number) const {
    const Database* db = database();
    if (!db)
        return -1;
    for (std::size_t i = 0; i < db->records.size(); ++i) {
        if (db->records[i].index == number)
            return static_cast<int>(i);
    }
    return -1;
}

bool DatabaseGridData::fieldShown(int fieldPosition) const {
    const Database* db = database();
    return db && validField(fieldPosition) &&
           db->table.showFlags[static_cast<std::size_t>(fieldPosition)] != 0;
}

const char16_t* DatabaseGridData::fieldName(int fieldPosition) const {
    const Database* db = database();
    return db && validField(fieldPosition)
               ? db->table.fieldNames[static_cast<std::size_t>(fieldPosition)].get()
               : nullptr;
}

int DatabaseGridData::fieldOfColumn(int column) const {
    const Database* db = database();
    // Column 0 belongs to the row header, so fields start at column 1.
    if (!db || column < 1)
        return -1;
    int seen = 0;
    for (int position = 0; position < kFieldCount; ++position) {
        // seen goes up only for shown fields, as the flag is tested first. With positions 0, 2 and
        // 5 shown, column 1 gives 0, column 2 gives 2, column 3 gives 5, and column 4 gives -1.
        if (db->table.showFlags[static_cast<std::size_t>(position)] && ++seen == column)
            return position;
    }
    return -1;
}

int DatabaseGridData::shownFieldCount() const {
    const Database* db = database();
    if (!db)
        return 0;
    int count = 0;
    for (int position = 0; position < kFieldCount; ++position)
        count += db->table.showFlags[static_cast<std::size_t>(position)] ? 1 : 0;
    // This is also the last column for which fieldOfColumn finds a field.
    return count;
}

bool DatabaseGridData::setFieldShown(int fieldPosition, bool shown) {
    Database* db = database();
    if (!db || !validField(fieldPosition))
        return false;
    // Columns are counted over the shown fields, so this shifts the ones behind it: with 0, 2 and
    // 5 shown, hiding 2 makes column 2 stand for field 5.
    db->table.showFlags[static_cast<std::size_t>(fieldPosition)] = shown ? 1 : 0;
    return true;
}

bool DatabaseGridData::setFieldName(int fieldPosition, std::u16string_view name) {
    Database* db = database();
    if (!db || !validField(fieldPosition))
        return false;
    db->table.fieldNames[static_cast<std::size_t>(fieldPosition)] = OwnedWideString(name);
    return true;
}

void DatabaseGridData::sortRecords(int fieldPosition, bool ascending) {
    Database* db = database();
    if (!db)
        return;
    std::vector<DatabaseRecord>& records = db->records;
    // Any negative position sorts by record number, not just -1; one past the last field leaves
    // the order as it is.
    if (fieldPosition < 0) {
        std::sort(records.begin(), records.end(),
                  [ascending](const DatabaseRecord& a, const DatabaseRecord& b) {
                      // Descending swaps the operands instead of negating the result. A negated
                      // comparison would be true for equal keys, which breaks the strict ordering
                      // std::sort requires.
                      return ascending ? a.index < b.index : b.index < a.index;
                  });
        return;
    }
    if (!validField(fieldPosition))
        return;
    // Records move (their texts stay where they are); the comparison is ordinal, code unit by code unit.
    std::sort(records.begin(), records.end(),
              [fieldPosition, ascending](const DatabaseRecord& a, const DatabaseRecord& b) {
                  // Digits compare as characters, so "10" comes before "9", and capitals come
                  // before small letters: "B" before "a".
                  return ascending ? textOf(a, fieldPosition) < textOf(b, fieldPosition)
                                   : textOf(b, fieldPosition) < textOf(a, fieldPosition);
              });
}
