#pragma once
// CUtilBth: the Bluetooth worker. Its discovery thread lists the devices of the label printers' class of
// device with their name and address; for a chosen one it pairs, switches on the serial port service, waits
// for the device's virtual COM port, makes sure the spooler knows that port and reports its name (COM7:).

#include "BluetoothStack.h"
#include "UtilPort.h"

class CUtilBth : public CUtilPort {
public:
    static constexpr DWORD kPortWaitMs = 10000;
    static constexpr DWORD kPortPollMs = 500;

    CUtilBth(UtilPortCallback notify, void* context);
    // Ends a pairing that still runs, as a second CreatePort does.
    ~CUtilBth() override;

    void CreatePort(const char16_t* name, const char16_t* portName) override;
    // Starts the pairing of the entry's device; the outcome arrives as event 2.
    void CreatePort(DWORD index) override;
    DWORD ThreadProc() override;

    bool FindHostDevice();
    // Searches with the multiplier into the records; true when a printer-class device passed the filter.
    bool FindDevice(DWORD timeoutMultiplier, DWORD& foundCount);
    // True when the device's virtual COM port is a spooler port; out holds the spooler's name for it.
    bool SetPortName(const setupdisc::BluetoothDeviceInfo& device, std::u16string& out);
    // True when a virtual COM port of the device exists; out holds its COM name without colon.
    bool GetComPortNameOrBthDevInfo(const setupdisc::BluetoothDeviceInfo& device, std::u16string& out);
    bool EnableDevice(const setupdisc::BluetoothDeviceInfo* device);
    bool AuthDevice(const setupdisc::BluetoothDeviceInfo& device);
    // The answer to a device's authentication request (legacy PIN from BluetoothLegacyPin).
    static std::optional<setupdisc::BluetoothAuthResponse>
    CallbackIn(const setupdisc::BluetoothAuthRequest& request);
    DWORD ThreadProcPairing();

    // XX:XX:XX:XX:XX:XX, most significant byte first.
    static std::u16string MacText(std::uint64_t address);

private:
    void EndPairing();

    std::array<std::optional<setupdisc::BluetoothDeviceInfo>, kMaxPortEntries> devices_;
    setupdisc::BluetoothDeviceInfo selectedDevice_;
    DWORD selectedIndex_ = 0;
    std::array<std::u16string, kMaxPortEntries> portNames_;
    std::array<std::u16string, kMaxPortEntries> macTexts_;
    std::thread pairingThread_;
    std::atomic<DWORD> pairingResult_{0};
    std::atomic<bool> radioFound_{false};
};
