#pragma once
// The settings of the port workers and the selection page, values of HKLM
// SOFTWARE\DNL\PrinterDriver\Installer (REG_SZ). A value that is missing or not of its form gives the
// default.

#include <string>

namespace setupdisc {

inline constexpr char16_t kInstallerKey[] = u"SOFTWARE\\DNL\\PrinterDriver\\Installer";

// The PIN answered to a device that asks for legacy PIN authentication: 1 to 16 digits, default "8361".
inline constexpr char16_t kBluetoothLegacyPinValue[] = u"BluetoothLegacyPin";
inline constexpr char16_t kDefaultBluetoothLegacyPin[] = u"8361";
std::u16string BluetoothLegacyPin();

// The IPv4 address the manual LAN fields start with, default "192.168.0.100".
inline constexpr char16_t kDefaultPrinterAddressValue[] = u"DefaultPrinterAddress";
inline constexpr char16_t kDefaultDefaultPrinterAddress[] = u"192.168.0.100";
std::u16string DefaultPrinterAddress();

} // namespace setupdisc
