// The port layer with a fake device behind the device interface: handles and port kinds, the gates, the
// write thread's counts and time-outs, cancel, lock, the delayed close, and the error narrowing.

#include "sdk/service/port/Globals.h"

#include "DebugLog.h"
#include "TempRoot.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A device that takes at most `capacity` bytes and then blocks, reads what the test queued, and counts its
// opens and closes.
class FakePort : public CCommon {
public:
    FakePort(std::u16string name, DWORD mode) : CCommon(std::move(name), mode) {}
    ~FakePort() override { StopThreads(); }

    BOOL Close() override {
        open_ = false;
        ++closes;
        return TRUE;
    }
    BOOL Write() override {
        {
            std::lock_guard lock(csObject);
            writers.insert(std::this_thread::get_id());
        }
        const BYTE* data = nullptr;
        DWORD size = 0;
        {
            std::lock_guard lock(csObject);
            data = pWriteData;
            size = dwWriteSize;
        }
        DWORD done = 0;
        while (done < size) {
            {
                std::lock_guard lock(csObject);
                if (bCancelWrite) {
                    dwWriteError = ERROR_CANCELLED;
                    return FALSE;
                }
                if (bWriteTimeout) {
                    dwWriteError = ERROR_TIMEOUT;
                    return FALSE;
                }
            }
            if (taken.size() >= capacity) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            const DWORD n = std::min<DWORD>({100, size - done, DWORD(capacity - taken.size())});
            taken.insert(taken.end(), data + done, data + done + n);
            done += n;
            std::lock_guard lock(csObject);
            dwWritten += n;
        }
        return TRUE;
    }
    BOOL Init() override { return TRUE; }
    BOOL Disconnect() override { return TRUE; }
    BOOL Open() override {
        ++opens;
        open_ = true;
        SetStatusBits(PORT_STATUS_OFFLINE, false);
        return TRUE;
    }
    BOOL Read(BYTE* buffer, DWORD size, DWORD* read) override {
        *read = 0;
        if (readError) {
            SetLastPortError(readError);
            return FALSE;
        }
        const DWORD n = std::min<DWORD>(size, DWORD(input.size()));
        std::copy_n(input.begin(), n, buffer);
        input.erase(input.begin(), input.begin() + n);
        *read = n;
        return TRUE;
    }
    BOOL Reset() override {
        ++resets;
        return TRUE;
    }
    BOOL Cancel() override { return TRUE; }
    DWORD SyncConfig(DWORD, const char16_t*) override { return ERROR_NOT_SUPPORTED; }
    BOOL IsKeepOpen() override { return FALSE; }
    BOOL IsCloseWhenLocked() override { return FALSE; }
    DWORD GetCloseDelay() override { return 300; }
    BOOL PwrMng(BOOL) override { return TRUE; }

    std::atomic<bool> open_{false};
    std::atomic<int> opens{0}, closes{0}, resets{0};
    std::size_t capacity = 1u << 20;
    std::vector<BYTE> taken;
    std::vector<BYTE> input;
    DWORD readError = 0;
    std::set<std::thread::id> writers; // the threads the write jobs ran on
};

FakePort* lastMade = nullptr;

class PortLayer : public ::testing::Test {
protected:
    void SetUp() override {
        SetPortClassFactory(PortKind::Usb, [](const std::u16string& name, DWORD mode) {
            auto p = std::make_unique<FakePort>(name, mode);
            lastMade = p.get();
            return p;
        });
    }
    void TearDown() override {
        pfnTerminatePorts();
        SetPortClassFactory(PortKind::Usb, nullptr);
        lastMade = nullptr;
    }
    kbxtest::TempRoot root_;
};

} // namespace

