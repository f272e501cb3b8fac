// A print server that trickles its answer, a byte at a time, never finishing: opening the share and a job's
// answer end at the answer's limit, as for a server that does not answer.

#include "platform/spooler/PrinterConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Takes every connection and answers each with an HTTP status line and header that never end, one byte
// every 50 ms.
class TricklingServer {
public:
    TricklingServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener_, 16), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TricklingServer() {
        stop_ = true;
        thread_.join();
        for (int c : clients_)
            ::close(c);
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void serve() {
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nX-Slow: ";
        std::vector<std::size_t> sent;
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1) {
                const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (c >= 0) {
                    clients_.push_back(c);
                    sent.push_back(0);
                }
            }
            for (std::size_t i = 0; i < clients_.size(); ++i) {
                char drain[4096];
                while (::recv(clients_[i], drain, sizeof drain, 0) > 0) {
                }
                const char next = sent[i] < answer.size() ? answer[sent[i]] : 'x';
                if (::send(clients_[i], &next, 1, MSG_NOSIGNAL) == 1)
                    ++sent[i];
            }
        }
    }
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> clients_;
    std::thread thread_;
};

} // namespace

TEST(ShareConnection, ATricklingAnswerEndsAtItsLimit) {
    TricklingServer server;
    platform::setShareAnswerLimit(400ms);
    const std::string text = "\\\\127.0.0.1:" + std::to_string(server.port()) + "\\queue";
    const std::u16string share(text.begin(), text.end());
    // Before the limit it would wait for ever.
    const DWORD opened = platform::openPrinterConnection(share);
    EXPECT_EQ(opened, ERROR_INVALID_PRINTER_NAME);
    platform::setShareAnswerLimit(20s);
}
