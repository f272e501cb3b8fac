#pragma once
// The Bluetooth stack over BlueZ on the system D-Bus: the radio is the first powered org.bluez.Adapter1, a
// search is StartDiscovery for the inquiry time, devices are org.bluez.Device1 objects (Paired is
// authenticated, Paired or Trusted remembered), and authentication is Device1.Pair with an Agent1 of ours
// that hands each request to the caller's callback. The serial port service is on when the device offers it
// and a virtual COM port is bound to its address; switching it on binds an rfcomm tty to the channel of the
// device's SDP record (RfcommLinks, as root) and registers it as the system's serial ports are.

#include "BluetoothStack.h"

#include <QDBusConnection>
#include <QString>
#include <QThread>

#include <memory>
#include <mutex>

namespace setupdisc {

class BluezAgent;

class BluezStack : public BluetoothStack {
public:
    // inquiryUnitMs: the length of one unit of the inquiry multiplier (1.28 s on the air).
    explicit BluezStack(int inquiryUnitMs = 1280);
    ~BluezStack() override;

    bool FindRadio() override;
    DWORD FindDevices(DWORD timeoutMultiplier, std::vector<BluetoothDeviceInfo>& out) override;
    DWORD GetDeviceInfo(BluetoothDeviceInfo& device) override;
    DWORD SetSerialServiceState(const BluetoothDeviceInfo& device) override;
    DWORD AuthenticateDevice(const BluetoothDeviceInfo& device,
                             const BluetoothAuthCallback& callback) override;

    // "00:11:22:AA:BB:CC" <-> 0x001122AABBCC; 0 for a text of another form.
    static std::uint64_t ParseAddress(const QString& text);

private:
    QDBusConnection bus() const;
    // The object path of the device with that address under the radio; empty when there is none.
    QString devicePath(std::uint64_t address);

    const int inquiryUnitMs_;
    const QString connectionName_;
    std::mutex lock_;
    QString adapterPath_;
    QThread agentThread_;
    BluezAgent* agent_ = nullptr;
};

} // namespace setupdisc
