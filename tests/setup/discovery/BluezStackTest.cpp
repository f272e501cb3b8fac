// The BlueZ stack over a private bus against our fake org.bluez: the radio, the device search with and
// without inquiry, pairing through our agent with the legacy PIN of its setting or a confirmation, and the
// serial port service.

#include "setup/discovery/BluezStack.h"
#include "DebugLog.h"
#include "FakeBluez.h"
#include "TempRoot.h"
#include "platform/registry/Registry.h"
#include "platform/serial/SerialDevices.h"
#include "platform/serial/SerialLine.h"
#include "setup/discovery/PortServices.h"
#include "setup/discovery/RfcommLinks.h"
#include "setup/discovery/SetupSettings.h"
#include "setup/discovery/UtilBth.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace setupdisc;

namespace {

// These object paths must be the ones the stack is given by the fake's object list. The fake uses
// the path as the key of its adapter and device maps, so a test reads a device back under the same
// path.
const QString kHci = QStringLiteral("/org/bluez/hci0");
const QString kPrinterPath = QStringLiteral("/org/bluez/hci0/dev_00_11_22_AA_BB_CC");
const QString kNewPath = QStringLiteral("/org/bluez/hci0/dev_00_11_22_00_00_01");
// The same address as in kPrinterPath, packed with the first written octet highest:
// 00:11:22:AA:BB:CC gives 0x001122AABBCC.
constexpr std::uint64_t kPrinter = 0x001122AABBCC;
constexpr char kSpp[] = "00001101-0000-1000-8000-00805f9b34fb";

// Builds a device as the fake will list it, with Trusted and Connected false and the PIN 8361.
// Pairing stays at the struct's default, "pin", and inquiryOnly at false, so a test changes those
// on the returned copy.
FakeBluez::Device device(const char* address, const QString& name, bool paired,
                         const QStringList& uuids = {}) {
    FakeBluez::Device d;
    d.properties = {{QStringLiteral("Address"), QString::fromLatin1(address)},
                    {QStringLiteral("Class"), 0x040680u},
                    {QStringLiteral("Paired"), paired},
                    {QStringLiteral("Trusted"), false},
                    {QStringLiteral("Connected"), false},
                    {QStringLiteral("UUIDs"), uuids}};
    // An empty name leaves the property out instead of sending an empty string, as for a device
    // whose name has not been fetched.
    if (!name.isEmpty())
        d.properties[QStringLiteral("Name")] = name;
    d.pin = QStringLiteral("8361");
    return d;
}

// Members are built in this order and destroyed in reverse: the fake owns its bus name before the
// stack exists, and is still there while the stack is torn down.
class BluezStackTest : public ::testing::Test {
protected:
    kbxtest::TempRoot root_;
    FakeBluez fake_;
    BluezStack stack_{10};
};

// The same adapter is listed in both steps and only its Powered property changes, so the first
// result shows that an unpowered adapter does not count as a radio.
TEST_F(BluezStackTest, RadioIsTheFirstPoweredAdapter) {
    fake_.setAdapter(kHci, false);
    EXPECT_FALSE(stack_.FindRadio());
    fake_.setAdapter(kHci, true);
    EXPECT_TRUE(stack_.FindRadio());
}

// The order of the two searches matters. The fake remembers a discovery for good, so the search
// without inquiry has to come first: it sees one device, and the later one with inquiry sees two.
TEST_F(BluezStackTest, KnownDevicesAndThoseAnInquiryFinds) {
    fake_.setAdapter(kHci, true);
    fake_.setDevice(kPrinterPath, device("00:11:22:AA:BB:CC", QStringLiteral("Label\nPrinter"), true));
    auto found = device("00:11:22:00:00:01", {}, false);
    // The fake leaves this device out of its object list until StartDiscovery has been called.
    found.inquiryOnly = true;
    fake_.setDevice(kNewPath, found);
    ASSERT_TRUE(stack_.FindRadio());
    std::vector<BluetoothDeviceInfo> devices;
    // With 0 no inquiry may run. If one did, the fake would list the second device too and the
    // size check below would fail.
    ASSERT_EQ(stack_.FindDevices(0, devices), ERROR_SUCCESS);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].address, kPrinter);
    EXPECT_EQ(devices[0].classOfDevice, kPrinterClassOfDevice);
    EXPECT_EQ(devices[0].name, u"Label?Printer") << "control characters of a remote name are shown as '?'";
    EXPECT_TRUE(devices[0].authenticated);
    EXPECT_TRUE(devices[0].remembered);
    ASSERT_EQ(stack_.FindDevices(3, devices), ERROR_SUCCESS);
    ASSERT_EQ(devices.size(), 2u);
    BluetoothDeviceInfo fresh;
    // Only the address is filled in; GetDeviceInfo has to find the matching device by it.
    fresh.address = 0x001122000001;
    ASSERT_EQ(stack_.GetDeviceInfo(fresh), ERROR_SUCCESS);
    EXPECT_TRUE(fresh.name.empty()) << "no name fetched yet";
    EXPECT_FALSE(fresh.authenticated);
    // Upper and lower case digits may be mixed, and a text with five octets instead of six gives
    // 0.
    EXPECT_EQ(BluezStack::ParseAddress(QStringLiteral("0A:0b:0C:0D:0E:0F")), 0x0A0B0C0D0E0Fu);
    EXPECT_EQ(BluezStack::ParseAddress(QStringLiteral("0A:0B:0C:0D:0E")), 0u);
}

