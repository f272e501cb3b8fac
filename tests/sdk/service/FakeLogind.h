#pragma once
// A private message bus (dbus-daemon) for one test, with a stand-in for systemd-logind on it: it owns
// org.freedesktop.login1, hands out sleep delay locks (the read ends stay here, so the test sees when a lock
// is let go) and sends PrepareForSleep when told. DBUS_SYSTEM_BUS_ADDRESS names the bus while it lives.

#include <systemd/sd-bus.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kbxtest {

class FakeLogind {
public:
    explicit FakeLogind(const std::filesystem::path& folder);
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    const std::string& failure() const { return failure_; }
    void prepareForSleep(bool sleeping);
    // The delay locks asked for so far, by the "who" they named.
    std::vector<std::string> lockers();
    // Locks handed out and not yet let go.
    int locksHeld();

    static int onInhibitEntry(sd_bus_message* m, void* userdata, sd_bus_error* error);

private:
    int onInhibit(sd_bus_message* m);
    void serve();

    std::string failure_;
    std::string address_;
    std::string previousAddress_;
    bool hadAddress_ = false;
    int daemonPid_ = -1;
    sd_bus* bus_ = nullptr;
    std::mutex busLock_; // sd-bus objects are one thread's at a time
    std::mutex lock_;
    std::vector<std::string> lockers_;
    std::vector<int> readEnds_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace kbxtest
