#pragma once
// Our org.bluez.Agent1: every request of a device being paired goes to the callback of the authentication
// in progress, whose answer is the agent's reply (a refusal when it sends none or a negative one).

#include "BluetoothStack.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>

#include <mutex>

namespace setupdisc {

class BluezAgent : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Agent1")

public:
    static constexpr char kPath[] = "/com/kabrix/setup/agent";

    void setCallback(std::uint64_t address, BluetoothAuthCallback callback);
    void clearCallback();

public slots:
    void Release();
    QString RequestPinCode(const QDBusObjectPath& device);
    void DisplayPinCode(const QDBusObjectPath& device, const QString& pinCode);
    uint RequestPasskey(const QDBusObjectPath& device);
    void DisplayPasskey(const QDBusObjectPath& device, uint passkey, ushort entered);
    void RequestConfirmation(const QDBusObjectPath& device, uint passkey);
    void RequestAuthorization(const QDBusObjectPath& device);
    void AuthorizeService(const QDBusObjectPath& device, const QString& uuid);
    void Cancel();

private:
    // The callback's answer; a refusal is sent as the reply when there is none or it is negative.
    std::optional<BluetoothAuthResponse> ask(BluetoothAuthMethod method, std::uint32_t value);

    std::mutex lock_;
    std::uint64_t address_ = 0;
    BluetoothAuthCallback callback_;
};

} // namespace setupdisc
