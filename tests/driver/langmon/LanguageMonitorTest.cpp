// The monitor as the spooler drives it, with the SDK service stopped so that every job goes to the port
// monitor below: the initialisation checks and the published table, the handle and argument checks, one job
// at a time per port, the filter on rendered jobs only, capture, and the job controls at the job's end and
// when its entry is released.

#include "MonitorSetup.h"

#include "driver/langmon/Job.h"

#include "TempRoot.h"
#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/paths/KnownFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using lmtest::Bytes;
using lmtest::MonitorPort;

TEST(LanguageMonitorInit, TheMonitorNeedsItsSpoolerAndRegistryAndPublishesTheJobFunctions) {
    kbxtest::TempRoot root;
    const fs::path file = platform::suiteDriverFolder() / "3" / platform::moduleFileName("KbxVqLm");
    platform::Module module = platform::Module::load(file, nullptr, true);
    ASSERT_TRUE(module.isLoaded()) << file;
    const auto initialize = module.function<InitializePrintMonitor2Proc>("InitializePrintMonitor2");
    ASSERT_NE(initialize, nullptr);

    MONITORREG reg{};
    int spooler = 0, key = 0;
    struct Case {
        MONITORINIT init;
        bool ok;
    } const cases[] = {
        {{sizeof(MONITORINIT), &spooler, &key, &reg, TRUE, u"here"}, true},
        {{sizeof(MONITORINIT), nullptr, &key, &reg, TRUE, nullptr}, false},
        {{sizeof(MONITORINIT), &spooler, nullptr, &reg, TRUE, nullptr}, false},
        {{sizeof(MONITORINIT), &spooler, &key, nullptr, TRUE, nullptr}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        MONITORINIT init = cases[i].init;
        HANDLE handle = nullptr;
        SetLastError(0);
        const MONITOR2* table = initialize(&init, &handle);
        EXPECT_EQ(table != nullptr, cases[i].ok) << "row " << i;
        if (!cases[i].ok) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << "row " << i;
            continue;
        }
        EXPECT_EQ(handle, &init) << "row " << i;
        EXPECT_EQ(table->cbSize, 176u);
        EXPECT_TRUE(table->pfnOpenPortEx && table->pfnStartDocPort && table->pfnWritePort &&
                    table->pfnReadPort && table->pfnEndDocPort && table->pfnClosePort &&
                    table->pfnGetPrinterDataFromPort && table->pfnShutdown);
        EXPECT_FALSE(table->pfnEnumPorts || table->pfnOpenPort || table->pfnAddPort || table->pfnAddPortEx ||
                     table->pfnConfigurePort || table->pfnDeletePort || table->pfnSetPortTimeOuts ||
                     table->pfnXcvOpenPort || table->pfnXcvDataPort || table->pfnXcvClosePort ||
                     table->pfnSendRecvBidiDataFromPort || table->pfnNotifyUsedPorts ||
                     table->pfnNotifyUnusedPorts);
    }
    HANDLE handle = nullptr;
    SetLastError(0);
    EXPECT_EQ(initialize(nullptr, &handle), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

class DirectRoute : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer_.listening());
        port_ = lmtest::tcpPort(printer_.address(), 9100);
        lmtest::addPrinter(port_);
    }

    kbxtest::TempRoot root_;
    lmtest::Emulator printer_{root_.path() / "labels"};
    platform::PortInfo port_;
};

