#pragma once
// A serial printer at the far end of a pseudo-terminal: it keeps what it is sent, answers the status request
// of the line probe only at its own baud rate (and garbage at the rates listed as garbled), answers the
// flow-state request with the reply it was given, and sends what the test queues.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kbxtest {

class FakeSerialPrinter {
public:
    FakeSerialPrinter();
    ~FakeSerialPrinter();

    const std::string& slavePath() const { return slave_; }
    // The baud rate the line is set to now (as the port set it).
    unsigned lineBaud() const;

    void setBaud(unsigned baud);
    void setGarbledBauds(std::set<unsigned> bauds);
    void setFlowReply(std::vector<std::uint8_t> reply);
    void send(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> received() const;
    int statusRequests() const;

private:
    void run();

    int master_ = -1;
    std::string slave_;
    std::atomic<bool> stop_{false};
    mutable std::mutex m_;
    unsigned baud_ = 0;
    std::set<unsigned> garbled_;
    std::vector<std::uint8_t> flowReply_;
    std::vector<std::uint8_t> received_;
    std::vector<std::uint8_t> pending_;
    std::vector<std::uint8_t> outbox_;
    int statusRequests_ = 0;
    std::thread thread_;
};

} // namespace kbxtest
