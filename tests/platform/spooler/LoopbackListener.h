#pragma once
// A raw printer port on loopback for tests and benchmarks: takes connections one after the other on a
// thread of its own, keeps what each one sent, and can answer, or reset the connection once the first bytes
// came.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kbxtest {

class LoopbackListener {
public:
    // Discard reads every job whole and keeps only their count, for long runs whose memory is measured.
    enum class Behaviour { Read, ResetAfterFirstBytes, Discard };

    explicit LoopbackListener(Behaviour behaviour = Behaviour::Read, std::vector<std::uint8_t> answer = {});
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // Waits (up to 10 s) until count connections have ended; their bytes in order.
    std::vector<std::vector<std::uint8_t>> waitForJobs(std::size_t count);
    std::size_t jobsSeen();

private:
    void serve();

    Behaviour behaviour_;
    std::vector<std::uint8_t> answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<std::uint8_t>> jobs_;
    std::size_t seen_ = 0;
    std::thread thread_;
};

// A TCP port on loopback on which nothing listens (bound, then closed).
int unusedLoopbackPort();

} // namespace kbxtest
