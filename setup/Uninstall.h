#pragma once
// Taking the driver off the machine: the printers of the package's models (their queues purged first), the
// drivers, the language monitor, the system copies of the setup information files and the stored package.

#include "SetupInfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace setup {

DWORD Uninstall(const SetupInfo* info);
DWORD DeletePrinters(const SetupInfo* info);
DWORD DeleteDrivers(const SetupInfo* info);
DWORD DeleteJobs(std::u16string_view printerName);
bool RemovePrinterDevice(std::u16string_view printerName);
// Entries "model\thardware id"; models named in keep stay untouched. Always 0.
DWORD DeleteUsbClass(const std::vector<std::u16string>& hardwareIds, const std::vector<std::u16string>* keep);
DWORD DeleteUsb(std::u16string_view hardwareId);
DWORD DeleteUsbHardwareID(std::u16string_view pattern);

// The waits between the job purge's passes and the driver deletion's first wait (tests shorten them).
void SetUninstallWaits(unsigned purgePassMs, unsigned firstDriverWaitMs);

} // namespace setup
