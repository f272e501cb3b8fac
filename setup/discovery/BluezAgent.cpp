/*
 * Answers BlueZ's pairing requests over D-Bus by passing them to a callback. The request and
 * display methods map their call to a BluetoothAuthMethod and go through ask, which adds the
 * address given to setCallback and turns a refusal into a D-Bus error.
 */
#include "BluezAgent.h"

namespace setupdisc {

namespace {
constexpr char kRejected[] = "org.bluez.Error.Rejected";
}

void BluezAgent::setCallback(std::uint64_t address, BluetoothAuthCallback callback) {
    std::lock_guard lock(lock_);
    address_ = address;
    callback_ = std::move(callback);
}

void BluezAgent::clearCallback() {
    std::lock_guard lock(lock_);
    callback_ = nullptr;
}

std::optional<BluetoothAuthResponse> BluezAgent::ask(BluetoothAuthMethod method, std::uint32_t value) {
    BluetoothAuthCallback callback;
    BluetoothAuthRequest request;
    {
        // Callback and address are copied under one lock, so they come from the same setCallback.
        // The callback then runs unlocked and may itself call clearCallback.
        std::lock_guard lock(lock_);
        callback = callback_;
        request.address = address_;
    }
    request.method = static_cast<DWORD>(method);
    request.numericValue = value;
    std::optional<BluetoothAuthResponse> response;
    if (callback)
        response = callback(request);
    // No callback, no answer and a negative answer all count as a refusal. The error reply takes
    // the place of the method's return value, so the empty PIN or the 0 returned afterwards does
    // not reach BlueZ.
    if (!response || !response->positive) {
        if (calledFromDBus())
            sendErrorReply(kRejected, QStringLiteral("Refused"));
        return std::nullopt;
    }
    return response;
}

void BluezAgent::Release() {}

QString BluezAgent::RequestPinCode(const QDBusObjectPath&) {
    const auto response = ask(BluetoothAuthMethod::Legacy, 0);
    return response ? QString::fromStdString(response->pin) : QString();
}

void BluezAgent::DisplayPinCode(const QDBusObjectPath&, const QString&) {
    ask(BluetoothAuthMethod::PasskeyNotification, 0);
}

uint BluezAgent::RequestPasskey(const QDBusObjectPath&) {
    const auto response = ask(BluetoothAuthMethod::Passkey, 0);
    return response ? response->numericValue : 0;
}

void BluezAgent::DisplayPasskey(const QDBusObjectPath&, uint passkey, ushort) {
    ask(BluetoothAuthMethod::PasskeyNotification, passkey);
}

void BluezAgent::RequestConfirmation(const QDBusObjectPath&, uint passkey) {
    ask(BluetoothAuthMethod::NumericComparison, passkey);
}

void BluezAgent::RequestAuthorization(const QDBusObjectPath&) {
    ask(BluetoothAuthMethod::NumericComparison, 0);
}

void BluezAgent::AuthorizeService(const QDBusObjectPath&, const QString&) {
    // Services of a device being paired are the printer's own.
}

void BluezAgent::Cancel() {}

} // namespace setupdisc
