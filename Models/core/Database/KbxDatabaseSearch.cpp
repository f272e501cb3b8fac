/*
 * Finds a keyword in the database files under a folder, and lists the matching fields of one
 * loaded database. DatabaseSearch walks the folder tree, loads one file at a time into a set of
 * its own through the manager and reports hits through onFound. DatabaseSearchWorker runs that
 * walk on a thread and gathers the hits in results_ under mutex_, which results and resultCount
 * also take, so they can be called during a search. stop_ ends the walk early, and start waits for
 * the former thread before it changes the shared fields.
 */
#include "Models/core/Database/KbxDatabaseSearch.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char16_t kAllocFailed[] = u"[1005] Failed to Allocate Memory";

std::u16string utf16Name(const fs::path& name) {
    return platform::utf8ToUtf16(name.string());
}

struct Entry {
    fs::path name;
    bool folder = false;
};

// The folder's entries in name order; false when it cannot be listed.
bool listFolder(const fs::path& folder, std::vector<Entry>& out) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return false;
    // A failing increment turns the iterator into the end, so a listing broken off midway still
    // returns true with the entries read so far.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        // symlink_status describes the link itself, not its target. Taking linked folders as
        // folders could lead the walk round in a circle.
        const fs::file_status link = it->symlink_status(error);
        if (error)
            continue;
        Entry entry;
        entry.name = it->path().filename();
        if (fs::is_directory(link)) {
            entry.folder = true;
        } else if (fs::is_symlink(link)) {
            // A linked file is read like a file; a linked folder is passed over.
            if (fs::is_directory(it->status(error)) || error)
                continue;
        }
        out.push_back(std::move(entry));
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

} // namespace

bool valueContainsKeyword(const char16_t* value, std::u16string_view keyword) {
    if (!value)
        return false;
    // Code units are compared, so case counts. An empty keyword matches any value that is not
    // null, even an empty one.
    return std::u16string_view(value).find(keyword) != std::u16string_view::npos;
}

bool databaseHasKeyword(const Database& database, std::u16string_view keyword) {
    for (const DatabaseRecord& record : database.records) {
        for (std::size_t f = 0; f < kDatabaseFieldCount; ++f) {
            const char16_t* value = record.valueAt(f);
            if (!value)
                continue;
            kbxlog::debug(u"Search Database Table: Compare Match Partial");
            if (valueContainsKeyword(value, keyword))
                return true;
        }
    }
    return false;
}

std::vector<UDBDATA_ST> matchingFields(const Database& database, std::u16string_view keyword) {
    std::vector<UDBDATA_ST> out;
    for (std::size_t r = 0; r < database.records.size(); ++r) {
        for (std::size_t f = 0; f < kDatabaseFieldCount; ++f) {
            const char16_t* value = database.records[r].valueAt(f);
            if (!value)
                continue;
            kbxlog::debug(u"Search Database Table: Compare Match Partial");
            // nRecord counts from 0 and nField from 1: a hit in the first record's third field is
            // {0, 3}.
            if (valueContainsKeyword(value, keyword))
                out.push_back({static_cast<std::int32_t>(r), static_cast<std::int32_t>(f + 1)});
        }
    }
    return out;
}

std::u16string matchListItem(std::int32_t counter, const Database& database, const UDBDATA_ST& match) {
    const std::string digits = std::to_string(counter);
    std::u16string item(digits.begin(), digits.end());
    // Back to a zero-based field. An nField of 0 wraps to a huge index, which the two size tests
    // below turn into an empty id and name.
    const std::size_t f = static_cast<std::size_t>(match.nField - 1);
    item += u" : ";
    if (f < database.table.fieldIds.size())
        item += database.table.fieldIds[f].view();
    item += u" : ";
    if (f < kDatabaseFieldCount)
        item += database.table.fieldNames[f].view();
    item += u" : ";
    if (match.nRecord >= 0 && static_cast<std::size_t>(match.nRecord) < database.records.size())
        if (const char16_t* value = database.records[static_cast<std::size_t>(match.nRecord)].valueAt(f))
            item += value;
    return item;
}

