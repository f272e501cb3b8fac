// The readers' shared copy of a spooler file: a file that did not change is not read again, and every change
// is seen, whoever makes it and however it is made, even when the file keeps its modification time.

#include "platform/spooler/SectionFile.h"
#include "OtherUser.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace platform;
namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

timespec modifiedTime(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mtim;
}

void setModifiedTime(const fs::path& file, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

timespec secondsFromNow(int seconds) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += seconds;
    return now;
}

std::u16string valueOf(const fs::path& file) {
    std::shared_ptr<const SectionFile> content;
    EXPECT_EQ(SectionFile::loadShared(file, content), ERROR_SUCCESS);
    if (!content)
        return u"(no content)";
    const FileSection* s = content->find(u"Port");
    return s ? s->value(u"Status") : u"(no section)";
}

// How a file changes after it was read once. Each change leaves the file at the size it had, unless it says
// otherwise.
enum class Change {
    ReplacedKeepingTime,   // a new file renamed over it, with the old one's modification time
    RewrittenInPlace,      // the same inode written again (its modification time moves on)
    RewrittenKeepingTime,  // the same inode written again, its modification time put back
    GrownKeepingTime,      // the same inode, longer, its modification time put back
    Removed,               // gone: reads as empty
    ChangedByOtherProcess, // a writer in another process, under the lock, as the spooler writes
};

struct Case {
    const char* name;
    Change change;
    // false: read within the moment the file was written (its time, a minute ahead of the clock, is not yet
    // past), and that time kept since
    bool readLongAfterWrite;
    std::u16string expected;
};

