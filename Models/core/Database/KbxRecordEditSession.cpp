/*
 * Edits a copy of the set's first database, so the set stays unchanged until commit, which
 * replaces the records and leaves the database's other members as they are.
 */
#include "Models/core/Database/KbxRecordEditSession.h"

#include "Models/core/Database/KbxRecordEditor.h"

bool RecordEditSession::begin(const DatabaseSet& set, std::int32_t selectedNumber, bool append) {
    const Database* database = set.firstDatabase();
    if (!database)
        return false;
    copy_ = *database;
    start_ = 0;
    for (std::size_t i = 0; i < copy_.records.size(); ++i) {
        // The first match wins if a number occurs twice.
        if (copy_.records[i].index == selectedNumber) {
            start_ = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (append) {
        if (copy_.records.size() < RecordEditor::kMaxRecords) {
            DatabaseRecord record;
            for (std::size_t f = 0; f < record.values.size(); ++f)
                record.values.set(f, u"");
            record.index = static_cast<std::int32_t>(copy_.records.size() + 1);
            copy_.records.push_back(std::move(record));
        }
        // This overrides the record found by number: with 12 records before, the new one has
        // number 13 and position 12.
        start_ = copy_.records.empty() ? 0 : static_cast<std::int32_t>(copy_.records.size() - 1);
    }
    return true;
}

void RecordEditSession::commit(DatabaseSet& set) {
    Database* database = set.firstDatabase();
    if (!database)
        return;
    copy_.numberRecords();
    database->records = copy_.records;
}
