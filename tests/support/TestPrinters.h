#pragma once
// Printers that tests of several folders set up in the spooler layer: the driver's model on a file port, and
// a built-in printer on a raw TCP port of loopback.

#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kbxtest {

// The printer "Label" of the model "DNL KBX576VQ" on the file port FILE1: that writes into device, opened
// into printer.
inline void addFilePortPrinter(const std::filesystem::path& device, platform::PrinterHandle& printer) {
    platform::BuiltinSpooler spooler;
    platform::PortInfo port;
    port.portName = u"FILE1:";
    port.monitorName = std::u16string(platform::kLocalPortMonitor);
    const std::string path = device.string();
    port.device = std::u16string(path.begin(), path.end());
    spooler.setPort(port);
    platform::DriverInfo driver;
    driver.name = u"DNL KBX576VQ";
    platform::addPrinterDriver(driver);
    platform::PrinterInfo info;
    info.printerName = u"Label";
    info.driverName = driver.name;
    info.portName = port.portName;
    spooler.setPrinter(info);
    platform::openPrinter(u"Label", printer);
}

// A printer of the driver named on the raw TCP port "IP_<name>" of 127.0.0.1 (portNumber 0 gives a port
// nothing listens on).
inline void addTcpPrinter(const std::u16string& name, int portNumber, const std::u16string& driver,
                          DWORD resolution = 203) {
    platform::PortInfo port;
    port.portName = u"IP_" + name;
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.hostAddress = u"127.0.0.1";
    port.portNumber = DWORD(portNumber);
    ASSERT_EQ(platform::spoolerBackend().setPort(port), ERROR_SUCCESS);
    platform::PrinterInfo printer;
    printer.printerName = name;
    printer.driverName = driver;
    printer.portName = port.portName;
    printer.resolution = resolution;
    ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), ERROR_SUCCESS);
}

} // namespace kbxtest
