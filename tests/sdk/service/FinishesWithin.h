#pragma once
// Runs a step that may hang on a lock and ends the test program when it does: a hung teardown would only
// hang the next test's, so the failure is reported and the program stops at once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace kbxtest {

template <class F> void finishWithin(std::chrono::milliseconds limit, const char* what, F step) {
    std::packaged_task<void()> task(step);
    std::future<void> done = task.get_future();
    std::thread(std::move(task)).detach();
    if (done.wait_for(limit) == std::future_status::ready)
        return;
    ADD_FAILURE() << what << " did not finish within " << limit.count() << " ms";
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace kbxtest
