/*
 * Keeps the log's last answer in a slot picked by the lowest set bit of the flags, and asks
 * ClassifyLogFlags again once that answer is too old.
 */
#include "OemLog.h"

#include "platform/clock/Clock.h"

#include <atomic>

namespace oemuni {
namespace {

constexpr std::uint64_t kAskInterval = 1000;

struct Cached {
    std::atomic<std::uint64_t> askedAt{0};
    std::atomic<bool> on{false};
};

} // namespace

bool logEnabled(DWORD flags) {
    // One cache per level bit the plug-in uses.
    static Cached levels[16];
    // Flags 0x0C give slot 2; flags with none of bits 0 to 14 share slot 15.
    unsigned bit = 0;
    while (bit < 15 && !(flags & (1u << bit)))
        ++bit;
    Cached& c = levels[bit];
    // The added 1 keeps a stored time from being 0, which marks a slot not yet asked.
    const std::uint64_t now = platform::tickCount64() + 1;
    const std::uint64_t asked = c.askedAt.load(std::memory_order_relaxed);
    if (asked == 0 || now - asked >= kAskInterval) {
        c.on.store(ClassifyLogFlags(flags) != LOG_CLASS_DROP, std::memory_order_relaxed);
        c.askedAt.store(now, std::memory_order_relaxed);
    }
    return c.on.load(std::memory_order_relaxed);
}

} // namespace oemuni
