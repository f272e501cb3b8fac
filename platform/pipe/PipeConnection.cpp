/*
 * Carries messages over a SOCK_SEQPACKET socket, each led by one kind byte that tells data from
 * the server's "accepted" word. Reads all go through receive, which serves the rest of a partly
 * read message before it touches the socket; writes all go through send. Both try the system call
 * first and wait only on EAGAIN, so what can complete at once does so even with a time-out of 0.
 * Public calls that take several rounds fix one Deadline at the start and pass on what is left of
 * it. The private helpers return plain codes, and the public calls also store them as the thread's
 * last error.
 */
#include "PipeConnection.h"

#include "PipeName.h"
#include "PipeSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace platform {

using namespace pipe_detail;

namespace {

// A maximum of 0 must not get through: write would then send empty messages for ever without
// advancing.
bool validMaximum(std::size_t maxMessage) {
    return maxMessage > 0 && maxMessage <= kMaxPipeMessage;
}

// Results of a failed send or receive on a connected socket.
DWORD sendError(int err) {
    return (err == EPIPE || err == ECONNRESET || err == ENOTCONN) ? ERROR_NO_DATA : win32FromErrno(err);
}

// An orderly close is no error at this level: recvmsg returns 0 for it, and receive handles that
// itself.
DWORD receiveError(int err) {
    return (err == ECONNRESET || err == ENOTCONN) ? ERROR_BROKEN_PIPE : win32FromErrno(err);
}

// Connects fd to a listening socket. A full queue of waiting clients is waited out in a blocking connect,
// where the system lets waiting clients in one after the other as the queue drains (a client that polled
// would lose its turn to every client already waiting), in short slices so that the cancel is seen.
// ERROR_TIMEOUT once the deadline passed with the queue still full.
DWORD connectInTurn(int fd, const sockaddr* address, socklen_t length, const Deadline& deadline,
                    const PipeCancel* cancel) {
    // The first connect runs with the flags as they came. With the non-blocking socket that
    // connect makes, a full queue shows at once as EAGAIN, so a time-out of 0 never blocks.
    const int flags = ::fcntl(fd, F_GETFL);
    bool blocking = false;
    DWORD r = ERROR_SUCCESS;
    for (;;) {
        if (::connect(fd, address, length) == 0)
            break;
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EAGAIN) {
            // ECONNREFUSED means that the socket file is there but nobody listens on it, which
            // counts as no pipe, like a missing file.
            r = (err == ENOENT || err == ECONNREFUSED || err == ENOTDIR) ? ERROR_FILE_NOT_FOUND
                : (err == EACCES || err == EPERM)                        ? ERROR_ACCESS_DENIED
                                                                         : win32FromErrno(err);
            break;
        }
        if (cancel && cancel->isSet()) {
            r = ERROR_CANCELLED;
            break;
        }
        // A negative value stands for no limit. The exit at 0 also matters for the slice below: a
        // SO_SNDTIMEO of zero means to wait without limit, so the slice must be at least 1 ms.
        const int left = deadline.remainingMs();
        if (left == 0) {
            r = ERROR_TIMEOUT;
            break;
        }
        constexpr int kSliceMs = 50;
        // With 120 ms left the waits are about 50, 50 and 20 ms. Each one that runs out comes back
        // as EAGAIN, which leads to the cancel and deadline checks again.
        const int slice = left < 0 ? kSliceMs : std::min(left, kSliceMs);
        const timeval wait{slice / 1000, (slice % 1000) * 1000};
        if (!blocking)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        blocking = true;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    // Puts the flags and the unlimited send time-out back, on success and failure alike, so the
    // blocking phase leaves no trace on the socket.
    if (blocking) {
        const timeval none{0, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
        ::fcntl(fd, F_SETFL, flags);
    }
    return r;
}

} // namespace

// Takes over fd. A negative one gives a connection that is not valid, which lets connect pass the
// result of socket() straight in.
PipeConnection::PipeConnection(int fd, std::size_t maxMessage, PeerCredentials peer,
                               std::shared_ptr<PipeCancel> cancel)
    : fd_(fd), maxMessage_(maxMessage), peer_(peer), cancel_(std::move(cancel)) {}

PipeConnection::~PipeConnection() {
    close();
}

// The source is left with fd_ at -1, so that only one of the two closes the socket, and with no
// rest to read.
PipeConnection::PipeConnection(PipeConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), maxMessage_(other.maxMessage_), peer_(other.peer_),
      cancel_(std::move(other.cancel_)), rest_(std::move(other.rest_)),
      restBegin_(std::exchange(other.restBegin_, 0)), restEnd_(std::exchange(other.restEnd_, 0)),
      descriptorsWanted_(std::exchange(other.descriptorsWanted_, 0)), passed_(std::move(other.passed_)) {}

PipeConnection& PipeConnection::operator=(PipeConnection&& other) noexcept {
    // Without this test a self-move would close the very connection it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        maxMessage_ = other.maxMessage_;
        peer_ = other.peer_;
        cancel_ = std::move(other.cancel_);
        rest_ = std::move(other.rest_);
        restBegin_ = std::exchange(other.restBegin_, 0);
        restEnd_ = std::exchange(other.restEnd_, 0);
        descriptorsWanted_ = std::exchange(other.descriptorsWanted_, 0);
        passed_ = std::move(other.passed_);
    }
    return *this;
}

