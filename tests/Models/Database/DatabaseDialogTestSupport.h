#pragma once
// Database files for the dialog logic tests, written through the database manager's own writer.

#include "Models/core/Database/KbxDatabaseManager.h"
#include "tests/Models/KbxFileTestSupport.h"
#include "tests/Models/LabelModelTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace dbdialogtest {

// A database file (kind 16, or 17 for a field list) with the stored name and the database's table and
// records, at a native path under the test root.
inline void writeDatabaseFile(const std::filesystem::path& file, const char16_t* name,
                              const Database& database, std::uint32_t kind = DatabaseManager::kKindDatabase) {
    std::filesystem::create_directories(file.parent_path());
    DatabaseManager writer;
    ASSERT_EQ(writer.createDatabaseObject(name), 0u);
    writer.getDatabase()->setDatabase(database, 0);
    ASSERT_EQ(writer.saveDatabase(kbxfiletest::win(file).c_str(), u"1.0.0", kind), 0u) << file;
}

} // namespace dbdialogtest
