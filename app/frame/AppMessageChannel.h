#pragma once
// The messages between the running application and the programs around it (a second start handing over, the
// companion tools' copied-text notice and log switch): one local socket per user, in a 0700 folder of the
// user's runtime folder ($KBX_ROOT/Run under a test root). A message is {name, wParam, lParam} and gets one
// result back; the server takes messages only from processes of its own user.

#include "platform/pipe/PipeServer.h"
#include "platform/win32/Win32Error.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QSocketNotifier;

struct AppMessage {
    std::u16string name;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
};

// The name a second start sends to raise the running window.
inline constexpr char16_t kActivateMessage[] = u"KbxApp.Activate";
// The registered messages of the companion tools.
inline constexpr char16_t kCopyTextNotifyMessage[] = u"{64760B0A-1557-4A60-81B9-A560F23FF431}";
inline constexpr char16_t kOutputLogSwitchMessage[] = u"{37E3522C-A607-4539-9CAF-C1475F138FEC}";

inline constexpr std::size_t kMaxAppMessageName = 256;

// The wire form: "KBXM", the name's length in UTF-16 units (32 bits), the name (UTF-16LE), wParam, lParam
// (64 bits each); all little-endian. The reply: "KBXR" and the result (64 bits).
std::vector<std::uint8_t> encodeAppMessage(const AppMessage& message);
bool decodeAppMessage(std::span<const std::uint8_t> bytes, AppMessage& message);
std::vector<std::uint8_t> encodeAppReply(std::int64_t result);
bool decodeAppReply(std::span<const std::uint8_t> bytes, std::int64_t& result);

// The folder of the user's socket.
std::filesystem::path appMessageFolder();

class AppMessageServer : public QObject {
public:
    using Handler = std::function<std::int64_t(const AppMessage&)>;

    explicit AppMessageServer(QObject* parent = nullptr);
    ~AppMessageServer() override;

    // Starts listening; ERROR_PIPE_BUSY when another process of the user listens already.
    DWORD listen();
    void close();
    bool isListening() const { return server_.valid(); }
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Messages taken from peers of another user (refused, never handled).
    int refusedPeers() const { return refusedPeers_; }

private:
    void acceptWaiting();

    platform::PipeServer server_;
    std::unique_ptr<QSocketNotifier> notifier_;
    Handler handler_;
    int refusedPeers_ = 0;
};

// Sends a message to the user's running application and waits for its result.
DWORD sendAppMessage(const AppMessage& message, std::int64_t* result, std::uint32_t timeoutMs);
