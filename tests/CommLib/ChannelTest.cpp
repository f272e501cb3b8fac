#include "ChannelTestSupport.h"
#include "DebugLog.h"
#include "TempRoot.h"

#include "tests/platform/kernel/ChildProcess.h"

#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/kernel/KernelObjects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace kbxtest;
using namespace platform;

namespace {

// The SDK service's part: the channel's objects exist while the fixture lives. Label services that the
// tests started are told to end, and waited for, before the root goes.
class Channel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CProcessCtrl::CreateInstanceBoss(kLabelServiceBaseName), ERROR_SUCCESS);
        ASSERT_EQ(CSharedMem::CreateInstanceBoss(kLabelServiceBaseName, kShmDataSize, creator),
                  ERROR_SUCCESS);
        start.program = utf8ToUtf16((builtBinFolder() / "commlib_test_helper").string());
        start.commandLine = u"server echo";
    }
    void TearDown() override {
        KernelHandle exitEvent, exec;
        createEvent(kLabelServiceExitEventName, true, false, exitEvent);
        setEvent(exitEvent);
        if (openMutex(u"Global\\KbxVqKxm_Exe", exec) == ERROR_SUCCESS) {
            const DWORD w = waitForSingleObject(exec, 10000);
            EXPECT_TRUE(w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) << "a label service did not end";
            releaseMutex(exec);
        }
        creator.reset();
        CProcessCtrl::DestroyBoss();
    }

    std::unique_ptr<CSharedMem> client(CProcessCtrl* ctrl) {
        std::unique_ptr<CSharedMem> shm;
        EXPECT_EQ(CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, ctrl, shm), ERROR_SUCCESS);
        return shm;
    }

    std::unique_ptr<CProcessCtrl> launcher() {
        std::unique_ptr<CProcessCtrl> ctrl;
        EXPECT_EQ(CProcessCtrl::CreateInstance(kLabelServiceBaseName, startServer, std::uintptr_t(&start),
                                               10000, ctrl),
                  ERROR_SUCCESS);
        return ctrl;
    }

    std::vector<std::string> serverStarts() const {
        std::ifstream in(root.path() / "server-starts.txt");
        std::vector<std::string> pids;
        for (std::string line; std::getline(in, line);)
            pids.push_back(line);
        return pids;
    }

    TempRoot root;
    std::unique_ptr<CSharedMem> creator;
    ServerStart start;
};

TEST_F(Channel, HeaderIsWrittenFieldByFieldLittleEndian) {
    SharedMemHeader h{1, 0x500000, ShmStateRequest};
    BYTE stored[12] = {};
    h.write(stored);
    const std::vector<unsigned char> expected = {
        0x01, 0x00, 0x00, 0x00, // version 1
        0x00, 0x00, 0x50, 0x00, // data area 0x500000
        0x55, 0xAA, 0x00, 0xFF, // ShmStateRequest 0xFF00AA55
    };
    EXPECT_EQ(firstDifference(expected, std::vector<unsigned char>(stored, stored + 12)), "");
    const SharedMemHeader back = SharedMemHeader::read(stored);
    EXPECT_EQ(back.dwState, ShmStateRequest);
    EXPECT_EQ(back.dwDataSize, 0x500000u);
    auto shm = client(nullptr);
    ASSERT_TRUE(shm);
    EXPECT_EQ(shm->Header().dwVersion, 1u) << "the creator wrote the header";
    EXPECT_EQ(shm->Header().dwState, ShmStateIdle);
}

