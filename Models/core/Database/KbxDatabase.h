#pragma once
// The label database: a set of databases, each a table (the 22 fields' ids, names and show flags) and a list
// of records of 22 values. Every part that touches database data (files, import, grid, print engine, the
// label objects' field links) uses these types. Texts are nullable: an absent text is not an empty one, and
// every copy is deep.

#include "Models/Common/ReplaceWideString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kDatabaseFieldCount = 22;

// The 22 texts of a record, a table's names and ids; no operation changes their number.
using DatabaseTexts = std::array<OwnedWideString, kDatabaseFieldCount>;

class CsvRecords;

// The 22 values of a record. Records read from a file are views into the file's text, which all records of
// that file share (an import holds little more than the text itself); the first change of a value gives the
// record texts of its own. Either way a copy reads as a deep copy: shared text is never written.
class RecordValues {
public:
    // A value as read: the zero-terminated text, or null.
    class Text {
    public:
        explicit Text(const char16_t* text) : text_(text) {}
        const char16_t* get() const { return text_; }
        bool isNull() const { return text_ == nullptr; }
        std::size_t length() const { return wideLength(text_); }
        std::u16string_view view() const {
            return text_ ? std::u16string_view(text_) : std::u16string_view();
        }
        std::u16string str() const { return std::u16string(view()); }

    private:
        const char16_t* text_;
    };
    // A value that can be set; setting copies the text.
    class Ref : public Text {
    public:
        Ref(RecordValues& values, std::size_t position)
            : Text(values.get(position)), values_(values), position_(position) {}
        Ref& operator=(const OwnedWideString& text) { return set(text.get()); }
        Ref& operator=(const Ref& other) { return set(other.get()); }
        void assign(const char16_t* text) { set(text); }
        void reset() { set(nullptr); }

    private:
        Ref& set(const char16_t* text);
        RecordValues& values_;
        std::size_t position_;
    };

    RecordValues() = default;
    RecordValues(const RecordValues& other);
    RecordValues& operator=(const RecordValues& other);
    RecordValues(RecordValues&&) noexcept = default;
    RecordValues& operator=(RecordValues&&) noexcept = default;
    ~RecordValues();
    RecordValues& operator=(const DatabaseTexts& texts);

    static constexpr std::size_t size() { return kDatabaseFieldCount; }
    // The value at position (0-based), or null.
    const char16_t* get(std::size_t position) const;
    Text operator[](std::size_t position) const { return Text(get(position)); }
    Ref operator[](std::size_t position) { return Ref(*this, position); }
    Text at(std::size_t position) const;
    Ref at(std::size_t position);
    // Sets the value at position to a copy of text (null: absent).
    void set(std::size_t position, const char16_t* text);
    // Views of the first 22 fields of one record of shared file records; the values past them are absent.
    void share(std::shared_ptr<const CsvRecords> records, std::size_t record);

private:
    DatabaseTexts& owned();
    std::shared_ptr<const CsvRecords> shared_;
    std::unique_ptr<DatabaseTexts> own_;
    std::uint32_t first_ = 0; // the record's first field among the shared fields
    std::uint8_t count_ = 0;  // its shared fields, at most 22
};

class DatabaseRecord {
public:
    // Field n is value n - 1; a missing value is null.
    RecordValues values;
    std::uint8_t printMark = 0; // set: a print run prints the record; exactly 1: the export takes it
    std::int32_t index = 0;     // 1-based position in its database, set by the loaders; 0 when new

    // The value of field position (0-based), or null when the record has no such value.
    const char16_t* valueAt(std::size_t position) const { return values.get(position); }

    // Copies the first 22 texts into values 0 to 21 (a null text makes the value absent); values past the
    // given ones keep their texts.
    void setValues(std::span<const OwnedWideString> texts);
    void setValues(std::span<const char16_t* const> texts);
};

class DatabaseTable {
public:
    // "FLD01" to "FLD22", no names, every field shown.
    DatabaseTable();
    // The default table with the first names (at most 22, copied) and the first flags (at most 22).
    DatabaseTable(std::span<const OwnedWideString> names, std::span<const std::uint8_t> flags);

    // "FLD01" to "FLD22", in order; never read from a file.
    std::vector<OwnedWideString> fieldIds;
    // The user's names of the fields; null: the field has no name.
    DatabaseTexts fieldNames;
    // 1: the field is a column of the grid; 0: hidden.
    std::array<std::uint8_t, kDatabaseFieldCount> showFlags;

    // The 1-based position of the first text equal to fieldId (exact UTF-16 comparison), or -1 when there is
    // none, the list is empty or fieldId is null.
    static std::int32_t findFieldIndex(std::span<const OwnedWideString> texts, const char16_t* fieldId);
};

// "FLD01" to "FLD22" for field numbers 1 to 22; empty for any other number.
std::u16string databaseFieldId(std::size_t number);

class Database {
public:
    DatabaseTable table;
    std::vector<DatabaseRecord> records;
    OwnedWideString name;

    // The value of the named field in the record at recordIndex, or null when the record, the field or the
    // value is missing.
    const char16_t* fieldValue(std::int64_t recordIndex, const char16_t* fieldId) const;

    void setTable(const DatabaseTable& source) { table = source; }
    void setRecords(std::span<const DatabaseRecord> source);
    // Sets each record's index to its 1-based position.
    void numberRecords();
};

void CopyRecordVector(std::vector<DatabaseRecord>& destination, const std::vector<DatabaseRecord>& source);
void FreeRecordVector(std::vector<DatabaseRecord>& records);

class DatabaseSet {
public:
    std::int32_t number = 1;
    // The first database is the one printed, shown, searched and saved.
    std::vector<Database> databases;
    OwnedWideString name;
    OwnedWideString filePath; // null: the data is tied to no file
    OwnedWideString version;  // header line 1 of the file it came from

    // Frees the texts and the list of databases.
    void destroy();
    // Replaces the database at index by a copy of the given one; false (nothing changed) when index lies
    // outside the list.
    bool replaceDatabase(const Database& database, std::int32_t index);
    // Appends a copy to an empty set; otherwise replaces the database at index (false when outside the list).
    bool setDatabase(const Database& database, std::int32_t index);
    // As setDatabase, taking the database over instead of copying it (a loader's own result).
    bool setDatabase(Database&& database, std::int32_t index);
    Database* firstDatabase() { return databases.empty() ? nullptr : &databases.front(); }
    const Database* firstDatabase() const { return databases.empty() ? nullptr : &databases.front(); }
};
