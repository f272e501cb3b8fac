#pragma once
// An event of the service's own threads (no name, never shared with another process): manual or auto
// reset. The session's gates are auto-reset events that start signalled, used as semaphores with one token.

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Types.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class SrvEvent {
public:
    SrvEvent(bool manualReset, bool initialState) : manual_(manualReset), state_(initialState) {}
    SrvEvent(const SrvEvent&) = delete;
    SrvEvent& operator=(const SrvEvent&) = delete;

    void set() {
        {
            std::lock_guard lock(m_);
            state_ = true;
        }
        if (manual_)
            cv_.notify_all();
        else
            cv_.notify_one();
    }
    void reset() {
        std::lock_guard lock(m_);
        state_ = false;
    }
    // True when signalled within the time (an auto-reset event is then taken); INFINITE waits on.
    bool wait(DWORD timeoutMs) {
        std::unique_lock lock(m_);
        const auto ready = [this] { return state_; };
        if (timeoutMs == INFINITE)
            cv_.wait(lock, ready);
        else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
            return false;
        if (!manual_)
            state_ = false;
        return true;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    const bool manual_;
    bool state_;
};

// Holds a gate (an auto-reset event used as a semaphore) for a scope.
class GateHold {
public:
    explicit GateHold(SrvEvent& gate) : gate_(gate) { gate_.wait(INFINITE); }
    ~GateHold() { gate_.set(); }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

private:
    SrvEvent& gate_;
};
