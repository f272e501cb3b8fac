// The SDK route: the monitor with the SDK service program (KbxVqSrv in the foreground in the test's root)
// and the printer emulator behind it. The route is chosen again for every job on an open port; rendered jobs
// reach the printer filtered and captured as sent; a job deleted while its write waits for a printer that
// takes nothing is cancelled within about half a second; a service that stops mid-job fails the job.

#include "MonitorSetup.h"

#include "driver/langmon/Job.h"

#include "SdkServiceRun.h"
#include "TempRoot.h"
#include "platform/paths/KnownFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;
using lmtest::Bytes;
using lmtest::MonitorPort;

using lmtest::contains;
using lmtest::othersCanLock;
using lmtest::StalledPrinter;

class SdkRoute : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(root_.path().c_str(), 0755);
        ASSERT_TRUE(printer_.listening());
        port_ = lmtest::tcpPort(printer_.address(), 9100);
        lmtest::addPrinter(port_);
    }
    void startService() {
        service_ = std::make_unique<kbxtest::SdkServiceRun>(root_.path());
        ASSERT_EQ(service_->failure(), "");
    }

    kbxtest::TempRoot root_;
    lmtest::Emulator printer_{root_.path() / "labels"};
    platform::PortInfo port_;
    std::unique_ptr<kbxtest::SdkServiceRun> service_;
};

TEST_F(SdkRoute, TheRouteIsChosenForEveryJobAndTheServiceCarriesTheJobOnceItRuns) {
    MonitorPort port(port_.portName);
    ASSERT_TRUE(port.opened());
    const Bytes first = {'f', 'i', 'r', 's', 't'};
    ASSERT_TRUE(port.start(lmtest::addJob(u"RAW")));
    ASSERT_TRUE(port.write({first}));
    ASSERT_TRUE(port.end());
    EXPECT_EQ(printer_.waitForBytes(first.size()), first) << "the service is stopped: straight to the port";

    startService();
    const Bytes second = {'s', 'e', 'c', 'o', 'n', 'd'};
    const DWORD id = lmtest::addJob(u"RAW");
    ASSERT_TRUE(port.start(id)) << GetLastError();
    ASSERT_TRUE(port.write({second}));
    ASSERT_TRUE(port.end()) << GetLastError();
    EXPECT_TRUE(lmtest::job(id).sentToPrinter);
    EXPECT_TRUE(lmtest::job(id).lastPageEjected);
    const Bytes got = printer_.waitForBytes(first.size() + second.size());
    EXPECT_TRUE(contains(got, second));
}

TEST_F(SdkRoute, TheJobHoldsThePrinterThroughTheServiceUntilItEnds) {
    startService();
    MonitorPort port(port_.portName);
    const DWORD id = lmtest::addJob(u"RAW");
    ASSERT_TRUE(port.start(id)) << GetLastError();
    ASSERT_TRUE(port.write({{'j', 'o', 'b'}}));
    EXPECT_FALSE(othersCanLock(port_.portName)) << "the job's session holds the lock";
    ASSERT_TRUE(port.end()) << GetLastError();
    EXPECT_TRUE(othersCanLock(port_.portName)) << "the end of the job unlocks and closes";
    EXPECT_TRUE(contains(printer_.waitForBytes(3), {'j', 'o', 'b'}));
}

TEST_F(SdkRoute, RenderedJobsReachThePrinterFilteredAndCapturedAsSent) {
    startService();
    lmtest::setCapture(u"C:\\Capture", 1, 7);
    platform::ManualClock clock;
    clock.local = {2022, 10, 14, 13, 5, 9, 42, 5};
    platform::setClock(&clock);
    MonitorPort port(port_.portName);
    const DWORD id = lmtest::addJob(u"NT EMF 1.008");
    ASSERT_TRUE(port.start(id)) << GetLastError();
    ASSERT_TRUE(port.write(lmtest::kBlocks));
    ASSERT_TRUE(port.end()) << GetLastError();
    platform::setClock(nullptr);
    EXPECT_TRUE(contains(printer_.waitForBytes(lmtest::kFiltered.size()), lmtest::kFiltered));
    EXPECT_EQ(kbxtest::readFileBytes(platform::toNativePath(u"C:\\Capture\\20221014\\1305_09(042).prn")),
              lmtest::kFiltered);
}

