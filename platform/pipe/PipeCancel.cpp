/*
 * Keeps the signal as an eventfd counter: above 0 the descriptor polls readable, and looking at it
 * with poll leaves it set.
 */
#include "PipeCancel.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

PipeCancel::PipeCancel() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PipeCancel::~PipeCancel() {
    if (fd_ >= 0)
        ::close(fd_);
}

void PipeCancel::set() {
    const std::uint64_t one = 1;
    if (fd_ >= 0) {
        ssize_t ignored = ::write(fd_, &one, sizeof one);
        (void)ignored;
    }
}

void PipeCancel::reset() {
    std::uint64_t count;
    if (fd_ >= 0) {
        // One read takes the whole count back to 0, so a single reset undoes several sets;
        // EFD_NONBLOCK keeps it from waiting at 0.
        ssize_t ignored = ::read(fd_, &count, sizeof count);
        (void)ignored;
    }
}

bool PipeCancel::isSet() const {
    pollfd p{fd_, POLLIN, 0};
    return fd_ >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

} // namespace platform
