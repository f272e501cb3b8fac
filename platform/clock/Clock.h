#pragma once
// The system clock as the system reads it: a monotonic millisecond tick count and the local time with
// milliseconds. Tests replace it with their own clock.

#include "platform/win32/Win32Types.h"

#include <cstdint>

#pragma GCC visibility push(default)
namespace platform {

struct LocalTime {
    int year = 0;
    int month = 0; // 1-12
    int day = 0;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 0; // 0 Sunday
    SYSTEMTIME toSystemTime() const;
    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start (monotonic), as GetTickCount64.
    virtual std::uint64_t tickCount() const = 0;
    // The current local time, as GetLocalTime.
    virtual LocalTime localTime() const = 0;
    // The current UTC time, as GetSystemTime.
    virtual LocalTime systemTime() const = 0;
};

// The process's clock: the system clock unless a test installed another one.
const Clock& clock();
// Installs a clock for the whole process (nullptr restores the system clock). The caller keeps it alive.
void setClock(const Clock* replacement);

inline std::uint64_t tickCount64() {
    return clock().tickCount();
}
inline LocalTime localTime() {
    return clock().localTime();
}

// A clock whose time is set by hand (tests).
class ManualClock : public Clock {
public:
    std::uint64_t tickCount() const override { return tick; }
    LocalTime localTime() const override { return local; }
    LocalTime systemTime() const override { return local; }
    std::uint64_t tick = 1;
    LocalTime local{2024, 5, 6, 7, 8, 9, 10, 1};
};

} // namespace platform
#pragma GCC visibility pop