// May be called again at any time, since fd_ is -1 after the first call. Unread rest bytes and
// descriptors not yet taken are dropped; the cancel signal, the maximum and the peer's credentials
// stay.
void PipeConnection::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    rest_.clear();
    restBegin_ = restEnd_ = 0;
    descriptorsWanted_ = 0;
    passed_.clear();
}

// The count limits how many descriptors wait in passed_ at once, not how many come in total: with
// 2 wanted and 2 waiting, a third is closed, until takeDescriptors makes room. 0 turns acceptance
// off but keeps those already there.
void PipeConnection::acceptDescriptors(std::size_t count) {
    descriptorsWanted_ = std::min(count, kMaxPassedDescriptors);
}

std::vector<UniqueFd> PipeConnection::takeDescriptors() {
    return std::exchange(passed_, {});
}

void PipeConnection::keepDescriptors(msghdr& msg) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len counts the header too. For two descriptors it is CMSG_LEN(8), and taking off
        // CMSG_LEN(0) leaves 8 bytes, so n is 2.
        const std::size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < n; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            // Owned before the limit is checked, so that one beyond the limit is closed at the end
            // of this round instead of leaking.
            UniqueFd owned(fd);
            if (passed_.size() < descriptorsWanted_)
                passed_.push_back(std::move(owned));
        }
    }
}

