// The readers' shared copy of a spooler file: a file that did not change is not read again, and every change
// is seen, whoever makes it and however it is made, even when the file keeps its modification time.

#include "platform/spooler/SectionFile.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

} // namespace
