#pragma once
// A RAW job over TCP, as a network printer's raw port (9100) takes it: one connection per job, the data
// written as they come, the printer's answers kept in a bounded buffer, and the end of the job confirmed by
// the printer closing the connection or acknowledging every byte.

#include "AnswerBuffer.h"
#include "Spooler.h"
#include "platform/file/UniqueFd.h"

#include <string>

#pragma GCC visibility push(default)

namespace platform {

// A connection to host (a name or an IPv4/IPv6 address) and port within the time, its socket non-blocking.
DWORD connectTcp(const std::string& host, DWORD port, int timeoutMs, UniqueFd& out);

class TcpPortJob : public SpoolerJob {
public:
    // Limits of one job (milliseconds).
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kWriteTimeoutMs = 10000;
    static constexpr int kEndTimeoutMs = 10000;
    // A printer that keeps the connection open counts as done once it has acknowledged everything and said
    // nothing for this long.
    static constexpr int kQuietMs = 100;

    // Connects to host (a name or an IPv4/IPv6 address) and port.
    static DWORD connect(const std::string& host, DWORD port, std::unique_ptr<SpoolerJob>& out);

    DWORD write(std::span<const std::uint8_t> data, DWORD& written) override;
    DWORD read(std::span<std::uint8_t> buffer, DWORD& read) override;
    DWORD end() override;
    void abort() override;

private:
    explicit TcpPortJob(UniqueFd socket) : socket_(std::move(socket)) {}
    // Reads what is waiting into the answers; false (errno set) when the connection failed, and closed_ when
    // the printer closed it.
    bool collect();

    UniqueFd socket_;
    AnswerBuffer answers_{kAnswerCapacity};
    bool closed_ = false;
};

} // namespace platform

#pragma GCC visibility pop