// Sends the single byte that connect waits for. It does not wait: any failure, even a full send
// buffer, is reported as ERROR_NO_DATA.
DWORD PipeConnection::sendAccepted() {
    const std::uint8_t accepted = kAccepted;
    if (fd_ < 0 || ::send(fd_, &accepted, 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1)
        return withLastError(ERROR_NO_DATA);
    return withLastError(ERROR_SUCCESS);
}

// Asks without waiting and without taking anything from the queue. POLLHUP and POLLERR are
// reported by poll even though only POLLRDHUP is requested. A connection that is not open counts
// as closed.
bool PipeConnection::peerClosed() const {
    if (fd_ < 0)
        return true;
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

DWORD PipeConnection::connect(std::u16string_view pipeName, const PipeClientOptions& options, DWORD timeoutMs,
                              PipeConnection& out) {
    // Closed first, so that out is not valid after any failure, whatever it held before.
    out.close();
    if (options.folder.empty() || !validMaximum(options.maxMessage))
        return withLastError(ERROR_INVALID_PARAMETER);
    std::string fileName;
    if (DWORD r = pipeSocketName(pipeName, fileName); r != ERROR_SUCCESS)
        return withLastError(r);
    sockaddr_un address;
    socklen_t length = 0;
    int folderFd = -1;
    DWORD r = socketAddress(options.folder, -1, fileName, address, length);
    // The path field of sockaddr_un is a short fixed array. When the folder's path does not fit,
    // the folder is opened and the address is built again with its descriptor. folderFd stays open
    // until the loop has ended, because every try uses this same address.
    if (r == ERROR_FILENAME_EXCED_RANGE) {
        folderFd = ::open(options.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            return withLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND
                                                                     : win32FromErrno(errno));
        r = socketAddress(options.folder, folderFd, fileName, address, length);
    }
    if (r != ERROR_SUCCESS) {
        if (folderFd >= 0)
            ::close(folderFd);
        return withLastError(r);
    }

    const Deadline deadline(timeoutMs);
    // Runs from the same start as deadline but for at least 20 ms. With a time-out of 5, the wait
    // for a place in the queue ends after 5 ms and the wait for the answer after 20; with 3000
    // both end together.
    const Deadline handshake(std::max<DWORD>(timeoutMs, 20));
    const DWORD busy = timeoutMs == 0 ? ERROR_PIPE_BUSY : ERROR_SEM_TIMEOUT;
    // A short breath before the next try, within the time-out.
    const auto pause = [&] {
        const int left = deadline.remainingMs();
        return waitReady(-1, 0, Deadline(DWORD(left < 0 ? 5 : std::min(left, 5))), options.cancel.get());
    };
    PipeConnection made;
    for (;;) {
        // Each try needs a new socket, as one whose connection was dropped cannot be used again.
        // The assignment closes the one from the try before.
        made = PipeConnection(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0),
                              options.maxMessage, {}, options.cancel);
        if (!made.valid()) {
            r = win32FromErrno(errno);
            break;
        }
        r = connectInTurn(made.fd_, reinterpret_cast<const sockaddr*>(&address), length, deadline,
                          made.cancel_.get());
        if (r == ERROR_TIMEOUT)
            r = busy;
        if (r != ERROR_SUCCESS)
            break;
        // The owner is checked before the first byte is read, so a server of another user gets no
        // say in the handshake.
        made.peer_ = peerCredentials(made.fd_);
        if (options.serverUid && made.peer_.uid != *options.serverUid) {
            r = ERROR_ACCESS_DENIED;
            break;
        }
        // Taken by the server once its "accepted" message is here.
        bool dropped = false;
        // Ends in one of three ways: r is ERROR_SUCCESS and dropped false (taken), r holds an
        // error, or dropped is true with r still ERROR_SUCCESS. Only the last leads to another
        // try.
        for (;;) {
            r = waitReady(made.fd_, POLLIN, handshake, made.cancel_.get());
            if (r == ERROR_TIMEOUT)
                r = busy;
            if (r != ERROR_SUCCESS)
                break;
            std::uint8_t kind = 0;
            const ssize_t n = ::recv(made.fd_, &kind, 1, MSG_DONTWAIT);
            // Readiness is only a hint; when nothing is there after all, the wait goes on under
            // the same handshake deadline.
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                dropped = true; // the server went away, or was too busy to take us
            else if (kind != kAccepted)
                r = ERROR_BAD_PIPE;
            break;
        }
        if (!dropped)
            break;
        // A server that ended is found gone by the next try; a busy one is tried again while time is left.
        if (deadline.passed()) {
            r = busy;
            break;
        }
        // There is no descriptor to wait for, so running out of time is the normal end of the
        // pause and is ignored; the next try sets r anew.
        if ((r = pause()) == ERROR_CANCELLED)
            break;
    }
    if (folderFd >= 0)
        ::close(folderFd);
    if (r != ERROR_SUCCESS)
        return withLastError(r);
    out = std::move(made);
    return withLastError(ERROR_SUCCESS);
}

// Takes the next message: first from the rest of a partly read one, else from the socket, scattered into the
// caller's buffer and (for what does not fit) the rest buffer. length is what went into the buffer, more is
// true when part of the message is left for the next read.
DWORD PipeConnection::receive(std::span<std::uint8_t> buffer, DWORD timeoutMs, std::size_t& length,
                              bool& more) {
    // Does not set the last error; the callers do, after adjusting the code.
    length = 0;
    more = false;
    if (fd_ < 0)
        return ERROR_INVALID_HANDLE;
    // Needs neither the socket nor the time-out, so the rest can still be read after the other end
    // has closed. An empty buffer takes nothing here and leaves more true.
    if (restBegin_ < restEnd_) {
        length = std::min(buffer.size(), restEnd_ - restBegin_);
        std::memcpy(buffer.data(), rest_.data() + restBegin_, length);
        restBegin_ += length;
        more = restBegin_ < restEnd_;
        return ERROR_SUCCESS;
    }
    // The buffer and rest_ together hold exactly maxMessage_ bytes, so any permitted message fits
    // in one call. With a maximum of 65536 and a 16-byte buffer, direct is 16 and rest_ needs
    // 65520. rest_ only grows here, which spares later short reads the allocation.
    const std::size_t direct = std::min(buffer.size(), maxMessage_);
    if (direct < maxMessage_ && rest_.size() < maxMessage_ - direct)
        rest_.resize(maxMessage_ - direct);
    const Deadline deadline(timeoutMs);
    for (;;) {
        std::uint8_t kind = 0;
        iovec parts[3] = {{&kind, 1}, {buffer.data(), direct}, {rest_.data(), maxMessage_ - direct}};
        // Built anew in each round, because recvmsg overwrites the control length and the flags.
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = direct < maxMessage_ ? 3 : 2;
        // Room for descriptors only when asked for: without it the system closes what a peer sends.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)];
        if (descriptorsWanted_ > 0) {
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
        }
        const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        // Comes before the checks on length and kind: the descriptors are already open in this
        // process, so those of a message refused below must have an owner too.
        if (n > 0 && descriptorsWanted_ > 0)
            keepDescriptors(msg);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR)
                continue;
            if (err != EAGAIN)
                return receiveError(err);
            if (DWORD r = waitReady(fd_, POLLIN, deadline, cancel_.get()); r != ERROR_SUCCESS)
                return r;
            continue;
        }
        // Only a closed peer gives 0 here. A zero-length message still carries its kind byte and
        // arrives as 1.
        if (n == 0)
            return ERROR_BROKEN_PIPE;
        if (msg.msg_flags & MSG_TRUNC)
            return ERROR_INVALID_DATA; // longer than this end's bound: dropped
        if (kind != kData)
            return ERROR_INVALID_DATA;
        // For a 100-byte message read into a 16-byte buffer, n is 101 and total 100; length
        // becomes 16 and the other 84 bytes wait in rest_ from 0 to 84.
        const std::size_t total = std::size_t(n) - 1;
        length = std::min(total, direct);
        if (total > direct) {
            restBegin_ = 0;
            restEnd_ = total - direct;
            more = true;
        }
        return ERROR_SUCCESS;
    }
}

