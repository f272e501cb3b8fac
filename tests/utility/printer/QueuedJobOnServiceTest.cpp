// A print job in the printer's queue holds off the utility's device reads (117) until it ends; the job of a
// process that died mid-document is no job and holds off nothing.

#include "UtilityOnService.h"

#include "CommLib/ErrorCodes.h"

#include "utility/printer/DevInterface.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"

#include "platform/process/Process.h"
#include "platform/spooler/JobRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(UtilityQueuedJobs, AQueuedJobRefusesReadsUntilItsProcessEnds) {
    UtilityOnService env;
    ASSERT_EQ(env.failure(), "");
    SetUsesOwnMessageBoxes(false);
    SetMessageBoxPresenter([](void*, std::u16string_view, UINT) { return 1; });
    {
        CMainApp app;
        ASSERT_EQ(app.Init(env.param(env.model())), 0);
        CDevInterface& dev = *app.devInterface;
        std::uint8_t bytes[4] = {};
        std::uint32_t read = 0;
        auto remainingMemory = [&] { return dev.ReadCmd(u"REMAIN_USER_MEMORY_CAP", bytes, 4, read); };
        ASSERT_EQ(dev.IsExistJobs(), 0);
        ASSERT_EQ(remainingMemory(), 0);

        platform::JobInfo elsewhere;
        elsewhere.printerName = u"Another Printer";
        ASSERT_EQ(platform::addJobRecord(elsewhere), 0u);
        EXPECT_EQ(dev.IsExistJobs(), 0) << "another printer's job";

        const auto flag = env.env().root() / "queued";
        platform::ProcessStart how;
        how.program = std::filesystem::read_symlink("/proc/self/exe");
        how.arguments = {"--queue-job", "Utility VQ", flag.string()};
        platform::Process writer;
        ASSERT_EQ(platform::Process::start(how, writer), ERROR_SUCCESS);
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(flag) && writer.running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(std::filesystem::exists(flag)) << "the other process has its job";

        EXPECT_EQ(dev.IsExistJobs(), 1);
        EXPECT_EQ(remainingMemory(), 117);
        EXPECT_EQ(dev.IsEnablePrintState(), 117);
        std::uint32_t status = 0;
        EXPECT_EQ(dev.GetPrinterAutoStatus(status), 0) << "the status read has no queue check";

        // The writer dies before its document ends: its record is swept and the printer is free again.
        ::kill(writer.pid(), SIGKILL);
        writer.wait(5000);
        EXPECT_EQ(dev.IsExistJobs(), 0);
        EXPECT_EQ(remainingMemory(), 0);
        EXPECT_EQ(platform::jobRecords().size(), 1u) << "only the other printer's record is left";
        platform::deleteJobRecord(elsewhere.jobId);
    }
    SetMessageBoxPresenter(nullptr);
}

} // namespace
