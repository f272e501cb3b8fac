/*
 * Subscribes to logind's sleep signal on the system bus and serves that bus on a thread of its
 * own. start loads sd-bus, opens the bus, adds the match, takes the delay lock and only then
 * starts the thread, which runs the handler and lets go of the lock or takes it again. stop wakes
 * the thread through an eventfd and joins it before anything the thread uses is closed. The bus is
 * used by one thread at a time: the caller's until the thread starts, the watcher's until it is
 * joined, then the caller's again.
 */
#include "SleepWatcher.h"

#include "platform/module/SystemLibrary.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// libsystemd's sd-bus, loaded when the service first watches for sleep rather than at the start of every
// program that links this layer (the SDK client library among them; it brings libgcrypt and three
// compression libraries along).
#define KBX_SDBUS_CALLS(X)                                                                                   \
    X(sd_bus_call_method)                                                                                    \
    X(sd_bus_error_free)                                                                                     \
    X(sd_bus_flush_close_unref)                                                                              \
    X(sd_bus_get_events)                                                                                     \
    X(sd_bus_get_fd)                                                                                         \
    X(sd_bus_get_timeout)                                                                                    \
    X(sd_bus_match_signal)                                                                                   \
    X(sd_bus_message_read)                                                                                   \
    X(sd_bus_message_unref)                                                                                  \
    X(sd_bus_open_system)                                                                                    \
    X(sd_bus_process)                                                                                        \
    X(sd_bus_slot_unref)
// The call list is expanded here for the pointers and again in sdBusCalls to bind them, so a
// function added to the list gets both.
struct SdBusCalls {
    KBX_SDBUS_CALLS(KBX_SYSTEM_CALL_POINTER)
};

const SdBusCalls* sdBusCalls() {
    // Both objects are static, so the table handed out stays valid after the call. Null means the
    // library could not be loaded.
    static SdBusCalls c;
    static SystemLibrary library(KBX_SYSTEMD_SONAME);
    return library.load([](SystemLibrary& l) { return true KBX_SDBUS_CALLS(KBX_SYSTEM_CALL_BIND); })
               ? &c
               : nullptr;
}

// Only where a bus is open (SleepWatcher::start), which loaded the library.
const SdBusCalls& sdBus() {
    return *sdBusCalls();
}

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

struct BusDeleter {
    // Flushes what is still queued for sending, closes the connection and drops the reference.
    void operator()(sd_bus* b) const { sdBus().sd_bus_flush_close_unref(b); }
};
struct SlotDeleter {
    void operator()(sd_bus_slot* s) const { sdBus().sd_bus_slot_unref(s); }
};
struct MessageDeleter {
    void operator()(sd_bus_message* m) const { sdBus().sd_bus_message_unref(m); }
};

// sd_bus_error, freed on every road.
struct BusError {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~BusError() { sdBus().sd_bus_error_free(&e); }
};

} // namespace

// What one watch owns. The signal match and the thread keep its plain address, so it lives on the
// heap and must not move while they exist. The match is declared after the bus so that it is
// destroyed before it.
struct SleepWatcher::State {
    std::unique_ptr<sd_bus, BusDeleter> bus;
    std::unique_ptr<sd_bus_slot, SlotDeleter> match;
    Handler handler;
    std::string who;
    // Atomic because the watcher's thread exchanges it while holdsDelayLock may read it from
    // another one; -1 means no lock.
    std::atomic<int> delayLock{-1};
    int wake = -1; // eventfd that ends the thread
    std::thread thread;

    // Asks logind for a delay lock and keeps the descriptor it answers with; the lock lasts until
    // the last copy of that descriptor is closed. Any failure returns quietly and leaves delayLock
    // as it was.
    void takeDelayLock() {
        BusError error;
        sd_bus_message* raw = nullptr;
        // The four strings are what to inhibit, who asks, why, and the mode. "delay" holds sleep
        // back for a limited time, where "block" would forbid it.
        if (sdBus().sd_bus_call_method(bus.get(), kLogind, kManagerPath, kManager, "Inhibit", &error.e, &raw,
                                       "ssss", "sleep", who.c_str(), "Closing the printer ports",
                                       "delay") < 0)
            return;
        std::unique_ptr<sd_bus_message, MessageDeleter> reply(raw);
        int fd = -1;
        if (sdBus().sd_bus_message_read(reply.get(), "h", &fd) < 0)
            return;
        // The message owns fd: a copy of our own is the lock.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (own >= 0)
            releaseDelayLock(own);
    }
    // Lets go of the lock held (and holds next instead).
    void releaseDelayLock(int next = -1) {
        // The exchange hands each old descriptor to one caller only, so none is closed twice.
        const int old = delayLock.exchange(next);
        if (old >= 0)
            ::close(old);
    }

