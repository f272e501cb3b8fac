#pragma once
// DatabaseManager: the process-wide owner of the current database set. The label model asks it whether a set
// exists and hands it the paths of the database files inside label files; the database link (which owns the
// file format) installs its own manager with setInstance, and tests install in-memory ones.

#include "Models/core/Database/KbxDatabase.h"

#include <cstdint>
#include <memory>

class DatabaseManager {
public:
    DatabaseManager();
    virtual ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // The manager: the installed one, or a new plain one made on first use; null only without memory.
    static DatabaseManager* GetInstance();
    static DatabaseManager* getInstance() { return GetInstance(); }
    // Makes manager the instance (null: none until the next GetInstance), destroying the former one.
    static void setInstance(std::unique_ptr<DatabaseManager> manager);
    // Destroys the instance, as the application does at exit.
    static void destroyInstance() { setInstance(nullptr); }

    // The current set, made empty (number 1) on first use; null only without memory.
    DatabaseSet* getDatabase();

    // The database file operations belong to the file format's owner. This plain manager has no format and
    // fails them with 0x1000.
    virtual std::uint32_t saveDatabaseToLabel(const char16_t* path, const char16_t* versionText,
                                              const std::int32_t* selectedRecordIndex,
                                              const std::uint32_t* flag);
    virtual std::uint32_t loadDatabase(const char16_t* path);
    virtual std::uint32_t loadDatabaseFile(const char16_t* path, DatabaseSet* target);

    // Replaces the current set by a new empty one (with the name when given) and clears the save-needed flag.
    std::uint32_t newDatabaseSet(const char16_t* name);
    // A new empty set for the caller, who owns it.
    std::uint32_t newDatabaseSetInto(const char16_t* name, std::unique_ptr<DatabaseSet>* out);

    // Makes set the current set (a loader's result).
    void setCurrentSet(std::unique_ptr<DatabaseSet> set) { current_ = std::move(set); }
    bool hasCurrentSet() const { return current_ != nullptr; }

    std::uint8_t saveNeeded = 0;

private:
    std::unique_ptr<DatabaseSet> current_;
};
