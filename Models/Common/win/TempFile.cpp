/*
 * Creates a new file next to its target, then either renames it over the target or removes it.
 * create sets the descriptor, the temporary path and the target; finish or commitClosed ends the
 * work, and an empty path means nothing is pending. Errors are recorded before discard runs,
 * because its system calls may change errno.
 */
#include "TempFile.h"

#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TempFile::~TempFile() {
    discard();
}

bool TempFile::create(const std::filesystem::path& target) {
    discard();
    std::string name = siblingTemplate(target, "kbxtmp");
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        platform::setLastErrorFromErrno();
        return false;
    }
    fd_ = fd;
    path_ = name;
    target_ = target;
    return true;
}

// The temporary name stays in the target's folder, so the rename does not cross file systems:
// "out/Label.bin" gives "out/.Label.bin.kbxtmp-XXXXXX", and mkostemp replaces the X's.
std::string TempFile::siblingTemplate(const std::filesystem::path& target, const char* tag) {
    constexpr std::size_t kLongestDecoratedName = 200; // file names end at 255 bytes
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string base = target.filename().string();
    if (base.size() > kLongestDecoratedName)
        base.clear();
    return (folder / ("." + base + "." + tag + "-XXXXXX")).string();
}

// The caller now has to close the descriptor; the path stays pending until commitClosed or
// discard.
int TempFile::releaseFd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool TempFile::finish(unsigned mode, bool flush) {
    if (path_.empty())
        return false;
    if (fd_ >= 0) {
        const bool synced = !flush || ::fsync(fd_) == 0;
        const int err = errno;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        if (!synced || !closed) {
            // close may overwrite errno, so a failed fsync gets its own error back.
            errno = synced ? errno : err;
            platform::setLastErrorFromErrno();
            discard();
            return false;
        }
    }
    return commitClosed(mode);
}

bool TempFile::commitClosed(unsigned mode) {
    if (path_.empty())
        return false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // mkostemp gives access to the owner only, so the mode is set before the file appears under
    // the target's name.
    if (::chmod(path_.c_str(), mode) != 0 || ::rename(path_.c_str(), target_.c_str()) != 0) {
        platform::setLastErrorFromErrno();
        discard();
        return false;
    }
    path_.clear();
    return true;
}

void TempFile::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}