    // Called from within sd_bus_process, hence on the watcher's thread.
    static int onSignal(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* s = static_cast<State*>(userdata);
        // sd-bus stores a "b" value as an int; a bool here would be too small for it.
        int sleeping = 0;
        if (sdBus().sd_bus_message_read(m, "b", &sleeping) < 0)
            return 0;
        // The handler has to finish before the lock is let go, because the machine may sleep as
        // soon as the lock is closed. On waking, the handler runs first and the lock for the next
        // sleep is taken after it.
        if (s->handler)
            s->handler(sleeping != 0);
        if (sleeping)
            s->releaseDelayLock();
        else
            s->takeDelayLock();
        return 0;
    }

    void run() {
        for (;;) {
            int r;
            // Messages that sd-bus has already read from the socket would not wake poll, so
            // everything pending is processed before the wait.
            while ((r = sdBus().sd_bus_process(bus.get(), nullptr)) > 0) {
            }
            if (r < 0)
                return; // the bus went away
            // The events are asked for anew each round, since sd-bus wants to write only while it
            // has output waiting.
            pollfd fds[2] = {
                {sdBus().sd_bus_get_fd(bus.get()), short(sdBus().sd_bus_get_events(bus.get())), 0},
                {wake, POLLIN, 0}};
            std::uint64_t usec = 0;
            int timeout = -1;
            // sd-bus gives an absolute time in microseconds on the monotonic clock, or UINT64_MAX
            // for none, while poll wants milliseconds from now.
            if (sdBus().sd_bus_get_timeout(bus.get(), &usec) > 0 && usec != UINT64_MAX) {
                timespec now{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                const std::uint64_t nowUsec =
                    std::uint64_t(now.tv_sec) * 1000000 + std::uint64_t(now.tv_nsec) / 1000;
                // Rounded up: 1500 microseconds left become 2 ms. Rounding down would wake too
                // early and spin until the time is reached. A time already past gives 0.
                timeout = usec > nowUsec ? int((usec - nowUsec + 999) / 1000) : 0;
            }
            if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
                return;
            // The eventfd is only tested, not read, because the thread ends here in any case.
            if (fds[1].revents)
                return;
        }
    }
};

SleepWatcher::SleepWatcher() = default;

SleepWatcher::~SleepWatcher() {
    stop();
}

DWORD SleepWatcher::start(Handler handler, const std::string& who) {
    // A second start replaces the first watch, its handler and its lock.
    stop();
    auto s = std::make_unique<State>();
    s->handler = std::move(handler);
    s->who = who;
    // This has to come before any use of sdBus(), which takes the loaded table for granted.
    if (!sdBusCalls())
        return ERROR_MOD_NOT_FOUND;
    sd_bus* raw = nullptr;
    if (sdBus().sd_bus_open_system(&raw) < 0)
        return ERROR_NOT_SUPPORTED;
    // Owned from here on, so the early returns below close the bus.
    s->bus.reset(raw);
    sd_bus_slot* slot = nullptr;
    if (sdBus().sd_bus_match_signal(s->bus.get(), &slot, kLogind, kManagerPath, kManager, "PrepareForSleep",
                                    &State::onSignal, s.get()) < 0)
        return ERROR_NOT_SUPPORTED;
    s->match.reset(slot);
    // Taken before the thread exists, because a bus connection must not be used by two threads at
    // once. The result is not tested; holdsDelayLock tells it.
    s->takeDelayLock();
    s->wake = ::eventfd(0, EFD_CLOEXEC);
    if (s->wake < 0)
        return ERROR_NOT_SUPPORTED;
    // The heap object keeps its address when the unique_ptr is moved into state_, so the thread's
    // pointer stays good.
    State* p = s.get();
    s->thread = std::thread([p] { p->run(); });
    state_ = std::move(s);
    return ERROR_SUCCESS;
}

// Waits for a handler that is still running. It must not be called from the handler, since the
// thread would then join itself.
void SleepWatcher::stop() {
    if (!state_)
        return;
    const std::uint64_t one = 1;
    if (state_->wake >= 0 && ::write(state_->wake, &one, sizeof one) < 0) {
        // The thread still ends with the bus closed below.
    }
    // The join comes before the close and the reset below, because the thread polls the eventfd
    // and uses the bus until it ends.
    if (state_->thread.joinable())
        state_->thread.join();
    if (state_->wake >= 0)
        ::close(state_->wake);
    state_->releaseDelayLock();
    state_.reset();
}

bool SleepWatcher::holdsDelayLock() const {
    return state_ && state_->delayLock.load() >= 0;
}

} // namespace platform
