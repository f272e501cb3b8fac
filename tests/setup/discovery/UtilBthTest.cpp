// The Bluetooth worker against a scripted Bluetooth stack: which devices are listed and when, the answers to
// a device's authentication requests (the legacy PIN from its setting), pairing up to the virtual COM port,
// and the no-radio question.

#include "setup/discovery/UtilBth.h"
#include "DiscoveryTestSupport.h"
#include "TempRoot.h"
#include "WaitUntil.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "setup/discovery/PortServices.h"
#include "setup/discovery/SetupSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace setupdisc;
using platform::RegistryHive;
using platform::RegistryKey;

namespace {

// Bluetooth addresses have 48 bits and are kept in the low six bytes of the integer, the first
// pair of digits highest.
constexpr std::uint64_t kPrinterA = 0x001122AABBCC;
constexpr std::uint64_t kOther = 0x001122000001;
constexpr std::uint64_t kPrinterC = 0x0011220000CC;
constexpr std::uint64_t kPrinterD = 0x00112200DDDD;

// Records a virtual COM port bound to the address, as the serial link's binding does.
void bindComPort(std::uint64_t address, const std::u16string& com, int index) {
    // Twelve digits and the closing zero byte. The format pads with zeros, so kPrinterA becomes
    // 001122AABBCC; without the padding its leading zeros would be lost and the address could not
    // be found in the identifier.
    char hex[13];
    std::snprintf(hex, sizeof hex, "%012llX", static_cast<unsigned long long>(address));
    RegistryKey key;
    // The port name is part of the key's path, so each COM port gets its own key. The ASSERT
    // leaves only this function, not the test that called it.
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine,
                                  std::u16string(kComPortInterfaceKey) + u"\\##?#BTHENUM#" + com, key),
              ERROR_SUCCESS);
    key.setString(u"PortName", com);
    key.setString(u"Bluetooth_UniqueID",
                  u"{00001101-0000-1000-8000-00805f9b34fb}#" + std::u16string(hex, hex + 12) + u"_C00000000");
    // The second record lists the port among the serial ports present; the first one only ties its
    // name to the device's address.
    RegistryKey map;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kSerialCommKey, map), ERROR_SUCCESS);
    // The index becomes a single character, so it has to be 0 to 9: 7 gives BthModem7.
    map.setString(u"\\Device\\BthModem" + std::u16string(1, char16_t(u'0' + index)), com);
}

struct FakeDevice {
    BluetoothDeviceInfo info;
    // With 2, the first GetDeviceInfo call returns an empty name and the second the real one.
    int nameFromRead = 1; // the name is known from this GetDeviceInfo call on
    // Such a device is missing from a search with multiplier 0 unless it is authenticated.
    bool inquiryOnly = false;
    int reads = 0;
    // When empty, pairing succeeds but records no port.
    std::u16string bindsTo; // the COM port that pairing binds
};

class FakeStack : public BluetoothStack {
public:
    // The worker calls the stack from its own thread, so the methods that look at or change the
    // scripted devices and counters take this lock.
    std::mutex lock;
    bool radio = true;
    int radioSearches = 0;
    std::vector<FakeDevice> devices;
    DWORD serviceResult = ERROR_SUCCESS;
    // The address is only a placeholder: AuthenticateDevice puts in the one of the device being
    // paired.
    BluetoothAuthRequest request{0, static_cast<DWORD>(BluetoothAuthMethod::Legacy), 0};
    std::string wantedPin = "8361";
    std::vector<BluetoothAuthResponse> responses;
    int authentications = 0;

