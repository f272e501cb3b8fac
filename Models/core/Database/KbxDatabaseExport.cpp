/*
 * Scans the first database's records up to the first nonzero print mark; a set without a database
 * gives false.
 */
#include "Models/core/Database/KbxDatabaseExport.h"

#include <algorithm>

bool hasMarkedRecord(const DatabaseSet& set) {
    const Database* database = set.firstDatabase();
    return database && std::any_of(database->records.begin(), database->records.end(),
                                   [](const DatabaseRecord& record) { return record.printMark != 0; });
}
