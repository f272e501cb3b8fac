#pragma once
// Power events of a service on Linux: systemd-logind's PrepareForSleep signal on the system bus (true before
// the machine sleeps, false once it has woken). While it watches it holds a delay lock on sleep, so that the
// sleep step runs before the machine goes down; the lock is let go when that step has run and taken again on
// waking. The bus is the one DBUS_SYSTEM_BUS_ADDRESS names, else the system's.

#include "platform/win32/Win32Error.h"

#include <functional>
#include <memory>
#include <string>

#pragma GCC visibility push(default)
namespace platform {

class SleepWatcher {
public:
    // Called on the watcher's own thread: true before sleep, false after waking.
    using Handler = std::function<void(bool sleeping)>;

    SleepWatcher();
    ~SleepWatcher();
    SleepWatcher(const SleepWatcher&) = delete;
    SleepWatcher& operator=(const SleepWatcher&) = delete;

    // ERROR_SUCCESS once subscribed; ERROR_NOT_SUPPORTED when no bus answers, ERROR_MOD_NOT_FOUND when
    // libsystemd cannot be loaded (either way no power events come). A missing delay lock (logind refuses it)
    // is no failure: the events still come.
    DWORD start(Handler handler, const std::string& who);
    void stop();
    // Whether a delay lock is held now.
    bool holdsDelayLock() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
#pragma GCC visibility pop
