// The database search: which files a keyword finds in a folder tree (and in which order), the matching
// fields of one file with their list items, the stop flag, and the worker thread's joins.

#include "DatabaseDialogTestSupport.h"
#include "Models/core/Database/KbxDatabaseSearch.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace fs = std::filesystem;
using dbdialogtest::writeDatabaseFile;
using kbxfiletest::win;

namespace {

// Runs the database search on real files in a temporary folder tree, first in the calling thread
// and then through the worker thread. SetUp writes the tree anew for each test, search() walks a
// folder and gathers what the onFound callback receives, and the tests compare titles, stored
// names and order. The name filter and the field matching are checked without files. The last test
// holds the first read at a gate, so that the stop request is certain to arrive in the middle of a
// read.
class DatabaseSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        top = root.path() / "C" / "Search";
        // "Apple" stands only in the second record here, so a search that looked at the first
        // record alone would miss the file.
        writeDatabaseFile(top / "a" / "one.kxdb", u"One",
                          labeltest::makeDatabase({{{1, u"x"}}, {{3, u"Apple pie"}}}));
        writeDatabaseFile(top / "a" / "b" / "two.kxdb", u"Two", labeltest::makeDatabase({{{22, u"apple"}}}));
        // Two fields match in one record, yet the file is expected once in the results: a hit is
        // reported per file, not per field.
        writeDatabaseFile(top / "x.y.kxdb", u"",
                          labeltest::makeDatabase({{{2, u"an Apple"}, {5, u"Apple"}}}));
        writeDatabaseFile(top / "three.KXDB", u"Three", labeltest::makeDatabase({{{1, u"Apple"}}}));
        writeDatabaseFile(top / "four.kxdb.bak", u"Four", labeltest::makeDatabase({{{1, u"Apple"}}}));
        // The keyword is the field name and the stored name but no record value, so a match on
        // either name would show up as an extra title.
        Database fieldList;
        fieldList.table.fieldNames[0].assign(u"Apple");
        writeDatabaseFile(top / "list.kxdb", u"Apple", fieldList, DatabaseManager::kKindFieldList);
        // A file that does not load must be passed over without ending the walk.
        kbxfiletest::writeText(top / "bad.kxdb", "not a database file");
        // A link back up the tree is not followed.
        fs::create_directory_symlink(top, top / "a" / "loop");
    }

    // The flag is set before the walk begins, so stopped = true tests a search that is cancelled
    // from the start. The walk's return value is dropped here; the missing-folder test calls the
    // walk directly to see it.
    std::vector<UDBFILE_ST> search(std::u16string_view folder, std::u16string keyword, bool stopped = false) {
        std::atomic<bool> stop{stopped};
        std::vector<UDBFILE_ST> found;
        DatabaseSearch walk(manager, std::move(keyword), stop);
        walk.onFound = [&](const UDBFILE_ST& file) { found.push_back(file); };
        walk.searchDatabaseFile(folder);
        return found;
    }

    kbxtest::TempRoot root;
    fs::path top;
    DatabaseManager manager;
};

TEST_F(DatabaseSearchTest, KeywordsFindFilesInWalkOrder) {
    struct Case {
        const char16_t* keyword;
        std::vector<std::u16string> titles;
    };
    // The "x" row also shows that file names are not searched: x.y.kxdb has the letter only in its
    // name and is not expected.
    const std::vector<Case> cases = {
        {u"Apple", {u"one", u"x.y"}}, // exact case; "b" before "one.kxdb"; no .KXDB, no .bak
        {u"apple", {u"two"}},         // no case folding
        {u"pie", {u"one"}},           // a substring
        {u"Apple pie!", {}},          // longer than every value
        {u"x", {u"one"}},             // the first record of one.kxdb
        {u"Appl", {u"one", u"x.y"}},  // the field list holds no record: never listed
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto found = search(win(top), cases[i].keyword);
        std::vector<std::u16string> titles;
        for (const auto& file : found)
            titles.push_back(file.strFileTitle);
        EXPECT_EQ(titles, cases[i].titles) << "case " << i;
    }
    // Titles carry neither folder nor stored name, so one search is repeated to compare those.
    const auto found = search(win(top), u"Apple");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].strFilePath, win(top / "a" / "one.kxdb"));
    EXPECT_EQ(found[0].strDatabaseName, u"One");
    EXPECT_EQ(found[1].strDatabaseName, u"") << "an empty name is listed as an empty item";
}

TEST_F(DatabaseSearchTest, MissingFolderAndStopFindNothing) {
    std::atomic<bool> stop{false};
    DatabaseSearch walk(manager, u"Apple", stop);
    EXPECT_FALSE(walk.searchDatabaseFile(win(top / "none")));
    // The same search without the stop flag finds two files, so the empty result comes from the
    // flag.
    EXPECT_TRUE(search(win(top), u"Apple", true).empty());
}

