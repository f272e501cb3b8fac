// The search for plugged-in USB printers against fake devices behind the USB back-end: which device is
// which model (hardware id, else the maker's manufacturer text), and the install that gives each printer of
// the series its model's printer on its USB port, then a printer plugged in later, picked up by the
// re-install that a plug runs.

#include "PlugAndPlay.h"
#include "Install.h"
#include "SetupInfo.h"

#include "TempRoot.h"

#include "platform/spooler/BuiltinSpooler.h"
#include "platform/usb/UsbPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class FakeUsb : public platform::UsbBackend {
public:
    explicit FakeUsb(std::vector<platform::UsbPrinterInfo>& devices) : devices_(devices) {}
    DWORD enumerate(std::vector<platform::UsbPrinterInfo>& out) override {
        out = devices_;
        return ERROR_SUCCESS;
    }
    DWORD open(const std::u16string&, std::shared_ptr<platform::UsbPrinterDevice>& out) override {
        out.reset();
        return ERROR_DEVICE_NOT_CONNECTED;
    }

private:
    std::vector<platform::UsbPrinterInfo>& devices_;
};

TEST(PlugAndPlay, TheDevicesModelByHardwareIdThenByTheMakersText) {
    setup::InfInfo one;
    one.models = {u"DNL KBX576VQ"};
    one.modelHardwareIds = {u"DNL KBX576VQ\tUSB\\VID_FF5A&PID_5760"};
    setup::InfInfo two = one;
    two.models = {u"DNL KBX576VQ", u"DNL KBX384VQ"};
    struct Case {
        const setup::InfInfo* driver;
        platform::UsbPrinterInfo device;
        const char16_t* model;
    } const cases[] = {
        // The delivered INF's hardware id, compared without case; the bus place does not matter.
        {&one, {u"VID_FF5A&PID_5760#1-4.2", u"", u""}, u"DNL KBX576VQ"},
        {&one, {u"vid_ff5a&pid_5760#3-1", u"Other", u"Other maker"}, u"DNL KBX576VQ"},
        // Another product of the vendor is not the model.
        {&one, {u"VID_FF5A&PID_5761#1-4", u"", u""}, u""},
        // No id: the maker's manufacturer text, then the product text names the model.
        {&one, {u"VID_1234&PID_0001#1-1", u"KBX576VQ", u"DNL"}, u"DNL KBX576VQ"},
        {&two, {u"VID_1234&PID_0001#1-1", u"KBX384VQ", u"DNL"}, u"DNL KBX384VQ"},
        // ... or the package's only model; with two models and no product text nothing is guessed.
        {&one, {u"VID_1234&PID_0001#1-1", u"", u"dnl"}, u"DNL KBX576VQ"},
        {&two, {u"VID_1234&PID_0001#1-1", u"", u"DNL"}, u""},
        // Another maker's printer.
        {&one, {u"VID_04B8&PID_0202#1-1", u"KBX576VQ", u"EPSON"}, u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(setup::UsbPrinterModel(*cases[i].driver, cases[i].device), cases[i].model) << "row " << i;
}

std::vector<std::pair<std::u16string, std::u16string>> printersAndPorts() {
    std::vector<platform::PrinterInfo> all;
    platform::BuiltinSpooler().enumPrinters(all);
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const auto& p : all)
        out.emplace_back(p.printerName, p.portName);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PlugAndPlay, TheSeriesPrintersGetTheirModelsPrinterOnTheirUsbPortAtInstallAndWhenPluggedLater) {
    kbxtest::TempRoot root;
    setup::SetSetupProgramFolder(kbxtest::builtBinFolder());
    std::vector<platform::UsbPrinterInfo> plugged = {
        {u"VID_FF5A&PID_5760#1-4", u"KBX576VQ", u"DNL"},
        {u"VID_04B8&PID_0202#1-5", u"TM printer", u"EPSON"},
    };
    platform::setUsbBackend(std::make_unique<FakeUsb>(plugged));

    // A silent install without model and port is the plug-and-play install.
    {
        const auto info = setup::CreateDriverInfoData({});
        ASSERT_TRUE(info);
        EXPECT_EQ(setup::Install(info.get(), {}, u""), ERROR_SUCCESS);
    }
    using Rows = std::vector<std::pair<std::u16string, std::u16string>>;
    EXPECT_EQ(printersAndPorts(), (Rows{{u"DNL KBX576VQ", u"USB001"}}));

    // Another printer of the series plugged in; the first stays on its port and gets no second printer.
    plugged.push_back({u"VID_1234&PID_0001#2-1", u"KBX576VQ", u"DNL"});
    {
        const auto info = setup::CreateDriverInfoData({});
        ASSERT_TRUE(info);
        ASSERT_EQ(info->host->drivers, std::vector<std::u16string>{u"DNL KBX576VQ"});
        EXPECT_EQ(setup::Install(info.get(), info->host->drivers, u""), ERROR_SUCCESS);
    }
    EXPECT_EQ(printersAndPorts(), (Rows{{u"DNL KBX576VQ", u"USB001"}, {u"DNL KBX576VQ (Copy 1)", u"USB002"}}))
        << "the other maker's printer gets no printer";

    platform::setUsbBackend(nullptr);
    setup::SetSetupProgramFolder({});
}

} // namespace
