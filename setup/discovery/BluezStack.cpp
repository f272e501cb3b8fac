/*
 * Drives BlueZ through blocking D-Bus calls to find the radio, list devices, pair them and set up
 * serial links. FindRadio stores the adapter path that FindDevices needs, so it has to succeed
 * first; the methods that work on one device look its object path up by address.
 * AuthenticateDevice blocks its caller in Pair while the agent answers from agentThread_ over the
 * same private connection. SetSerialServiceState leaves the port list and the rfcomm link to
 * portServices and rfcommLinks. lock_ guards the adapter path and the creation of the agent.
 */
#include "BluezStack.h"

#define KBX_LOG_SOURCE ".\\BluezStack.cpp"
#include "DiscoveryLog.h"

#include "BluezAgent.h"
#include "PortServices.h"
#include "RfcommLinks.h"

#include "platform/serial/SerialDevices.h"
#include "platform/win32/CaseFold.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMap>
#include <QVariantMap>

#include <chrono>
#include <thread>

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;
// The macro takes one argument, so the aliases keep the commas of the map types away from it. It
// specialises a Qt template and has to stay outside namespace setupdisc.
Q_DECLARE_METATYPE(InterfaceMap)
Q_DECLARE_METATYPE(ManagedObjects)

namespace setupdisc {

namespace {

constexpr char kService[] = "org.bluez";
constexpr char kAdapter[] = "org.bluez.Adapter1";
constexpr char kDevice[] = "org.bluez.Device1";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// The full form of service class 0x1101, the one FindSerialChannel asks for over SDP.
constexpr char kSerialPortUuid[] = "00001101-0000-1000-8000-00805f9b34fb";
constexpr int kPairTimeoutMs = 60000;

std::mutex stackLock;
std::unique_ptr<BluetoothStack>& installedStack() {
    static std::unique_ptr<BluetoothStack> stack;
    return stack;
}

// Fetches every BlueZ object with its interfaces and properties in one call. An error reply, or no
// answer within 10 seconds, returns false and leaves out as it was.
bool managedObjects(const QDBusConnection& bus, ManagedObjects& out) {
    auto call = QDBusMessage::createMethodCall(kService, QStringLiteral("/"),
                                               QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                               QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    out = qdbus_cast<ManagedObjects>(reply.arguments().at(0));
    return true;
}

// Control characters of a remote device's name would break a row of the list or a log line.
std::u16string shownName(const QString& name) {
    std::u16string text = name.left(247).toStdU16String();
    for (auto& c : text)
        if (c < 0x20 || c == 0x7F)
            c = u'?';
    return text;
}

BluetoothDeviceInfo deviceOf(const QVariantMap& p) {
    BluetoothDeviceInfo d;
    // A property missing from the map reads as an empty string, 0 or false, so a device that has
    // sent no name gets an empty one, and a missing Address gives 0.
    d.address = BluezStack::ParseAddress(p.value(QStringLiteral("Address")).toString());
    d.classOfDevice = p.value(QStringLiteral("Class")).toUInt();
    d.name = shownName(p.value(QStringLiteral("Name")).toString());
    const bool paired = p.value(QStringLiteral("Paired")).toBool();
    d.authenticated = paired;
    d.remembered = paired || p.value(QStringLiteral("Trusted")).toBool();
    d.connected = p.value(QStringLiteral("Connected")).toBool();
    return d;
}

DWORD pairError(const QString& name) {
    // Matching the end of the name skips BlueZ's prefix: org.bluez.Error.AuthenticationRejected
    // becomes ERROR_NOT_AUTHENTICATED. NoReply is the bus's own error, which is what a Pair call
    // that runs out of time ends with.
    if (name.endsWith(QLatin1String("AuthenticationCanceled")))
        return ERROR_CANCELLED;
    if (name.endsWith(QLatin1String("AuthenticationTimeout")) ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return WAIT_TIMEOUT;
    if (name.endsWith(QLatin1String("AuthenticationFailed")) ||
        name.endsWith(QLatin1String("AuthenticationRejected")))
        return ERROR_NOT_AUTHENTICATED;
    if (name.endsWith(QLatin1String("DoesNotExist")) || name.endsWith(QLatin1String("InvalidArguments")))
        return ERROR_INVALID_PARAMETER;
    return ERROR_GEN_FAILURE;
}

} // namespace

BluetoothStack& bluetoothStack() {
    // The lock covers the creation, not the use: the reference is valid until setBluetoothStack
    // replaces the object, so no caller may still hold it then.
    std::lock_guard lock(stackLock);
    auto& s = installedStack();
    if (!s)
        s = std::make_unique<BluezStack>();
    return *s;
}

void setBluetoothStack(std::unique_ptr<BluetoothStack> stack) {
    std::lock_guard lock(stackLock);
    // The former stack is destroyed here. After a null, the next bluetoothStack() call makes a
    // BluezStack again.
    installedStack() = std::move(stack);
}

// The object's address in the connection name keeps two living stacks from sharing a connection.
// The map types are registered before the first call whose reply has to be read into them.
BluezStack::BluezStack(int inquiryUnitMs)
    : inquiryUnitMs_(inquiryUnitMs),
      connectionName_(QStringLiteral("kbx-setup-bluez-%1").arg(reinterpret_cast<quintptr>(this))) {
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();
    // A connection of our own: the process's shared system bus connection holds incoming calls (the agent's)
    // back until the application's event loop runs, and pairing runs in worker threads.
    QDBusConnection::connectToBus(QDBusConnection::SystemBus, connectionName_);
}

BluezStack::~BluezStack() {
    // The order matters: unregistering stops new calls from reaching the agent, quit and wait let
    // its thread finish a running one, and only then can the object be deleted from this thread.
    if (agent_) {
        // At the process's end the connection may be gone with the application.
        if (QCoreApplication::instance())
            bus().unregisterObject(QString::fromLatin1(BluezAgent::kPath));
        agentThread_.quit();
        agentThread_.wait();
        delete agent_;
    }
    if (QCoreApplication::instance())
        QDBusConnection::disconnectFromBus(connectionName_);
}

// Looks the connection up by name, so each copy refers to the same one. If connecting failed, the
// calls made on it return error messages, which the methods report as failures.
QDBusConnection BluezStack::bus() const {
    return QDBusConnection(connectionName_);
}

std::uint64_t BluezStack::ParseAddress(const QString& text) {
    const QStringList parts = text.split(u':');
    if (parts.size() != 6)
        return 0;
    std::uint64_t address = 0;
    for (const auto& part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        // The length test is needed because toUInt would also accept "1" or "001" as a byte.
        if (!ok || part.size() != 2 || byte > 0xFF)
            return 0;
        // The first part ends up in the highest byte: after 00, 11 and 22 the value is 0x1122, and
        // AA makes it 0x1122AA.
        address = address << 8 | byte;
    }
    return address;
}

bool BluezStack::FindRadio() {
    ManagedObjects objects;
    if (!managedObjects(bus(), objects))
        return false;
    // QMap iterates in key order, so with hci0 and hci1 both powered, hci0 is taken.
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto adapter = it.value().find(QString::fromLatin1(kAdapter));
        if (adapter != it.value().cend() && adapter->value(QStringLiteral("Powered")).toBool()) {
            std::lock_guard lock(lock_);
            adapterPath_ = it.key().path();
            return true;
        }
    }
    return false;
}

DWORD BluezStack::FindDevices(DWORD timeoutMultiplier, std::vector<BluetoothDeviceInfo>& out) {
    out.clear();
    QString adapter;
    {
        // The path is copied so that the lock is not held through the search, which can take many
        // seconds.
        std::lock_guard lock(lock_);
        adapter = adapterPath_;
    }
    if (adapter.isEmpty())
        return ERROR_INVALID_HANDLE;
    // With a multiplier of 0 no search is made and the devices BlueZ already knows are listed.
    if (timeoutMultiplier > 0) {
        const auto start =
            QDBusMessage::createMethodCall(kService, adapter, kAdapter, QStringLiteral("StartDiscovery"));
        const QDBusMessage started = bus().call(start, QDBus::Block, 10000);
        // BlueZ searches in the background while this thread sleeps: a multiplier of 2 with the
        // default unit waits 2 * 1280 = 2560 ms.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(inquiryUnitMs_ * static_cast<int>(timeoutMultiplier)));
        if (started.type() == QDBusMessage::ReplyMessage)
            bus().call(
                QDBusMessage::createMethodCall(kService, adapter, kAdapter, QStringLiteral("StopDiscovery")),
                QDBus::Block, 10000);
    }
    ManagedObjects objects;
    if (!managedObjects(bus(), objects))
        return ERROR_GEN_FAILURE;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto device = it.value().find(QString::fromLatin1(kDevice));
        // The added slash keeps devices below /org/bluez/hci10 from counting as those of
        // /org/bluez/hci1.
        if (device == it.value().cend() || !it.key().path().startsWith(adapter + u'/'))
            continue;
        out.push_back(deviceOf(*device));
    }
    return out.empty() ? ERROR_NO_MORE_ITEMS : ERROR_SUCCESS;
}

// Reads the object tree anew on each call and compares the Address property alone; adapterPath_
// plays no part. A failed read also gives an empty path, so callers see it as an unknown device.
QString BluezStack::devicePath(std::uint64_t address) {
    ManagedObjects objects;
    if (!managedObjects(bus(), objects))
        return {};
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto device = it.value().find(QString::fromLatin1(kDevice));
        if (device != it.value().cend() &&
            ParseAddress(device->value(QStringLiteral("Address")).toString()) == address)
            return it.key().path();
    }
    return {};
}

