/*
 * Copies field names and show flags between a table and a detached value, so edits reach the table
 * only through applyTo.
 */
#include "Models/core/Database/KbxFieldNameSettings.h"

FieldNameSettings FieldNameSettings::fromTable(const DatabaseTable& table) {
    FieldNameSettings settings;
    for (std::size_t i = 0; i < kDatabaseFieldCount; ++i) {
        settings.names[i] = table.fieldNames[i].str();
        settings.shown[i] = table.showFlags[i] != 0;
    }
    return settings;
}

void FieldNameSettings::applyTo(DatabaseTable& table) const {
    for (std::size_t i = 0; i < kDatabaseFieldCount; ++i) {
        table.fieldNames[i].assign(names[i].c_str());
        // Flags are normalised: a 5 read as shown goes back as 1.
        table.showFlags[i] = shown[i] ? 1 : 0;
    }
}
