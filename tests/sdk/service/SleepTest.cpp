// Sleep and resume from systemd-logind's PrepareForSleep: the watcher's delay lock and its hand-back, and the
// service program closing its ports before the machine sleeps, against a stand-in for logind on a private
// bus.

#include "FakeLogind.h"
#include "SdkServiceRun.h"
#include "TempRoot.h"

#include "platform/service/SleepWatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Polls every 5 ms and tests before looking at the clock, so a condition that already holds
// succeeds whatever the limit, and the last sleep is still followed by a test.
template <class Test> bool within(std::chrono::milliseconds limit, Test test) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!test()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

TEST(SleepWatcher, SleepsAfterItsStepAndTakesTheLockAgainOnWaking) {
    kbxtest::TempRoot root;
    kbxtest::FakeLogind logind(root.path());
    ASSERT_EQ(logind.failure(), "");
    std::mutex m;
    std::vector<bool> events;
    // Starts at -1 so that a step that never ran can't pass for one that ran with no lock held.
    int heldDuringStep = -1;
    // Declared after everything the callback captures, so the watcher is destroyed first and the
    // callback's references stay valid for as long as it exists.
    platform::SleepWatcher watcher;
    ASSERT_EQ(watcher.start(
                  [&](bool sleeping) {
                      const int held = logind.locksHeld();
                      std::lock_guard l(m);
                      events.push_back(sleeping);
                      if (sleeping)
                          heldDuringStep = held;
                  },
                  "KbxVqSrv"),
              ERROR_SUCCESS);
    EXPECT_TRUE(watcher.holdsDelayLock());
    // No waiting here: the lock must already be taken when start returns.
    ASSERT_EQ(logind.lockers(), std::vector<std::string>{"KbxVqSrv:sleep:delay"});

    logind.prepareForSleep(true);
    ASSERT_TRUE(within(3s, [&] { return logind.locksHeld() == 0; })) << "the lock goes once the step ran";
    {
        std::lock_guard l(m);
        EXPECT_EQ(events, std::vector<bool>{true});
        EXPECT_EQ(heldDuringStep, 1) << "the machine waits for the step";
    }
    logind.prepareForSleep(false);
    ASSERT_TRUE(within(3s, [&] { return logind.locksHeld() == 1; })) << "waking takes a new lock";
    std::lock_guard l(m);
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    // The list of lockers keeps released locks as well: two requests in all, while locksHeld
    // counts the one still held.
    EXPECT_EQ(logind.lockers().size(), 2u);
}

TEST(SleepWatcher, WithoutABusThereAreNoPowerEvents) {
    kbxtest::TempRoot root;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (root.path() / "none").string()).c_str(), 1);
    // The bus address names a socket that nothing in the empty temporary folder listens on, so
    // start has no bus to reach.
    platform::SleepWatcher watcher;
    EXPECT_EQ(watcher.start([](bool) {}, "KbxVqSrv"), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(watcher.holdsDelayLock());
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(ServiceProgramPower, HoldsTheMachineAwakeUntilItsPortsAreClosedForSleep) {
    kbxtest::TempRoot root;
    kbxtest::FakeLogind logind(root.path());
    ASSERT_EQ(logind.failure(), "");
    kbxtest::SdkServiceRun service;
    ASSERT_EQ(service.failure(), "");
    // The service takes its lock in its own time, so this is polled rather than checked once.
    ASSERT_TRUE(within(5s, [&] { return logind.locksHeld() == 1; })) << "the running service holds a lock";
    EXPECT_EQ(logind.lockers(), std::vector<std::string>{"KbxVqSrv:sleep:delay"});
    logind.prepareForSleep(true);
    EXPECT_TRUE(within(5s, [&] { return logind.locksHeld() == 0; }));
    logind.prepareForSleep(false);
    EXPECT_TRUE(within(5s, [&] { return logind.locksHeld() == 1; }));
    EXPECT_TRUE(service.running());
    EXPECT_TRUE(service.stop());
}
