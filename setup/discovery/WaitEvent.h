#pragma once
// An event inside one process, manual- or auto-reset, as the workers wait on their stop and pass events.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace setupdisc {

class WaitEvent {
public:
    WaitEvent(bool manualReset, bool signalled) : manual_(manualReset), set_(signalled) {}
    void set();
    void reset();
    // True when the event was signalled within timeoutMs (an auto-reset event is then taken).
    bool wait(std::uint32_t timeoutMs);
    // Without limit.
    void wait();
    // The state without waiting and without taking it.
    bool isSet() const;

private:
    const bool manual_;
    bool set_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
};

} // namespace setupdisc
