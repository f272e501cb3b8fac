// The USB port class against fake printers behind the USB back-end: the printer found by its port number,
// chunked writes, reads in multiples of 64 bytes, the soft reset, the printer unplugged in the middle of a
// job and plugged in again, the idle close.

#include "sdk/service/port/Usb.h"
#include "sdk/service/port/Globals.h"
#include "sdk/service/port/PortClasses.h"

#include "FinishesWithin.h"
#include "TempRoot.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/UsbPortMonitor.h"
#include "platform/usb/UsbPrinter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The state of one printer, shared by the test, the back-end and the devices opened on it, so that
// data and counts outlive a device that the port closes. The mutex guards what changes while a
// port is at work; opens and closes are atomic and can be read without it.
struct FakePrinter {
    std::u16string identity;
    std::mutex m;
    // When false the printer is unplugged: enumeration leaves it out, and opens, transfers and
    // resets fail.
    bool present = true;
    std::vector<DWORD> transfers; // sizes asked per bulk-out transfer
    std::vector<BYTE> received;
    std::vector<BYTE> input;
    // The most bytes one transfer accepts; the default sets no limit in practice. With 1000, a
    // transfer of 4096 succeeds but reports 1000 written, and the port has to send the rest.
    DWORD takePerTransfer = 0xFFFFFFFF;
    std::chrono::milliseconds transferTime{0};
    int resets = 0;
    DWORD readError = ERROR_SUCCESS; // what every read fails with, when set
    // Equal counts of opens and closes mean that no device is open.
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
};

// One object stands for one opening of the printer. Its destructor counts the close, so a close is
// seen when the last shared pointer to it goes.
class FakeDevice : public platform::UsbPrinterDevice {
public:
    explicit FakeDevice(std::shared_ptr<FakePrinter> p) : p_(std::move(p)) { ++p_->opens; }
    ~FakeDevice() override { ++p_->closes; }
    // Sleeps before taking the lock, so the test can unplug the printer during a transfer.
    // Presence is checked after the sleep, and such a transfer fails with nothing written.
    DWORD write(const BYTE* data, DWORD size, DWORD& written, DWORD) override {
        std::this_thread::sleep_for(p_->transferTime);
        std::lock_guard lock(p_->m);
        written = 0;
        if (!p_->present)
            return ERROR_DEVICE_NOT_CONNECTED;
        // Records the size asked for, even if takePerTransfer then cuts it short.
        p_->transfers.push_back(size);
        written = std::min(size, p_->takePerTransfer);
        p_->received.insert(p_->received.end(), data, data + written);
        return ERROR_SUCCESS;
    }
    // An unplugged printer comes before a set readError, and that before waiting input. With no
    // input it is a success with got at 0, after a wait of at most 20 ms.
    DWORD read(BYTE* buffer, DWORD size, DWORD& got, DWORD timeoutMs) override {
        got = 0;
        {
            std::lock_guard lock(p_->m);
            if (!p_->present)
                return ERROR_DEVICE_NOT_CONNECTED;
            if (p_->readError != ERROR_SUCCESS)
                return p_->readError;
            if (!p_->input.empty()) {
                got = std::min<DWORD>(size, DWORD(p_->input.size()));
                std::copy(p_->input.begin(), p_->input.begin() + got, buffer);
                p_->input.erase(p_->input.begin(), p_->input.begin() + got);
                return ERROR_SUCCESS;
            }
        }
        // The lock is released by now, so a waiting read doesn't keep writes or the test out.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<DWORD>(timeoutMs, 20)));
        return ERROR_SUCCESS;
    }
    DWORD softReset(DWORD) override {
        std::lock_guard lock(p_->m);
        if (!p_->present)
            return ERROR_DEVICE_NOT_CONNECTED;
        ++p_->resets;
        return ERROR_SUCCESS;
    }

private:
    std::shared_ptr<FakePrinter> p_;
};

class FakeBackend : public platform::UsbBackend {
public:
    explicit FakeBackend(std::vector<std::shared_ptr<FakePrinter>> printers)
        : printers_(std::move(printers)) {}
    // Lists the plugged-in printers in the order they were given to the constructor.
    DWORD enumerate(std::vector<platform::UsbPrinterInfo>& out) override {
        out.clear();
        for (const auto& p : printers_) {
            std::lock_guard lock(p->m);
            if (p->present)
                out.push_back({p->identity, {}, {}});
        }
        return ERROR_SUCCESS;
    }
    // Each successful open makes a new device. An unknown identity and an unplugged printer give
    // the same error.
    DWORD open(const std::u16string& identity, std::shared_ptr<platform::UsbPrinterDevice>& out) override {
        for (const auto& p : printers_) {
            std::lock_guard lock(p->m);
            if (p->identity == identity && p->present) {
                out = std::make_shared<FakeDevice>(p);
                return ERROR_SUCCESS;
            }
        }
        return ERROR_DEVICE_NOT_CONNECTED;
    }

private:
    std::vector<std::shared_ptr<FakePrinter>> printers_;
};

