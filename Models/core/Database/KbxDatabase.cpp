/*
 * Holds the label database in memory, with each record either viewing the shared text of the file
 * it was read from or owning 22 texts. Reads go through RecordValues::get, which serves both
 * states. Changing a single value goes through set and then owned, which moves the record from the
 * shared state to its own. Tables turn a field id into a 1-based position, which
 * Database::fieldValue uses to pick a value. Replacing operations build their copy before they
 * drop the old data, so the source may be part of the target.
 */
#include "Models/core/Database/KbxDatabase.h"

#include "Models/core/Database/KbxCsvParserWriter.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

std::u16string databaseFieldId(std::size_t number) {
    std::u16string id;
    if (number < 1 || number > kDatabaseFieldCount)
        return id;
    id.assign(u"FLD");
    // Two digits are enough as the number is at most 22: 7 gives "FLD07", 22 gives "FLD22".
    id.push_back(static_cast<char16_t>(u'0' + number / 10));
    id.push_back(static_cast<char16_t>(u'0' + number % 10));
    return id;
}

// Copying a shared record only adds a reference to the file's text, while own texts are
// duplicated.
RecordValues::RecordValues(const RecordValues& other)
    : shared_(other.shared_), first_(other.first_), count_(other.count_) {
    if (other.own_)
        own_ = std::make_unique<DatabaseTexts>(*other.own_);
}

RecordValues& RecordValues::operator=(const RecordValues& other) {
    if (this != &other) {
        // The copy may throw but the move cannot, so a failed assignment leaves this record as it
        // was.
        RecordValues copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RecordValues::~RecordValues() = default;

RecordValues& RecordValues::operator=(const DatabaseTexts& texts) {
    auto own = std::make_unique<DatabaseTexts>(texts);
    shared_.reset();
    count_ = 0;
    own_ = std::move(own);
    return *this;
}

const char16_t* RecordValues::get(std::size_t position) const {
    // Own texts take precedence. A shared record with first_ 44 and count_ 3 reads position 2 from
    // field 46 and gives null from position 3 on.
    if (own_)
        return position < own_->size() ? (*own_)[position].get() : nullptr;
    return position < count_ ? shared_->fieldText(first_ + position) : nullptr;
}

RecordValues::Text RecordValues::at(std::size_t position) const {
    if (position >= size())
        throw std::out_of_range("RecordValues::at");
    return (*this)[position];
}

RecordValues::Ref RecordValues::at(std::size_t position) {
    if (position >= size())
        throw std::out_of_range("RecordValues::at");
    return (*this)[position];
}

// Copies every shared value, not just the one about to change, because the hold on the file's text
// is then given up. Positions from count_ on stay absent.
DatabaseTexts& RecordValues::owned() {
    if (!own_) {
        auto own = std::make_unique<DatabaseTexts>();
        for (std::size_t p = 0; p < count_; ++p)
            (*own)[p].assign(shared_->fieldText(first_ + p));
        own_ = std::move(own);
        shared_.reset();
        count_ = 0;
    }
    return *own_;
}

// An out-of-range position is ignored here, whereas at throws.
void RecordValues::set(std::size_t position, const char16_t* text) {
    if (position >= size())
        return;
    // The text may be one of this record's own (or shared) values: copy it before anything is freed.
    OwnedWideString copy(text);
    owned()[position] = std::move(copy);
}

void RecordValues::share(std::shared_ptr<const CsvRecords> records, std::size_t record) {
    own_.reset();
    // These reads must come before records is moved into shared_. A line of 30 fields gives count_
    // 22, and the last 8 are never reached.
    first_ = static_cast<std::uint32_t>(records->firstField(record));
    count_ = static_cast<std::uint8_t>(std::min(records->fieldCount(record), kDatabaseFieldCount));
    shared_ = std::move(records);
}

RecordValues::Ref& RecordValues::Ref::set(const char16_t* text) {
    values_.set(position_, text);
    // The change may have freed the text this reference pointed to, so its pointer is read again.
    static_cast<Text&>(*this) = Text(values_.get(position_));
    return *this;
}

void DatabaseRecord::setValues(std::span<const OwnedWideString> texts) {
    const std::size_t n = std::min(texts.size(), values.size());
    for (std::size_t p = 0; p < n; ++p)
        values.set(p, texts[p].get());
}

void DatabaseRecord::setValues(std::span<const char16_t* const> texts) {
    const std::size_t n = std::min(texts.size(), values.size());
    for (std::size_t p = 0; p < n; ++p)
        values.set(p, texts[p]);
}

DatabaseTable::DatabaseTable() {
    fieldIds.reserve(kDatabaseFieldCount);
    for (std::size_t n = 1; n <= kDatabaseFieldCount; ++n)
        fieldIds.emplace_back(std::u16string_view(databaseFieldId(n)));
    showFlags.fill(1);
}

DatabaseTable::DatabaseTable(std::span<const OwnedWideString> names, std::span<const std::uint8_t> flags)
    : DatabaseTable() {
    // With 3 names and 2 flags, fields 4 to 22 stay nameless and flags 3 to 22 stay 1.
    std::copy_n(names.begin(), std::min(names.size(), fieldNames.size()), fieldNames.begin());
    std::copy_n(flags.begin(), std::min(flags.size(), showFlags.size()), showFlags.begin());
}

std::int32_t DatabaseTable::findFieldIndex(std::span<const OwnedWideString> texts, const char16_t* fieldId) {
    if (!fieldId)
        return -1;
    const std::u16string_view wanted(fieldId);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // An empty id matches an empty text but not an absent one; among duplicates the first
        // wins.
        if (!texts[i].isNull() && texts[i].view() == wanted)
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
    // "FLD03" is found at position 3 and read from value 2.
    return records[static_cast<std::size_t>(recordIndex)].valueAt(static_cast<std::size_t>(position - 1));
}

void Database::setRecords(std::span<const DatabaseRecord> source) {
    // Copy first: the source may be this database's own records.
    std::vector<DatabaseRecord> copy(source.begin(), source.end());
    records = std::move(copy);
}

// Adding or replacing records does not renumber them, so this has to run afterwards.
void Database::numberRecords() {
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].index = static_cast<std::int32_t>(i + 1);
}

// Appends to what destination already holds. source must be a different vector, as insert cannot
// take its range from the one it grows.
void CopyRecordVector(std::vector<DatabaseRecord>& destination, const std::vector<DatabaseRecord>& source) {
    destination.insert(destination.end(), source.begin(), source.end());
}

void FreeRecordVector(std::vector<DatabaseRecord>& records) {
    records.clear();
}

// number keeps its value. With the list empty, the next setDatabase appends.
void DatabaseSet::destroy() {
    databases.clear();
    name.reset();
    filePath.reset();
    version.reset();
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
    // An empty set ignores index: even 5 puts the database at place 0 and returns true.
    if (databases.empty()) {
        databases.push_back(database);
        return true;
    }
    return replaceDatabase(database, index);
}

bool DatabaseSet::setDatabase(Database&& database, std::int32_t index) {
    if (databases.empty()) {
        databases.push_back(std::move(database));
        return true;
    }
    // On false nothing has been moved, so the caller still has its database intact.
    if (index < 0 || static_cast<std::size_t>(index) >= databases.size())
        return false;
    Database& slot = databases[static_cast<std::size_t>(index)];
    // Moving a database onto itself could lose its records, so that case is left alone.
    if (&slot != &database)
        slot = std::move(database);
    return true;
}
