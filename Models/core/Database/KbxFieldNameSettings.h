#pragma once
// The Edit Field List dialog's change of a field table: 22 names taken as typed and 22 show flags. Ids and
// records are not touched.

#include "Models/core/Database/KbxDatabase.h"

#include <array>
#include <string>

struct FieldNameSettings {
    std::array<std::u16string, kDatabaseFieldCount> names;
    std::array<bool, kDatabaseFieldCount> shown{};

    // The table's names (absent ones empty) and flags (any value but 0 is shown).
    static FieldNameSettings fromTable(const DatabaseTable& table);
    // Writes every name and flag (1 or 0) into the table.
    void applyTo(DatabaseTable& table) const;
};
