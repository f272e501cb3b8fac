#pragma once
// The search for plugged-in USB printers that an install ends with, in place of the system's plug-and-play
// manager: each printer of the series that is present (known by a model's hardware id, or by the maker's
// manufacturer text) gets its model's printer on its USB port, unless a printer is on that port already.

#include "SetupInfo.h"

#include "platform/usb/UsbPrinter.h"

#include <filesystem>
#include <string>

namespace setup {

// The model of the package that a USB printer is; empty when it is none of them. The hardware id decides;
// a device without a matching id that names the maker is the model its product text names, or the
// package's only model.
std::u16string UsbPrinterModel(const InfInfo& driver, const platform::UsbPrinterInfo& device);

// Without a package (or its stored path) the scan only looks.
void ScanForHardwareChanges(const SetupInfo* info = nullptr, const std::filesystem::path& stored = {});

} // namespace setup
