#pragma once
// Putting the driver on the machine: other package versions out of the driver store, the language monitor
// into the System folder, the package into the store, the spooler's driver records (through the suite's
// printer tool) and each model's printer on the chosen port.

#include "SetupInfo.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// The spooler's record of an installed driver (its DriverVersion value).
std::u16string DriverRecordKey(std::u16string_view driverName);

// The print processor a model's printer gets: none when the model says it uses none.
std::u16string ModelPrintProcessor(const InfInfo& driver, std::u16string_view model);

DWORD Install(const SetupInfo* info, const std::vector<std::u16string>& models, std::u16string_view port);
DWORD CopySys32File(const std::filesystem::path& infPath, std::u16string_view architecture,
                    std::u16string_view dll);
DWORD InstPrinterDriver(const std::filesystem::path& storedInfPath, std::u16string_view model,
                        std::u16string_view port, std::u16string_view printProcessor);
// Installs the maker's port monitor and has it add the port for DirectSelComPort. With the port monitor's
// setup information file, its module is first copied from the package into the System folder.
bool AddPortMonitor(std::u16string_view dll, const std::filesystem::path& packageInf = {});
bool SetDirectSelComPort(std::u16string_view comPort);
// buffer receives the port monitor's port name (at most 15 characters).
bool FindMonitorComPort(std::u16string_view comPort, std::u16string& buffer);
DWORD InstallCertificate(const std::filesystem::path& folder);

// The printer name "model (Copy n)" (n from 1), in the Japanese form when those texts are chosen.
std::u16string PrinterCopyName(std::u16string_view model, int n);

// Setup's mark on the printers it adds, a value of the printer's name under the installer's key: an uninstall
// removes those and leaves the printers a user or another program made with the same drivers.
inline constexpr char16_t kSetupPrintersKey[] = u"SOFTWARE\\DNL\\PrinterDriver\\Installer\\Printers";
bool MarkSetupPrinter(std::u16string_view name);
bool IsSetupPrinter(std::u16string_view name);
// The mark goes, and the key with its last one.
void UnmarkSetupPrinter(std::u16string_view name);

} // namespace setup