// Each row pairs the same device afresh. The fake asks the agent for a PIN or a confirmation,
// compares a PIN with the row's devicePin, and its reply becomes the result of AuthenticateDevice.
TEST_F(BluezStackTest, PairingAnswersTheAgentsRequestsWithTheSettings) {
    platform::RegistryKey settings;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kInstallerKey, settings),
              ERROR_SUCCESS);
    // A null pinSetting means the registry value is deleted, so the stack falls back to its
    // default PIN. In the third row that default, 8361, meets a device wanting 0000 and pairing
    // fails. The confirm row has no PIN to compare, so its devicePin is empty.
    const struct {
        const char* what;
        const char16_t* pinSetting;
        const char* devicePin;
        const char* pairing;
        DWORD result;
    } rows[] = {
        {"default PIN", nullptr, "8361", "pin", ERROR_SUCCESS},
        {"PIN of the setting", u"24680", "24680", "pin", ERROR_SUCCESS},
        {"the device wants another PIN", nullptr, "0000", "pin", ERROR_NOT_AUTHENTICATED},
        {"numeric comparison", nullptr, "", "confirm", ERROR_SUCCESS},
    };
    fake_.setAdapter(kHci, true);
    ASSERT_TRUE(stack_.FindRadio());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        // The key is shared by all rows, so a row without a setting must remove what the row
        // before it wrote.
        if (r.pinSetting)
            settings.setString(kBluetoothLegacyPinValue, r.pinSetting);
        else
            settings.deleteValue(kBluetoothLegacyPinValue);
        auto d = device("00:11:22:AA:BB:CC", QStringLiteral("Printer"), false);
        d.pin = QString::fromLatin1(r.devicePin);
        d.pairing = QString::fromLatin1(r.pairing);
        // Replaces the whole device, which puts Paired and Trusted back to false after a row that
        // succeeded.
        fake_.setDevice(kPrinterPath, d);
        BluetoothDeviceInfo info;
        info.address = kPrinter;
        // The fake's counter runs on over the rows, so each row checks the increase and not the
        // total.
        const int asked = fake_.agentRequests();
        EXPECT_EQ(stack_.AuthenticateDevice(info, &CUtilBth::CallbackIn), r.result)
            << "row " << i << ": " << r.what;
        // The count rises when the agent is asked, whatever it answers, so the row with the wrong
        // PIN adds one as well.
        EXPECT_EQ(fake_.agentRequests(), asked + 1) << "row " << i << ": our agent was asked";
        const QVariantMap after = fake_.deviceProperties(kPrinterPath);
        EXPECT_EQ(after.value(QStringLiteral("Paired")).toBool(), r.result == ERROR_SUCCESS) << "row " << i;
        // The fake's pairing sets Paired but not Trusted. A true value here can only have come
        // from the stack through Properties.Set.
        EXPECT_EQ(after.value(QStringLiteral("Trusted")).toBool(), r.result == ERROR_SUCCESS) << "row " << i;
    }
}

