#pragma once
// A small org.bluez of ours on the test's private bus: an object manager at "/", adapters, devices with
// their properties, the agent manager, and Device1.Pair, which asks the registered agent for a PIN or a
// confirmation as a device of that kind would.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <list>
#include <mutex>
#include <thread>

class FakeBluez : public QDBusVirtualObject {
    Q_OBJECT

public:
    struct Device {
        QVariantMap properties;
        bool inquiryOnly = false;                // seen only after a discovery
        QString pairing = QStringLiteral("pin"); // "pin" or "confirm"
        QString pin;
    };

    FakeBluez();
    ~FakeBluez() override;

    void setAdapter(const QString& path, bool powered);
    void setDevice(const QString& path, const Device& device);
    QVariantMap deviceProperties(const QString& path);
    int agentRequests();
    // The agent manager refuses every agent (as a BlueZ that another program's agent policy holds).
    void refuseAgents(bool refuse);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QThread thread_;
    QDBusConnection connection_;
    std::mutex lock_;
    QMap<QString, bool> adapters_;
    QMap<QString, Device> devices_;
    bool discovered_ = false;
    QString agentOwner_, agentPath_;
    int agentRequests_ = 0;
    bool refuseAgents_ = false;
    std::list<std::thread> pairings_;
};