TEST(DatabaseSearchLogic, FileNamesAndMatches) {
    const struct {
        const char16_t* name;
        bool searched;
    } names[] = {{u"a.kxdb", true},      {u"a.b.kxdb", true}, {u"a.KXDB", false},
                 {u"a.kxdb.bak", false}, {u"kxdb", false},    {u"a.kxdbx", false}};
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(isDatabaseFileName(names[i].name), names[i].searched) << "row " << i;

    Database database =
        labeltest::makeDatabase({{{1, u"Tokyo"}, {3, u"Kyoto"}}, {{2, u"none"}}, {{22, u"oto"}}});
    database.table.fieldNames[2].assign(u"City");
    // Matches come by record, then by field, at most one per value: "Tokyo" holds two o's and
    // gives one match. Records count from 0 and fields from 1, so {2, 22} is the last field of the
    // third record.
    const auto matches = matchingFields(database, u"o");
    ASSERT_EQ(matches.size(), 4u);
    const std::pair<int, int> expected[] = {{0, 1}, {0, 3}, {1, 2}, {2, 22}};
    for (std::size_t i = 0; i < matches.size(); ++i) {
        EXPECT_EQ(matches[i].nRecord, expected[i].first) << "match " << i;
        EXPECT_EQ(matches[i].nField, expected[i].second) << "match " << i;
    }
    // The leading number comes from the caller, not from the match: matches[1] lies in record 0
    // and is still printed with 2. Field 3 takes its name from fieldNames[2]; field 22 has none,
    // which leaves the gap between two colons.
    EXPECT_EQ(matchListItem(2, database, matches[1]), u"2 : FLD03 : City : Kyoto");
    EXPECT_EQ(matchListItem(4, database, matches[3]), u"4 : FLD22 :  : oto");
    EXPECT_TRUE(matchingFields(database, u"TOKYO").empty());
    // An absent value does not match even the empty keyword.
    EXPECT_FALSE(valueContainsKeyword(nullptr, u""));
}

// A manager whose reads wait at the first file until the test lets them go.
class GatedManager : public DatabaseManager {
public:
    std::uint32_t loadDatabaseFile(const char16_t* path, DatabaseSet* target) override {
        std::unique_lock<std::mutex> lock(mutex);
        ++reads;
        if (reads == 1) {
            entered = true;
            changed.notify_all();
            // Waiting gives up the mutex, which lets the test thread take it and set released. The
            // predicate covers a wake-up without cause.
            changed.wait(lock, [&] { return released; });
        }
        // The real read runs outside the lock; the mutex guards only the gate and the counter.
        lock.unlock();
        return DatabaseManager::loadDatabaseFile(path, target);
    }
    std::mutex mutex;
    std::condition_variable changed;
    int reads = 0;
    bool entered = false;
    bool released = false;
};

TEST_F(DatabaseSearchTest, WorkerFinishesOrStopsAndIsJoined) {
    {
        DatabaseSearchWorker worker;
        std::atomic<int> finished{0};
        worker.start(manager, win(top), u"Apple", [&] { ++finished; });
        // The results are compared only after join(), when the worker can no longer add to them.
        worker.join();
        EXPECT_EQ(finished, 1) << "a search that ends by itself reports it once";
        EXPECT_EQ(worker.resultCount(), 2u);
        // A new search drops the former results.
        worker.start(manager, win(top), u"apple", nullptr);
        worker.join();
        ASSERT_EQ(worker.results().size(), 1u);
        EXPECT_EQ(worker.results()[0].strFileTitle, u"two");
    }
    // Stopped while the first file (two.kxdb, which matches) is read: that file is kept, no other is read.
    GatedManager gated;
    // Declared after the gated manager, so the worker is destroyed before the manager it reads
    // through.
    DatabaseSearchWorker worker;
    std::atomic<int> finished{0};
    worker.start(gated, win(top), u"apple", [&] { ++finished; });
    {
        std::unique_lock<std::mutex> lock(gated.mutex);
        // Once entered is seen, the worker is inside its first read. The stop request is made
        // before released is set and while the mutex is held, so the read cannot go on without the
        // stop being in place. In the reverse order the walk could reach a second file first.
        gated.changed.wait(lock, [&] { return gated.entered; });
        worker.stop();
        gated.released = true;
        gated.changed.notify_all();
    }
    worker.join();
    // The counter is read without the mutex, which is sound only because join() has ended the
    // other thread.
    EXPECT_EQ(gated.reads, 1);
    EXPECT_EQ(worker.resultCount(), 1u);
    EXPECT_EQ(finished, 0) << "a stopped search does not report its end";
    EXPECT_FALSE(worker.running());
}

} // namespace
