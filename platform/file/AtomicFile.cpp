#include "AtomicFile.h"

#include "FileIo.h"
#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Exchanges the new file with an existing regular target and removes the old one (now at the new file's
// name); false when there is no such target or the file system cannot exchange, for a plain rename.
bool swapIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

unsigned currentUmask() {
    // Linux shows the umask in the process status; umask() itself can only be read by changing it, which
    // races with other threads creating files.
    std::string status;
    if (readFile("/proc/self/status", status, 1 << 20)) {
        const auto at = status.find("\nUmask:");
        if (at != std::string::npos)
            return static_cast<unsigned>(std::strtoul(status.c_str() + at + 7, nullptr, 8)) & 0777;
    }
    static std::mutex guard;
    const std::lock_guard lock(guard);
    const mode_t old = ::umask(022);
    ::umask(old);
    return old & 0777;
}

void AtomicFile::sweepStale(const std::filesystem::path& target) {
    const std::filesystem::path pattern = siblingTemplate(target, "kbxtmp");
    const std::string prefix = pattern.filename().string().substr(0, pattern.filename().string().size() - 6);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(pattern.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {
        }, now{};
        // A save in progress holds the lock on its file; a file of another user or with other names is not
        // ours to remove.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            std::time(nullptr) - st.st_mtime >= kStaleAfterSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(it->path().c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

bool AtomicFile::create(const std::filesystem::path& target, bool sweepStaleFirst) {
    discard();
    if (sweepStaleFirst)
        sweepStale(target);
    std::string name = siblingTemplate(target, "kbxtmp");
    const int fd = ::mkostemp(name.data(), O_CLOEXEC); // mode 0600 until committed
    if (fd < 0)
        return fail();
    // Held while the file is written: the mark of a save in progress for the sweep of a later one.
    ::flock(fd, LOCK_EX | LOCK_NB);
    fd_ = fd;
    path_ = name;
    target_ = target;
    return true;
}

std::string AtomicFile::siblingTemplate(const std::filesystem::path& target, const char* tag) {
    constexpr std::size_t kLongestDecoratedName = 200; // file names end at 255 bytes
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string base = target.filename().string();
    if (base.size() > kLongestDecoratedName)
        base.clear();
    return (folder / ("." + base + "." + tag + "-XXXXXX")).string();
}

int AtomicFile::releaseFd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

unsigned AtomicFile::modeFor(std::optional<unsigned> mode) const {
    if (mode)
        return *mode & 07777;
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0666 & ~currentUmask();
}

bool AtomicFile::fail() {
    const int err = errno;
    setLastErrorFromErrno();
    discard();
    errno = err;
    return false;
}

bool AtomicFile::finish(std::optional<unsigned> mode, bool flush) {
    if (path_.empty()) {
        errno = EBADF;
        setLastErrorFromErrno();
        return false;
    }
    if (fd_ >= 0) {
        if (::fchmod(fd_, modeFor(mode)) != 0 || (flush && ::fsync(fd_) != 0))
            return fail();
        const int fd = releaseFd();
        if (::close(fd) != 0)
            return fail();
        if (!flush && swapIntoPlace(path_, target_)) {
            path_.clear();
            return true;
        }
        if (::rename(path_.c_str(), target_.c_str()) != 0)
            return fail();
        path_.clear();
        return true;
    }
    return commitClosed(mode);
}

bool AtomicFile::commitClosed(std::optional<unsigned> mode) {
    if (path_.empty()) {
        errno = EBADF;
        setLastErrorFromErrno();
        return false;
    }
    if (fd_ >= 0)
        ::close(releaseFd());
    if (::chmod(path_.c_str(), modeFor(mode)) != 0 || ::rename(path_.c_str(), target_.c_str()) != 0)
        return fail();
    path_.clear();
    return true;
}

void AtomicFile::discard() {
    if (fd_ >= 0)
        ::close(releaseFd());
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

bool saveWholeFile(const std::filesystem::path& target, std::string_view data, std::optional<unsigned> mode,
                   bool flush) {
    AtomicFile file;
    if (!file.create(target))
        return false;
    if (!writeAll(file.fd(), data)) {
        const int err = errno;
        setLastErrorFromErrno();
        file.discard();
        errno = err;
        return false;
    }
    return flush ? file.commit(mode) : file.commitUnflushed(mode);
}

} // namespace platform
