/*
 * Supplies discovery tests with loopback addresses, a listening TCP socket and a record of worker
 * events. Addresses are in host byte order until a socket needs them. Callback appends under a
 * lock and wakes waitFor, so worker and test threads can share one EventLog.
 */
#include "DiscoveryTestSupport.h"

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace disctest {

std::uint32_t loopbackAddress(unsigned n) {
    const auto pid = static_cast<std::uint32_t>(::getpid());
    const std::uint32_t a = 100 + ((pid >> 16) & 0x3F) + 64 * (n % 2);
    const std::uint32_t b = ((pid >> 8) & 0xFF) ^ (n / 2);
    return 127u << 24 | a << 16 | b << 8 | (pid & 0xFF);
}

std::string addressText(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

int listeningAt(std::uint32_t address, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

DWORD EventLog::Callback(void* context, DWORD event, DWORD value) {
    auto* log = static_cast<EventLog*>(context);
    {
        std::lock_guard lock(log->lock_);
        log->events_.push_back({event, value});
    }
    log->changed_.notify_all();
    // Called after the lock is released, so the answer function may itself use events() or
    // count().
    return event == kEventNoRadio ? log->noRadioAnswer() : 0;
}

bool EventLog::waitFor(DWORD event, int timeoutMs) {
    std::unique_lock lock(lock_);
    // The predicate looks at the whole record, so an event that came before the wait counts too.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const auto& e : events_)
            if (e.event == event)
                return true;
        return false;
    });
}

std::vector<Event> EventLog::events() const {
    std::lock_guard lock(lock_);
    return events_;
}

int EventLog::count(DWORD event) const {
    std::lock_guard lock(lock_);
    int n = 0;
    for (const auto& e : events_)
        n += e.event == event;
    return n;
}

} // namespace disctest
