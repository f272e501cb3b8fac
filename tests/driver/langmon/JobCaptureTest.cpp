// Job capture: the file name of the worked example, the settings read at a job's start, the deletion run
// over day folders of several ages (and only over day folders: dot folders, other folders, files and a
// planted link are left alone), and the once-a-day stamp kept per user.

#include "MonitorSetup.h"

#include "driver/langmon/Job.h"

#include "OtherUser.h"
#include "ShellRun.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using lmtest::Bytes;

const platform::LocalTime kStart{2022, 10, 14, 13, 5, 9, 42, 5};

TEST(JobCapture, TheFileIsNamedAfterTheStartTimeInADayFolder) {
    EXPECT_EQ(JobCaptureFile(u"C:\\Capture", kStart), u"C:\\Capture\\20221014\\1305_09(042).prn");
    EXPECT_EQ(JobDayFolder(u"C:\\Capture", kStart), u"C:\\Capture\\20221014");
    // 1601-01-02 is one day of 100 ns units; the high part counts 2^32 of them.
    EXPECT_EQ(LocalFileTime({1601, 1, 2, 0, 0, 0, 0, 0}), 864000000000ull);
    EXPECT_EQ(LocalFileTime({2022, 10, 14, 13, 5, 9, 42, 5}), 133102263090420000ull);
}

class CaptureSettings : public ::testing::Test {
protected:
    void SetUp() override {
        lmtest::addPrinter(lmtest::filePort(u"FILE1:", (root_.path() / "out.prn").string()));
        ASSERT_EQ(platform::openPrinter(lmtest::kPrinter, printer_), ERROR_SUCCESS);
    }
    fs::path native(const std::u16string& windows) { return platform::toNativePath(windows); }

    kbxtest::TempRoot root_;
    platform::PrinterHandle printer_;
    CJob capture_;
};