TEST_F(PortLayer, HandlesPortKindsAndTheOpenedGate) {
    PortHandle h = 0, again = 0;
    ASSERT_EQ(pfnOpenPort(0x200, u"usb001", &h), ERROR_SUCCESS);
    EXPECT_NE(h, 0u);
    FakePort* fake = lastMade;
    EXPECT_EQ(fake->opens.load(), 1);
    EXPECT_EQ(pfnOpenPort(0, u"USB001", &again), ERROR_ALREADY_EXISTS) << "a second open of an open port";
    EXPECT_EQ(again, h) << "the same object, in any case";
    PortInfo info;
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(info.pPortName), u"usb001");
    EXPECT_EQ(info.dwStatus, PORT_STATUS_LAN_READ_WITH_PRINT) << "the option bit, and online after the open";

    PortHandle other = 7;
    EXPECT_EQ(pfnOpenPort(0, u"USB100", &other), ERROR_INVALID_NAME) << "no USB port, no TCP/IP port";
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(pfnOpenPort(0, u"FILE:", &other), ERROR_INVALID_NAME);
    EXPECT_EQ(pfnOpenPort(0, u"", &other), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(pfnOpenPort(0, u"USB002", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(pfnWritePort(0x7777, reinterpret_cast<const BYTE*>("x"), 1, nullptr, 100),
              ERROR_INVALID_HANDLE);

    ASSERT_EQ(pfnClosePort(h), ERROR_SUCCESS);
    BYTE buffer[65535];
    DWORD n = 0;
    EXPECT_EQ(pfnReadPort(h, buffer, sizeof buffer, &n), ERROR_BUSY) << "closed: 170 until opened again";
    EXPECT_EQ(pfnWritePort(h, buffer, 1, &n, 100), ERROR_BUSY);
    EXPECT_EQ(pfnClosePort(h), ERROR_BUSY) << "not open";
    ASSERT_EQ(pfnOpenPort(0, u"USB001", &again), ERROR_SUCCESS);
    EXPECT_EQ(again, h) << "opened again: the same handle";
    fake->input = {1, 2, 3};
    EXPECT_EQ(pfnReadPort(h, buffer, sizeof buffer, &n), ERROR_SUCCESS);
    EXPECT_EQ(n, 3u);
}

TEST_F(PortLayer, WritesReportTheirShortCount) {
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"USB003", &h), ERROR_SUCCESS);
    FakePort* fake = lastMade;
    std::vector<BYTE> data(1000, 0x41);
    DWORD written = 99;
    EXPECT_EQ(pfnWritePort(h, data.data(), 0, &written, 100), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(pfnWritePort(h, data.data(), DWORD(data.size()), &written, 100), ERROR_SUCCESS);
    EXPECT_EQ(written, 1000u);

    // The device takes 300 of the next 1000 bytes and then nothing: a timeout of 50 ms still gives it a
    // second, and the count tells what went.
    fake->capacity = fake->taken.size() + 300;
    const auto start = Clock::now();
    EXPECT_EQ(pfnWritePort(h, data.data(), DWORD(data.size()), &written, 50), ERROR_SUCCESS);
    const auto spent = Clock::now() - start;
    EXPECT_EQ(written, 300u);
    EXPECT_GE(spent, 950ms);
    EXPECT_LT(spent, 3s);
    EXPECT_EQ(pfnWritePort(h, data.data(), DWORD(data.size()), nullptr, 50), ERROR_TIMEOUT)
        << "without a count a short write is a time-out";
}

TEST_F(PortLayer, CancelReleasesABlockedWriteAndResetWaitsForIt) {
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"USB004", &h), ERROR_SUCCESS);
    FakePort* fake = lastMade;
    fake->capacity = 200;
    std::vector<BYTE> data(1000, 0x42);
    DWORD written = 0, result = 0;
    std::thread writer([&] { result = pfnWritePort(h, data.data(), DWORD(data.size()), &written, 10000); });
    std::this_thread::sleep_for(100ms);
    const auto start = Clock::now();
    EXPECT_EQ(pfnCancelPort(h), ERROR_SUCCESS);
    writer.join();
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(result, ERROR_CANCELLED);
    EXPECT_EQ(written, 200u) << "what went before the cancel";

    fake->capacity = 1u << 20;
    EXPECT_EQ(pfnResetPort(h), ERROR_SUCCESS);
    EXPECT_EQ(fake->resets.load(), 1);
    EXPECT_EQ(pfnWritePort(h, data.data(), DWORD(data.size()), &written, 1000), ERROR_SUCCESS)
        << "a write after the cancel goes through";
    EXPECT_EQ(written, 1000u);
    EXPECT_EQ(pfnWritePort(h, data.data(), DWORD(data.size()), &written, 1000), ERROR_SUCCESS);
    std::lock_guard lock(fake->csObject);
    EXPECT_EQ(fake->writers.size(), 1u) << "one writer of the port ran every job, cancelled or not";
    EXPECT_EQ(fake->writers.count(std::this_thread::get_id()), 0u);
}

