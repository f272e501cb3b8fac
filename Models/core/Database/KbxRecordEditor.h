#pragma once
// The Edit Record dialog's logic on the record list of one database (not owned): the current record, moving,
// appending, inserting and deleting, storing typed values, the jump by number and the enabling rules. The
// invariant: 0 <= current < count with records, current 0 without.

#include "Models/core/Database/KbxDatabase.h"

#include <cstdint>
#include <string>
#include <string_view>

class RecordEditor {
public:
    static constexpr std::size_t kMaxRecords = 9999;

    RecordEditor(Database& database, std::int32_t current);

    Database& database() { return database_; }
    std::int32_t current() const { return current_; }
    std::int32_t count() const { return static_cast<std::int32_t>(database_.records.size()); }
    bool empty() const { return database_.records.empty(); }

    // The value box i (0-based) shows: the current record's value of field id i, empty without records.
    std::u16string boxText(std::size_t box) const;
    // The record-number box: current + 1, empty without records; the count label.
    std::u16string numberText() const;
    std::u16string countText() const;

    void top();
    void previous();
    // Moves on, or appends an empty record after the last one (or into an empty list); false when nothing
    // could be added (the limit, or no memory).
    bool next();
    void last();
    // An empty record before the current one; false at the limit or without memory.
    bool insert();
    // Removes the current record.
    void remove();
    // The text read as a signed decimal number, clamped to 1..count; false (nothing done) for an empty list
    // or an empty text.
    bool jumpTo(std::u16string_view text);
    // Stores a box's text as value box + 1 of the current record.
    void setValue(std::size_t box, std::u16string_view text);

    bool canTop() const { return current_ != 0; }
    bool canPrevious() const { return current_ != 0; }
    // anyBoxText: whether one of the 22 boxes holds text.
    bool canNext(bool anyBoxText) const;
    bool canLast() const { return current_ < count() - 1; }
    bool canInsert() const { return database_.records.size() < kMaxRecords; }
    bool canDelete() const { return !empty(); }

private:
    bool insertEmptyAt(std::size_t index);
    Database& database_;
    std::int32_t current_ = 0;
};

// The C library's decimal reading: leading white space, one sign, the digits that follow; 0 without
// digits; clamped to 32 bits.
std::int32_t decimalTextValue(std::u16string_view text);