// The fake answers RegisterAgent with an error, and the stack must then give up without calling
// Pair. An agent count of 0 and an unpaired device show that, and the log line carries the code,
// 31, which is ERROR_GEN_FAILURE.
TEST_F(BluezStackTest, AnAgentTheStackRefusesEndsThePairingBeforeItStartsAndSaysSo) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP() << "the log took its folder before this test (run it in a process of its own)";
    fake_.setAdapter(kHci, true);
    ASSERT_TRUE(stack_.FindRadio());
    fake_.setDevice(kPrinterPath, device("00:11:22:AA:BB:CC", QStringLiteral("Printer"), false));
    fake_.refuseAgents(true);
    BluetoothDeviceInfo info;
    info.address = kPrinter;
    // The result is dropped on purpose: lines logged during the set-up should not be among those
    // searched below.
    log.taken();
    EXPECT_EQ(stack_.AuthenticateDevice(info, &CUtilBth::CallbackIn), DWORD(ERROR_GEN_FAILURE));
    EXPECT_EQ(fake_.agentRequests(), 0) << "no pairing was asked for";
    EXPECT_FALSE(fake_.deviceProperties(kPrinterPath).value(QStringLiteral("Paired")).toBool());
    const std::string lines = log.taken();
    EXPECT_NE(lines.find("BluetoothRegisterForAuthenticationEx ERROR(31)"), std::string::npos) << lines;
}

// The kernel's side of a link, scripted: the SDP answer, and a bind that makes the rfcomm tty's sysfs entry
// and device node inside the test root, as the kernel does.
class FakeLinks : public RfcommLinks {
public:
    FakeLinks(std::filesystem::path sys, std::filesystem::path dev, DWORD sdp, DWORD bind)
        : sys_(std::move(sys)), dev_(std::move(dev)), sdp_(sdp), bind_(bind) {}
    DWORD FindSerialChannel(std::uint64_t address, std::uint8_t& channel) override {
        ++*searches;
        // Channel 3 is handed out only for the printer's address, so a search with a wrong address
        // would show up as channel 0 in the recorded bind.
        channel = sdp_ == ERROR_SUCCESS && address == kPrinter ? 3 : 0;
        return sdp_;
    }
    DWORD Bind(std::uint64_t address, std::uint8_t channel, unsigned& device) override {
        // Recorded before the refusal is considered, so a refused bind counts as an attempt; the
        // ERROR_ACCESS_DENIED row relies on this.
        binds->push_back({address, channel});
        if (bind_ != ERROR_SUCCESS)
            return bind_;
        // Numbers follow the recorded binds: the first bind of a fresh object is device 0 and
        // makes rfcomm0.
        device = unsigned(binds->size() - 1);
        const std::string name = "rfcomm" + std::to_string(device);
        std::filesystem::create_directories(sys_ / name);
        std::ofstream(sys_ / name / "address") << "00:11:22:aa:bb:cc\n";
        std::filesystem::create_directories(dev_);
        // An empty regular file is enough to stand for the device node.
        std::ofstream(dev_ / name) << "";
        return ERROR_SUCCESS;
    }
    // The counters are shared because setRfcommLinks takes ownership of the object. A test copies
    // the pointer first and can still read the record afterwards.
    std::shared_ptr<int> searches = std::make_shared<int>(0);
    std::shared_ptr<std::vector<std::pair<std::uint64_t, int>>> binds =
        std::make_shared<std::vector<std::pair<std::uint64_t, int>>>();

private:
    std::filesystem::path sys_, dev_;
    DWORD sdp_, bind_;
};

