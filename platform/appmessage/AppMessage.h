#pragma once
// Registered window messages sent to another program of the user (the design application's copied-text
// notice and log switch, a second start handing over): one local socket per user, in a 0700 folder of the
// user's runtime folder ($KBX_ROOT/Run under a test root). A message is {name, wParam, lParam} and gets one
// result back, as SendMessage does. The receiving side lives with its program (its event loop); this is the
// wire form and the sender, which need no Qt.

#include "platform/pipe/PipeServer.h"
#include "platform/win32/Win32Error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

struct AppMessage {
    std::u16string name;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
};

// The registered messages of the design application that its companion tools send.
inline constexpr char16_t kCopyTextNotifyMessage[] = u"{64760B0A-1557-4A60-81B9-A560F23FF431}";
inline constexpr char16_t kOutputLogSwitchMessage[] = u"{37E3522C-A607-4539-9CAF-C1475F138FEC}";

inline constexpr std::size_t kMaxAppMessageName = 256;
// The pipe name of the application's socket and the longest message on it.
inline constexpr char16_t kAppMessagePipeName[] = u"\\\\.\\pipe\\KbxApp";
// The technical-support tool's socket, and what a second start of it sends the first.
inline constexpr char16_t kSupportToolPipeName[] = u"\\\\.\\pipe\\KbxLog";
inline constexpr char16_t kSupportToolActivateMessage[] = u"KbxLog.Activate";
inline constexpr std::size_t kMaxAppWireMessage = 8 + 2 * kMaxAppMessageName + 16;

// The wire form: "KBXM", the name's length in UTF-16 units (32 bits), the name (UTF-16LE), wParam, lParam
// (64 bits each); all little-endian. The reply: "KBXR" and the result (64 bits).
std::vector<std::uint8_t> encodeAppMessage(const AppMessage& message);
bool decodeAppMessage(std::span<const std::uint8_t> bytes, AppMessage& message);
std::vector<std::uint8_t> encodeAppReply(std::int64_t result);
bool decodeAppReply(std::span<const std::uint8_t> bytes, std::int64_t& result);

// The folder of the user's socket.
std::filesystem::path appMessageFolder();

// Sends a message to the user's running program of the pipe (by default the design application) and waits
// for its result. ERROR_FILE_NOT_FOUND (or another connect error) when no program of the user listens.
DWORD sendAppMessage(const AppMessage& message, std::int64_t* result, std::uint32_t timeoutMs,
                     const char16_t* pipeName = kAppMessagePipeName);

// The receiving side of a program's socket, for its event loop: it watches descriptor() and calls
// serveWaiting() when it is readable. Only peers of the server's own user are heard.
class AppMessageListener {
public:
    using Handler = std::function<std::int64_t(const AppMessage&)>;

    // ERROR_PIPE_BUSY when another process of the user listens already.
    DWORD listen(const char16_t* pipeName);
    void close() { server_.close(); }
    bool isListening() const { return server_.valid(); }
    int descriptor() const { return server_.listenDescriptor(); }
    // Takes one waiting peer: reads its message, answers with the handler's result.
    void serveWaiting(const Handler& handler);
    // Peers of another user (refused, never handled).
    int refusedPeers() const { return refusedPeers_; }

private:
    PipeServer server_;
    int refusedPeers_ = 0;
};

} // namespace platform
#pragma GCC visibility pop
