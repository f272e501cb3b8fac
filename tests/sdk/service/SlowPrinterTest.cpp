// A printer that takes TCP connections but never answers keeps only the clients of its own port waiting:
// the service's root, and every other port, go on serving meanwhile.

#include "sdk/service/Root.h"

#include "EmulatorSupport.h"
#include "TempRoot.h"
#include "WireClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace sdk;
using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

// Listens on the print and status ports of its address, takes every connection and reads nothing, answers
// nothing; the connections end when it does.
class SilentPrinter {
public:
    // Both ports have to be free on one address. If either bind fails, both sockets are closed and
    // a fresh address is tried, five times at most; after that listening() stays false, no thread
    // runs and the fixture's SetUp fails.
    SilentPrinter() {
        for (int attempt = 0; attempt < 5 && !listening(); ++attempt) {
            closeAll();
            address_ = kbxtest::freshLoopbackAddress();
            listen_[0] = listenOn(9100);
            listen_[1] = listenOn(26100);
        }
        if (listening())
            thread_ = std::thread([this] { run(); });
    }
    // The thread has to be joined before closeAll, because run uses the same descriptors without a
    // lock. It sees stop_ within about one 10 ms poll.
    ~SilentPrinter() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        closeAll();
    }
    // Needs no lock: listen_ changes only before the thread starts and after it has ended.
    bool listening() const { return listen_[0] >= 0 && listen_[1] >= 0; }
    const std::string& address() const { return address_; }
    int accepted() const { return accepted_.load(); }
    // Ends every connection taken so far, as a printer that is switched off.
    void hangUp() { hangUp_ = true; }

private:
    // Returns a listening descriptor, or -1 with nothing left open. The socket doesn't block, so
    // an accept whose client has already gone can't hold up the loop in run.
    int listenOn(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        return fd;
    }
    void run() {
        while (!stop_) {
            // The 10 ms limit lets the loop notice stop_ and hangUp_ when no client connects.
            pollfd p[2] = {{listen_[0], POLLIN, 0}, {listen_[1], POLLIN, 0}};
            ::poll(p, 2, 10);
            // Takes at most one connection per port in a round; others wait in the backlog and are
            // reported by the next poll.
            for (const pollfd& l : p)
                if (l.revents & POLLIN)
                    if (const int c = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC); c >= 0) {
                        // Kept open and unread, so that the client sees a connected printer that
                        // stays mute.
                        taken_.push_back(c);
                        ++accepted_;
                    }
            // The exchange uses up the request, so connections taken in later rounds stay open
            // until the next hangUp.
            if (hangUp_.exchange(false)) {
                for (int c : taken_)
                    ::close(c);
                taken_.clear();
            }
        }
    }
    // Can be called repeatedly, as descriptors are reset to -1 and the list is emptied. It must
    // not run while the thread does.
    void closeAll() {
        for (int& fd : listen_)
            if (fd >= 0)
                ::close(std::exchange(fd, -1));
        for (int c : taken_)
            ::close(c);
        taken_.clear();
    }

    std::string address_;
    int listen_[2] = {-1, -1};
    std::vector<int> taken_;
    std::atomic<int> accepted_{0};
    std::atomic<bool> hangUp_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Tests first and looks at the clock afterwards, so even a limit of zero gives the condition one
// try.
template <class Done> bool within(std::chrono::milliseconds limit, Done done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class SlowPrinter : public ::testing::Test {
protected:
    // Both printers must be listening before their addresses become ports, and the ports exist
    // before the service starts.
    void SetUp() override {
        platform::setSpoolerBackend(nullptr);
        ASSERT_TRUE(silent_.listening());
        ASSERT_TRUE(printer_.listening());
        kbxtest::addTcpPort(u"IP_SILENT", silent_.address(), 9100);
        kbxtest::addTcpPort(u"IP_PRINTER", printer_.address(), 9100);
        ASSERT_EQ(InitServerSdkLib(), ERROR_SUCCESS);
    }
    // Runs before the fixture's members are destroyed, so the service ends while both printers and
    // the temporary folder still exist.
    void TearDown() override { TermServerSdkLib(); }

    // Has to stay ahead of printer_, whose initializer uses its path.
    kbxtest::TempRoot root_;
    SilentPrinter silent_;
    kbxtest::RunningEmulator printer_{root_.path()};
};

} // namespace

TEST_F(SlowPrinter, OnlyItsOwnPortsClientsWaitWhileAnotherPortPrints) {
    std::atomic<bool> silentOpened{false};
    DWORD silentResult = 0;
    // The open blocks until the silent printer hangs up, so it gets a thread of its own.
    std::thread silentClient([&] {
        DWORD n = 0;
        silentResult = wire::openPort(u"IP_SILENT", n);
        silentOpened = true;
    });
    // The service now waits for the silent printer inside its open.
    ASSERT_TRUE(within(5s, [&] { return silent_.accepted() > 0; }));

    DWORD number = 0;
    EXPECT_EQ(wire::openPort(u"IP_PRINTER", number), 0u) << "the root pipe serves another port at once";
    platform::PipeConnection print;
    ASSERT_EQ(wire::connect(u"IP_PRINTER", kPrintPipe, print), 0u);
    const Bytes job = {0x1B, 0x40, 'J', 'O', 'B', '-', '1', 0x0A};
    const wire::Reply r = wire::exchange(print, wire::request(DNL_DIRECT_IO | kCtrlDirectIo, 0, 3000), job);
    EXPECT_EQ(r.header.dwError, 0u);
    EXPECT_EQ(r.header.dwWritten, job.size());
    // The reply can come before the emulator has read the job, hence the wait. Searching allows
    // for other bytes around the job.
    EXPECT_TRUE(within(3s, [&] {
        const Bytes got = printer_->received();
        return std::search(got.begin(), got.end(), job.begin(), job.end()) != got.end();
    })) << "the other port's job reached its printer";
    EXPECT_FALSE(silentOpened.load()) << "the silent printer's client is still waiting, alone";

    // Must come after the check that the client still waits; it also ends that wait, without which
    // the join would hang on the open.
    silent_.hangUp();
    silentClient.join();
    EXPECT_TRUE(silentOpened.load());
    (void)silentResult; // a printer that hung up may or may not count as opened
}
