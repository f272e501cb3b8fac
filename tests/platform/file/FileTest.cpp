#include "TempRoot.h"

#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileLock.h"
#include "platform/file/UniqueFd.h"
#include "platform/win32/Win32Error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Files beside target other than target itself (left-over temporary files).
int siblings(const fs::path& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        n += e.path().filename().string().find("kbxtmp") != std::string::npos;
    return n;
}

class UmaskScope {
public:
    explicit UmaskScope(mode_t m) : old_(::umask(m)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

// A saved file keeps the mode of the one it replaces; a new one gets what the umask gives, as a plain open
// would (the model's saves made every file 0644 whatever it was).
TEST(AtomicFile, SaveKeepsTheOldModeAndANewFileFollowsTheUmask) {
    kbxtest::TempRoot root;
    const UmaskScope mask(027);
    EXPECT_EQ(currentUmask(), 027u);
    struct Row {
        const char* what;
        int oldMode; // -1: no file before
        std::optional<unsigned> asked;
        unsigned expected;
    };
    const Row rows[] = {
        {"new file: 0666 less the umask 027", -1, std::nullopt, 0640},
        {"replaces a private file", 0600, std::nullopt, 0600},
        {"replaces a group-writable file", 0664, std::nullopt, 0664},
        {"a named mode wins", 0600, 0644u, 0644},
    };
    // Saved flushed, and unflushed (swapped with the file it replaces): the same modes and contents.
    for (const bool flush : {true, false}) {
        for (size_t i = 0; i < std::size(rows); ++i) {
            std::string name = flush ? "f" : "u";
            name += std::to_string(i);
            const fs::path target = root.path() / name;
            if (rows[i].oldMode >= 0) {
                kbxtest::writeFileBytes(target, {'o', 'l', 'd'});
                ASSERT_EQ(::chmod(target.c_str(), mode_t(rows[i].oldMode)), 0);
            }
            ASSERT_TRUE(saveWholeFile(target, "new", rows[i].asked, flush)) << "row " << i;
            EXPECT_EQ(modeOf(target), rows[i].expected) << "row " << i << ": " << rows[i].what;
            EXPECT_EQ(kbxtest::readFileBytes(target), (std::vector<unsigned char>{'n', 'e', 'w'}))
                << "row " << i;
        }
    }
    EXPECT_EQ(siblings(root.path()), 0);
}

// An unflushed save swaps the new file with the old one: a reader that has the old file open keeps reading
// it whole, the old file is gone afterwards, and a target that is no regular file is treated as rename treats
// it (a link is replaced by the file, a folder is refused and stays).
TEST(AtomicFile, AnUnflushedSaveReplacesAsARenameWould) {
    kbxtest::TempRoot root;
    const fs::path target = root.path() / "jobs.ini";
    kbxtest::writeFileBytes(target, {'o', 'l', 'd'});
    const int reader = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(saveWholeFile(target, "new", std::nullopt, false));
    char seen[4] = {};
    EXPECT_EQ(::pread(reader, seen, 3, 0), 3);
    ::close(reader);
    EXPECT_STREQ(seen, "old");
    EXPECT_EQ(kbxtest::readFileBytes(target), (std::vector<unsigned char>{'n', 'e', 'w'}));
    EXPECT_EQ(siblings(root.path()), 0);

    const fs::path other = root.path() / "other";
    kbxtest::writeFileBytes(other, {'k', 'e', 'e', 'p'});
    const fs::path link = root.path() / "link";
    fs::create_symlink(other, link);
    ASSERT_TRUE(saveWholeFile(link, "file", std::nullopt, false));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(kbxtest::readFileBytes(other), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));

    const fs::path folder = root.path() / "folder";
    fs::create_directory(folder);
    EXPECT_FALSE(saveWholeFile(folder, "file", std::nullopt, false));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(siblings(root.path()), 0);
}

TEST(AtomicFile, AnUnfinishedSaveLeavesTheTargetAndNoTemporaryFile) {
    kbxtest::TempRoot root;
    const fs::path target = root.path() / "t.bin";
    kbxtest::writeFileBytes(target, {'o', 'l', 'd'});
    {
        AtomicFile f;
        ASSERT_TRUE(f.create(target));
        ASSERT_TRUE(writeAll(f.fd(), "partial"));
        EXPECT_EQ(siblings(root.path()), 1);
        EXPECT_EQ(modeOf(f.path()), 0600u) << "private while it is written";
    } // dropped without commit
    EXPECT_EQ(kbxtest::readFileBytes(target), (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_EQ(siblings(root.path()), 0);

    // A folder that does not exist: a clear failure, nothing made.
    errno = 0;
    EXPECT_FALSE(saveWholeFile(root.path() / "none" / "x", "data"));
    EXPECT_EQ(errno, ENOENT);
}

// A registry or settings save killed between creating and renaming its temporary file leaves that file;
// the next save of the same target removes it, and only what is surely such a file.
TEST(AtomicFile, ASaveSweepsWhatKilledSavesOfItsTargetLeft) {
    kbxtest::TempRoot root;
    const fs::path target = root.path() / "user.hive";
    auto planted = [&](const std::string& name, int ageSeconds) {
        const fs::path file = root.path() / name;
        ASSERT_TRUE(saveWholeFile(file, std::string(100, 'x')));
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    };
    struct Row {
        const char* name;
        int age;
        bool swept;
        const char* why;
    };
    const Row rows[] = {
        {".user.hive.kbxtmp-Ab12Cd", 3600, true, "left by a killed save"},
        {".user.hive.kbxtmp-Ef34Gh", 3600, false, "a save still writing it"},
        {".user.hive.kbxtmp-Ij56Kl", 5, false, "too new to be sure"},
        {".other.hive.kbxtmp-Mn78Op", 3600, false, "another target's"},
        {".user.hive.kbxtmp-Qr90", 3600, false, "not a name we make"},
    };
    for (const Row& r : rows)
        planted(r.name, r.age);
    // A save still running holds its file locked (on a description of its own, as another process would).
    const int held = ::open((root.path() / rows[1].name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    fs::create_symlink(rows[0].name, root.path() / ".user.hive.kbxtmp-Link00");

    ASSERT_TRUE(saveWholeFile(target, "hive"));
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(fs::exists(root.path() / rows[i].name), !rows[i].swept)
            << "row " << i << ": " << rows[i].why;
    EXPECT_TRUE(fs::is_symlink(root.path() / ".user.hive.kbxtmp-Link00")) << "a link is not ours";
    ::close(held);
}

TEST(FileIo, ReadFileReadsAllOrSaysWhy) {
    kbxtest::TempRoot root;
    std::string big(200000, 'x');
    big[123456] = 'y';
    ASSERT_TRUE(saveWholeFile(root.path() / "big", big));
    std::string got;
    ASSERT_TRUE(readFile(root.path() / "big", got));
    EXPECT_EQ(got, big);
    EXPECT_FALSE(readFile(root.path() / "big", got, 1000));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(readFile(root.path() / "missing", got));
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileLock, WritersTakeTurnsAndLinksAreRefused) {
    kbxtest::TempRoot root;
    const fs::path lockFile = root.path() / "x.lock";
    auto first = std::make_unique<FileLock>(lockFile);
    ASSERT_TRUE(first->locked());
    std::atomic<bool> second{false};
    std::thread other([&] {
        const FileLock lock(lockFile);
        second = lock.locked();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second) << "the second writer waits while the first holds the lock";
    first.reset();
    other.join();
    EXPECT_TRUE(second);

    fs::create_symlink(root.path() / "elsewhere", root.path() / "link.lock");
    const FileLock link(root.path() / "link.lock");
    EXPECT_FALSE(link.locked());
    EXPECT_EQ(link.error(), ELOOP);
    EXPECT_FALSE(fs::exists(root.path() / "elsewhere")) << "nothing made through the link";
}

// A lock needs only a descriptor: the lock file is the writers' alone, one open to others (left by an older
// writer, or made under a wide umask) is put aside for a fresh one, and a lock someone keeps ends the wait
// with an error instead of a hang.
TEST(FileLock, OnlyTheWriterCanOpenItAndTheWaitIsBounded) {
    kbxtest::TempRoot root;
    const fs::path lockFile = root.path() / "x.lock";
    const mode_t old = ::umask(0);
    std::optional<FileLock> first(std::in_place, lockFile);
    ::umask(old);
    ASSERT_TRUE(first->locked());
    struct stat st {};
    ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "made under umask 0";
    first.reset();

    // Held through a description of its own, as a reader of another user once could.
    ASSERT_EQ(::chmod(lockFile.c_str(), 0644), 0);
    const int held = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    {
        const FileLock replaced(lockFile, 0600, 2000);
        EXPECT_TRUE(replaced.locked()) << "a lock file open to others is replaced, not waited for";
        ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    ::close(held);

    // The writers' own lock, kept: the next writer gives up after its wait.
    const int keeper = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    ASSERT_EQ(::flock(keeper, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    const FileLock waited(lockFile, 0600, 150);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(waited.locked());
    EXPECT_EQ(waited.error(), FileLock::kTimedOut);
    EXPECT_EQ(waited.win32Error(), ERROR_LOCK_VIOLATION);
    EXPECT_GE(took, std::chrono::milliseconds(150));
    EXPECT_LT(took, std::chrono::milliseconds(FileLock::kDefaultWaitMs)) << "the wait asked for, not longer";
    ::close(keeper);

    // A FIFO under the lock's name is no lock and does not block its opener.
    const fs::path fifo = root.path() / "fifo.lock";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FileLock notALock(fifo, 0600, 100);
    EXPECT_FALSE(notALock.locked());
    EXPECT_EQ(notALock.error(), EACCES);
}

TEST(UniqueFd, ClosesWhatItOwnsOnceAndMovesOwnership) {
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        UniqueFd a(raw);
        UniqueFd b(std::move(a));
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(b.get(), raw);
    }
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1) << "closed when its owner went";
}

} // namespace
