#pragma once
// An exclusive lock on a lock file beside what it guards, so that writers in several processes take turns.
// The lock goes with the process: a writer that dies releases it.
//
// A lock needs only a descriptor of the file, and any descriptor will do: a lock file that another user can
// open is a lock that user can hold. So the file is open only to the writers (mode 0600 by default, the
// writer's own), one found with another owner or a wider mode is replaced (where the folder lets us) or
// refused, and the wait is bounded: a writer never hangs on a lock someone keeps.

#include "UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>

#pragma GCC visibility push(default)
namespace platform {

class FileLock {
public:
    // How long a writer waits for the lock before it gives up with kTimedOut.
    static constexpr unsigned kDefaultWaitMs = 5000;
    // error() when the wait ran out.
    static constexpr int kTimedOut = ETIMEDOUT;

    FileLock() = default;
    // Opens the lock file (created with exactly mode when missing; never through a symbolic link) and waits
    // for the lock at most waitMs. locked() tells whether it was taken; error() gives errno otherwise
    // (kTimedOut when another holder kept it; EACCES for a lock file of another owner that cannot be
    // replaced).
    explicit FileLock(const std::filesystem::path& lockFile, unsigned mode = 0600,
                      unsigned waitMs = kDefaultWaitMs);
    ~FileLock() { unlock(); }
    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return fd_.valid(); }
    int error() const { return error_; }
    // The Win32 code of a failure: ERROR_LOCK_VIOLATION when the wait ran out, else errno's.
    std::uint32_t win32Error() const;
    void unlock();

private:
    UniqueFd fd_;
    int error_ = 0;
};

} // namespace platform
#pragma GCC visibility pop