class UsbPort : public ::testing::Test {
protected:
    void SetUp() override {
        first_->identity = u"VID_1234&PID_0001#1-2";
        second_->identity = u"VID_1234&PID_0002#1-3";
        platform::setUsbBackend(std::make_unique<FakeBackend>(std::vector{first_, second_}));
        RegisterPortClasses();
    }
    // Ports are ended while the back-end is still set. One test has already ended them itself, so
    // a second call has to be harmless.
    void TearDown() override {
        pfnTerminatePorts();
        platform::setUsbBackend(nullptr);
    }

    kbxtest::TempRoot root_;
    std::shared_ptr<FakePrinter> first_ = std::make_shared<FakePrinter>();
    std::shared_ptr<FakePrinter> second_ = std::make_shared<FakePrinter>();
};

TEST_F(UsbPort, PrintersGetPortNumbersAndWritesGoOutInChunks) {
    // Numbers follow the order of first asking. Asking again for the first printer gives 1, not 3,
    // and number 2 is the port opened below as USB002.
    EXPECT_EQ(platform::usbPortNumber(first_->identity), 1u);
    EXPECT_EQ(platform::usbPortNumber(second_->identity), 2u);
    EXPECT_EQ(platform::usbPortNumber(first_->identity), 1u) << "kept for good";

    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"USB002", &h), ERROR_SUCCESS);
    PortInfo info;
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.dwStatus, 0u) << "online";
    std::vector<BYTE> job(10000);
    for (std::size_t i = 0; i < job.size(); ++i)
        job[i] = BYTE(i);
    DWORD written = 0;
    ASSERT_EQ(pfnWritePort(h, job.data(), DWORD(job.size()), &written, 2000), ERROR_SUCCESS);
    EXPECT_EQ(written, job.size());
    // 10000 bytes go out as two full chunks of 4096 and a remainder of 1808.
    EXPECT_EQ(second_->transfers, (std::vector<DWORD>{4096, 4096, 1808}));
    EXPECT_EQ(second_->received, job);
    EXPECT_TRUE(first_->received.empty()) << "USB001 is the other printer";

    {
        std::lock_guard lock(second_->m);
        second_->input.assign(100, 0x5A);
    }
    BYTE buffer[65535];
    DWORD got = 0;
    ASSERT_EQ(pfnReadPort(h, buffer, sizeof buffer, &got), ERROR_SUCCESS);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(pfnResetPort(h), ERROR_SUCCESS);
    EXPECT_EQ(second_->resets, 1);

    // Left idle, the device is closed within 600 ms.
    const int closes = second_->closes;
    // Leaves 100 ms beyond the idle limit for the close to happen.
    std::this_thread::sleep_for(700ms);
    EXPECT_GT(second_->closes.load(), closes);
    EXPECT_EQ(second_->opens.load(), second_->closes.load());
}

TEST_F(UsbPort, APortAsleepWakesOnceAndIsTornDownWithoutWaitingForItsWake) {
    platform::usbPortNumber(first_->identity);
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"USB001", &h), ERROR_SUCCESS);
    // 1 puts the ports to sleep and 0 wakes them. The second wake and the last sleep repeat the
    // state already reached and must neither fail nor block; the time limit turns a hang into a
    // test failure.
    kbxtest::finishWithin(5000ms, "a sleep, a wake and two sleeps", [] {
        pfnPowerManagement(1);
        pfnPowerManagement(0);
        pfnPowerManagement(0);
        pfnPowerManagement(1);
        pfnPowerManagement(1);
    });
    EXPECT_EQ(first_->opens.load(), first_->closes.load()) << "asleep, the device is closed";
    kbxtest::finishWithin(5000ms, "the teardown of a sleeping port", [] { pfnTerminatePorts(); });
}

TEST_F(UsbPort, ReadsComeInMultiplesOf64Bytes) {
    // Called for its effect: it assigns USB001 to the printer, and Init accepts only ports that
    // exist.
    platform::usbPortNumber(first_->identity);
    CUsb usb(u"USB001", 0);
    ASSERT_TRUE(usb.Init());
    ASSERT_TRUE(usb.Open());
    {
        std::lock_guard lock(first_->m);
        first_->input.assign(100, 1);
    }
    BYTE buffer[100];
    DWORD got = 7;
    // 63 rounds down to no whole block of 64, so the read is refused and the 100 waiting bytes
    // stay for the next one.
    EXPECT_FALSE(usb.Read(buffer, 63, &got));
    EXPECT_EQ(GetLastPortError(), ERROR_INSUFFICIENT_BUFFER);
    // A size of 100 rounds down to 64, which leaves 36 bytes for the following read.
    EXPECT_TRUE(usb.Read(buffer, 100, &got));
    EXPECT_EQ(got, 64u);
    EXPECT_TRUE(usb.Read(buffer, 100, &got));
    EXPECT_EQ(got, 36u);
    SetLastPortError(99);
    EXPECT_TRUE(usb.Read(buffer, 100, &got)) << "nothing within the wait is an empty read";
    EXPECT_EQ(got, 0u);

    CUsb unknown(u"USB050", 0);
    EXPECT_FALSE(unknown.Init()) << "not one of the system's ports";
    EXPECT_EQ(GetLastPortError(), ERROR_FILE_NOT_FOUND);
    CUsb wrongCase(u"usb001", 0);
    EXPECT_FALSE(wrongCase.Init()) << "the port list compares with case";
}

