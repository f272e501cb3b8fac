/*
 * Reads the settings from the registry anew on each call and checks their form, so a changed value
 * takes effect at the next call and a malformed one is logged and replaced.
 */
#include "SetupSettings.h"

#define KBX_LOG_SOURCE ".\\SetupSettings.cpp"
#include "DiscoveryLog.h"

#include "UtilTcp.h"
#include "platform/registry/Registry.h"

#include <algorithm>

namespace setupdisc {

namespace {

// A key that does not open leaves the text empty, which both callers take as not set.
std::u16string readSetting(const char16_t* name) {
    platform::RegistryKey key;
    std::u16string value;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kInstallerKey, key) ==
        ERROR_SUCCESS)
        key.queryString(name, value);
    return value;
}

} // namespace

std::u16string BluetoothLegacyPin() {
    const std::u16string pin = readSetting(kBluetoothLegacyPinValue);
    if (pin.empty())
        return kDefaultBluetoothLegacyPin;
    // A wrong value is dropped whole, not cut: "12a4" or 17 digits both give the default.
    if (pin.size() > 16 ||
        !std::all_of(pin.begin(), pin.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        KBX_DLOG(LOG_WARNING, u"BluetoothLegacyPin is not 1 to 16 digits; the default is used.");
        return kDefaultBluetoothLegacyPin;
    }
    return pin;
}

std::u16string DefaultPrinterAddress() {
    const std::u16string address = readSetting(kDefaultPrinterAddressValue);
    if (address.empty())
        return kDefaultDefaultPrinterAddress;
    if (!CUtilTcp::CheckTcpPortParam(address.c_str())) {
        KBX_DLOG(LOG_WARNING, u"DefaultPrinterAddress is no IPv4 address; the default is used.");
        return kDefaultDefaultPrinterAddress;
    }
    return address;
}

} // namespace setupdisc
