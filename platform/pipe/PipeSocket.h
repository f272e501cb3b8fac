#pragma once
// Pieces shared by the two ends of the pipe layer: time limits, waits that a cancel signal ends, the socket
// address of a pipe file and the wire's message kinds. Not part of the layer's interface.

#include "PipeCancel.h"
#include "PipeConnection.h"

#include "platform/win32/Win32Error.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace platform::pipe_detail {

// Every message on the socket begins with one byte of kind, so that a zero-length message (one byte on the
// wire) differs from the end of the connection (zero bytes).
inline constexpr std::uint8_t kData = 1;
// The server's first message on a connection it has taken: the client's connect waits for it.
inline constexpr std::uint8_t kAccepted = 2;

class Deadline {
public:
    explicit Deadline(DWORD timeoutMs);
    // Milliseconds left for poll (rounded up), -1 without limit, 0 once passed.
    int remainingMs() const;
    bool passed() const { return remainingMs() == 0; }

private:
    bool infinite_;
    std::chrono::steady_clock::time_point end_;
};

// Waits until fd polls ready for events: ERROR_SUCCESS (also for hang-up and errors, which the next call
// reports), ERROR_TIMEOUT, ERROR_CANCELLED (the cancel signal wins when both are ready).
DWORD waitReady(int fd, short events, const Deadline& deadline, const PipeCancel* cancel);

// The address to bind or connect: through the open folder descriptor (/proc/self/fd/N/name) when one is
// given, so the socket lands in the folder that was checked and a long folder path still fits; else the
// folder's path. ERROR_FILENAME_EXCED_RANGE when it does not fit.
DWORD socketAddress(const std::filesystem::path& folder, int folderFd, const std::string& fileName,
                    sockaddr_un& address, socklen_t& length);

PeerCredentials peerCredentials(int fd);

// Every call of the layer also leaves its result as the thread's last error.
inline DWORD withLastError(DWORD code) {
    SetLastError(code);
    return code;
}

} // namespace platform::pipe_detail