// The first request starts the label service and waits for its readiness; the next finds it running.
TEST_F(Channel, HandShakeStartsOneServiceAndServesRequests) {
    auto ctrl = launcher();
    ASSERT_TRUE(ctrl);
    ASSERT_EQ(ctrl->LauncherChkExec(), ERROR_SUCCESS);
    EXPECT_EQ(start.starts.load(), 1);
    auto shm = client(ctrl.get());
    ASSERT_TRUE(shm);

    BYTE* area = nullptr;
    ASSERT_EQ(shm->WaitForLockSharedMem(5000, &area), ERROR_SUCCESS);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(shm->Header().dwState, ShmStateLocked);
    putText(area, "first");
    ASSERT_EQ(shm->RequestToSrv(), ERROR_SUCCESS);
    ASSERT_EQ(shm->WaitForSrvResponse(5000, &area), ERROR_SUCCESS);
    const auto pids = serverStarts();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(getText(area), "ECHO:first:" + pids[0]);
    EXPECT_EQ(shm->Header().dwState, ShmStateIdle) << "the client's wait leaves Idle";
    EXPECT_EQ(shm->UnlockSharedMem(), ERROR_SUCCESS);

    std::string reply;
    EXPECT_EQ(sendRequest(*shm, "second", reply), ERROR_SUCCESS);
    EXPECT_EQ(reply, "ECHO:second:" + pids[0]);
    EXPECT_EQ(start.starts.load(), 1) << "a running service is not started again";
    EXPECT_EQ(serverStarts().size(), 1u);
}

// The service's server thread says, before each wait for a request, what it waits for and how long.
TEST_F(Channel, TheServerThreadLogsEachWaitForARequest) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP() << "the log took its folder before this test (ctest runs it in a process of its own)";
    auto ctrl = launcher();
    ASSERT_TRUE(ctrl);
    ASSERT_EQ(ctrl->LauncherChkExec(), ERROR_SUCCESS);
    auto shm = client(ctrl.get());
    ASSERT_TRUE(shm);
    std::string reply;
    ASSERT_EQ(sendRequest(*shm, "one", reply), ERROR_SUCCESS);
    const std::string wanted = "Before WaitForMultipleObjects [nHandles:2] timeout:-1";
    std::string lines;
    // The line of the wait after the request is written once the reply has gone: a short look suffices.
    for (int i = 0; i < 200 && lines.find(wanted) == std::string::npos; ++i) {
        lines += log.taken();
        if (lines.find(wanted) == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(lines.find(wanted), std::string::npos) << lines;
    EXPECT_NE(lines.find("Before WaitForMultipleObjects [m_hWritingMtx]"), std::string::npos) << lines;
}

// Client and service both in processes of their own, two clients at once: one service serves both.
TEST_F(Channel, TwoClientProcessesShareOneService) {
    auto a = ChildProcess::start("commlib_test_helper", {"client", "from-a"});
    auto b = ChildProcess::start("commlib_test_helper", {"client", "from-b"});
    ASSERT_TRUE(a.started() && b.started());
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
    EXPECT_EQ(serverStarts().size(), 1u) << "the launch mutex lets only one launcher start the service";
}

TEST_F(Channel, SecondServiceCopyIsRefused) {
    auto ctrl = launcher();
    ASSERT_EQ(ctrl->LauncherChkExec(), ERROR_SUCCESS);
    auto second = ChildProcess::start("commlib_test_helper", {"server", "echo"});
    EXPECT_EQ(second.wait(), int(CProcessCtrl::kAnotherCopyRuns));
    auto shm = client(ctrl.get());
    std::string reply;
    EXPECT_EQ(sendRequest(*shm, "still", reply), ERROR_SUCCESS) << "the running copy is left alone";
    EXPECT_EQ(serverStarts().size(), 1u);
}

// The service is killed while it holds the write mutex: the client learns it at once (63), the service is
// started again, and the next request is served by the new copy.
TEST_F(Channel, ServiceThatDiesMidRequest) {
    start.commandLine = u"server die-once";
    auto ctrl = launcher();
    auto shm = client(ctrl.get());
    ASSERT_TRUE(shm);
    BYTE* area = nullptr;
    ASSERT_EQ(shm->WaitForLockSharedMem(10000, &area), ERROR_SUCCESS);
    putText(area, "doomed");
    ASSERT_EQ(shm->RequestToSrv(), ERROR_SUCCESS);
    SetLastError(12345);
    EXPECT_EQ(shm->WaitForSrvResponse(10000, &area), CSharedMem::kServerEnded);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the restart's result";
    EXPECT_EQ(area, nullptr);
    EXPECT_EQ(shm->Header().dwState, ShmStateIdle);
    EXPECT_EQ(shm->UnlockSharedMem(), ERROR_SUCCESS);
    EXPECT_EQ(start.starts.load(), 2) << "started again for the next request";
    std::string reply;
    EXPECT_EQ(sendRequest(*shm, "again", reply, 10000), ERROR_SUCCESS);
    const auto pids = serverStarts();
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_EQ(reply, "ECHO:again:" + pids[1]);
}

TEST_F(Channel, ReplyEventWithoutReplyStateFails) {
    auto shm = client(nullptr);
    BYTE* area = nullptr;
    ASSERT_EQ(shm->WaitForLockSharedMem(1000, &area), ERROR_SUCCESS);
    ASSERT_EQ(shm->RequestToSrv(), ERROR_SUCCESS);
    // A server that signals without having written its reply: the state is left at Processing.
    KernelHandle mapping, reply;
    ASSERT_EQ(openFileMapping(u"Global\\KbxVqKxm_ShmMem", mapping), ERROR_SUCCESS);
    MappedView view;
    ASSERT_EQ(mapViewOfFile(mapping, 12, view), ERROR_SUCCESS);
    SharedMemHeader{1, kShmDataSize, ShmStateProcessing}.write(view.data());
    ASSERT_EQ(openEvent(u"Global\\KbxVqKxm_ShmSrv", reply), ERROR_SUCCESS);
    setEvent(reply);
    EXPECT_EQ(shm->WaitForSrvResponse(1000, &area), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), CSharedMem::kBadHeader);
    EXPECT_EQ(area, nullptr);
    EXPECT_EQ(shm->UnlockSharedMem(), ERROR_SUCCESS);
}

