/*
 * Each connection is served to its end before the next is accepted, so jobs_ keeps the order in
 * which connections were taken. The constructor binds and listens before it starts serve() on
 * thread_, so a client can connect as soon as port() is readable. serve() records a finished
 * connection under mutex_ and signals changed_, on which waitForJobs() sleeps.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kbxtest {

namespace {

// sin_port stays 0, so the kernel picks a free port, and getsockname reads back which one.
int bindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

int unusedLoopbackPort() {
    int port = 0;
    ::close(bindLoopback(port));
    return port;
}

LoopbackListener::LoopbackListener(Behaviour behaviour, std::vector<std::uint8_t> answer)
    : behaviour_(behaviour), answer_(std::move(answer)) {
    listener_ = bindLoopback(port_);
    ::listen(listener_, 64);
    thread_ = std::thread([this] { serve(); });
}

LoopbackListener::~LoopbackListener() {
    // serve() sees stop_ after at most one 50 ms poll, or once the current client has closed its
    // connection. The socket is closed after the join, so the thread never polls a closed
    // descriptor.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void LoopbackListener::serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            continue;
        std::vector<std::uint8_t> got;
        if (behaviour_ == Behaviour::ResetAfterFirstBytes) {
            std::uint8_t first[1024];
            // Up to 1024 bytes are taken, but just the first is kept as proof that data came.
            if (::recv(c, first, sizeof first, 0) > 0)
                got.assign(first, first + 1);
            // Lingering for zero seconds makes close() send a reset instead of an orderly end.
            const linger hard{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        } else {
            // The answer goes out before anything is read, so a client may find it waiting before
            // it has sent its job.
            if (!answer_.empty())
                ::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            std::uint8_t chunk[65536];
            for (;;) {
                const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                if (behaviour_ != Behaviour::Discard)
                    got.insert(got.end(), chunk, chunk + n);
            }
        }
        ::close(c);
        std::lock_guard lock(mutex_);
        ++seen_;
        // With Discard jobs_ stays empty, so such runs count with jobsSeen(), not waitForJobs().
        if (behaviour_ != Behaviour::Discard)
            jobs_.push_back(std::move(got));
        changed_.notify_all();
    }
}

std::vector<std::vector<std::uint8_t>> LoopbackListener::waitForJobs(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return jobs_.size() >= count; });
    // After a timeout this holds fewer than count jobs, so callers check the size.
    return jobs_;
}

std::size_t LoopbackListener::jobsSeen() {
    std::lock_guard lock(mutex_);
    return seen_;
}

} // namespace kbxtest