    bool FindRadio() override {
        std::lock_guard l(lock);
        ++radioSearches;
        return radio;
    }
    DWORD FindDevices(DWORD multiplier, std::vector<BluetoothDeviceInfo>& out) override {
        // A longer search takes longer here as well: multiplier 5 waits 10 ms and 0 doesn't wait.
        // The sleep comes before the lock so that other calls aren't held up by it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * multiplier));
        std::lock_guard l(lock);
        out.clear();
        for (const auto& d : devices)
            if (!d.inquiryOnly || multiplier > 0 || d.info.authenticated)
                out.push_back(d.info);
        // An empty result is reported as an error code, so a caller meets "no devices" as a return
        // value and not just as an empty list.
        return out.empty() ? ERROR_NO_MORE_ITEMS : ERROR_SUCCESS;
    }
    DWORD GetDeviceInfo(BluetoothDeviceInfo& device) override {
        std::lock_guard l(lock);
        for (auto& d : devices)
            if (d.info.address == device.address) {
                device = d.info;
                // The read is counted before the comparison: with nameFromRead 2 the first read
                // has 1 < 2 and loses the name, the second has 2 < 2 and keeps it. Only the
                // caller's copy is cleared.
                if (++d.reads < d.nameFromRead)
                    device.name.clear();
                return ERROR_SUCCESS;
            }
        return ERROR_NOT_FOUND;
    }
    DWORD SetSerialServiceState(const BluetoothDeviceInfo&) override { return serviceResult; }
    DWORD AuthenticateDevice(const BluetoothDeviceInfo& device,
                             const BluetoothAuthCallback& callback) override {
        BluetoothAuthRequest r = request;
        r.address = device.address;
        // The callback is the worker's code and runs before the lock is taken; the mutex is not
        // recursive, so a call from it back into this stack would otherwise block forever.
        const auto response = callback(r);
        std::lock_guard l(lock);
        // Counts attempts, not successes: a PIN that the device rejects still adds one.
        ++authentications;
        if (response)
            responses.push_back(*response);
        // The PIN matters only for the legacy method; for the others a positive response is
        // enough. No response at all counts as a refusal.
        const bool ok =
            response && response->positive &&
            (r.method != static_cast<DWORD>(BluetoothAuthMethod::Legacy) || response->pin == wantedPin);
        if (!ok)
            return ERROR_NOT_AUTHENTICATED;
        for (auto& d : devices)
            if (d.info.address == device.address) {
                // What successful pairing leaves behind: the device is authenticated and
                // remembered, and its COM port appears in the registry, where the worker can find
                // it.
                d.info.authenticated = d.info.remembered = true;
                if (!d.bindsTo.empty())
                    bindComPort(d.info.address, d.bindsTo, 7);
            }
        return ERROR_SUCCESS;
    }
};

FakeDevice printer(std::uint64_t address, const char16_t* name, int nameFromRead = 1) {
    FakeDevice d;
    d.info.address = address;
    d.info.classOfDevice = kPrinterClassOfDevice;
    d.info.name = name;
    d.nameFromRead = nameFromRead;
    return d;
}

class UtilBthTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = std::make_unique<FakeStack>();
        // The global setting owns the stack and this pointer only borrows it, so it is valid until
        // the stack is replaced or removed.
        stack_ = fake.get();
        setBluetoothStack(std::move(fake));
    }
    void TearDown() override { setBluetoothStack(nullptr); }

    // Runs discovery until count entries are listed (or the wait's limit passed).
    void discover(CUtilBth& worker, DWORD count) {
        worker.StartThread();
        // The wait's own result isn't needed: after Stop the count is compared exactly, which
        // catches too few entries as well as one too many.
        kbxtest::waitUntil([&] { return worker.Count() >= count; });
        worker.Stop();
        ASSERT_EQ(worker.Count(), count);
    }

    kbxtest::TempRoot root_;
    FakeStack* stack_ = nullptr;
    disctest::EventLog log_;
};

