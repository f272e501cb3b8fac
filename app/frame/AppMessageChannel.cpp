#include "app/frame/AppMessageChannel.h"

#include "platform/pipe/PipeConnection.h"
#include "platform/pipe/PipeName.h"

#include <QSocketNotifier>

#include <unistd.h>

namespace {

// A peer that connected has this long to send its message and to take the reply.
constexpr DWORD kPeerTimeoutMs = 200;

} // namespace

AppMessageServer::AppMessageServer(QObject* parent) : QObject(parent) {}

AppMessageServer::~AppMessageServer() {
    close();
}

DWORD AppMessageServer::listen() {
    close();
    platform::PipeServerOptions options;
    options.folder = appMessageFolder();
    options.socketMode = 0600;
    options.folderMode = 0700;
    options.maxMessage = platform::kMaxAppWireMessage;
    const DWORD rc = platform::PipeServer::create(platform::kAppMessagePipeName, options, server_);
    if (rc != ERROR_SUCCESS)
        return rc;
    notifier_ = std::make_unique<QSocketNotifier>(server_.listenDescriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
    return ERROR_SUCCESS;
}

void AppMessageServer::close() {
    notifier_.reset();
    server_.close();
}

void AppMessageServer::acceptWaiting() {
    platform::PipeConnection peer;
    if (server_.accept(peer, 0) != ERROR_SUCCESS)
        return;
    // The folder and the socket are the user's own; the peer's credentials are checked all the same.
    if (peer.peer().uid != ::getuid()) {
        ++refusedPeers_;
        return;
    }
    std::vector<std::uint8_t> bytes;
    AppMessage message;
    if (peer.readMessage(bytes, kPeerTimeoutMs) != ERROR_SUCCESS || !decodeAppMessage(bytes, message))
        return;
    const std::int64_t result = handler_ ? handler_(message) : 0;
    const std::vector<std::uint8_t> reply = encodeAppReply(result);
    peer.writeMessage(reply, kPeerTimeoutMs);
}
