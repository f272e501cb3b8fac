/*
 * Ties the socket listener to Qt's event loop: listen() restarts it and watches its descriptor,
 * and waiting messages then reach the handler.
 */
#include "app/frame/AppMessageChannel.h"

#include <QSocketNotifier>

AppMessageServer::AppMessageServer(QObject* parent) : QObject(parent) {}

AppMessageServer::~AppMessageServer() {
    close();
}

DWORD AppMessageServer::listen() {
    close();
    const DWORD rc = listener_.listen(platform::kAppMessagePipeName);
    if (rc != ERROR_SUCCESS)
        return rc;
    notifier_ = std::make_unique<QSocketNotifier>(listener_.descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { listener_.serveWaiting(handler_); });
    return ERROR_SUCCESS;
}

void AppMessageServer::close() {
    // The notifier goes first, so it never watches a closed descriptor.
    notifier_.reset();
    listener_.close();
}