TEST_F(DirectRoute, HandlesArgumentsAndASecondUseOfAPortAreRefused) {
    MonitorPort port(port_.portName);
    ASSERT_TRUE(port.opened());
    const MONITOR2& fn = port.fn();
    {
        MonitorPort again(port_.portName);
        EXPECT_FALSE(again.opened());
        EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
    }
    int notAPort = 0;
    Bytes data = {'a'};
    DWORD n = 99;
    struct Case {
        const char* what;
        BOOL result;
    } const cases[] = {
        {"write on a handle that is no port", fn.pfnWritePort(&notAPort, data.data(), 1, &n)},
        {"write of 0 bytes", fn.pfnWritePort(port.handle(), data.data(), 0, &n)},
        {"write without a buffer", fn.pfnWritePort(port.handle(), nullptr, 1, &n)},
        {"end on a null handle", fn.pfnEndDocPort(nullptr)},
        {"close on a handle that is no port", fn.pfnClosePort(&notAPort)},
        {"read without a count", fn.pfnReadPort(port.handle(), data.data(), 1, nullptr)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FALSE(cases[i].result) << "row " << i << ": " << cases[i].what;
    SetLastError(0);
    EXPECT_FALSE(fn.pfnWritePort(port.handle(), data.data(), 0, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    const DWORD id = lmtest::addJob(u"RAW");
    std::u16string printer = lmtest::kPrinter;
    EXPECT_FALSE(fn.pfnStartDocPort(port.handle(), printer.data(), id, 2, data.data())) << "level 2";
    EXPECT_FALSE(port.start(id, u"")) << "no printer name";
    EXPECT_FALSE(port.start(id, u"No Such Printer"));
    ASSERT_TRUE(port.start(id)) << GetLastError();
    const DWORD other = lmtest::addJob(u"RAW");
    SetLastError(0);
    EXPECT_FALSE(port.start(other));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
    n = 99;
    EXPECT_TRUE(fn.pfnReadPort(port.handle(), data.data(), 1, &n));
    EXPECT_EQ(n, 0u) << "nothing is read from the printer";
    EXPECT_TRUE(port.write({{'o', 'k'}}));
    EXPECT_TRUE(port.end()) << GetLastError();
    EXPECT_EQ(printer_.waitForBytes(2), (Bytes{'o', 'k'})) << "the first job was not touched";
    EXPECT_FALSE(fn.pfnGetPrinterDataFromPort(port.handle(), 0, nullptr, nullptr, 0, nullptr, 0, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

TEST_F(DirectRoute, RenderedJobsAreFilteredRawOnesNotAndBothAreCapturedAsSent) {
    lmtest::setCapture(u"C:\\Capture", 1, 7);
    platform::ManualClock clock;
    clock.local = {2022, 10, 14, 13, 5, 9, 42, 5};
    platform::setClock(&clock);
    struct Case {
        std::u16string datatype;
        Bytes expected;
    } const cases[] = {
        {u"NT EMF 1.008", lmtest::kFiltered},
        {u"raw", lmtest::kSent},
        {u"RAW", lmtest::kSent},
    };
    MonitorPort port(port_.portName);
    ASSERT_TRUE(port.opened());
    Bytes all;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        clock.local.millisecond = int(i);
        const DWORD id = lmtest::addJob(cases[i].datatype);
        ASSERT_TRUE(port.start(id)) << "row " << i;
        ASSERT_TRUE(port.write(lmtest::kBlocks)) << "row " << i;
        EXPECT_FALSE(lmtest::job(id).sentToPrinter) << "row " << i;
        ASSERT_TRUE(port.end()) << "row " << i;
        EXPECT_TRUE(lmtest::job(id).sentToPrinter) << "row " << i;
        EXPECT_TRUE(lmtest::job(id).lastPageEjected) << "row " << i;
        all.insert(all.end(), cases[i].expected.begin(), cases[i].expected.end());
        EXPECT_EQ(printer_.waitForBytes(all.size()), all) << "row " << i;
        platform::LocalTime start = clock.local;
        EXPECT_EQ(kbxtest::readFileBytes(platform::toNativePath(JobCaptureFile(u"C:\\Capture", start))),
                  cases[i].expected)
            << "row " << i;
    }
    platform::setClock(nullptr);
}

TEST_F(DirectRoute, ADeletedJobIsNotWatchedButTheSpoolerDoesNotTakeItForPrinted) {
    MonitorPort port(port_.portName);
    const DWORD id = lmtest::addJob(u"RAW");
    ASSERT_TRUE(port.start(id));
    ASSERT_TRUE(port.write({{'1'}}));
    platform::updateJobRecord(id, [](platform::JobInfo& j) { j.status |= platform::JOB_STATUS_DELETING; });
    ASSERT_TRUE(port.write({{'2'}})) << "the data goes on to the port monitor";
    SetLastError(0);
    EXPECT_FALSE(port.end());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
    EXPECT_TRUE(lmtest::job(id).lastPageEjected);
}

TEST_F(DirectRoute, ClosingAPortReleasesItsJobsWithTheirLastPageNotice) {
    MonitorPort port(port_.portName);
    const DWORD id = lmtest::addJob(u"RAW");
    ASSERT_TRUE(port.start(id));
    ASSERT_TRUE(port.write({{'x'}}));
    EXPECT_TRUE(port.close());
    EXPECT_TRUE(lmtest::job(id).lastPageEjected);
    EXPECT_FALSE(lmtest::job(id).sentToPrinter);
    MonitorPort reopened(port_.portName);
    EXPECT_TRUE(reopened.opened()) << "the port entry is gone with its close";
}

TEST_F(DirectRoute, AJobWhosePortFailsFailsAndFreesThePort) {
    // A port where nothing listens: the port monitor's document cannot start.
    const platform::PortInfo dead = lmtest::tcpPort(lmtest::freshLoopbackAddress(), 9100);
    lmtest::addPrinter(dead);
    MonitorPort port(dead.portName);
    ASSERT_TRUE(port.opened());
    const DWORD id = lmtest::addJob(u"RAW");
    SetLastError(0);
    EXPECT_FALSE(port.start(id));
    EXPECT_NE(GetLastError(), 0u);
    lmtest::addPrinter(port_);
    MonitorPort good(port_.portName);
    EXPECT_TRUE(good.start(lmtest::addJob(u"RAW"))) << "another port is not held by the failure";
    EXPECT_TRUE(good.end());
    // The failed port is free again for the next job.
    EXPECT_FALSE(port.start(lmtest::addJob(u"RAW")));
    EXPECT_NE(GetLastError(), DWORD(ERROR_BUSY));
}

} // namespace