DWORD BluezStack::GetDeviceInfo(BluetoothDeviceInfo& device) {
    const QString path = devicePath(device.address);
    if (path.isEmpty())
        return ERROR_NOT_FOUND;
    auto call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("GetAll"));
    call << QString::fromLatin1(kDevice);
    const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return ERROR_GEN_FAILURE;
    // Replaces the whole record, address included; on the error returns above the caller's record
    // is unchanged.
    device = deviceOf(qdbus_cast<QVariantMap>(reply.arguments().at(0)));
    return ERROR_SUCCESS;
}

DWORD BluezStack::SetSerialServiceState(const BluetoothDeviceInfo& device) {
    const QString path = devicePath(device.address);
    if (path.isEmpty())
        return ERROR_INVALID_PARAMETER;
    auto call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Get"));
    call << QString::fromLatin1(kDevice) << QStringLiteral("UUIDs");
    const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
    QStringList uuids;
    // Properties.Get wraps its result in a variant, which has to be taken off before the list can
    // be read. A failed call leaves uuids empty and so ends as ERROR_SERVICE_DOES_NOT_EXIST.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        uuids = qdbus_cast<QStringList>(reply.arguments().at(0).value<QDBusVariant>().variant());
    if (!uuids.contains(QString::fromLatin1(kSerialPortUuid), Qt::CaseInsensitive))
        return ERROR_SERVICE_DOES_NOT_EXIST;
    // A virtual COM port bound to the address already is the service switched on.
    std::vector<ComPortInterface> ports;
    // If the interfaces cannot be read, no port counts as bound and a new link is made.
    if (portServices().ReadComPortInterfaces(ports) == ERROR_SUCCESS) {
        char hex[13];
        // Twelve digits with leading zeros, plus the terminator, fill the 13 characters:
        // 0x001122AABBCC gives "001122AABBCC" and the key "#001122AABBCC_". The delimiters make
        // the search match the whole address field.
        std::snprintf(hex, sizeof hex, "%012llX", static_cast<unsigned long long>(device.address));
        // The kernel writes the address in lower case, the system's records in upper case.
        const std::u16string key = u"#" + std::u16string(hex, hex + 12) + u"_";
        for (const auto& p : ports)
            if (platform::foldCase(p.bluetoothUniqueId).find(platform::foldCase(key)) != std::u16string::npos)
                return kBthInvalidArg;
    }
    // A new link: the service's channel from the device's SDP record, an rfcomm tty bound to it, and the
    // system's serial registration, which gives the tty its COM name and the port list its entry.
    std::uint8_t channel = 0;
    if (const DWORD e = rfcommLinks().FindSerialChannel(device.address, channel); e != ERROR_SUCCESS) {
        KBX_DLOG(LOG_ERROR, u"Bluetooth::SDP search for the serial port service [%d]", int(e));
        return e;
    }
    unsigned number = 0;
    if (const DWORD e = rfcommLinks().Bind(device.address, channel, number); e != ERROR_SUCCESS) {
        KBX_DLOG(LOG_ERROR, u"Bluetooth::Binding rfcomm to channel %d [%d]", int(channel), int(e));
        return e;
    }
    KBX_DLOG(LOG_DEBUG, u"Bluetooth::Bound rfcomm%d to channel %d", int(number), int(channel));
    // The rfcomm link exists by now, so a failed registration is only logged and the call still
    // returns success.
    if (const DWORD e = platform::registerSerialDevices(); e != ERROR_SUCCESS)
        KBX_DLOG(LOG_ERROR, u"Bluetooth::Registering the serial link [%d]", int(e));
    return ERROR_SUCCESS;
}