bool isDatabaseFileName(std::u16string_view fileName) {
    // The last dot decides, and case counts: "a.b.kxdb" passes, "a.KXDB" does not.
    const std::size_t dot = fileName.rfind(u'.');
    return dot != std::u16string_view::npos && fileName.substr(dot) == u".kxdb";
}

bool DatabaseSearch::searchDatabaseFile(std::u16string_view folder) {
    kbxlog::debug(u"Search Database File:Start");
    const fs::path native = platform::toNativePath(folder);
    std::vector<Entry> entries;
    if (native.empty() || !listFolder(native, entries))
        return false;
    for (const Entry& entry : entries) {
        // Tested between entries, so a file already being loaded is finished first; after a nested
        // level stops, the outer one stops at its next entry.
        if (stop_)
            break;
        const std::u16string name = utf16Name(entry.name);
        // A name holding a backslash has no Windows path text.
        if (name.find(u'\\') != std::u16string::npos)
            continue;
        std::u16string path(folder);
        path += u'\\';
        path += name;
        if (entry.folder) {
            // The result is dropped on purpose of the walk: a subfolder that cannot be listed does
            // not end the search.
            searchDatabaseFile(path);
            continue;
        }
        if (!isDatabaseFileName(name))
            continue;
        kbxlog::debug(u"File Path = " + path);
        std::unique_ptr<DatabaseSet> set(new (std::nothrow) DatabaseSet());
        if (!set) {
            KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
            continue;
        }
        // Loading into a set of its own leaves the manager's current set alone; a file that fails
        // to load is passed over.
        if (manager_.loadDatabaseFile(path.c_str(), set.get()) != 0)
            continue;
        kbxlog::debug(u"Database Table: All Search ");
        const Database* database = set->firstDatabase();
        if (database && databaseHasKeyword(*database, keyword_) && onFound)
            onFound({name.substr(0, name.rfind(u'.')), path, set->name.str()});
    }
    // Runs once for each folder that could be listed, nested ones included, and also after a stop.
    if (onLevelEnd)
        onLevelEnd();
    kbxlog::debug(u"Search Database File:End");
    return true;
}

DatabaseSearchWorker::~DatabaseSearchWorker() {
    // Without stop first, join would wait for the whole walk; without join, destroying a running
    // std::thread would end the program.
    stop();
    join();
}

void DatabaseSearchWorker::start(DatabaseManager& manager, std::u16string folder, std::u16string keyword,
                                 std::function<void()> finished) {
    // Waits for a former search to end by itself unless stop was called. It has to come first,
    // because that thread reads the fields below without a lock.
    join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.clear();
    }
    manager_ = &manager;
    folder_ = std::move(folder);
    keyword_ = std::move(keyword);
    finished_ = std::move(finished);
    stop_ = false;
    // Started last, so the thread sees the fields set above. The manager must outlive the search,
    // as only its address is kept.
    thread_ = std::thread(SearchDatabaseThread, this);
}

std::uint32_t DatabaseSearchWorker::SearchDatabaseThread(void* param) {
    auto* worker = static_cast<DatabaseSearchWorker*>(param);
    DatabaseSearch search(*worker->manager_, worker->keyword_, worker->stop_);
    search.onFound = [worker](const UDBFILE_ST& file) {
        std::lock_guard<std::mutex> lock(worker->mutex_);
        worker->results_.push_back(file);
    };
    const bool walked = search.searchDatabaseFile(worker->folder_);
    // finished_ runs on the search thread, so calling start or join from it would make the thread
    // wait for itself. It is skipped after a stop.
    if (!worker->stop_ && worker->finished_)
        worker->finished_();
    return walked ? 1 : 0;
}

void DatabaseSearchWorker::join() {
    if (thread_.joinable())
        thread_.join();
}

// Returns a copy made under the lock; during a search it holds the hits so far.
std::vector<UDBFILE_ST> DatabaseSearchWorker::results() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
}

std::size_t DatabaseSearchWorker::resultCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_.size();
}
