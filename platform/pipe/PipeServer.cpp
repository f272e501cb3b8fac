#include "PipeServer.h"

#include "PipeName.h"
#include "PipeSocket.h"

#include "platform/paths/KnownFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

using namespace pipe_detail;

namespace {

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Opens the socket folder, creating it when missing, and checks that it is a real folder of ours that gives
// nobody more write permission than mode: the sockets and the lock files are only as safe as their folder.
DWORD openSocketFolder(const std::filesystem::path& folder, unsigned mode, int& out) {
    out = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT && attempt == 0) {
                createFolders(folder.parent_path(), 0755);
                if (::mkdir(folder.c_str(), mode) == 0) {
                    // mkdir's mode is narrowed by the umask: set the asked one.
                    const int made = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (made >= 0) {
                        ::fchmod(made, mode);
                        ::close(made);
                    }
                }
                continue;
            }
            return (err == ELOOP || err == ENOTDIR) ? ERROR_DIRECTORY : win32FromErrno(err);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ((st.st_mode & 022) & ~mode) != 0) {
            ::close(fd);
            return ERROR_ACCESS_DENIED;
        }
        out = fd;
        return ERROR_SUCCESS;
    }
    return ERROR_PATH_NOT_FOUND;
}

// Takes the name's lock file beside the socket. The lock is held while the server lives; a lock taken on a
// file that another server removed meanwhile is dropped and taken again on the current file.
DWORD takeLock(int folder, const std::string& lockName, int& out) {
    out = -1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd =
            ::openat(folder, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0)
            return win32FromErrno(errno);
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) {
            ::close(fd);
            return ERROR_ACCESS_DENIED;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            return err == EWOULDBLOCK ? ERROR_PIPE_BUSY : win32FromErrno(err);
        }
        struct stat current {};
        if (::fstatat(folder, lockName.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
            current.st_dev == held.st_dev && current.st_ino == held.st_ino) {
            out = fd;
            return ERROR_SUCCESS;
        }
        ::close(fd);
    }
    return ERROR_PIPE_BUSY;
}

} // namespace

PipeServer::~PipeServer() {
    close();
}

PipeServer::PipeServer(PipeServer&& other) noexcept
    : listen_(std::exchange(other.listen_, -1)), folder_(std::exchange(other.folder_, -1)),
      lock_(std::exchange(other.lock_, -1)), socketDevice_(other.socketDevice_),
      socketInode_(other.socketInode_), path_(std::move(other.path_)), fileName_(std::move(other.fileName_)),
      maxMessage_(other.maxMessage_), cancel_(std::move(other.cancel_)) {}

PipeServer& PipeServer::operator=(PipeServer&& other) noexcept {
    if (this != &other) {
        close();
        listen_ = std::exchange(other.listen_, -1);
        folder_ = std::exchange(other.folder_, -1);
        lock_ = std::exchange(other.lock_, -1);
        socketDevice_ = other.socketDevice_;
        socketInode_ = other.socketInode_;
        path_ = std::move(other.path_);
        fileName_ = std::move(other.fileName_);
        maxMessage_ = other.maxMessage_;
        cancel_ = std::move(other.cancel_);
    }
    return *this;
}

void PipeServer::close() {
    if (folder_ >= 0 && listen_ >= 0) {
        struct stat st {};
        if (::fstatat(folder_, fileName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) &&
            st.st_dev == socketDevice_ && st.st_ino == socketInode_)
            ::unlinkat(folder_, fileName_.c_str(), 0);
    }
    if (folder_ >= 0 && lock_ >= 0)
        ::unlinkat(folder_, (fileName_ + ",lock").c_str(), 0);
    closeFd(listen_);
    closeFd(lock_);
    closeFd(folder_);
}