DWORD BluezStack::AuthenticateDevice(const BluetoothDeviceInfo& device,
                                     const BluetoothAuthCallback& callback) {
    const QString path = devicePath(device.address);
    if (path.isEmpty())
        return ERROR_INVALID_PARAMETER;
    QDBusConnection connection = bus();
    {
        std::lock_guard lock(lock_);
        // The agent is made at the first pairing and then kept until the destructor. It is moved
        // to its own thread because this one blocks in Pair, and its slots could not run here to
        // answer BlueZ.
        if (!agent_) {
            agent_ = new BluezAgent;
            agentThread_.start();
            agent_->moveToThread(&agentThread_);
            if (!connection.registerObject(QString::fromLatin1(BluezAgent::kPath), agent_,
                                           QDBusConnection::ExportAllSlots))
                return ERROR_GEN_FAILURE;
        }
    }
    // Set before the agent is registered, so that the first request already finds it. The agent
    // has room for one address and one callback, so only one pairing at a time can use it.
    agent_->setCallback(device.address, callback);
    const QDBusObjectPath agentPath(QString::fromLatin1(BluezAgent::kPath));
    auto registerAgent = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/bluez"),
                                                        QStringLiteral("org.bluez.AgentManager1"),
                                                        QStringLiteral("RegisterAgent"));
    registerAgent << QVariant::fromValue(agentPath) << QStringLiteral("DisplayYesNo");
    const QDBusMessage registered = connection.call(registerAgent, QDBus::Block, 10000);
    if (registered.type() != QDBusMessage::ReplyMessage &&
        !registered.errorName().endsWith(QLatin1String("AlreadyExists"))) {
        KBX_DLOG(LOG_ERROR, u"BluetoothRegisterForAuthenticationEx ERROR(%d)", int(ERROR_GEN_FAILURE));
        agent_->clearCallback();
        return ERROR_GEN_FAILURE;
    }
    // Pair returns only after the agent's requests have been answered, hence the longer limit of
    // 60 seconds.
    const QDBusMessage paired =
        connection.call(QDBusMessage::createMethodCall(kService, path, kDevice, QStringLiteral("Pair")),
                        QDBus::Block, kPairTimeoutMs);
    DWORD result = ERROR_SUCCESS;
    // AlreadyExists means the device is paired already; it counts as success and goes on to the
    // Trusted step.
    if (paired.type() != QDBusMessage::ReplyMessage &&
        !paired.errorName().endsWith(QLatin1String("AlreadyExists")))
        result = pairError(paired.errorName());
    // BlueZ lets a trusted device use its services without asking an agent, and ours is
    // unregistered just below. The outcome of this call does not change the result.
    if (result == ERROR_SUCCESS) {
        auto trust = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Set"));
        trust << QString::fromLatin1(kDevice) << QStringLiteral("Trusted")
              << QVariant::fromValue(QDBusVariant(true));
        connection.call(trust, QDBus::Block, 10000);
    }
    // Runs after a failed pairing too. The callback is cleared last, once BlueZ has been told to
    // stop using the agent.
    auto unregisterAgent = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/bluez"),
                                                          QStringLiteral("org.bluez.AgentManager1"),
                                                          QStringLiteral("UnregisterAgent"));
    unregisterAgent << QVariant::fromValue(agentPath);
    connection.call(unregisterAgent, QDBus::Block, 10000);
    agent_->clearCallback();
    return result;
}

} // namespace setupdisc
