/*
 * Opens a pseudo-terminal and serves its master end from one thread, so that code opening the
 * slave path finds a printer there. The loop in run collects incoming bytes, cuts complete
 * requests off pending_, builds the answers under m_ and writes them after the lock is released.
 * Setters and send change, under the same mutex, what the next pass uses, so a test may call them
 * at any time. No baud rate is simulated on the wire: the terminal's settings are read back and
 * decide which status reply is sent.
 */
#include "FakeSerialPrinter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kbxtest {

namespace {

const std::vector<std::uint8_t> kStatusRequest = {0x12, 0x71, 0x00};
const std::vector<std::uint8_t> kFlowRequest = {0x00, 0x00, 0x00, 0x00, 0x1B, 0x40, 0x16, 0x1B, 0x49,
                                                0x46, 0x53, 0x43, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const std::vector<std::uint8_t> kStatusReply = {0x10, 0x0F, 0x80};

// The B constants are codes, not rates, so they have to be mapped. A rate outside the list gives
// 0, the same value lineBaud returns when the settings cannot be read.
unsigned baudOf(speed_t s) {
    switch (s) {
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

} // namespace

FakeSerialPrinter::FakeSerialPrinter() {
    // Non-blocking, so that neither the read nor the write in run can hold the thread past stop_.
    // If a step here fails, slave_ stays empty.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
        char name[128] = {};
        if (::ptsname_r(master_, name, sizeof name) == 0)
            slave_ = name;
    }
    thread_ = std::thread(&FakeSerialPrinter::run, this);
}

FakeSerialPrinter::~FakeSerialPrinter() {
    stop_ = true;
    thread_.join();
    if (master_ >= 0)
        ::close(master_);
}

unsigned FakeSerialPrinter::lineBaud() const {
    termios t{};
    // On Linux the master end reports the settings made on the slave end, which is how the rate
    // chosen by the port becomes visible here.
    if (::tcgetattr(master_, &t) != 0)
        return 0;
    return baudOf(::cfgetospeed(&t));
}

void FakeSerialPrinter::setBaud(unsigned baud) {
    std::lock_guard lock(m_);
    baud_ = baud;
}

void FakeSerialPrinter::setGarbledBauds(std::set<unsigned> bauds) {
    std::lock_guard lock(m_);
    garbled_ = std::move(bauds);
}

void FakeSerialPrinter::setFlowReply(std::vector<std::uint8_t> reply) {
    std::lock_guard lock(m_);
    flowReply_ = std::move(reply);
}

void FakeSerialPrinter::send(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(m_);
    outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> FakeSerialPrinter::received() const {
    std::lock_guard lock(m_);
    return received_;
}

int FakeSerialPrinter::statusRequests() const {
    std::lock_guard lock(m_);
    return statusRequests_;
}

void FakeSerialPrinter::run() {
    std::uint8_t buffer[4096];
    while (!stop_) {
        // The poll's result is not needed, since the read returns at once either way. Its limit of
        // 2 ms also sets how soon bytes queued by send go out when nothing comes in.
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, 2);
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        std::vector<std::uint8_t> answer;
        {
            std::lock_guard lock(m_);
            if (n > 0) {
                received_.insert(received_.end(), buffer, buffer + n);
                pending_.insert(pending_.end(), buffer, buffer + n);
            }
            for (;;) {
                auto flow =
                    std::search(pending_.begin(), pending_.end(), kFlowRequest.begin(), kFlowRequest.end());
                auto status = std::search(pending_.begin(), pending_.end(), kStatusRequest.begin(),
                                          kStatusRequest.end());
                // Requests are answered in the order they came. A search that finds nothing gives
                // end(), so the comparison also holds when just the flow request is there.
                if (flow != pending_.end() && flow <= status) {
                    answer.insert(answer.end(), flowReply_.begin(), flowReply_.end());
                    pending_.erase(pending_.begin(), flow + long(kFlowRequest.size()));
                    continue;
                }
                if (status != pending_.end()) {
                    ++statusRequests_;
                    // lineBaud takes no lock, so it may be called with m_ held. A rate that is
                    // neither baud_ nor listed as garbled gets no answer, but the request is still
                    // counted.
                    const unsigned b = lineBaud();
                    if (b == baud_)
                        answer.insert(answer.end(), kStatusReply.begin(), kStatusReply.end());
                    else if (garbled_.count(b))
                        answer.insert(answer.end(), {0x41, 0x7F});
                    // Bytes in front of the request go with it: of 41 12 71 00 all four are
                    // erased.
                    pending_.erase(pending_.begin(), status + long(kStatusRequest.size()));
                    continue;
                }
                // Keep only a tail that may begin a request cut short.
                if (pending_.size() > kFlowRequest.size())
                    pending_.erase(pending_.begin(), pending_.end() - long(kFlowRequest.size()));
                break;
            }
            answer.insert(answer.end(), outbox_.begin(), outbox_.end());
            outbox_.clear();
        }
        std::size_t done = 0;
        // The terminal may take just part of the answer, or nothing while its buffer is full.
        // Checking stop_ lets the destructor's join return even if nobody reads the slave end.
        while (done < answer.size() && !stop_) {
            const ssize_t w = ::write(master_, answer.data() + done, answer.size() - done);
            if (w > 0)
                done += std::size_t(w);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace kbxtest
