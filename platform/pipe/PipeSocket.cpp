#include "PipeSocket.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <poll.h>

namespace platform::pipe_detail {

using Clock = std::chrono::steady_clock;

Deadline::Deadline(DWORD timeoutMs)
    : infinite_(timeoutMs == INFINITE), end_(Clock::now() + std::chrono::milliseconds(timeoutMs)) {}

int Deadline::remainingMs() const {
    if (infinite_)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, INT_MAX));
}

DWORD waitReady(int fd, short events, const Deadline& deadline, const PipeCancel* cancel) {
    const bool watchCancel = cancel && cancel->valid();
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {watchCancel ? cancel->descriptor() : -1, POLLIN, 0}};
        const int left = deadline.remainingMs();
        const int n = ::poll(fds, watchCancel ? 2 : 1, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return win32FromErrno(errno);
        }
        if (watchCancel && (fds[1].revents & POLLIN))
            return ERROR_CANCELLED;
        if (fds[0].revents)
            return ERROR_SUCCESS;
        if (left == 0 || deadline.passed())
            return ERROR_TIMEOUT;
    }
}

DWORD socketAddress(const std::filesystem::path& folder, int folderFd, const std::string& fileName,
                    sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string path;
    if (folderFd >= 0)
        path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + fileName;
    else
        path = (folder / fileName).string();
    if (path.size() >= sizeof address.sun_path)
        return ERROR_FILENAME_EXCED_RANGE;
    std::memcpy(address.sun_path, path.data(), path.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return ERROR_SUCCESS;
}

PeerCredentials peerCredentials(int fd) {
    PeerCredentials peer;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred) {
        peer.pid = cred.pid;
        peer.uid = cred.uid;
        peer.gid = cred.gid;
    }
    return peer;
}

} // namespace platform::pipe_detail