// Writes blocks of a long job on a thread of its own; counts the blocks taken.
struct LongJob {
    explicit LongJob(MonitorPort& port) {
        done = std::async(std::launch::async, [&port, this] {
            Bytes block(65536, 'x');
            for (int i = 0; i < 1024; ++i) {
                DWORD written = 0;
                if (!port.fn().pfnWritePort(port.handle(), block.data(), DWORD(block.size()), &written))
                    return GetLastError();
                ++blocks;
            }
            return DWORD(0);
        });
    }
    // True once no block was taken for a while: the write waits for the printer.
    bool waitsForThePrinter() {
        for (int tries = 0; tries < 100; ++tries) {
            const int before = blocks;
            std::this_thread::sleep_for(300ms);
            if (blocks == before && done.wait_for(0s) != std::future_status::ready)
                return true;
        }
        return false;
    }
    std::atomic<int> blocks{0};
    std::future<DWORD> done;
};

class SdkRouteStalled : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(root_.path().c_str(), 0755);
        ASSERT_TRUE(printer_.listening());
        port_ = lmtest::tcpPort(printer_.address(), 9100);
        lmtest::addPrinter(port_);
        service_ = std::make_unique<kbxtest::SdkServiceRun>(root_.path());
        ASSERT_EQ(service_->failure(), "");
    }

    kbxtest::TempRoot root_;
    StalledPrinter printer_;
    platform::PortInfo port_;
    std::unique_ptr<kbxtest::SdkServiceRun> service_;
};

TEST_F(SdkRouteStalled, ADeletedJobsWaitingWriteIsCancelledAndTheRestIsDropped) {
    MonitorPort port(port_.portName);
    const DWORD id = lmtest::addJob(u"RAW");
    ASSERT_TRUE(port.start(id)) << GetLastError();
    LongJob job(port);
    ASSERT_TRUE(job.waitsForThePrinter());
    const auto deleted = std::chrono::steady_clock::now();
    platform::updateJobRecord(id, [](platform::JobInfo& j) { j.status |= platform::JOB_STATUS_DELETING; });
    ASSERT_EQ(job.done.wait_for(10s), std::future_status::ready) << "the write was not cancelled";
    const auto took = std::chrono::steady_clock::now() - deleted;
    EXPECT_LT(took, 3s);
    job.done.get();
    Bytes more(16, 'y');
    DWORD written = 0;
    EXPECT_TRUE(port.fn().pfnWritePort(port.handle(), more.data(), DWORD(more.size()), &written));
    EXPECT_EQ(written, more.size()) << "later writes report all bytes written";
    SetLastError(0);
    EXPECT_FALSE(port.end());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
    EXPECT_TRUE(lmtest::job(id).lastPageEjected);
    EXPECT_TRUE(othersCanLock(port_.portName)) << "the cancelled job unlocked the printer";
}

TEST_F(SdkRouteStalled, AServiceThatStopsMidJobFailsTheJob) {
    MonitorPort port(port_.portName);
    const DWORD id = lmtest::addJob(u"RAW");
    ASSERT_TRUE(port.start(id)) << GetLastError();
    LongJob job(port);
    ASSERT_TRUE(job.waitsForThePrinter());
    service_->stop();
    ASSERT_EQ(job.done.wait_for(20s), std::future_status::ready) << "the write hangs";
    EXPECT_NE(job.done.get(), 0u) << "the write failed";
    port.end();
    EXPECT_TRUE(lmtest::job(id).lastPageEjected);
}

} // namespace
