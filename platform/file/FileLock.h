#pragma once
// An exclusive lock on a lock file beside what it guards, so that writers in several processes take turns.
// The lock goes with the process: a writer that dies releases it.

#include "UniqueFd.h"

#include <filesystem>

#pragma GCC visibility push(default)
namespace platform {

class FileLock {
public:
    FileLock() = default;
    // Opens the lock file (created with mode, less the umask, when missing; never through a symbolic link)
    // and waits for the lock. locked() tells whether it was taken; error() gives errno otherwise.
    explicit FileLock(const std::filesystem::path& lockFile, unsigned mode = 0644);
    ~FileLock() { unlock(); }
    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return fd_.valid(); }
    int error() const { return error_; }
    void unlock();

private:
    UniqueFd fd_;
    int error_ = 0;
};

} // namespace platform
#pragma GCC visibility pop
