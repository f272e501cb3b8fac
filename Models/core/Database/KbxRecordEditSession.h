#pragma once
// How the database pane hands records to the Edit Record dialog: a working copy of the current database,
// the record to start on (by the record number of the grid's selected row), an appended empty record for a
// double-click below the rows, and the copy written back, renumbered, when the dialog ends with OK.

#include "Models/core/Database/KbxDatabase.h"

#include <cstdint>

class RecordEditSession {
public:
    // Copies the set's first database; false (nothing to edit) when it has none. The start is the record
    // whose number is selectedNumber, else the first. With append, an empty record numbered count + 1 is
    // added and is the start, unless the copy already holds 9999 records (the start is then the last).
    bool begin(const DatabaseSet& set, std::int32_t selectedNumber, bool append);
    Database& copy() { return copy_; }
    std::int32_t startIndex() const { return start_; }
    // The copy's records, numbered 1, 2, 3 ..., replace those of the set's first database.
    void commit(DatabaseSet& set);

private:
    Database copy_;
    std::int32_t start_ = 0;
};
