#pragma once
// The messages between the running application and the programs around it (a second start handing over, the
// companion tools' copied-text notice and log switch): one local socket per user, in a 0700 folder of the
// user's runtime folder ($KBX_ROOT/Run under a test root). A message is {name, wParam, lParam} and gets one
// result back; the server takes messages only from processes of its own user.

#include "platform/appmessage/AppMessage.h"
#include "platform/win32/Win32Error.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

using platform::AppMessage;
using platform::appMessageFolder;
using platform::decodeAppMessage;
using platform::decodeAppReply;
using platform::encodeAppMessage;
using platform::encodeAppReply;
using platform::kCopyTextNotifyMessage;
using platform::kMaxAppMessageName;
using platform::kOutputLogSwitchMessage;
using platform::sendAppMessage;

// The name a second start sends to raise the running window.
inline constexpr char16_t kActivateMessage[] = u"KbxApp.Activate";

class AppMessageServer : public QObject {
public:
    using Handler = std::function<std::int64_t(const AppMessage&)>;

    explicit AppMessageServer(QObject* parent = nullptr);
    ~AppMessageServer() override;

    // Starts listening; ERROR_PIPE_BUSY when another process of the user listens already.
    DWORD listen();
    void close();
    bool isListening() const { return listener_.isListening(); }
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Messages taken from peers of another user (refused, never handled).
    int refusedPeers() const { return listener_.refusedPeers(); }

private:
    platform::AppMessageListener listener_;
    std::unique_ptr<QSocketNotifier> notifier_;
    Handler handler_;
};
