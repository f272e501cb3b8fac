/*
 * Carries a named message with two integers to another program of the same user over a local
 * socket, and brings one integer back. The sender checks the name, connects, writes the encoded
 * message and waits for the reply; the listener accepts a peer, checks its user, decodes, runs the
 * handler and writes the result. Both ends share the folder, the size limit and the encode and
 * decode pairs here, so a change to the wire form must be made on both sides together.
 */
#include "platform/appmessage/AppMessage.h"

#include "platform/pipe/PipeConnection.h"
#include "platform/pipe/PipeName.h"

#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::uint8_t kMessageMagic[4] = {'K', 'B', 'X', 'M'};
constexpr std::uint8_t kReplyMagic[4] = {'K', 'B', 'X', 'R'};

// Writes the lowest bytes first and drops any bits above the given count: 0x1234 in 2 bytes
// becomes 34 12.
void putLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Does no bounds check; the decoders compare the total size before they read any field past the
// magic.
std::uint64_t getLe(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t{in[at + static_cast<std::size_t>(i)]} << (8 * i);
    return value;
}

} // namespace

// Does not limit the name itself; sendAppMessage does so before calling. A one-character name
// gives 8 + 2 + 16 = 26 bytes.
std::vector<std::uint8_t> encodeAppMessage(const AppMessage& message) {
    std::vector<std::uint8_t> out(std::begin(kMessageMagic), std::end(kMessageMagic));
    putLe(out, message.name.size(), 4);
    for (char16_t c : message.name)
        putLe(out, c, 2);
    putLe(out, static_cast<std::uint64_t>(message.wParam), 8);
    putLe(out, static_cast<std::uint64_t>(message.lParam), 8);
    return out;
}

bool decodeAppMessage(std::span<const std::uint8_t> bytes, AppMessage& message) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMessageMagic, 4) != 0)
        return false;
    const std::uint64_t length = getLe(bytes, 4, 4);
    // The size must match exactly, so both truncated and trailing bytes are refused: a name of 3
    // units needs 8 + 6 + 16 = 30 bytes. Nothing is written to message until this has passed.
    if (length == 0 || length > kMaxAppMessageName || bytes.size() != 8 + 2 * length + 16)
        return false;
    message.name.clear();
    for (std::size_t i = 0; i < length; ++i)
        message.name.push_back(static_cast<char16_t>(getLe(bytes, 8 + 2 * i, 2)));
    const std::size_t at = 8 + 2 * length;
    // The casts keep the bit pattern, so -1 travels as eight FF bytes and comes back as -1.
    message.wParam = static_cast<std::int64_t>(getLe(bytes, at, 8));
    message.lParam = static_cast<std::int64_t>(getLe(bytes, at + 8, 8));
    return true;
}

std::vector<std::uint8_t> encodeAppReply(std::int64_t result) {
    std::vector<std::uint8_t> out(std::begin(kReplyMagic), std::end(kReplyMagic));
    putLe(out, static_cast<std::uint64_t>(result), 8);
    return out;
}

bool decodeAppReply(std::span<const std::uint8_t> bytes, std::int64_t& result) {
    if (bytes.size() != 12 || std::memcmp(bytes.data(), kReplyMagic, 4) != 0)
        return false;
    result = static_cast<std::int64_t>(getLe(bytes, 4, 8));
    return true;
}

std::filesystem::path appMessageFolder() {
    return platform::userSocketFolder("KbxApp");
}

// timeoutMs is handed afresh to connect, write and read, so it does not bound the whole exchange.
// *result is written only on success, and result may be null.
DWORD sendAppMessage(const AppMessage& message, std::int64_t* result, std::uint32_t timeoutMs,
                     const char16_t* pipeName) {
    if (message.name.empty() || message.name.size() > kMaxAppMessageName)
        return ERROR_INVALID_PARAMETER;
    platform::PipeClientOptions options;
    options.folder = appMessageFolder();
    options.maxMessage = kMaxAppWireMessage;
    options.serverUid = ::getuid();
    platform::PipeConnection connection;
    DWORD rc = platform::PipeConnection::connect(pipeName, options, timeoutMs, connection);
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::vector<std::uint8_t> bytes = encodeAppMessage(message);
    if ((rc = connection.writeMessage(bytes, timeoutMs)) != ERROR_SUCCESS)
        return rc;
    std::vector<std::uint8_t> reply;
    if ((rc = connection.readMessage(reply, timeoutMs)) != ERROR_SUCCESS)
        return rc;
    std::int64_t value = 0;
    if (!decodeAppReply(reply, value))
        return ERROR_INVALID_DATA;
    if (result)
        *result = value;
    return ERROR_SUCCESS;
}

DWORD AppMessageListener::listen(const char16_t* pipeName) {
    // Any earlier socket is given up first, even if creating the new one then fails.
    close();
    PipeServerOptions options;
    options.folder = appMessageFolder();
    // Octal modes: only the owner may use the socket or enter its folder.
    options.socketMode = 0600;
    options.folderMode = 0700;
    options.maxMessage = kMaxAppWireMessage;
    return PipeServer::create(pipeName, options, server_);
}

void AppMessageListener::serveWaiting(const Handler& handler) {
    // A peer that connected has this long to send its message and to take the reply.
    constexpr DWORD kPeerTimeoutMs = 200;
    PipeConnection peer;
    if (server_.accept(peer, 0) != ERROR_SUCCESS)
        return;
    // The folder and the socket are the user's own; the peer's credentials are checked all the same.
    if (peer.peer().uid != ::getuid()) {
        // A refused peer is counted and dropped before any of its bytes are read, and gets no
        // reply.
        ++refusedPeers_;
        return;
    }
    std::vector<std::uint8_t> bytes;
    AppMessage message;
    if (peer.readMessage(bytes, kPeerTimeoutMs) != ERROR_SUCCESS || !decodeAppMessage(bytes, message))
        return;
    // Calling an empty std::function would throw, so without a handler the answer is 0. The
    // handler runs before the reply is written, so the sender waits for it within its own read
    // timeout.
    const std::int64_t result = handler ? handler(message) : 0;
    peer.writeMessage(encodeAppReply(result), kPeerTimeoutMs);
}

} // namespace platform
