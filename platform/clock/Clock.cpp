/*
 * Answers time queries through one atomic pointer that starts at the system clock and that
 * setClock swaps for the whole process. Both wall-clock reads take CLOCK_REALTIME and differ only
 * in the conversion to broken-down time, which fromTm then turns into LocalTime.
 */
#include "Clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

LocalTime fromTm(const std::tm& t, long nanos) {
    // tm counts years from 1900 and months from 0, so 124 and 4 become 2024 and 5.
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1,         t.tm_mday, t.tm_hour, t.tm_min,
                     t.tm_sec,         int(nanos / 1000000), t.tm_wday};
}

class SystemClock final : public Clock {
public:
    std::uint64_t tickCount() const override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec / 1000000);
    }
    LocalTime localTime() const override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm t{};
        localtime_r(&ts.tv_sec, &t);
        return fromTm(t, ts.tv_nsec);
    }
    LocalTime systemTime() const override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm t{};
        gmtime_r(&ts.tv_sec, &t);
        return fromTm(t, ts.tv_nsec);
    }
};

// Never destroyed: a library's teardown at exit still asks the time (its log lines) after the process's
// static objects are gone.
const SystemClock& systemClock = *new SystemClock;
std::atomic<const Clock*> current{&systemClock};

} // namespace

SYSTEMTIME LocalTime::toSystemTime() const {
    return SYSTEMTIME{WORD(year), WORD(month),  WORD(dayOfWeek), WORD(day),
                      WORD(hour), WORD(minute), WORD(second),    WORD(millisecond)};
}

const Clock& clock() {
    return *current.load(std::memory_order_acquire);
}

// The release store pairs with the acquire load in clock(), so a reader sees the replacement fully
// constructed.
void setClock(const Clock* replacement) {
    current.store(replacement ? replacement : &systemClock, std::memory_order_release);
}

} // namespace platform