TEST_F(CaptureSettings, CaptureIsOnOnlyWithAFolderAndNonZeroFlags) {
    struct Case {
        std::u16string folder;
        long flags;
        bool on;
        bool folderKept;
    } const cases[] = {
        {u"C:\\Capture", 1, true, true},
        {u"C:\\Capture\\Deep\\Er", 0x10, true, true}, // created, every level
        {u"C:\\Capture", 0, false, true},
        {u"C:\\Capture", -1, false, true}, // no flags: off, but the folder is kept for the deletion run
        {u"", 1, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        lmtest::setCapture(cases[i].folder, cases[i].flags, 3);
        std::u16string folder = u"old", file = u"old";
        EXPECT_EQ(capture_.MakeSettings(printer_, kStart, folder, file), cases[i].on ? TRUE : FALSE)
            << "row " << i;
        EXPECT_EQ(folder, cases[i].folderKept ? cases[i].folder : u"") << "row " << i;
        EXPECT_EQ(file, cases[i].on ? JobCaptureFile(cases[i].folder, kStart) : u"") << "row " << i;
        EXPECT_EQ(capture_.validDays(), 3u) << "row " << i;
        if (cases[i].on) {
            EXPECT_TRUE(fs::is_directory(native(JobDayFolder(cases[i].folder, kStart)))) << "row " << i;
        }
    }
}

TEST_F(CaptureSettings, BlocksAreAppendedToAFileOnlyItsWriterCanRead) {
    lmtest::setCapture(u"C:\\Capture", 1, 1);
    std::u16string folder, file;
    ASSERT_TRUE(capture_.MakeSettings(printer_, kStart, folder, file));
    const Bytes a = {1, 2, 3}, b = {4, 5};
    EXPECT_TRUE(CJob::OutputJobFile(file, a.data(), DWORD(a.size())));
    EXPECT_TRUE(CJob::OutputJobFile(file, b.data(), DWORD(b.size())));
    EXPECT_EQ(kbxtest::readFileBytes(native(file)), (Bytes{1, 2, 3, 4, 5}));
    struct stat st {};
    ASSERT_EQ(::stat(native(file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The capture as CUPS's user writes it (here the second user): a day folder of its own and the job's file in
// it, made for the job's user.
KBXTEST_OTHER_USER_TASK(captureForAnotherUser) {
    const fs::path file = argument;
    std::error_code ec;
    fs::create_directory(file.parent_path(), ec);
    const Bytes block = {'J', 'O', 'B'};
    return CJob::OutputJobFile(platform::utf8ToUtf16(file.string()), block.data(), DWORD(block.size()),
                               uid_t(4321))
               ? 0
               : 1;
}

// A writer that is not root and not the job's user (the back-end under CUPS) cannot give the file away: the
// job's user may read it and list its day folder all the same; nobody else may.
TEST_F(CaptureSettings, TheJobsUserReadsACaptureAnotherUserWrote) {
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const fs::path folder = root_.path() / "captures";
    fs::create_directories(folder);
    ::chmod(root_.path().c_str(), 0755);
    ::chmod(folder.c_str(), 0777);
    const fs::path file = folder / "20221014" / "1305_09(042).prn";
    ASSERT_EQ(kbxtest::runAsOtherUser("captureForAnotherUser", file.string()), 0);
    const auto as = [](unsigned uid, const std::string& command) {
        return kbxtest::runShell("setpriv --reuid " + std::to_string(uid) + " --regid " +
                                 std::to_string(uid) + " --clear-groups " + command);
    };
    const std::string quotedFile = "'" + file.string() + "'";
    const auto read = as(4321, "cat " + quotedFile);
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "JOB");
    EXPECT_EQ(as(4321, "ls '" + file.parent_path().string() + "'").status, 0);
    EXPECT_NE(as(4322, "cat " + quotedFile).status, 0) << "another user read the capture";
    EXPECT_NE(as(4321, "rm -f " + quotedFile).status, 0) << "the purge deletes captures, not users";
}

TEST_F(CaptureSettings, APlantedLinkTakesNoCapture) {
    lmtest::setCapture(u"C:\\Capture", 1, 1);
    const fs::path target = root_.path() / "elsewhere";
    fs::create_directories(target);
    fs::create_directories(native(u"C:\\Capture"));
    // A link under the day's name: the job goes without its copy, nothing lands where it points.
    fs::create_directory_symlink(target, native(JobDayFolder(u"C:\\Capture", kStart)));
    std::u16string folder, file;
    EXPECT_FALSE(capture_.MakeSettings(printer_, kStart, folder, file));
    EXPECT_EQ(file, u"");
    // A link under the file's name in a real day folder.
    fs::remove(native(JobDayFolder(u"C:\\Capture", kStart)));
    ASSERT_TRUE(capture_.MakeSettings(printer_, kStart, folder, file));
    const fs::path victim = target / "victim";
    kbxtest::writeFileBytes(victim, {'v'});
    fs::create_symlink(victim, native(file));
    const Bytes a = {1};
    EXPECT_FALSE(CJob::OutputJobFile(file, a.data(), 1));
    EXPECT_EQ(kbxtest::readFileBytes(victim), (Bytes{'v'}));
}

// A folder (or file) whose last write was that many hours ago.
void age(const fs::path& p, double hours) {
    const std::time_t t = std::time(nullptr) - std::time_t(hours * 3600);
    timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

std::uint64_t nowFileTime() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return LocalFileTime(
        {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0, 0});
}

TEST_F(CaptureSettings, ThePurgeDeletesOldDayFoldersAndNothingElse) {
    const fs::path capture = native(u"C:\\Capture");
    const fs::path outside = root_.path() / "outside";
    fs::create_directories(outside / "keep");
    kbxtest::writeFileBytes(outside / "keep" / "file", {'k'});
    struct Entry {
        const char* name;
        double hours;
        bool folder;
        bool deletedAt3Days;
    } const entries[] = {
        {"20200101", 24 * 5, true, true},   // five days old
        {"20200102", 24 * 4.2, true, true}, // just over four days (808 units of about 7.16 minutes)
        {"20200103", 24 * 3.5, true, false},     {"20200104", 1, true, false},
        {".20200105", 24 * 30, true, false}, // a dot folder
        {"Keep", 24 * 30, true, false},      // a user's own folder
        {"2020010", 24 * 30, true, false},   // not a day folder's name
        {"20200106.prn", 24 * 30, false, false},
    };
    for (const Entry& e : entries) {
        if (e.folder) {
            fs::create_directories(capture / e.name / "sub");
            kbxtest::writeFileBytes(capture / e.name / "1305_09(042).prn", {'j'});
            kbxtest::writeFileBytes(capture / e.name / "sub" / "f", {'j'});
        } else {
            kbxtest::writeFileBytes(capture / e.name, {'j'});
        }
    }
    // An old day folder holding a link to a folder outside, and an old link under a day folder's name.
    fs::create_directory_symlink(outside / "keep", capture / "20200101" / "link");
    fs::create_directory_symlink(outside, capture / "20200107");
    for (const Entry& e : entries)
        age(capture / e.name, e.hours);
    age(capture / "20200107", 24 * 30);

    PurgeJobFolders(nowFileTime(), u"C:\\Capture", 3);
    for (std::size_t i = 0; i < std::size(entries); ++i)
        EXPECT_EQ(fs::exists(capture / entries[i].name), !entries[i].deletedAt3Days) << "entry " << i;
    EXPECT_TRUE(fs::is_symlink(capture / "20200107"));
    EXPECT_EQ(kbxtest::readFileBytes(outside / "keep" / "file"), (Bytes{'k'})) << "links are never followed";

    // 0 days: every day folder last written before the current unit goes.
    age(capture / "20200104", 0.5);
    PurgeJobFolders(nowFileTime(), u"C:\\Capture", 0);
    EXPECT_FALSE(fs::exists(capture / "20200103"));
    EXPECT_FALSE(fs::exists(capture / "20200104"));
    EXPECT_TRUE(fs::exists(capture / "Keep"));
    EXPECT_TRUE(fs::exists(capture / ".20200105"));
}

TEST_F(CaptureSettings, TheDeletionRunsOnceADayAndItsStampIsKeptPerUser) {
    lmtest::setCapture(u"C:\\Capture", 0, 0);
    std::u16string folder, file;
    capture_.MakeSettings(printer_, kStart, folder, file);
    ASSERT_EQ(folder, u"C:\\Capture");
    const fs::path day = native(u"C:\\Capture\\20200101");
    fs::create_directories(day);
    age(day, 2);
    capture_.CheckPurge(printer_, folder);
    EXPECT_FALSE(fs::exists(day)) << "capture off, yet the printer's folder is purged";
    const DWORD stamp = capture_.stamp();
    EXPECT_NE(stamp, 0u);
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::open(platform::RegistryHive::CurrentUser,
                                          u"SOFTWARE\\DNL\\" + std::u16string(lmtest::kDriver) + u"\\" +
                                              std::u16string(lmtest::kGuid),
                                          key),
              ERROR_SUCCESS);
    DWORD stored = 0;
    ASSERT_EQ(key.queryDword(u"ChkJobFileTime", stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, stamp);

    // A second job within the day runs none, and the next process reads the stamp back.
    fs::create_directories(day);
    age(day, 2);
    CJob next;
    next.MakeSettings(printer_, kStart, folder, file);
    EXPECT_EQ(next.stamp(), stamp);
    next.CheckPurge(printer_, folder);
    EXPECT_TRUE(fs::exists(day));

    // Without UtilityGUID the process keeps the stamp itself.
    lmtest::setCapture(u"C:\\Capture", 0, 0, u"");
    CJob alone;
    alone.MakeSettings(printer_, kStart, folder, file);
    EXPECT_EQ(alone.stamp(), 0u);
    alone.CheckPurge(printer_, folder);
    EXPECT_FALSE(fs::exists(day));
    fs::create_directories(day);
    age(day, 2);
    alone.MakeSettings(printer_, kStart, folder, file);
    alone.CheckPurge(printer_, folder);
    EXPECT_TRUE(fs::exists(day));
}

} // namespace
