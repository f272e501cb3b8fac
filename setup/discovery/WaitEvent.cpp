#include "WaitEvent.h"

#include <chrono>

namespace setupdisc {

void WaitEvent::set() {
    {
        std::lock_guard lock(lock_);
        set_ = true;
    }
    changed_.notify_all();
}

void WaitEvent::reset() {
    std::lock_guard lock(lock_);
    set_ = false;
}

bool WaitEvent::wait(std::uint32_t timeoutMs) {
    std::unique_lock lock(lock_);
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; }))
        return false;
    if (!manual_)
        set_ = false;
    return true;
}

void WaitEvent::wait() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return set_; });
    if (!manual_)
        set_ = false;
}

bool WaitEvent::isSet() const {
    std::lock_guard lock(lock_);
    return set_;
}

} // namespace setupdisc