// Goes through the ways to fail before the success, since a successful bind leaves a port behind
// in the test root and the failing rows expect an empty port list.
TEST_F(BluezStackTest, SerialPortServiceNeedsTheProfileAndBindsItsSdpChannelOnce) {
    const std::filesystem::path sys = root_.path() / "sys-tty", dev = root_.path() / "dev";
    std::filesystem::create_directories(sys);
    // Both folders are settings of the process, not of the fixture, so they are put back at the
    // end of the test.
    platform::setSysfsTtyFolder(sys.string());
    platform::setSerialDeviceFolder(dev.string());
    fake_.setAdapter(kHci, true);
    ASSERT_TRUE(stack_.FindRadio());
    BluetoothDeviceInfo info;
    info.address = kPrinter;
    fake_.setDevice(kPrinterPath, device("00:11:22:AA:BB:CC", QStringLiteral("Printer"), true));
    EXPECT_EQ(stack_.SetSerialServiceState(info), ERROR_SERVICE_DOES_NOT_EXIST) << "no serial port profile";
    fake_.setDevice(kPrinterPath, device("00:11:22:AA:BB:CC", QStringLiteral("Printer"), true, {kSpp}));

    // The record names no channel, or the bind is refused (not root): no link, no port.
    struct Case {
        // The binds column tells how far the call got: 0 when the channel search failed, 1 when
        // the bind itself was tried and refused.
        DWORD sdp, bind, result;
        std::size_t binds;
    } const cases[] = {
        {ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SUCCESS, ERROR_SERVICE_DOES_NOT_EXIST, 0},
        {ERROR_TIMEOUT, ERROR_SUCCESS, ERROR_TIMEOUT, 0},
        {ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto links = std::make_unique<FakeLinks>(sys, dev, cases[i].sdp, cases[i].bind);
        // Has to be copied before the move on the next line, after which links is null.
        auto binds = links->binds;
        setRfcommLinks(std::move(links));
        EXPECT_EQ(stack_.SetSerialServiceState(info), cases[i].result) << "row " << i;
        EXPECT_EQ(binds->size(), cases[i].binds) << "row " << i;
        std::vector<ComPortInterface> ports;
        portServices().ReadComPortInterfaces(ports);
        EXPECT_TRUE(ports.empty()) << "row " << i;
    }

    // The channel of the device's record is bound, and the link is a COM port of the machine.
    auto links = std::make_unique<FakeLinks>(sys, dev, ERROR_SUCCESS, ERROR_SUCCESS);
    auto binds = links->binds;
    setRfcommLinks(std::move(links));
    EXPECT_EQ(stack_.SetSerialServiceState(info), ERROR_SUCCESS);
    ASSERT_EQ(binds->size(), 1u);
    // Channel 3 is what the SDP answer gave, so the stack has passed it on unchanged.
    EXPECT_EQ((*binds)[0], (std::pair<std::uint64_t, int>{kPrinter, 3}));
    std::vector<ComPortInterface> ports;
    ASSERT_EQ(portServices().ReadComPortInterfaces(ports), ERROR_SUCCESS);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_NE(ports[0].bluetoothUniqueId.find(u"#001122AABBCC_"), std::u16string::npos)
        << "the kernel's lower-case address in the stack's upper-case form";
    // The port name leads back to the node that Bind made in the test's own device folder.
    EXPECT_EQ(platform::comDevicePath(ports[0].portName), (dev / "rfcomm0").string());
    // Once bound, the service is on already: nothing is bound again.
    EXPECT_EQ(stack_.SetSerialServiceState(info), kBthInvalidArg) << "a bound port is the service on already";
    // The count is still that of the first call, so the second one ended before reaching Bind.
    EXPECT_EQ(binds->size(), 1u);
    // The fake links and both folders would otherwise stay in force for later tests of this
    // process, pointing into this test's root.
    setRfcommLinks(nullptr);
    platform::setSysfsTtyFolder("/sys/class/tty");
    platform::setSerialDeviceFolder("/dev");
}

} // namespace