TEST_F(PortLayer, LockAndTheDelayedClose) {
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"USB005", &h), ERROR_SUCCESS);
    FakePort* fake = lastMade;
    EXPECT_EQ(pfnUnlockPort(h), ERROR_BUSY) << "not locked";
    ASSERT_EQ(pfnLockPort(h), ERROR_SUCCESS);
    EXPECT_EQ(pfnLockPort(h), ERROR_BUSY) << "already locked";

    // Locked, and the class may not close a locked port: the device stays open past its idle time.
    BYTE b[1] = {0x41};
    DWORD n = 0;
    ASSERT_EQ(pfnWritePort(h, b, 1, &n, 1000), ERROR_SUCCESS);
    std::this_thread::sleep_for(800ms);
    EXPECT_TRUE(fake->open_.load());

    ASSERT_EQ(pfnUnlockPort(h), ERROR_SUCCESS);
    const auto start = Clock::now();
    while (fake->open_.load() && Clock::now() - start < 3s)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(fake->open_.load()) << "idle for more than its close delay after the unlock";
    EXPECT_GE(Clock::now() - start, 250ms);
}

TEST_F(PortLayer, ReadErrorsThatCloseThePortAndThoseThatDoNot) {
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"USB006", &h), ERROR_SUCCESS);
    FakePort* fake = lastMade;
    BYTE buffer[65535];
    DWORD n = 0;
    fake->readError = ERROR_TIMEOUT;
    EXPECT_EQ(pfnReadPort(h, buffer, sizeof buffer, &n), ERROR_TIMEOUT);
    EXPECT_TRUE(fake->hOpenRequested);
    fake->readError = ERROR_GEN_FAILURE;
    EXPECT_EQ(pfnReadPort(h, buffer, sizeof buffer, &n), ERROR_INVALID_ACCESS) << "31 narrows to 12";
    EXPECT_FALSE(fake->hOpenRequested) << "a hard read error closes the port for the session";
    EXPECT_EQ(pfnReadPort(h, nullptr, 10, &n), ERROR_INVALID_PARAMETER);
}

TEST(PortLayerErrors, NarrowedToTheCodesTheSessionsKnow) {
    struct Row {
        DWORD in, out;
    };
    static const Row rows[] = {
        {0, 0},       {1, 1606},    {2, 2},       {20, 2},      {22, 2},      {123, 2},        {4, 4},
        {87, 87},     {170, 170},   {6, 1167},    {59, 1235},   {1167, 1167}, {1223, 1223},    {1460, 1460},
        {1200, 3012}, {1797, 1801}, {1801, 1801}, {1803, 1606}, {1804, 87},   {1902, 2},       {3000, 21},
        {3001, 3009}, {3012, 3012}, {5, 12},      {31, 12},     {10061, 12},  {0xFFFFFFFF, 12}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(PMConvertErrorCode(rows[i].in), rows[i].out) << "row " << i << ": " << rows[i].in;
}

TEST(PortLayerKinds, VirtualComPortsFromTheSerialDeviceMap) {
    kbxtest::TempRoot root;
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine,
                                            u"HARDWARE\\DEVICEMAP\\SERIALCOMM", key),
              ERROR_SUCCESS);
    key.setString(u"\\Device\\Serial0", u"COM1");
    key.setString(u"\\Device\\BthModem0", u"COM5");
    struct Row {
        const char16_t* name;
        BOOL isVirtual;
        PortKind kind;
    };
    static const Row rows[] = {{u"COM1", FALSE, PortKind::Com},      {u"COM5:", TRUE, PortKind::Bluetooth},
                               {u"com5", TRUE, PortKind::Bluetooth}, {u"COM7", FALSE, PortKind::Com},
                               {u"USB099", FALSE, PortKind::Usb},    {u"USB100", FALSE, PortKind::None}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(IsVirtualComPort(rows[i].name), rows[i].isVirtual) << "row " << i;
        EXPECT_EQ(ChoosePortKind(rows[i].name), rows[i].kind) << "row " << i;
    }
}

TEST(PortLayerLog, AGateThatStaysTakenPastTheTimeOutIsLogged) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    // Not opened: its function gates are not armed, so a write waits for its gate until its time is up.
    FakePort port(u"LOGGED1", 0);
    EXPECT_EQ(port.TakeGates(CCommon::bit(CCommon::kWriteGate), 30), DWORD(ERROR_TIMEOUT));
    EXPECT_NE(log.taken().find("[LOGGED1] WaitForMultipleObjects time out.[timeout:30]"), std::string::npos);
}
