#pragma once
// The Bluetooth calls of the Bluetooth worker, shaped as the worker uses them: the first radio that answers,
// a device search (an inquiry of a multiplier of 1.28 s, or the known devices only), a device's current
// record, the serial port service of a device, and authentication with a callback for the device's
// requests. The process's stack is BlueZ over D-Bus (BluezStack); tests install their own.

#include "platform/win32/Win32Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace setupdisc {

// Results the stack gives beyond the general Win32 codes.
inline constexpr DWORD kBthInvalidArg = 0x80070057; // E_INVALIDARG: the service is already enabled
inline constexpr DWORD ERROR_NOT_AUTHENTICATED = 1244;

// The class of device of the label printers: rendering service, imaging major class, printer minor class.
inline constexpr std::uint32_t kPrinterClassOfDevice = 0x040680;

struct BluetoothDeviceInfo {
    std::uint64_t address = 0; // 48 bits; byte 5 is the most significant
    std::uint32_t classOfDevice = 0;
    std::u16string name; // empty until the system fetched it (at most 247 characters)
    bool connected = false;
    bool remembered = false;
    bool authenticated = false;
};

enum class BluetoothAuthMethod : DWORD {
    Legacy = 1,
    OutOfBand = 2,
    NumericComparison = 3,
    PasskeyNotification = 4,
    Passkey = 5
};

struct BluetoothAuthRequest {
    std::uint64_t address = 0;
    DWORD method = 0;
    std::uint32_t numericValue = 0; // the comparison value or the passkey
};

struct BluetoothAuthResponse {
    std::uint64_t address = 0;
    DWORD method = 0;
    bool positive = true;
    std::uint32_t numericValue = 0;
    std::string pin; // legacy: the PIN's digits (at most 16)
};

// Answers a device's request; no value: no response is sent.
using BluetoothAuthCallback =
    std::function<std::optional<BluetoothAuthResponse>(const BluetoothAuthRequest&)>;

class BluetoothStack {
public:
    virtual ~BluetoothStack() = default;
    // The first radio that answers; false when there is none.
    virtual bool FindRadio() = 0;
    // Devices of every class the search gives: with a multiplier above 0 after an inquiry of that many
    // 1.28 s units, else those the system knows. ERROR_NO_MORE_ITEMS when there are none.
    virtual DWORD FindDevices(DWORD timeoutMultiplier, std::vector<BluetoothDeviceInfo>& out) = 0;
    // The device's current record (its name fetched anew).
    virtual DWORD GetDeviceInfo(BluetoothDeviceInfo& device) = 0;
    // Switches on the serial port service of the device: 0, kBthInvalidArg when it is on already,
    // ERROR_INVALID_PARAMETER, ERROR_SERVICE_DOES_NOT_EXIST or another code.
    virtual DWORD SetSerialServiceState(const BluetoothDeviceInfo& device) = 0;
    // Authenticates the device without man-in-the-middle protection; the callback answers its requests.
    virtual DWORD AuthenticateDevice(const BluetoothDeviceInfo& device,
                                     const BluetoothAuthCallback& callback) = 0;
};

BluetoothStack& bluetoothStack();
// Installs the process's stack; null goes back to BlueZ.
void setBluetoothStack(std::unique_ptr<BluetoothStack> stack);

} // namespace setupdisc
