/*
 * Sends a print job over a TCP connection and gathers what the printer answers on the same socket.
 * connectTcp resolves the host and tries its addresses in turn, and TcpPortJob::connect wraps the
 * resulting socket in a job. Writing, reading and ending all drain incoming bytes through collect,
 * which fills the answer buffer and notes when the printer has closed its side. A job is finished
 * by end, which waits for acknowledgement, or dropped by abort; without a socket, calls give
 * ERROR_INVALID_HANDLE, and abort does nothing.
 */
#include "TcpPortJob.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait without limit". Part milliseconds
// are cut off, so 0.9 ms left gives 0.
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Frees the getaddrinfo result on every return path of connectTcp.
struct AddressList {
    addrinfo* list = nullptr;
    ~AddressList() {
        if (list)
            ::freeaddrinfo(list);
    }
};

// A non-blocking connection to one address, within the time left.
DWORD connectOne(const addrinfo& a, Clock::time_point deadline, UniqueFd& out) {
    // Close-on-exec keeps a started child program from holding a copy of the socket, which would
    // keep the connection open after it is closed here.
    UniqueFd fd(::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol));
    if (!fd)
        return win32FromErrno(errno);
    if (::connect(fd.get(), a.ai_addr, a.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return win32FromErrno(errno);
        pollfd p{fd.get(), POLLOUT, 0};
        const int n = ::poll(&p, 1, msLeft(deadline));
        if (n == 0)
            return ERROR_TIMEOUT;
        if (n < 0)
            return win32FromErrno(errno);
        // A socket turns writable when a connection attempt fails too, so only SO_ERROR tells
        // whether it succeeded.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            return win32FromErrno(errno);
        if (err != 0)
            return win32FromErrno(err);
    }
    // Small writes go out at once instead of waiting for earlier data to be acknowledged. The
    // result is ignored: the connection works without the option.
    const int one = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    out = std::move(fd);
    return ERROR_SUCCESS;
}

} // namespace

DWORD connectTcp(const std::string& host, DWORD port, int timeoutMs, UniqueFd& out) {
    out.reset();
    if (host.empty() || port == 0 || port > 65535)
        return ERROR_INVALID_PARAMETER;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is passed as digits, so no service name lookup is needed.
    hints.ai_flags = AI_NUMERICSERV;
    AddressList addresses;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses.list) != 0)
        return ERROR_BAD_NETPATH;
    // One deadline covers all addresses together, and it starts after the name lookup. When no
    // address connects, the caller gets the error of the last one tried.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    DWORD result = ERROR_BAD_NETPATH;
    for (const addrinfo* a = addresses.list; a; a = a->ai_next) {
        result = connectOne(*a, deadline, out);
        if (result == ERROR_SUCCESS)
            return ERROR_SUCCESS;
    }
    return result;
}

DWORD TcpPortJob::connect(const std::string& host, DWORD port, std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    UniqueFd fd;
    if (const DWORD e = connectTcp(host, port, kConnectTimeoutMs, fd); e != ERROR_SUCCESS)
        return e;
    out.reset(new TcpPortJob(std::move(fd)));
    return ERROR_SUCCESS;
}

// Takes in everything that has arrived, without waiting. False means that recv failed and errno
// holds the reason, so callers must use errno before another call changes it. An orderly close by
// the printer is not a failure; it sets closed_, and later calls no longer touch the socket.
bool TcpPortJob::collect() {
    std::uint8_t chunk[1024];
    while (!closed_) {
        const ssize_t n = ::recv(socket_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            answers_.add({chunk, static_cast<std::size_t>(n)});
        } else if (n == 0) {
            closed_ = true;
        } else {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
    }
    return true;
}

// Success means that the system has accepted all bytes for sending, not that the printer has them;
// end checks that.
DWORD TcpPortJob::write(std::span<const std::uint8_t> data, DWORD& written) {
    written = 0;
    if (!socket_)
        return ERROR_INVALID_HANDLE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::send(socket_.get(), data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // A send may take only part: of 10000 bytes it may accept 4000, and the next round
            // offers the remaining 6000. Updating written each time keeps it correct when a later
            // round fails.
            done += static_cast<std::size_t>(n);
            written = static_cast<DWORD>(done);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return win32FromErrno(errno);
        // The printer is slow to take the data; its answers must not fill our receive side meanwhile.
        pollfd p{socket_.get(), POLLOUT | POLLIN, 0};
        const int ready = ::poll(&p, 1, msLeft(deadline));
        if (ready == 0)
            return ERROR_TIMEOUT;
        if (ready < 0 && errno != EINTR)
            return win32FromErrno(errno);
        if ((p.revents & POLLIN) && !collect())
            return win32FromErrno(errno);
    }
    if (!collect())
        return win32FromErrno(errno);
    return ERROR_SUCCESS;
}

DWORD TcpPortJob::read(std::span<std::uint8_t> buffer, DWORD& read) {
    read = 0;
    if (!socket_)
        return ERROR_INVALID_HANDLE;
    const bool ok = collect();
    read = static_cast<DWORD>(answers_.take(buffer));
    // Answers handed over in this call take precedence over a receive error, so the caller does
    // not lose them.
    return ok || read ? ERROR_SUCCESS : win32FromErrno(errno);
}

DWORD TcpPortJob::end() {
    if (!socket_)
        return ERROR_INVALID_HANDLE;
    // Closing only the sending side marks the end of the job while answers can still arrive.
    // ENOTCONN is let through, so that the loop below decides the result.
    if (::shutdown(socket_.get(), SHUT_WR) != 0 && errno != ENOTCONN) {
        // Saved first, since closing the socket may change errno.
        const int err = errno;
        socket_.reset();
        return win32FromErrno(err);
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(kEndTimeoutMs);
    DWORD result = ERROR_TIMEOUT;
    for (;;) {
        // Bytes the printer's side has not acknowledged yet. If the count cannot be had, zero
        // makes the loop rely on the quiet period alone.
        int unacknowledged = 0;
        if (::ioctl(socket_.get(), SIOCOUTQ, &unacknowledged) != 0)
            unacknowledged = 0;
        pollfd p{socket_.get(), POLLIN, 0};
        // With everything acknowledged, one quiet period without answers finishes the job.
        // Otherwise the count is checked again at least every 50 ms, as an acknowledgement does
        // not wake poll.
        const int wait = std::min(unacknowledged == 0 ? kQuietMs : 50, msLeft(deadline));
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR) {
            result = win32FromErrno(errno);
            break;
        }
        if (ready > 0) {
            if (!collect()) {
                // A reset after the printer acknowledged everything loses nothing of the job.
                result = unacknowledged == 0 ? ERROR_SUCCESS : win32FromErrno(errno);
                break;
            }
            if (closed_) {
                result = ERROR_SUCCESS;
                break;
            }
            // Checked here as well, so that a printer that keeps answering cannot hold the loop
            // past the deadline.
            if (msLeft(deadline) == 0)
                break;
            continue;
        }
        if (ready == 0 && unacknowledged == 0) {
            result = ERROR_SUCCESS;
            break;
        }
        if (msLeft(deadline) == 0)
            break;
    }
    // A close error counts only if nothing failed before it, so the first failure is the one
    // reported.
    if (!socket_.close() && result == ERROR_SUCCESS)
        result = win32FromErrno(errno);
    return result;
}

void TcpPortJob::abort() {
    if (!socket_)
        return;
    // A reset tells the printer that the job stops here.
    const linger hard{1, 0};
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    // With a linger time of zero, closing discards unsent data and sends the reset, so the option
    // must be set before this.
    socket_.reset();
}

} // namespace platform
