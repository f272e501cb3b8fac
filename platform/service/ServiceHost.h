#pragma once
// Services on Linux: a service is a systemd unit (installing it writes the unit, removing it stops and
// removes it), runs as a daemon in the foreground as systemd starts it, and stops on SIGTERM. While it runs
// it holds a lock on its pid file (an open-file lock, seen also by its own process), so anyone can tell
// whether it runs without talking to it.
//
// Under KBX_ROOT the unit goes to $KBX_ROOT/systemd/system and systemctl is never called; without it to
// /etc/systemd/system, and systemctl reloads, enables and stops it.

#include "platform/win32/Win32Error.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

// States, with the values the service control manager reports.
inline constexpr DWORD kServiceStateStopped = 1;
inline constexpr DWORD kServiceStateRunning = 4;

struct ServiceDefinition {
    std::string name;        // the unit's name without ".service"
    std::string displayName; // Description=
    std::string description; // a comment line
    std::filesystem::path program;
    std::vector<std::string> after; // After=
    std::string runtimeDirectory;   // RuntimeDirectory= besides the service's own (empty: none)
    // Lines of systemd's sandboxing for the [Service] section, as "Key=value" (or "# comment").
    std::vector<std::string> sandbox;
};

std::filesystem::path serviceUnitFolder();
std::filesystem::path serviceUnitPath(std::string_view name);
// The pid file of a running service, in a runtime folder of its own (which its unit makes):
// $KBX_ROOT/Run/<name>/<name>.pid, else /run/<name>/<name>.pid.
std::filesystem::path servicePidFile(std::string_view name);

// The unit's text.
std::string serviceUnitText(const ServiceDefinition& service);
// The unit a package or `cmake --install` laid out where systemd reads it (/usr/local/lib, /usr/lib or
// /lib's systemd/system), or empty; never under a test root.
std::filesystem::path packagedServiceUnit(std::string_view name);
// Its unit exists: the one installService writes, or a packaged one.
bool serviceInstalled(std::string_view name);
// Started with the system (the automatic start type): its unit is enabled in the target it is wanted by.
bool serviceStartsWithSystem(std::string_view name);
// Writes the unit (whole or not at all) and, outside a test root, reloads systemd and enables it. Where a
// packaged unit exists, that unit is enabled and none is written.
DWORD installService(const ServiceDefinition& service);
// Stops the service (outside a test root), disables it and removes the unit installService wrote (a
// packaged unit stays). ERROR_SERVICE_DOES_NOT_EXIST when there is no unit.
DWORD uninstallService(std::string_view name);

// Running: its pid file is locked by a live process. Stopped otherwise; ERROR_SERVICE_DOES_NOT_EXIST when it
// is neither installed nor running.
DWORD queryServiceState(std::string_view name, DWORD& state);

// Held by the running service: its pid file, written and locked. ERROR_SERVICE_ALREADY_RUNNING when another
// process holds it.
class ServiceRunLock {
public:
    ServiceRunLock() = default;
    ~ServiceRunLock();
    ServiceRunLock(const ServiceRunLock&) = delete;
    ServiceRunLock& operator=(const ServiceRunLock&) = delete;
    DWORD acquire(std::string_view name);
    void release();

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// Blocks the stop signals (SIGTERM, SIGINT) in the calling thread and every thread it starts later, so that
// only waitForStopSignal takes them. Call before any thread is started.
void blockStopSignals();
// Waits until a stop signal comes; its number.
int waitForStopSignal();

} // namespace platform
#pragma GCC visibility pop
