#pragma once
// Helpers of the discovery tests: loopback addresses of this test process alone (so that tests running at
// once never share a UDP port), and a worker callback that records its events.

#include "setup/discovery/UtilPort.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace disctest {

// An address in 127/8 derived from the process id; n tells several apart.
std::uint32_t loopbackAddress(unsigned n);
std::string addressText(std::uint32_t address);
// A TCP socket listening on address:port (host byte order), as a printer's print port; -1 on failure.
int listeningAt(std::uint32_t address, std::uint16_t port);

struct Event {
    DWORD event;
    DWORD value;
};

class EventLog {
public:
    // Answer to event 4 (no radio); may be changed per call.
    std::function<DWORD()> noRadioAnswer = [] { return kAnswerCancel; };

    static DWORD Callback(void* context, DWORD event, DWORD value);
    // Waits up to timeoutMs for an event of that kind; false when none came.
    bool waitFor(DWORD event, int timeoutMs);
    std::vector<Event> events() const;
    int count(DWORD event) const;

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

} // namespace disctest
