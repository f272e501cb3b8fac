// A session opened on a printer of the spooler: the printer's driver and port decide whether the SDK serves
// it, and each refusal keeps a code of its own, so that callers can say why.

#include "sdk/client/KbxVqSdk.h"

#include "TempRoot.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SdkSessionPrinter, ThePrintersDriverAndPortGiveTheirOwnCodes) {
    kbxtest::TempRoot root;
    platform::setSpoolerBackend(nullptr);
    platform::SpoolerBackend& spooler = platform::spoolerBackend();
    platform::PortInfo lpt;
    lpt.portName = u"LPT1:";
    lpt.monitorName = std::u16string(platform::kLocalPortMonitor);
    ASSERT_EQ(spooler.setPort(lpt), ERROR_SUCCESS);
    for (const char16_t* driver : {u"DNL KBX576VQ", u"Office Printer"}) {
        platform::DriverInfo d;
        d.name = driver;
        ASSERT_EQ(platform::addPrinterDriver(d), ERROR_SUCCESS);
    }
    struct Row {
        const char16_t* printer;
        const char16_t* driver;
        std::uint32_t result;
        const char* why;
    } const rows[] = {
        {u"Receipt on LPT1", u"dnl kbx576vq", 1796,
         "a driver of the series on a port the service cannot serve"},
        {u"Office on LPT1", u"Office Printer", 3012, "another driver"},
        {u"Bare on LPT1", u"", 1797, "no driver"},
    };
    for (const Row& row : rows) {
        platform::PrinterInfo p;
        p.printerName = row.printer;
        p.driverName = row.driver;
        p.portName = lpt.portName;
        ASSERT_EQ(spooler.setPrinter(p), ERROR_SUCCESS);
        std::uint32_t id = 0;
        EXPECT_EQ(KbxVqSdk_Open(row.printer, &id), row.result) << row.why;
        EXPECT_EQ(id, 0u) << row.why;
    }
    // A port named directly that the service cannot serve is an open failure.
    std::uint32_t id = KBXVQSDK_OPEN_PORT_NAME;
    EXPECT_EQ(KbxVqSdk_Open(u"LPT1:", &id), 3012u);
}

} // namespace
