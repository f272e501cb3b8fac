#pragma once
// One connected end of a named pipe (a client's, or one accepted by a PipeServer), over a SOCK_SEQPACKET Unix
// socket: message boundaries are kept, as in a message-mode pipe.
//
// Two ways to read, as a pipe opened in message or in byte read mode:
// - readMessage: one message. A buffer shorter than the message gets its first part and ERROR_MORE_DATA; the
//   rest of that message comes with the next reads. Zero-length messages arrive as such.
// - read / readAll: bytes as a stream, across message boundaries (what the SDK's header-then-data exchange
//   reads); zero-length messages are skipped.
// write sends bytes as messages of at most maxMessage() each (the reader may take them as a stream);
// writeMessage sends one message and refuses (ERROR_INVALID_PARAMETER, nothing sent) one longer than
// maxMessage(). A message that arrives longer than this end's maxMessage() is refused as well: the read
// fails with ERROR_INVALID_DATA and the message is dropped, so a peer cannot make a reader allocate more than
// its bound; such a peer breaks the protocol and should be disconnected.
//
// Open files may go with a message (SCM_RIGHTS): a writer hands them over with write's descriptors, a reader
// takes them only when it asked for them (acceptDescriptors); otherwise the system closes them on arrival, so
// a peer cannot fill a reader's table of files.
//
// Results are Win32 codes: ERROR_TIMEOUT when the time-out ran out, ERROR_CANCELLED when the cancel signal
// was set, ERROR_BROKEN_PIPE when a read finds the other end closed, ERROR_NO_DATA when a write does.
// Time-outs are in milliseconds (INFINITE waits without limit). One thread reads and one writes at a time;
// the cancel signal may be set from any thread.

#include "PipeCancel.h"

#include "platform/file/UniqueFd.h"
#include "platform/win32/Win32Error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct msghdr;

#pragma GCC visibility push(default)
namespace platform {

inline constexpr std::size_t kDefaultPipeMessage = 65536;
// The longest message a socket takes in one piece without raising the system's buffer limits.
inline constexpr std::size_t kMaxPipeMessage = 131072;
// Open files that one message carries at most.
inline constexpr std::size_t kMaxPassedDescriptors = 4;

// Who is at the other end, as the system recorded it when the connection was made (SO_PEERCRED): a server
// sees its client's process, a client the process that created the server's socket.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
};

struct PipeClientOptions {
    std::filesystem::path folder; // the folder of the server's sockets
    std::size_t maxMessage = kDefaultPipeMessage;
    // When set, the connection is refused (ERROR_ACCESS_DENIED) unless the server's socket belongs to this
    // user: checked before anything is sent or read.
    std::optional<uid_t> serverUid;
    std::shared_ptr<PipeCancel> cancel;
};

class PipeConnection {
public:
    PipeConnection() = default;
    ~PipeConnection();
    PipeConnection(PipeConnection&& other) noexcept;
    PipeConnection& operator=(PipeConnection&& other) noexcept;
    PipeConnection(const PipeConnection&) = delete;
    PipeConnection& operator=(const PipeConnection&) = delete;

    // Connects to a pipe and waits up to the time-out until its server takes the connection (a server with
    // every instance busy takes it when one is free). A full queue of waiting clients, or a server that drops
    // the connection before it took it, counts as busy: the connect is tried again until the time-out.
    // ERROR_SUCCESS; ERROR_FILE_NOT_FOUND when no server has the pipe (no socket, or a stale one);
    // ERROR_ACCESS_DENIED (no right to the socket, or the server is not serverUid); ERROR_SEM_TIMEOUT when
    // the server did not take it in time, ERROR_PIPE_BUSY for that with a time-out of 0 (which still gives a
    // server that is accepting 20 ms to answer); ERROR_CANCELLED; the name errors of pipeSocketName. Sets the
    // thread's last error too.
    static DWORD connect(std::u16string_view pipeName, const PipeClientOptions& options, DWORD timeoutMs,
                         PipeConnection& out);

    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    void close();

    const PeerCredentials& peer() const { return peer_; }
    std::size_t maxMessage() const { return maxMessage_; }
    void setCancel(std::shared_ptr<PipeCancel> cancel) { cancel_ = std::move(cancel); }
    // True when the other end has closed (messages it sent before may still be read).
    bool peerClosed() const;
    // A server's word to a client it took with PipeServer::takeWaiting: the client's connect ends now.
    // ERROR_SUCCESS, or ERROR_NO_DATA when the client gave up meanwhile.
    DWORD sendAccepted();

    DWORD readMessage(std::span<std::uint8_t> buffer, std::size_t& got, DWORD timeoutMs);
    DWORD readMessage(std::vector<std::uint8_t>& message, DWORD timeoutMs);
    // At least one byte (got > 0) unless the buffer is empty.
    DWORD read(std::span<std::uint8_t> buffer, std::size_t& got, DWORD timeoutMs);
    // The whole buffer within the time-out; *got (when given) tells how much came before a failure.
    DWORD readAll(std::span<std::uint8_t> buffer, DWORD timeoutMs, std::size_t* got = nullptr);

    DWORD writeMessage(std::span<const std::uint8_t> message, DWORD timeoutMs);
    // Every byte within the time-out (nothing is sent for 0 bytes); *written tells how much went out. The
    // descriptors (at most kMaxPassedDescriptors) go with the first message; the caller keeps its own.
    DWORD write(std::span<const std::uint8_t> data, DWORD timeoutMs, std::size_t* written = nullptr,
                std::span<const int> descriptors = {});

    // From now on up to count descriptors that come with messages are kept (more are closed) until taken.
    void acceptDescriptors(std::size_t count);
    // The descriptors that came so far, oldest first; the caller owns them.
    std::vector<UniqueFd> takeDescriptors();

private:
    friend class PipeServer;
    PipeConnection(int fd, std::size_t maxMessage, PeerCredentials peer, std::shared_ptr<PipeCancel> cancel);

    DWORD receive(std::span<std::uint8_t> buffer, DWORD timeoutMs, std::size_t& length, bool& more);
    DWORD send(std::span<const std::uint8_t> message, DWORD timeoutMs, std::span<const int> descriptors = {});
    void keepDescriptors(msghdr& msg);

    int fd_ = -1;
    std::size_t maxMessage_ = kDefaultPipeMessage;
    PeerCredentials peer_;
    std::shared_ptr<PipeCancel> cancel_;
    // The rest of a message that a read took only in part.
    std::vector<std::uint8_t> rest_;
    std::size_t restBegin_ = 0;
    std::size_t restEnd_ = 0;
    std::size_t descriptorsWanted_ = 0;
    std::vector<UniqueFd> passed_;
};

} // namespace platform
#pragma GCC visibility pop