// ERROR_MORE_DATA comes with valid data: got bytes are in the buffer, and the next read continues
// the same message.
DWORD PipeConnection::readMessage(std::span<std::uint8_t> buffer, std::size_t& got, DWORD timeoutMs) {
    bool more = false;
    DWORD r = receive(buffer, timeoutMs, got, more);
    if (r == ERROR_SUCCESS && more)
        r = ERROR_MORE_DATA;
    return withLastError(r);
}

DWORD PipeConnection::readMessage(std::vector<std::uint8_t>& message, DWORD timeoutMs) {
    message.clear();
    std::size_t got = 0;
    bool more = false;
    // After a short read, the message returned is what remains of the old one, not a new one from
    // the socket.
    if (restBegin_ < restEnd_) {
        message.assign(rest_.begin() + std::ptrdiff_t(restBegin_), rest_.begin() + std::ptrdiff_t(restEnd_));
        restBegin_ = restEnd_ = 0;
        return withLastError(ERROR_SUCCESS);
    }
    // At full size the buffer holds any permitted message, so receive never leaves a rest and more
    // needs no check. The vector is then cut to what came, or to empty on failure.
    message.resize(maxMessage_);
    const DWORD r = receive(message, timeoutMs, got, more);
    message.resize(r == ERROR_SUCCESS ? got : 0);
    return withLastError(r);
}