TEST_F(UtilBthTest, ListsPrinterClassDevicesOnceTheirNameIsKnown) {
    stack_->devices.push_back(printer(kPrinterA, u"Late name", 2)); // no name in the first pass
    FakeDevice other = printer(kOther, u"Phone");
    other.info.classOfDevice = 0x5A020C;
    stack_->devices.push_back(other);
    FakeDevice inquired = printer(kPrinterC, u"Found by inquiry");
    inquired.inquiryOnly = true;
    stack_->devices.push_back(inquired);
    // Paired before, with its virtual COM port known to the spooler.
    FakeDevice paired = printer(kPrinterD, u"Paired");
    paired.info.authenticated = true;
    stack_->devices.push_back(paired);
    // The registry knows the port as COM7 and the spooler as COM7: with a colon. Both are set up
    // so that the entry can show its port without any pairing.
    bindComPort(kPrinterD, u"COM7", 0);
    platform::PortInfo com;
    com.portName = u"COM7:";
    com.monitorName = std::u16string(platform::kLocalPortMonitor);
    ASSERT_EQ(platform::spoolerBackend().setPort(com), ERROR_SUCCESS);

    CUtilBth worker(&disctest::EventLog::Callback, &log_);
    EXPECT_EQ(worker.ShowProgress(), 1u);
    // Four devices are scripted but three expected: the one with another device class is never
    // listed.
    discover(worker, 3);
    // Later passes find the same printers again and list none twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(worker.Count(), 3u);
    // Comes first although it was added last: one of the other printers has no name at its first
    // read, and the other is left out of a search with multiplier 0.
    const auto first = worker.Entry(0);
    EXPECT_EQ(first.DisplayName, std::u16string(u"Paired"));
    EXPECT_EQ(first.MacText, std::u16string(u"00:11:22:00:DD:DD"));
    EXPECT_EQ(first.PortName, std::u16string(u"COM7:"));
    EXPECT_FALSE(first.AddressText);
    std::vector<std::u16string> names;
    for (DWORD i = 1; i < 3; ++i) {
        EXPECT_FALSE(worker.Entry(i).PortName) << "entry " << i;
        names.push_back(worker.Entry(i).DisplayName.value());
    }
    // The order of the two remaining printers depends on the passes, so it is not part of what is
    // tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Found by inquiry", u"Late name"}));
    EXPECT_EQ(log_.count(kEventDiscoveryEnded), 1);
}

TEST_F(UtilBthTest, NoRadioAsksUntilCancelled) {
    stack_->radio = false;
    int asked = 0;
    // The first two questions are answered with Retry and the third with Cancel. Each Retry leads
    // to one more search, hence three questions and three searches.
    log_.noRadioAnswer = [&] { return ++asked < 3 ? kAnswerRetry : kAnswerCancel; };
    CUtilBth worker(&disctest::EventLog::Callback, &log_);
    worker.StartThread();
    ASSERT_TRUE(log_.waitFor(kEventDiscoveryEnded, 3000)) << "Cancel ends the search";
    worker.Stop();
    EXPECT_EQ(log_.count(kEventNoRadio), 3);
    EXPECT_EQ(stack_->radioSearches, 3);
}

TEST_F(UtilBthTest, AuthenticationAnswers) {
    RegistryKey settings;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kInstallerKey, settings), ERROR_SUCCESS);
    // A setting is used as a whole or not at all: 16 digits are taken, while 17 digits or a letter
    // among them lead back to the built-in PIN, not to a shortened one. Only method 1 carries a
    // PIN, and the unknown method 9 gets no response.
    const struct {
        const char16_t* pinSetting; // null: none
        DWORD method;
        std::uint32_t value;
        bool answered;
        std::string pin;
    } rows[] = {
        {nullptr, 1, 0, true, "8361"},
        {u"12345678", 1, 0, true, "12345678"},
        {u"1234567890123456", 1, 0, true, "1234567890123456"},
        {u"12345678901234567", 1, 0, true, "8361"}, // longer than 16 digits
        {u"12a4", 1, 0, true, "8361"},
        {nullptr, 3, 123456, true, ""},
        {nullptr, 4, 654321, true, ""},
        {nullptr, 5, 42, true, ""},
        {nullptr, 2, 0, true, ""},
        {nullptr, 9, 0, false, ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        // The registry value outlives a row, so a row without a setting has to delete it or it
        // would be tested with the PIN of the row before.
        if (r.pinSetting)
            settings.setString(kBluetoothLegacyPinValue, r.pinSetting);
        else
            settings.deleteValue(kBluetoothLegacyPinValue);
        // Called directly, with neither a worker nor a stack involved: the answer depends only on
        // the request and the setting.
        const auto response = CUtilBth::CallbackIn({kPrinterA, r.method, r.value});
        ASSERT_EQ(response.has_value(), r.answered) << "row " << i;
        if (!response)
            continue;
        EXPECT_TRUE(response->positive) << "row " << i;
        EXPECT_EQ(response->address, kPrinterA) << "row " << i;
        EXPECT_EQ(response->method, r.method) << "row " << i;
        EXPECT_EQ(response->numericValue, r.value) << "row " << i << ": the request's own value back";
        EXPECT_EQ(response->pin, r.pin) << "row " << i;
    }
}