TEST_F(UsbPort, AFailedReadClosesTheDeviceOnlyWhenTheDeviceWentAway) {
    platform::usbPortNumber(first_->identity);
    CUsb usb(u"USB001", 0);
    ASSERT_TRUE(usb.Init());
    // What the device's read fails with, what the port reports for it, and whether the port closes
    // the device. The first three errors count as a device that went away; the last two leave it
    // open.
    struct Row {
        DWORD deviceError;
        DWORD portError;
        bool closed;
    } const rows[] = {
        {ERROR_NOT_READY, ERROR_DEVICE_NOT_CONNECTED, true},
        {ERROR_GEN_FAILURE, ERROR_DEVICE_NOT_CONNECTED, true},
        {ERROR_OPERATION_ABORTED, ERROR_DEVICE_NOT_CONNECTED, true},
        {ERROR_ACCESS_DENIED, 1235, false},
        {ERROR_NOT_ENOUGH_MEMORY, 1235, false},
    };
    for (const Row& row : rows) {
        // Needed again after a row that closed the device. After the row with ERROR_ACCESS_DENIED
        // it is still open, and Open has to succeed on it all the same.
        ASSERT_TRUE(usb.Open());
        const int closesBefore = first_->closes.load();
        first_->readError = row.deviceError;
        BYTE buffer[64];
        // Not zero beforehand, so the check below shows that a failed read clears it.
        DWORD got = 7;
        EXPECT_FALSE(usb.Read(buffer, sizeof buffer, &got)) << row.deviceError;
        EXPECT_EQ(got, 0u) << row.deviceError;
        EXPECT_EQ(GetLastPortError(), row.portError) << row.deviceError;
        EXPECT_EQ(first_->closes.load() > closesBefore, row.closed) << row.deviceError;
        first_->readError = ERROR_SUCCESS;
    }
}

TEST_F(UsbPort, APrinterUnpluggedMidJobFailsTheWriteAndComesBack) {
    platform::usbPortNumber(first_->identity);
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"USB001", &h), ERROR_SUCCESS);
    // At 1000 bytes per transfer of at least 5 ms, the 200000 bytes need 200 transfers and at
    // least a second. Unplugging after 50 ms therefore lands early in the job, after roughly ten
    // transfers.
    first_->takePerTransfer = 1000;
    first_->transferTime = 5ms;
    std::vector<BYTE> job(200000, 0x41);
    std::thread unplug([&] {
        std::this_thread::sleep_for(50ms);
        std::lock_guard lock(first_->m);
        first_->present = false;
    });
    DWORD written = 0;
    // The limit of 5000 ms is well above the second the job needs, so the unplugging ends the
    // write and not the timeout.
    EXPECT_EQ(pfnWritePort(h, job.data(), DWORD(job.size()), &written, 5000), ERROR_DEVICE_NOT_CONNECTED);
    unplug.join();
    // Bytes taken before the unplugging are still reported, though the write as a whole fails.
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, job.size());

    BYTE buffer[65535];
    DWORD got = 0;
    EXPECT_EQ(pfnReadPort(h, buffer, sizeof buffer, &got), ERROR_DEVICE_NOT_CONNECTED);
    PortInfo info;
    // The handle outlives the printer: asking for the status succeeds and the status itself says
    // offline.
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.dwStatus & PORT_STATUS_OFFLINE, PORT_STATUS_OFFLINE);
    EXPECT_EQ(pfnResetPort(h), ERROR_DEVICE_NOT_CONNECTED) << "a reset of an offline printer";

    {
        std::lock_guard lock(first_->m);
        first_->present = true;
        first_->takePerTransfer = 0xFFFFFFFF;
        first_->transferTime = 0ms;
    }
    // Uses the same handle, without another pfnOpenPort. The printer is back under its old
    // identity, so the read finds it again and the offline status is gone afterwards.
    EXPECT_EQ(pfnReadPort(h, buffer, sizeof buffer, &got), ERROR_SUCCESS) << "found again";
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.dwStatus & PORT_STATUS_OFFLINE, 0u);
    const BYTE data[2] = {0x1B, 0x40};
    EXPECT_EQ(pfnWritePort(h, data, 2, &written, 1000), ERROR_SUCCESS);
}

} // namespace