TEST_F(Channel, TimeOuts) {
    auto owner = client(nullptr);
    auto other = client(nullptr);
    BYTE* area = nullptr;
    ASSERT_EQ(owner->WaitForLockSharedMem(1000, &area), ERROR_SUCCESS);
    DWORD lockResult = 0;
    std::thread([&] {
        BYTE* a = nullptr;
        lockResult = other->WaitForLockSharedMem(0, &a);
    }).join();
    EXPECT_EQ(lockResult, WAIT_TIMEOUT) << "rule: lock time-out 0 while another client owns the channel";
    ASSERT_EQ(owner->RequestToSrv(), ERROR_SUCCESS);
    EXPECT_EQ(owner->WaitForSrvResponse(50, &area), WAIT_TIMEOUT) << "no server";
    EXPECT_EQ(owner->UnlockSharedMem(), ERROR_SUCCESS);
    std::thread([&] {
        BYTE* a = nullptr;
        lockResult = other->WaitForLockSharedMem(1000, &a);
        other->UnlockSharedMem();
    }).join();
    EXPECT_EQ(lockResult, ERROR_SUCCESS);
}

// A client that gives up before sending keeps nobody out.
TEST_F(Channel, UnlockWithoutRequestFreesTheChannel) {
    auto first = client(nullptr);
    auto second = client(nullptr);
    BYTE* area = nullptr;
    ASSERT_EQ(first->WaitForLockSharedMem(1000, &area), ERROR_SUCCESS);
    EXPECT_EQ(first->UnlockSharedMem(), ERROR_SUCCESS);
    DWORD lockResult = 0;
    std::thread([&] {
        BYTE* a = nullptr;
        lockResult = second->WaitForLockSharedMem(1000, &a);
        second->UnlockSharedMem();
    }).join();
    EXPECT_EQ(lockResult, ERROR_SUCCESS);
}

TEST_F(Channel, HeaderOfAnotherVersionIsRefused) {
    KernelHandle mapping;
    ASSERT_EQ(openFileMapping(u"Global\\KbxVqKxm_ShmMem", mapping), ERROR_SUCCESS);
    MappedView view;
    ASSERT_EQ(mapViewOfFile(mapping, 12, view), ERROR_SUCCESS);
    view.data()[0] = 2;
    std::unique_ptr<CSharedMem> shm;
    EXPECT_EQ(CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, nullptr, shm),
              CSharedMem::kBadHeader);
    EXPECT_FALSE(shm);
}

