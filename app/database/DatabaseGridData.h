#pragma once
// DatabaseGridData: everything the grids read and write of the current database, in one place, so that the
// record model's names are known to this class alone. It reads the first database of the manager's current
// set afresh on every call and never copies a record.

#include <cstddef>
#include <cstdint>
#include <string_view>

class Database;
class DatabaseManager;

class DatabaseGridData {
public:
    static constexpr int kFieldCount = 22;

    // manager null: the process-wide manager, fetched on every call.
    explicit DatabaseGridData(DatabaseManager* manager = nullptr) : manager_(manager) {}

    // The current database, or null when there is none.
    Database* database() const;

    int recordCount() const;
    bool isRecord(int row) const { return row >= 0 && row < recordCount(); }

    // Field positions are 0-based (field number - 1). The value in place in the record, or null when the
    // record or the value is missing.
    const char16_t* value(int row, int fieldPosition) const;
    // Replaces the value by a copy of text; false when the record does not exist.
    bool setValue(int row, int fieldPosition, std::u16string_view text);

    bool printMark(int row) const;
    void setPrintMark(int row, bool marked);
    // Every record marked (false for an empty database).
    bool allMarked() const;
    void markAll(bool marked);

    // The record's number (1-based, travels with the record; 0 for a new record or no record).
    std::int32_t recordNumber(int row) const;
    // False (nothing changed) when the record does not exist.
    bool setRecordNumber(int row, std::int32_t number);
    // The row of the first record with that number, or -1.
    int rowOfNumber(std::int32_t number) const;

    bool fieldShown(int fieldPosition) const;
    const char16_t* fieldName(int fieldPosition) const;
    // The field position shown in grid column (1-based), or -1 when no field is shown there.
    int fieldOfColumn(int column) const;
    int shownFieldCount() const;
    // False (nothing changed) when there is no database.
    bool setFieldShown(int fieldPosition, bool shown);
    bool setFieldName(int fieldPosition, std::u16string_view name);

    // Reorders the records by the value of fieldPosition (code unit order, absent as empty), or by record
    // number when fieldPosition is -1. Not stable: equal keys may change places.
    void sortRecords(int fieldPosition, bool ascending);

private:
    DatabaseManager* manager_;
};
