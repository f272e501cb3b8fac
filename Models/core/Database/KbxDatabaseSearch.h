#pragma once
// The database search: a walk of a folder tree for database files (".kxdb", compared exactly) in which some
// value of some record contains a keyword (UTF-16 code units compared exactly), and the list of every
// matching field of one file. DatabaseSearchWorker runs the walk on one joinable thread; its results are read
// while it runs or after it was joined.

#include "Models/core/Database/KbxDatabase.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class DatabaseManager;

// One file found.
struct UDBFILE_ST {
    std::u16string strFileTitle;    // the file name without its extension
    std::u16string strFilePath;     // the full path as found (Windows path text)
    std::u16string strDatabaseName; // the stored name of the file's database set
};

// One matching field of the chosen file.
struct UDBDATA_ST {
    std::int32_t nRecord = 0; // 0-based record index in the file's first database
    std::int32_t nField = 0;  // 1 to 22
};

// True when the value is present and holds the keyword (no folding of any kind).
bool valueContainsKeyword(const char16_t* value, std::u16string_view keyword);
// Whether some value of some record of the database holds the keyword.
bool databaseHasKeyword(const Database& database, std::u16string_view keyword);
// Every matching field, record by record and within a record field by field.
std::vector<UDBDATA_ST> matchingFields(const Database& database, std::u16string_view keyword);
// The record list's item of a match: "<counter> : <field id> : <field name> : <value>".
std::u16string matchListItem(std::int32_t counter, const Database& database, const UDBDATA_ST& match);
// The extension test of the walk: the name's text from its last dot is exactly ".kxdb".
bool isDatabaseFileName(std::u16string_view fileName);

class DatabaseSearch {
public:
    // The manager reads the files (loadDatabaseFile); stop is read before every folder entry.
    DatabaseSearch(DatabaseManager& manager, std::u16string keyword, const std::atomic<bool>& stop)
        : manager_(manager), keyword_(std::move(keyword)), stop_(stop) {}

    // Called for each file found, in walk order.
    std::function<void(const UDBFILE_ST&)> onFound;
    // Called when a folder level has been walked (found or stopped).
    std::function<void()> onLevelEnd;

    // Walks the folder (Windows path text) and its sub-folders, depth first, entries in name order. False
    // when the folder cannot be listed. Linked folders are not followed, so that a loop of links cannot hold
    // the walk.
    bool searchDatabaseFile(std::u16string_view folder);

private:
    DatabaseManager& manager_;
    std::u16string keyword_;
    const std::atomic<bool>& stop_;
};

// The search on a thread of its own, entered at SearchDatabaseThread. The destructor stops and joins it.
class DatabaseSearchWorker {
public:
    DatabaseSearchWorker() = default;
    ~DatabaseSearchWorker();
    DatabaseSearchWorker(const DatabaseSearchWorker&) = delete;
    DatabaseSearchWorker& operator=(const DatabaseSearchWorker&) = delete;

    // Joins a former search, empties the results and starts a new one. finished runs on the worker thread
    // when the walk has ended by itself (not after stop()); it may be empty.
    void start(DatabaseManager& manager, std::u16string folder, std::u16string keyword,
               std::function<void()> finished);
    // Asks the walk to stop at its next folder entry (the file being read is still finished).
    void stop() { stop_ = true; }
    // Waits for the thread; nothing found is lost.
    void join();
    bool running() const { return thread_.joinable(); }

    // The files found so far (a copy: the walk may still be adding).
    std::vector<UDBFILE_ST> results() const;
    std::size_t resultCount() const;

    // The thread's entry: walks the folder of the search started on the worker (param), then runs its
    // finished step unless it was stopped. The exit code is the walk's result; nobody reads it.
    static std::uint32_t SearchDatabaseThread(void* param);

private:
    DatabaseManager* manager_ = nullptr;
    std::u16string folder_;
    std::u16string keyword_;
    std::function<void()> finished_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<UDBFILE_ST> results_;
    std::thread thread_;
};
