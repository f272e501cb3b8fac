/*
 * Answers D-Bus calls as org.bluez from maps that the test fills. The test's thread writes
 * adapters and devices through the setters, and handleMessage reads them on thread_, with lock_
 * guarding both sides. Pair is the one call answered later: a further thread asks the registered
 * agent, records the outcome and then replies. KBX_TEST_BUS must hold the bus address before an
 * object is built.
 */
#include "FakeBluez.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;
Q_DECLARE_METATYPE(InterfaceMap)
Q_DECLARE_METATYPE(ManagedObjects)

namespace {
const QString kAdapter = QStringLiteral("org.bluez.Adapter1");
const QString kDevice = QStringLiteral("org.bluez.Device1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

FakeBluez::FakeBluez()
    : connection_(QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("KBX_TEST_BUS")),
                                                QStringLiteral("fakebluez"))) {
    // QtDBus can marshal the nested maps of the GetManagedObjects reply only once both types are
    // registered.
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();
    // Served on a thread of its own: the test's thread waits in the calls under test.
    connection_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
    thread_.start();
    moveToThread(&thread_);
    // The name is taken last, so a caller that finds org.bluez on the bus also finds its objects
    // served.
    connection_.registerService(QStringLiteral("org.bluez"));
}

FakeBluez::~FakeBluez() {
    // The pairing threads use lock_, devices_ and the connection, so they must end before any of
    // these goes. A join can last as long as the agent call's timeout of ten seconds.
    for (auto& t : pairings_)
        t.join();
    connection_.unregisterService(QStringLiteral("org.bluez"));
    connection_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    thread_.quit();
    thread_.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("fakebluez"));
}

void FakeBluez::setAdapter(const QString& path, bool powered) {
    std::lock_guard lock(lock_);
    adapters_[path] = powered;
}

void FakeBluez::setDevice(const QString& path, const Device& device) {
    std::lock_guard lock(lock_);
    devices_[path] = device;
}

// Returns a copy taken under the lock, and an empty map for an unknown path.
QVariantMap FakeBluez::deviceProperties(const QString& path) {
    std::lock_guard lock(lock_);
    return devices_.value(path).properties;
}

int FakeBluez::agentRequests() {
    std::lock_guard lock(lock_);
    return agentRequests_;
}

void FakeBluez::refuseAgents(bool refuse) {
    std::lock_guard lock(lock_);
    refuseAgents_ = refuse;
}

QString FakeBluez::introspect(const QString&) const {
    return {};
}

bool FakeBluez::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString path = message.path(), iface = message.interface(), member = message.member();
    const QList<QVariant> args = message.arguments();
    auto reply = [&](const QList<QVariant>& values = {}) {
        connection.send(message.createReply(values));
        return true;
    };
    auto error = [&](const char* name) {
        connection.send(message.createErrorReply(QString::fromLatin1(name), QStringLiteral("fake")));
        return true;
    };
    // Held until the handler returns, so a pairing thread started below cannot touch the device
    // before then.
    std::unique_lock lock(lock_);
    if (member == QLatin1String("GetManagedObjects")) {
        ManagedObjects objects;
        for (auto it = adapters_.cbegin(); it != adapters_.cend(); ++it)
            objects[QDBusObjectPath(it.key())][kAdapter] =
                QVariantMap{{QStringLiteral("Powered"), it.value()}};
        for (auto it = devices_.cbegin(); it != devices_.cend(); ++it)
            if (!it->inquiryOnly || discovered_)
                objects[QDBusObjectPath(it.key())][kDevice] = it->properties;
        return reply({QVariant::fromValue(objects)});
    }
    if (iface == kAdapter &&
        (member == QLatin1String("StartDiscovery") || member == QLatin1String("StopDiscovery"))) {
        // Stays true after StopDiscovery, so devices found by an inquiry remain listed.
        discovered_ = discovered_ || member == QLatin1String("StartDiscovery");
        return reply();
    }
    if (iface == QLatin1String("org.bluez.AgentManager1")) {
        if (member == QLatin1String("RegisterAgent")) {
            if (refuseAgents_)
                return error("org.bluez.Error.Failed");
            // For a received message this is the sender's unique bus name, which is where Pair
            // later sends its question.
            agentOwner_ = message.service();
            agentPath_ = qvariant_cast<QDBusObjectPath>(args.value(0)).path();
        } else {
            // Any other call to the agent manager forgets the agent, and Pair then fails until one
            // registers again.
            agentOwner_.clear();
        }
        return reply();
    }
    // This check also keeps the lookup below from inserting an empty device, as operator[] would.
    if (!devices_.contains(path))
        return error("org.freedesktop.DBus.Error.UnknownObject");
    Device& device = devices_[path];
    if (iface == kProperties && member == QLatin1String("GetAll"))
        return reply({device.properties});
    if (iface == kProperties && member == QLatin1String("Get"))
        return reply({QVariant::fromValue(QDBusVariant(device.properties.value(args.value(1).toString())))});
    if (iface == kProperties && member == QLatin1String("Set")) {
        device.properties[args.value(1).toString()] = qvariant_cast<QDBusVariant>(args.value(2)).variant();
        return reply();
    }
    if (iface == kDevice && member == QLatin1String("Pair")) {
        if (agentOwner_.isEmpty())
            return error("org.bluez.Error.AuthenticationFailed");
        // Any pairing text other than "pin" is treated as a confirmation.
        const bool pin = device.pairing == QLatin1String("pin");
        QDBusMessage ask = QDBusMessage::createMethodCall(
            agentOwner_, agentPath_, QStringLiteral("org.bluez.Agent1"),
            pin ? QStringLiteral("RequestPinCode") : QStringLiteral("RequestConfirmation"));
        ask << QVariant::fromValue(QDBusObjectPath(path));
        // The passkey to confirm is an unsigned 32-bit argument in the agent interface, hence the
        // suffix.
        if (!pin)
            ask << 123456u;
        // Copied because the reference to the device must not be used once the lock is released;
        // setDevice may replace the entry meanwhile.
        const QString wanted = device.pin;
        ++agentRequests_;
        // The agent is asked from a thread of its own: this one delivers the bus's messages, its answer too.
        pairings_.emplace_back([this, ask, message, connection, pin, wanted, path] {
            // The captured connection is const inside the lambda, while call and send need one
            // that is not.
            QDBusConnection bus = connection;
            const QDBusMessage answer = bus.call(ask, QDBus::Block, 10000);
            const bool ok = answer.type() == QDBusMessage::ReplyMessage &&
                            (!pin || answer.arguments().value(0).toString() == wanted);
            // Paired is set before the reply goes out, so a caller that has its answer already
            // reads the new value.
            if (ok) {
                std::lock_guard l(lock_);
                devices_[path].properties[QStringLiteral("Paired")] = true;
            }
            // A matching PIN or an accepted confirmation succeeds. A wrong PIN gives
            // AuthenticationFailed, and an agent that answers with an error or not in time gives
            // AuthenticationRejected.
            bus.send(
                ok ? message.createReply()
                   : message.createErrorReply(answer.type() == QDBusMessage::ReplyMessage
                                                  ? QStringLiteral("org.bluez.Error.AuthenticationFailed")
                                                  : QStringLiteral("org.bluez.Error.AuthenticationRejected"),
                                              QStringLiteral("fake")));
        });
        // Reports the message as handled although no reply has been sent yet; the pairing thread
        // sends it.
        return true;
    }
    return error("org.freedesktop.DBus.Error.UnknownMethod");
}
