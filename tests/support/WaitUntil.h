#pragma once
// Waiting for what another thread or program does (a label printed, a job finished), by the clock: a test
// that runs beside many others on few cores may wait long, so the limit counts time, not turns, and is
// generous; the wait ends as soon as the condition holds.

#include <chrono>
#include <thread>

namespace kbxtest {

// Whether done() held within limit (checked every 10 ms).
template <class Done>
bool waitUntil(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace kbxtest