TEST_F(Channel, RoleMisuse) {
    auto shm = client(nullptr);
    EXPECT_EQ(shm->ResponseToClt(), CSharedMem::kWrongRole);
    BYTE* area = nullptr;
    EXPECT_EQ(creator->WaitForLockSharedMem(0, &area), CSharedMem::kWrongRole);
    EXPECT_EQ(GetLastError(), CSharedMem::kNoCallback);
    std::unique_ptr<CProcessCtrl> launchee;
    ASSERT_EQ(CProcessCtrl::CreateInstance(kLabelServiceBaseName, launchee), ERROR_SUCCESS);
    EXPECT_EQ(launchee->LauncherChkExec(), CProcessCtrl::kWrongRole);
}

TEST_F(Channel, ObjectsBelongToTheCreatingUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    auto other = ChildProcess::start("commlib_test_helper", {"client-as", "65534"});
    EXPECT_EQ(other.wait(), int(ERROR_ACCESS_DENIED));
}

TEST(ChannelWithoutCreator, NothingCanBeOpened) {
    TempRoot root;
    std::unique_ptr<CSharedMem> shm;
    EXPECT_EQ(CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, nullptr, shm),
              ERROR_FILE_NOT_FOUND);
    ServerStart start;
    std::unique_ptr<CProcessCtrl> ctrl;
    ASSERT_EQ(
        CProcessCtrl::CreateInstance(kLabelServiceBaseName, startServer, std::uintptr_t(&start), 100, ctrl),
        ERROR_SUCCESS);
    EXPECT_EQ(ctrl->LauncherChkExec(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(start.starts.load(), 0);
    std::unique_ptr<CProcessCtrl> launchee;
    ASSERT_EQ(CProcessCtrl::CreateInstance(kLabelServiceBaseName, launchee), ERROR_SUCCESS);
    EXPECT_EQ(launchee->LauncheeBeforeInit(), ERROR_FILE_NOT_FOUND);
}

TEST(ChannelRecords, CheckWrittenHeaderTakesTheHeadOnce) {
    std::vector<BYTE> area(1024, 0xEE);
    LabelRequestHeader head;
    area[0] = 0;
    area[1] = area[2] = area[3] = 0;
    EXPECT_EQ(CheckWrittenHeader(area.data(), &head), 0) << "rule: written flag 0";
    area[0] = 1;
    EXPECT_EQ(CheckWrittenHeader(area.data(), &head), 1);
    EXPECT_EQ(head.dwWritten, 1u);
    EXPECT_EQ(head.szPrinterName[263], 0xEEEE) << "all 544 bytes are taken";
    EXPECT_EQ(area[0], 0) << "the flag in the data area is cleared";
    EXPECT_EQ(CheckWrittenHeader(area.data(), &head), 0);
    EXPECT_EQ(CheckWrittenHeader(nullptr, &head), 0);
}

TEST(ChannelRecords, TimeLeftOfARequestBudget) {
    platform::ManualClock clock;
    clock.tick = 1000;
    platform::setClock(&clock);
    struct Row {
        std::uint64_t now;
        DWORD budget;
        DWORD left;
    };
    // The lock takes its part of the budget, the reply wait gets what is left (calling order of the client).
    const Row rows[] = {
        {1000, 5000, 5000}, {3500, 5000, 2500}, {6000, 5000, 0}, {9000, 5000, 0}, {9000, INFINITE, INFINITE}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        clock.tick = rows[i].now;
        EXPECT_EQ(ChannelTimeLeft(1000, rows[i].budget), rows[i].left) << "row " << i;
    }
    platform::setClock(nullptr);
}

TEST(ChannelProcesses, ExecuteProcessReportsAMissingProgram) {
    TempRoot root;
    EXPECT_EQ(ExecuteProcess(u"/nonexistent/KbxVqKxm.exe", u"", 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ExecuteProcess(nullptr, u"", 0), ERROR_INVALID_PARAMETER);
}

} // namespace