TEST_F(UtilBthTest, PairingEndsWithTheVirtualComPortOrAFailure) {
    // The expected counts also fix the order of the steps: a failing service gives 0
    // authentications, so the service is switched on first, while a wrong PIN is noticed only
    // after one attempt. kBthInvalidArg from the service call means that it is on already and is
    // no failure.
    const struct {
        const char* what;
        bool authenticated;
        DWORD serviceResult;
        std::string wantedPin;
        DWORD result;
        int authentications;
    } rows[] = {
        {"legacy PIN accepted", false, ERROR_SUCCESS, "8361", kPortOk, 1},
        {"service already on", false, kBthInvalidArg, "8361", kPortOk, 1},
        {"already authenticated: no authentication", true, ERROR_SUCCESS, "8361", kPortOk, 0},
        {"the device wants another PIN", false, ERROR_SUCCESS, "0000", kPortPairingFailed, 1},
        {"no serial port service", false, ERROR_SERVICE_DOES_NOT_EXIST, "8361", kPortPairingFailed, 0},
        {"service cannot be switched on", false, ERROR_NOT_SUPPORTED, "8361", kPortPairingFailed, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        kbxtest::TempRoot root;
        disctest::EventLog log;
        // Called by hand so that each row has a new stack whose counters start at zero, next to
        // its own registry root and event log.
        SetUp();
        FakeDevice d = printer(kPrinterA, u"Printer");
        d.info.authenticated = r.authenticated;
        d.bindsTo = u"COM7";
        stack_->devices = {d};
        stack_->serviceResult = r.serviceResult;
        stack_->wantedPin = r.wantedPin;
        // This row never authenticates, so the fake has no occasion to bind the port; it has to be
        // recorded beforehand, as an earlier pairing would have done.
        if (r.authenticated)
            bindComPort(kPrinterA, u"COM7", 7);
        CUtilBth worker(&disctest::EventLog::Callback, &log);
        discover(worker, 1);
        // The argument is the index of the listed entry, which is why discover() has to deliver
        // one first. The outcome arrives later as an event.
        worker.CreatePort(DWORD{0});
        ASSERT_TRUE(log.waitFor(kEventPortCreated, 5000)) << "row " << i << ": " << r.what;
        const auto created = log.events().back();
        EXPECT_EQ(created.event, kEventPortCreated) << "row " << i;
        EXPECT_EQ(created.value, r.result) << "row " << i << ": " << r.what;
        EXPECT_EQ(stack_->authentications, r.authentications) << "row " << i << ": " << r.what;
        platform::PortInfo port;
        const bool spoolerHasPort = platform::spoolerBackend().findPort(u"COM7:", port) == ERROR_SUCCESS;
        if (r.result == kPortOk) {
            // The entry becomes the selected one and gets its port name only on success; after a
            // failure the selection stays at -1 and the name unset.
            EXPECT_EQ(worker.Selected(), 0) << "row " << i;
            EXPECT_EQ(worker.Entry(0).PortName, std::u16string(u"COM7:")) << "row " << i;
            EXPECT_TRUE(spoolerHasPort) << "row " << i << ": the spooler learns the new COM port";
            // Without an authentication there are no responses, and back() on an empty vector is
            // undefined.
            if (r.authentications) {
                EXPECT_EQ(stack_->responses.back().pin, "8361") << "row " << i;
            }
        } else {
            EXPECT_EQ(worker.Selected(), -1) << "row " << i;
            EXPECT_FALSE(worker.Entry(0).PortName) << "row " << i;
        }
        TearDown();
    }
}

TEST_F(UtilBthTest, NamedPortsAreNotSupported) {
    CUtilBth worker(&disctest::EventLog::Callback, &log_);
    // The refusal is reported within the call: no thread was started, and the single event is
    // there without waiting.
    worker.CreatePort(u"COM3", u"COM3");
    ASSERT_EQ(log_.events().size(), 1u);
    EXPECT_EQ(log_.events()[0].value, kPortNotSupported);
    // Six pairs, highest byte first, each padded to two digits, so 0x0A gives 0A and not A.
    EXPECT_EQ(CUtilBth::MacText(0x0A0B0C0D0E0F), u"0A:0B:0C:0D:0E:0F");
}

} // namespace
