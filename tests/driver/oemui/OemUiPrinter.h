#pragma once
// A printer of the driver's model on the built-in spooler of a test root, with the UI plug-in as its
// driver's UI module, and its handle open for the plug-in.

#include "CommLib/OEMDevmode.h"
#include "platform/printdriver/EngineObjects.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace oemuitest {

inline constexpr char16_t kPrinter[] = u"Label";
inline constexpr char16_t kDriver[] = u"DNL KBX576VQ";

// The printer on a port of that name (a file port for names beginning with FILE), its description file
// dataFile in the driver folder's 3/ (the delivered KbxVq.gpd unless the test writes its own).
inline void addPrinter(std::u16string_view portName = u"COM1", std::u16string_view dataFile = u"KbxVq.gpd",
                       std::vector<std::uint8_t> devMode = {}) {
    platform::PortInfo port;
    port.portName = std::u16string(portName);
    port.monitorName = std::u16string(platform::kLocalPortMonitor);
    port.device = u"/dev/null";
    ASSERT_EQ(platform::spoolerBackend().setPort(port), ERROR_SUCCESS);
    platform::DriverInfo driver;
    driver.name = kDriver;
    driver.configFile = u"KbxVqUi.dll";
    driver.dataFile = std::u16string(dataFile);
    ASSERT_EQ(platform::addPrinterDriver(driver), ERROR_SUCCESS);
    platform::PrinterInfo printer;
    printer.printerName = kPrinter;
    printer.driverName = kDriver;
    printer.portName = port.portName;
    printer.devMode = std::move(devMode);
    ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), ERROR_SUCCESS);
}

inline std::vector<std::uint8_t> storedDevMode() {
    platform::PrinterInfo printer;
    EXPECT_EQ(platform::spoolerBackend().findPrinter(kPrinter, printer), ERROR_SUCCESS);
    return printer.devMode;
}

// A full device mode: the public part, then the private part.
inline std::vector<std::uint8_t> devMode(const DEVMODEW& pub, const OEMDevmode& oem) {
    std::vector<std::uint8_t> out(kDevModeSize + kOEMDevmodeSize, 0);
    std::memcpy(out.data(), &pub, kDevModeSize);
    oem.write(std::span<BYTE, kOEMDevmodeSize>(out.data() + kDevModeSize, kOEMDevmodeSize));
    return out;
}

inline DEVMODEW publicPart(const std::vector<std::uint8_t>& dm) {
    DEVMODEW out{};
    if (dm.size() >= kDevModeSize)
        std::memcpy(&out, dm.data(), kDevModeSize);
    return out;
}

inline OEMDevmode privatePart(const std::vector<std::uint8_t>& dm) {
    if (dm.size() >= kDevModeSize + kOEMDevmodeSize)
        if (auto p = OEMDevmode::read(std::span<const BYTE>(dm.data() + kDevModeSize, kOEMDevmodeSize)))
            return *p;
    ADD_FAILURE() << "no private part";
    return {};
}

inline DEVMODEW publicDefaults(SHORT orientation = DMORIENT_PORTRAIT) {
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x0401;
    dm.dmDriverVersion = 4;
    dm.dmSize = kDevModeSize;
    dm.dmDriverExtra = WORD(kOEMDevmodeSize);
    dm.dmOrientation = orientation;
    dm.dmCopies = 1;
    return dm;
}

} // namespace oemuitest
