#include "FileLock.h"

#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Takes the lock within waitMs; the kernel offers no bounded flock, so this polls with a growing pause.
bool lockWithin(int fd, unsigned waitMs) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const auto now = clock::now();
        if (now >= deadline) {
            errno = FileLock::kTimedOut;
            return false;
        }
        std::this_thread::sleep_for(std::min<clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

FileLock::FileLock(const std::filesystem::path& lockFile, unsigned mode, unsigned waitMs) {
    mode &= 0777;
    // A replaced lock file is retried a few times; more means someone keeps replacing it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        UniqueFd fd(::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode));
        if (!fd) {
            error_ = errno;
            return;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) {
            error_ = errno;
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            error_ = EACCES;
            return;
        }
        if (st.st_uid != ::geteuid() || (st.st_mode & 0777 & ~mode) != 0) {
            // Made by another user, or by an older writer open to more than the writers: others may have it
            // open already, so a fresh file takes its place.
            if (::unlink(lockFile.c_str()) != 0 && errno != ENOENT) {
                error_ = EACCES;
                return;
            }
            continue;
        }
        if ((st.st_mode & 0777) != mode)
            ::fchmod(fd.get(), mode); // made under a umask narrower than the writers' mode
        if (!lockWithin(fd.get(), waitMs)) {
            error_ = errno;
            return;
        }
        // A writer that replaced the file meanwhile holds the lock on the new one: take that one instead.
        struct stat now {};
        if (::lstat(lockFile.c_str(), &now) == 0 && sameFile(st, now)) {
            fd_ = std::move(fd);
            error_ = 0;
            return;
        }
    }
    error_ = EAGAIN;
}

std::uint32_t FileLock::win32Error() const {
    return error_ == kTimedOut ? ERROR_LOCK_VIOLATION : win32FromErrno(error_);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        unlock();
        fd_ = std::move(other.fd_);
        error_ = other.error_;
    }
    return *this;
}

void FileLock::unlock() {
    if (fd_) {
        ::flock(fd_.get(), LOCK_UN);
        fd_.reset();
    }
}

} // namespace platform
