#pragma once
// The export dialog's rules: which records the CSV export takes and when it may run. The file itself is the
// database manager's (exportCsvUtf8).

#include "Models/core/Database/KbxDatabase.h"

// Whether a record of the set's first database carries a print mark other than 0.
bool hasMarkedRecord(const DatabaseSet& set);
// OK of the export dialog: the field-name line is asked for, or some record is marked.
inline bool exportEnabled(bool firstLineFieldName, bool markedRecord) {
    return firstLineFieldName || markedRecord;
}