void apply(Change change, const fs::path& file, timespec kept) {
    switch (change) {
    case Change::ReplacedKeepingTime: {
        const fs::path other = file.string() + ".new";
        writeText(other, "[Port]\nStatus=7\n");
        setModifiedTime(other, kept);
        fs::rename(other, file);
        break;
    }
    case Change::RewrittenInPlace:
        writeText(file, "[Port]\nStatus=7\n");
        break;
    case Change::RewrittenKeepingTime:
        writeText(file, "[Port]\nStatus=7\n");
        setModifiedTime(file, kept);
        break;
    case Change::GrownKeepingTime:
        writeText(file, "[Port]\nStatus=77\n");
        setModifiedTime(file, kept);
        break;
    case Change::Removed:
        fs::remove(file);
        break;
    case Change::ChangedByOtherProcess: {
        const pid_t child = ::fork();
        if (child == 0) {
            const DWORD e = SectionFile::update(file, [](SectionFile& content) {
                content.findOrAdd(u"Port").set(u"Status", u"7");
                return ERROR_SUCCESS;
            });
            ::_exit(e == ERROR_SUCCESS ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        break;
    }
    }
}

TEST(SpoolerSectionFileTest, ReadersSeeEveryChangeOfTheFile) {
    const Case cases[] = {
        {"replaced, time kept", Change::ReplacedKeepingTime, true, u"7"},
        {"rewritten in place", Change::RewrittenInPlace, true, u"7"},
        {"rewritten in place, time kept, read just after it was written", Change::RewrittenKeepingTime, false,
         u"7"},
        {"grown in place, time kept", Change::GrownKeepingTime, true, u"77"},
        {"removed", Change::Removed, true, u"(no section)"},
        {"changed by another process", Change::ChangedByOtherProcess, true, u"7"},
        {"changed by another process just after it was written", Change::ChangedByOtherProcess, false, u"7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kbxtest::TempRoot root;
        const fs::path file = root.path() / "PortStatus.ini";
        writeText(file, "[Port]\nStatus=1\n");
        setModifiedTime(file, secondsFromNow(c.readLongAfterWrite ? -10 : 60));
        const timespec kept = modifiedTime(file);
        ASSERT_EQ(valueOf(file), u"1");
        apply(c.change, file, kept);
        EXPECT_EQ(valueOf(file), c.expected);
    }
}

TEST(SpoolerSectionFileTest, AnUnchangedFileIsSharedAndACopyIsNeverChangedByAWrite) {
    kbxtest::TempRoot root;
    const fs::path file = root.path() / "Printers.ini";
    writeText(file, "[Port]\nStatus=1\n");
    setModifiedTime(file, secondsFromNow(-10));
    std::shared_ptr<const SectionFile> first, again;
    ASSERT_EQ(SectionFile::loadShared(file, first), ERROR_SUCCESS);
    ASSERT_EQ(SectionFile::loadShared(file, again), ERROR_SUCCESS);
    EXPECT_EQ(first.get(), again.get()) << "an unchanged file was read again";

    ASSERT_EQ(SectionFile::update(file,
                                  [](SectionFile& content) {
                                      content.findOrAdd(u"Port").set(u"Status", u"2");
                                      return ERROR_SUCCESS;
                                  }),
              ERROR_SUCCESS);
    EXPECT_EQ(first->sections.at(0).value(u"Status"), u"1") << "a reader's copy changed under it";
    EXPECT_EQ(valueOf(file), u"2");
}

TEST(SpoolerSectionFileTest, AFileInAFolderNotYetMadeIsWrittenWithItsFolder) {
    kbxtest::TempRoot root;
    const fs::path file = root.path() / "Spooler" / "New" / "Jobs.ini";
    ASSERT_EQ(SectionFile::update(
                  file,
                  [](SectionFile& content) {
                      content.findOrAdd(u"Port").set(u"Status", u"3");
                      return ERROR_SUCCESS;
                  },
                  SectionFile::Durability::Passing),
              ERROR_SUCCESS);
    EXPECT_EQ(valueOf(file), u"3");
    // A folder path through a plain file cannot be made.
    writeText(root.path() / "Plain", "x");
    EXPECT_EQ(
        SectionFile::update(root.path() / "Plain" / "Jobs.ini", [](SectionFile&) { return ERROR_SUCCESS; }),
        DWORD(ERROR_PATH_NOT_FOUND));
}

// The other user's part: holds the lock file argument names (0), or says it is closed to it (13).
KBXTEST_OTHER_USER_TASK(holdTheRecordsLock) {
    const int fd = ::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == EACCES ? 13 : 1;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 2; // the descriptor stays open with the hold
}

// A reader of the spooler's records cannot freeze their writer: the lock file is the writer's alone, one an
// older version left open to all is replaced, and a wait for a lock kept by a writer ends with an error.
TEST(SpoolerSectionFileTest, AnotherUserCannotHoldTheRecordsLock) {
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    kbxtest::TempRoot root;
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    const fs::path file = root.path() / "Printers.ini";
    const auto setStatus = [&](const char16_t* status) {
        return SectionFile::update(file, [&](SectionFile& content) {
            content.findOrAdd(u"Port").set(u"Status", status);
            return ERROR_SUCCESS;
        });
    };
    ASSERT_EQ(setStatus(u"1"), ERROR_SUCCESS);
    const fs::path lock = root.path() / "Printers.ini.lock";
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        kbxtest::OtherUserHold other("holdTheRecordsLock", lock.string());
        EXPECT_EQ(other.result(), 13) << "the records' lock is closed to other users";
    }
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0); // as an older version left it
    {
        kbxtest::OtherUserHold other("holdTheRecordsLock", lock.string());
        ASSERT_EQ(other.result(), 0);
        EXPECT_EQ(setStatus(u"2"), ERROR_SUCCESS) << "the old lock is put aside";
        EXPECT_EQ(valueOf(file), u"2");
    }
    // A writer that keeps the lock (stopped, say) makes the next one give up with a clear error.
    const int keeper = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    ASSERT_EQ(::flock(keeper, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(setStatus(u"3"), DWORD(ERROR_LOCK_VIOLATION));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the wait is bounded";
    EXPECT_EQ(valueOf(file), u"2");
    ::close(keeper);
}

} // namespace