DWORD PipeServer::create(std::u16string_view pipeName, const PipeServerOptions& options, PipeServer& out) {
    out.close();
    if (options.folder.empty() || options.maxMessage == 0 || options.maxMessage > kMaxPipeMessage ||
        options.socketMode > 0777 || options.folderMode > 0777 || options.backlog <= 0)
        return withLastError(ERROR_INVALID_PARAMETER);
    PipeServer made;
    if (DWORD r = pipeSocketName(pipeName, made.fileName_); r != ERROR_SUCCESS)
        return withLastError(r);
    made.path_ = options.folder / made.fileName_;
    made.maxMessage_ = options.maxMessage;
    made.cancel_ = options.cancel;
    if (DWORD r = openSocketFolder(options.folder, options.folderMode, made.folder_); r != ERROR_SUCCESS)
        return withLastError(r);
    // ',' never appears in a socket file name (it is written %2C), so no pipe name meets a lock file.
    if (DWORD r = takeLock(made.folder_, made.fileName_ + ",lock", made.lock_); r != ERROR_SUCCESS)
        return withLastError(r);

    // With the lock held, a socket file of the name is one a server of ours left when it ended.
    struct stat st {};
    if (::fstatat(made.folder_, made.fileName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return withLastError(ERROR_ALREADY_EXISTS);
        if (st.st_uid != ::geteuid())
            return withLastError(ERROR_ACCESS_DENIED);
        if (::unlinkat(made.folder_, made.fileName_.c_str(), 0) != 0)
            return withLastError(win32FromErrno(errno));
    } else if (errno != ENOENT) {
        return withLastError(win32FromErrno(errno));
    }

    // The socket is bound under a side name and renamed into place once it listens: a client that finds the
    // name can connect, never meeting a bound socket that still refuses everyone.
    const std::string sideName = made.fileName_ + ",bind";
    if (::unlinkat(made.folder_, sideName.c_str(), 0) != 0 && errno != ENOENT)
        return withLastError(win32FromErrno(errno));
    sockaddr_un address;
    socklen_t length = 0;
    const bool viaFolderFd = ::access("/proc/self/fd", X_OK) == 0;
    if (DWORD r = socketAddress(options.folder, viaFolderFd ? made.folder_ : -1, sideName, address, length);
        r != ERROR_SUCCESS)
        return withLastError(r);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return withLastError(win32FromErrno(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const DWORD r = win32FromErrno(errno);
        ::close(fd);
        return withLastError(r);
    }
    made.listen_ = fd;
    const auto dropSide = [&](DWORD r) {
        ::unlinkat(made.folder_, sideName.c_str(), 0);
        return withLastError(r);
    };
    // The mode is set before listen, so nobody connects while the socket still has the umask's mode.
    if (::fstatat(made.folder_, sideName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode) ||
        ::fchmodat(made.folder_, sideName.c_str(), options.socketMode, 0) != 0)
        return dropSide(win32FromErrno(errno ? errno : EIO));
    made.socketDevice_ = st.st_dev;
    made.socketInode_ = st.st_ino;
    if (::listen(fd, options.backlog) != 0)
        return dropSide(win32FromErrno(errno));
    if (::renameat(made.folder_, sideName.c_str(), made.folder_, made.fileName_.c_str()) != 0)
        return dropSide(win32FromErrno(errno));
    out = std::move(made);
    return withLastError(ERROR_SUCCESS);
}

DWORD PipeServer::accept(PipeConnection& out, DWORD timeoutMs) {
    const Deadline deadline(timeoutMs);
    for (;;) {
        const DWORD r = takeWaiting(out);
        if (r == ERROR_NO_MORE_ITEMS) {
            // Another thread may have taken the client that woke us: wait again.
            if (const DWORD w = waitReady(listen_, POLLIN, deadline, cancel_.get()); w != ERROR_SUCCESS)
                return withLastError(w);
            continue;
        }
        if (r == ERROR_SUCCESS && out.sendAccepted() == ERROR_SUCCESS)
            return withLastError(ERROR_SUCCESS);
        if (r != ERROR_SUCCESS && r != ERROR_NO_DATA)
            return withLastError(r);
        // the client gave up while it waited
        out.close();
        if (deadline.passed())
            return withLastError(ERROR_TIMEOUT);
    }
}

DWORD PipeServer::waitForClient(DWORD timeoutMs) {
    if (listen_ < 0)
        return withLastError(ERROR_INVALID_HANDLE);
    return withLastError(waitReady(listen_, POLLIN, Deadline(timeoutMs), cancel_.get()));
}

DWORD PipeServer::takeWaiting(PipeConnection& out) {
    out.close();
    if (listen_ < 0)
        return withLastError(ERROR_INVALID_HANDLE);
    for (;;) {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == EINTR || err == ECONNABORTED)
                continue;
            return withLastError(err == EAGAIN ? ERROR_NO_MORE_ITEMS : win32FromErrno(err));
        }
        PipeConnection taken(fd, maxMessage_, peerCredentials(fd), cancel_);
        if (taken.peerClosed())
            return withLastError(ERROR_NO_DATA); // the client gave up while it waited
        out = std::move(taken);
        return withLastError(ERROR_SUCCESS);
    }
}

} // namespace platform
