/*
 * Starts a dbus-daemon on a socket in the test's folder, points DBUS_SYSTEM_BUS_ADDRESS at it and
 * answers Inhibit calls there from a thread of its own. The constructor's steps depend on one
 * another: a failed one leaves its text in failure_, and the serving thread is not started. An
 * Inhibit call makes a pipe whose write end goes to the caller, and locksHeld polls the read ends
 * kept here. busLock_ passes the sd_bus connection between the serving thread and prepareForSleep,
 * while lock_ guards just the recorded lockers and read ends.
 */
#include "FakeLogind.h"

#include "StopChild.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kbxtest {

namespace {

constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

const sd_bus_vtable* managerTable() {
    // sd-bus keeps a pointer to the table, not a copy, so the array has to outlive the connection.
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", FakeLogind::onInhibitEntry, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("PrepareForSleep", "b", 0), SD_BUS_VTABLE_END};
    return table;
}

} // namespace

FakeLogind::FakeLogind(const std::filesystem::path& folder) {
    const std::filesystem::path socket = folder / "system_bus";
    address_ = "unix:path=" + socket.string();
    const std::string addressArg = "--address=" + address_;
    // --nofork keeps the daemon in the spawned process, so the pid stored below is the one the
    // destructor has to stop.
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", addressArg.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        failure_ = "dbus-daemon could not be started";
        return;
    }
    daemonPid_ = pid;
    // One deadline for both waits: the 10 seconds cover the socket file's appearance and the
    // connection tries after it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < end)
        ::usleep(10000);
    if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        hadAddress_ = true;
        previousAddress_ = old;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    // The socket file appears when the daemon binds it, a moment before it listens: a loaded machine can
    // refuse the first connections.
    for (;;) {
        if (sd_bus_new(&bus_) >= 0 && sd_bus_set_address(bus_, address_.c_str()) >= 0 &&
            sd_bus_set_bus_client(bus_, 1) >= 0 && sd_bus_negotiate_fds(bus_, 1) >= 0 &&
            sd_bus_start(bus_) >= 0)
            break;
        // sd_bus_unref returns null, so a new try starts clean, and after the last one the
        // destructor finds no bus to close.
        bus_ = sd_bus_unref(bus_);
        if (std::chrono::steady_clock::now() >= end) {
            failure_ = "no connection to the private bus";
            return;
        }
        ::usleep(20000);
    }
    if (sd_bus_add_object_vtable(bus_, nullptr, kPath, kManager, managerTable(), this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0) {
        failure_ = "the bus name or object could not be had";
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

FakeLogind::~FakeLogind() {
    // The thread is joined before the bus is closed, because serve uses bus_ without checking it;
    // the daemon goes last, after its client.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (bus_)
        sd_bus_flush_close_unref(bus_);
    for (int fd : readEnds_)
        ::close(fd);
    kbxtest::stopChild(daemonPid_);
    if (hadAddress_)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress_.c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

int FakeLogind::onInhibitEntry(sd_bus_message* m, void* userdata, sd_bus_error*) {
    return static_cast<FakeLogind*>(userdata)->onInhibit(m);
}

// Runs on the serving thread, inside sd_bus_process. The four strings belong to the message, so
// they are copied into one entry: who "app", what "sleep" and mode "delay" become
// "app:sleep:delay".
int FakeLogind::onInhibit(sd_bus_message* m) {
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    if (sd_bus_message_read(m, "ssss", &what, &who, &why, &mode) < 0)
        return -EINVAL;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -errno;
    {
        std::lock_guard l(lock_);
        lockers_.push_back(std::string(who) + ":" + what + ":" + mode);
        readEnds_.push_back(ends[0]);
    }
    // The reply carries a copy of the write end; ours goes, so the lock ends with the locker's copy.
    const int r = sd_bus_reply_method_return(m, "h", ends[1]);
    ::close(ends[1]);
    return r;
}

void FakeLogind::serve() {
    while (!stop_) {
        std::lock_guard l(busLock_);
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        // Short waits, so that prepareForSleep from the test's thread gets its turn.
        sd_bus_wait(bus_, 20000);
    }
}

void FakeLogind::prepareForSleep(bool sleeping) {
    std::lock_guard l(busLock_);
    // A D-Bus boolean is read from the variable arguments as an int, hence the cast.
    sd_bus_emit_signal(bus_, kPath, kManager, "PrepareForSleep", "b", int(sleeping));
    sd_bus_flush(bus_);
}

std::vector<std::string> FakeLogind::lockers() {
    std::lock_guard l(lock_);
    return lockers_;
}

int FakeLogind::locksHeld() {
    std::lock_guard l(lock_);
    int held = 0;
    for (int fd : readEnds_) {
        // Nothing is written to these pipes, so a poll without waiting gives 0 while a write end
        // is open and reports POLLHUP, asked for or not, once the last one is closed.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0)
            ++held; // no hang-up: a write end is still open somewhere
    }
    return held;
}

} // namespace kbxtest