DWORD PipeConnection::read(std::span<std::uint8_t> buffer, std::size_t& got, DWORD timeoutMs) {
    got = 0;
    // Answered here because an empty buffer would give got == 0 in every round below, which the
    // loop takes for a zero-length message.
    if (buffer.empty())
        return withLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : ERROR_SUCCESS);
    const Deadline deadline(timeoutMs);
    for (;;) {
        bool more = false;
        const int left = deadline.remainingMs();
        const DWORD r = receive(buffer, left < 0 ? INFINITE : DWORD(left), got, more);
        // What did not fit is not reported, unlike in readMessage; the bytes simply come with the
        // next read.
        if (r != ERROR_SUCCESS || got > 0)
            return withLastError(r);
        // A zero-length message carries no bytes for a reader of bytes.
        if (deadline.passed())
            return withLastError(ERROR_TIMEOUT);
    }
}

// Shares one deadline among all its reads. Bytes read before a failure are gone from the pipe: if
// 60 of 100 came before the time-out, *got is 60 and the caller must go on from there.
DWORD PipeConnection::readAll(std::span<std::uint8_t> buffer, DWORD timeoutMs, std::size_t* got) {
    const Deadline deadline(timeoutMs);
    std::size_t done = 0;
    DWORD r = fd_ < 0 ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    while (r == ERROR_SUCCESS && done < buffer.size()) {
        std::size_t n = 0;
        const int left = deadline.remainingMs();
        r = read(buffer.subspan(done), n, left < 0 ? INFINITE : DWORD(left));
        done += n;
    }
    if (got)
        *got = done;
    return withLastError(r);
}

DWORD PipeConnection::send(std::span<const std::uint8_t> message, DWORD timeoutMs,
                           std::span<const int> descriptors) {
    if (fd_ < 0)
        return ERROR_INVALID_HANDLE;
    if (message.size() > maxMessage_ || descriptors.size() > kMaxPassedDescriptors)
        return ERROR_INVALID_PARAMETER;
    const Deadline deadline(timeoutMs);
    std::uint8_t kind = kData;
    // iovec has no const form; sendmsg only reads from the memory.
    iovec parts[2] = {{&kind, 1}, {const_cast<std::uint8_t*>(message.data()), message.size()}};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = message.empty() ? 1 : 2;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedDescriptors)] = {};
    if (!descriptors.empty()) {
        msg.msg_control = control;
        // The buffer length includes the padding after the last descriptor, while cmsg_len below
        // leaves it out; the receiver works out the number of descriptors from cmsg_len.
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
        std::memcpy(CMSG_DATA(c), descriptors.data(), sizeof(int) * descriptors.size());
    }
    for (;;) {
        // A SOCK_SEQPACKET message goes out whole or not at all, so there is no partial count to
        // handle. MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that could end
        // the process.
        if (::sendmsg(fd_, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
            return ERROR_SUCCESS;
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EAGAIN)
            return sendError(err);
        if (DWORD r = waitReady(fd_, POLLOUT, deadline, cancel_.get()); r != ERROR_SUCCESS)
            return r;
    }
}

DWORD PipeConnection::writeMessage(std::span<const std::uint8_t> message, DWORD timeoutMs) {
    return withLastError(send(message, timeoutMs));
}

// With a maximum of 65536, 150000 bytes go out as messages of 65536, 65536 and 18928. Empty data
// sends no message, and so no descriptors either.
DWORD PipeConnection::write(std::span<const std::uint8_t> data, DWORD timeoutMs, std::size_t* written,
                            std::span<const int> descriptors) {
    const Deadline deadline(timeoutMs);
    std::size_t done = 0;
    DWORD r = fd_ < 0 ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    while (r == ERROR_SUCCESS && done < data.size()) {
        const std::size_t n = std::min(maxMessage_, data.size() - done);
        const int left = deadline.remainingMs();
        // Later messages go without descriptors, or the reader would receive the same files again
        // with each one.
        r = send(data.subspan(done, n), left < 0 ? INFINITE : DWORD(left),
                 done == 0 ? descriptors : std::span<const int>{});
        if (r == ERROR_SUCCESS)
            done += n;
    }
    // Counts whole messages only, as one that failed added nothing; after an error the caller
    // knows exactly where the sent part ends.
    if (written)
        *written = done;
    return withLastError(r);
}

} // namespace platform
