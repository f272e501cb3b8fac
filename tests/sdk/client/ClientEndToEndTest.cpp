// The library end to end through its entry points: the test SDK server (the service's parts) and the
// printer emulator behind a network port. Open, plain writes and direct I/O, the nested lock, status and
// the status callback, a stale reply skipped by its check code, the server restarted under a connected
// client, and the argument errors of the entry points.

#include "TestSdkServer.h"

#include "sdk/client/KbxVqSdk.h"

#include "DebugLog.h"
#include "TempRoot.h"
#include "platform/service/ServiceHost.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

// Generous: a sanitizer build on a loaded machine moves a large job slowly; a pass returns at once.
template <class F> bool waitFor(F condition, std::chrono::milliseconds limit = 15000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class SdkClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer_.listening());
        port_ = printer_.addNetworkPort(platform::PROTOCOL_LPR_TYPE); // LPR is served as RAW is
        ASSERT_FALSE(port_.empty());
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override {
        for (uint32_t h = 1; h <= 8; ++h)
            KbxVqSdk_Close(h); // what a failed test left open
        server_.stop();
    }
    uint32_t open() {
        uint32_t id = KBXVQSDK_OPEN_PORT_NAME;
        EXPECT_EQ(KbxVqSdk_Open(port_.c_str(), &id), 0u);
        return id;
    }
    bool received(const Bytes& tail) {
        return waitFor([&] {
            const Bytes got = printer_->received();
            return got.size() >= tail.size() && std::equal(tail.begin(), tail.end(), got.end() - tail.size());
        });
    }

    kbxtest::TempRoot root_;
    TestPrinter printer_{root_.path()};
    TestSdkServer server_;
    std::u16string port_;
};

} // namespace

TEST_F(SdkClient, OpenWriteDirectIoLockStatusAndClose) {
    const uint32_t id = open();
    ASSERT_EQ(id, 1u);

    // Direct I/O (the printer answers its commands at the start of a connection): the memory-switch query
    // and its framed reply.
    const Bytes query = {0x12, 0x6C, 0x00};
    Bytes reply(256);
    uint32_t written = 0;
    uint32_t returned = 0;
    ASSERT_EQ(KbxVqSdk_DevIoCtrl(id, u"DIRECT_IO_NASB", query.data(), uint32_t(query.size()), &written,
                                 reply.data(), uint32_t(reply.size()), &returned, 3000),
              0u);
    ASSERT_GE(returned, 82u);
    EXPECT_EQ(reply[0], 0x0E);
    EXPECT_EQ(reply[81], 0x00);
    EXPECT_EQ(printer_->received(), query)
        << "a network port's first read brings the status, so the open switches no automatic status on";
    // Switched on as an application does on a printer whose settings leave it off.
    const Bytes enable = {0x1D, 0x61, 0xFF};
    ASSERT_EQ(KbxVqSdk_DevIoCtrl(id, u"DIRECT_IO", enable.data(), uint32_t(enable.size()), &written,
                                 reply.data(), 8, &returned, 3000),
              0u);

    // A plain write goes to the printer as it stands.
    const Bytes job = {0x1B, 0x40, 'H', 'i', 0x0A};
    ASSERT_EQ(KbxVqSdk_DevIoCtrl(id, nullptr, job.data(), uint32_t(job.size()), &written, nullptr, 0, nullptr,
                                 5000),
              0u);
    EXPECT_EQ(written, job.size());
    EXPECT_TRUE(received(job));

    // The nested lock: one request 6 and one request 7 however often the caller locks.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_SET_LOCK", nullptr, 0, nullptr, nullptr, 0, nullptr, 3000), 0u)
            << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_CLR_LOCK", nullptr, 0, nullptr, nullptr, 0, nullptr, 0), 0u)
            << i;
    EXPECT_EQ(server_.count(sdk::DNL_SET_LOCK), 1);
    EXPECT_EQ(server_.count(sdk::DNL_CLR_LOCK), 1);
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_CLR_LOCK", nullptr, 0, nullptr, nullptr, 0, nullptr, 0), 158u);

    // Status: the printer is idle and online (value 0x20); a cover opened reaches the status callback.
    uint32_t status = 99;
    ASSERT_EQ(
        KbxVqSdk_DevIoCtrl(id, u"SDK_GET_ASB_NO_CLR_CBS", nullptr, 0, nullptr, &status, 4, &returned, 3000),
        0u);
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(status, 0x20u);
    ClearRecordedStatuses();
    ASSERT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_SET_CBS", reinterpret_cast<const void*>(&RecordStatus), 0, nullptr,
                                 nullptr, 0, nullptr, 3000),
              0u);
    EXPECT_TRUE(waitFor([] { return !RecordedStatuses().empty(); })) << "the current status comes at once";
    printer_->setAutomaticStatus({0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
    EXPECT_TRUE(waitFor([] {
        const auto s = RecordedStatuses();
        return !s.empty() && s.back() == 0x00000080u;
    })) << "cover open: byte 1 low nibble 8";
    const auto seen = RecordedStatuses();
    EXPECT_EQ(seen.front(), 0x20u);

    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
    EXPECT_EQ(KbxVqSdk_Close(id), 6u) << "a closed handle";
}

TEST_F(SdkClient, AStaleReplyIsSkippedByItsCheckCode) {
    const uint32_t id = open();
    server_.sendStaleReply = true;
    uint32_t status = 99;
    uint32_t returned = 0;
    // GET_RAW_DATA_CLR asks the service for its position: one exchange on the dynamic pipe.
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"GET_RAW_DATA_CLR", nullptr, 0, nullptr, &status, 4, &returned, 3000),
              0u);
    EXPECT_FALSE(server_.sendStaleReply);
    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
}

TEST_F(SdkClient, TheServerRestartedUnderAConnectedClient) {
    const uint32_t id = open();
    EXPECT_EQ(server_.count(sdk::CTL_OPEN_SDK_OBJ), 1);
    server_.stop();
    ASSERT_TRUE(server_.start());
    EXPECT_EQ(server_.count(sdk::CTL_OPEN_SDK_OBJ), 1) << "counts are kept across the restart";
    // The dynamic pipe is gone: the request re-creates the pipes (a new open) and then succeeds.
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"GET_RAW_DATA_CLR", nullptr, 0, nullptr, nullptr, 0, nullptr, 3000),
              0u);
    EXPECT_EQ(server_.count(sdk::CTL_OPEN_SDK_OBJ), 2);
    const Bytes job = {'O', 'K', 0x0A};
    uint32_t written = 0;
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, nullptr, job.data(), uint32_t(job.size()), &written, nullptr, 0, nullptr,
                                 5000),
              0u);
    EXPECT_TRUE(received(job));
    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
}

TEST_F(SdkClient, ArgumentsAndHandles) {
    uint32_t id = 1234;
    EXPECT_EQ(KbxVqSdk_Open(u"", &id), 87u);
    EXPECT_EQ(id, 1234u) << "left as it was";
    id = KBXVQSDK_OPEN_PORT_NAME;
    EXPECT_EQ(KbxVqSdk_Open(u"LPT1:", &id), 3012u);
    EXPECT_EQ(id, 0u);
    id = 0;
    EXPECT_EQ(KbxVqSdk_Open(u"NoSuchPrinter", &id), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(KbxVqSdk_Close(0), 6u);
    EXPECT_EQ(KbxVqSdk_Close(9), 6u);

    std::vector<uint32_t> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(open());
    EXPECT_EQ(ids.back(), 8u);
    EXPECT_EQ(server_.count(sdk::CTL_OPEN_SDK_OBJ), 1) << "one port object for every session of the port";
    id = KBXVQSDK_OPEN_PORT_NAME;
    EXPECT_EQ(KbxVqSdk_Open(port_.c_str(), &id), 4u) << "a ninth session";
    EXPECT_EQ(KbxVqSdk_Close(3), 0u);
    EXPECT_EQ(open(), 3u) << "the freed handle is handed out again";

    BYTE out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t returned = 7;
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(1, nullptr, nullptr, 5, nullptr, out, 8, &returned, 0), 87u);
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(1, u"SDK_FOO", nullptr, 0, nullptr, out, 8, &returned, 0), 87u);
    EXPECT_EQ(out[0], 0) << "the read buffer is zeroed first";
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(1, u"SDK_CANCEL_IO", nullptr, 0, nullptr, nullptr, 0, nullptr, 0), 87u);
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(1, u"XYZ", nullptr, 0, nullptr, nullptr, 0, nullptr, 0), 87u);
    BYTE small[39];
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(1, u"FUNCTION_SET_RESP", nullptr, 0, nullptr, small, 39, &returned, 0),
              122u);
    EXPECT_EQ(returned, 40u);
    const int directIo = server_.count(sdk::DNL_DIRECT_IO);
    EXPECT_EQ(directIo, 0) << "refused before anything is sent";
    for (uint32_t h : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
        EXPECT_EQ(KbxVqSdk_Close(h), 0u) << h;
}

TEST_F(SdkClient, AWriteLongerThanOneRequestGoesInPieces) {
    const uint32_t id = open();
    Bytes job(200000);
    for (std::size_t i = 0; i < job.size(); ++i)
        job[i] = BYTE(0x20 + i % 90);
    uint32_t written = 0;
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, nullptr, job.data(), uint32_t(job.size()), &written, nullptr, 0, nullptr,
                                 10000),
              0u);
    EXPECT_EQ(written, job.size());
    EXPECT_EQ(server_.count(sdk::DNL_DIRECT_IO), 4) << "three requests of 65536 bytes and the rest";
    EXPECT_TRUE(received(job));
    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
}

TEST_F(SdkClient, NothingIsSentIntoASocketFolderOthersMayWrite) {
    // The service's user owns the folder; a folder anyone may write could hold anyone's socket.
    const std::filesystem::path folder = root_.path() / "Run" / "kbxvq";
    std::filesystem::permissions(folder, std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    uint32_t id = KBXVQSDK_OPEN_PORT_NAME;
    EXPECT_EQ(KbxVqSdk_Open(port_.c_str(), &id), 5u);
    EXPECT_EQ(server_.count(sdk::CTL_OPEN_SDK_OBJ), 0);
    std::filesystem::permissions(folder, std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(open(), 1u);
}

TEST_F(SdkClient, ASessionWithACallbackClosesWhenTheServerIsGone) {
    const uint32_t id = open();
    ASSERT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_SET_CBS", reinterpret_cast<const void*>(&RecordStatus), 0, nullptr,
                                 nullptr, 0, nullptr, 3000),
              0u);
    server_.stop();
    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
    // The port object waits in the table: the next open shares it, cannot re-create its pipes, and sweeps
    // it; the one after that finds no service.
    uint32_t again = KBXVQSDK_OPEN_PORT_NAME;
    EXPECT_EQ(KbxVqSdk_Open(port_.c_str(), &again), 1235u);
    EXPECT_EQ(again, 0u);
    again = KBXVQSDK_OPEN_PORT_NAME;
    EXPECT_EQ(KbxVqSdk_Open(port_.c_str(), &again), 1060u);
}

TEST_F(SdkClient, AnOpenWaitsForAServiceThatIsStartingAndNotForOneThatIsNot) {
    server_.stop();
    {
        // The service runs (its pid file is held) but has no pipes yet.
        platform::ServiceRunLock running;
        ASSERT_EQ(running.acquire("KbxVqSrv"), ERROR_SUCCESS);
        std::thread starter([&] {
            std::this_thread::sleep_for(300ms);
            server_.start();
        });
        uint32_t id = KBXVQSDK_OPEN_PORT_NAME;
        EXPECT_EQ(KbxVqSdk_Open(port_.c_str(), &id), 0u) << "the pipes came while the client waited";
        starter.join();
        EXPECT_EQ(KbxVqSdk_Close(id), 0u);
        server_.stop();
    }
    // Neither running nor started with the system: no wait. (The first open sweeps the port object
    // that waited in the table.)
    uint32_t id = KBXVQSDK_OPEN_PORT_NAME;
    KbxVqSdk_Open(port_.c_str(), &id);
    const auto start = std::chrono::steady_clock::now();
    id = KBXVQSDK_OPEN_PORT_NAME;
    EXPECT_EQ(KbxVqSdk_Open(port_.c_str(), &id), 1060u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s)
        << "the missing service is reported, not waited for";
}

TEST_F(SdkClient, EachStatusReaderLogsWhereItStartsAndWhenNothingNewCame) {
    kbxtest::DebugLog log(LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG | LOG_VERBOSE);
    if (!log.ready())
        GTEST_SKIP() << "the log took its folder before this test (run it in a process of its own)";
    const uint32_t id = open();
    ClearRecordedStatuses();
    ASSERT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_SET_CBS", reinterpret_cast<const void*>(&RecordStatus), 0, nullptr,
                                 nullptr, 0, nullptr, 3000),
              0u);
    ASSERT_TRUE(waitFor([] { return !RecordedStatuses().empty(); }));
    std::string lines = log.taken();
    // The port's first look at the service's ring, and the reader's start in the client ring: both the
    // counter and its lap and offset.
    EXPECT_NE(lines.find("GetCurAsbData() srvRawAsbBuf [CreateId:0x00000000, counter:0x00000000, "
                         "index:0x00000000, offset:0x00000000, type:0]"),
              std::string::npos)
        << lines;
    EXPECT_TRUE(
        std::regex_search(lines, std::regex("CltRawAsbBuf \\[CreateId:0x[0-9a-f]{8}, counter:0x00000000, "
                                            "index:0x00000000, offset:0x00000000, type:0\\]")))
        << lines;

    // Set again, the callback's thread looks once more and finds nothing new.
    ASSERT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_SET_CBS", reinterpret_cast<const void*>(&RecordStatus), 0, nullptr,
                                 nullptr, 0, nullptr, 3000),
              0u);
    EXPECT_TRUE(waitFor([&] {
        lines += log.taken();
        return lines.find("Skip to check raw data by equal counter.") != std::string::npos &&
               lines.find("Wait for event of asb on CallBackF. [handle:0x00000001]") != std::string::npos;
    })) << lines;
    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
}

TEST_F(SdkClient, OneStatusChangeIsFetchedOnceAndReachesEverySessionsCallback) {
    const uint32_t first = open();
    const uint32_t second = open();
    ClearRecordedStatuses();
    for (const uint32_t id : {first, second})
        ASSERT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_SET_CBS", reinterpret_cast<const void*>(&RecordStatus), 0,
                                     nullptr, nullptr, 0, nullptr, 3000),
                  0u);
    // Each callback has its current status: whatever its reader fetched to start with is behind it.
    ASSERT_TRUE(waitFor([] { return RecordedStatuses().size() >= 2; })) << "each callback's current status";
    const int fetched = server_.count(sdk::CTL_GET_RAW_DATA);
    printer_->setAutomaticStatus({0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
    const auto covers = [] {
        const auto s = RecordedStatuses();
        return std::count(s.begin(), s.end(), 0x00000080u);
    };
    EXPECT_TRUE(waitFor([&] { return covers() >= 2; })) << "cover open reaches both callbacks";
    EXPECT_EQ(covers(), 2);
    EXPECT_EQ(server_.count(sdk::CTL_GET_RAW_DATA) - fetched, 1) << "one fetch of the port's new data";
    EXPECT_EQ(KbxVqSdk_Close(second), 0u);
    EXPECT_EQ(KbxVqSdk_Close(first), 0u);
}

TEST_F(SdkClient, RequestsTheServiceAnswersAsTheyStandLogTheirResult) {
    kbxtest::DebugLog log(LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG | LOG_TRACE);
    if (!log.ready())
        GTEST_SKIP() << "the log took its folder before this test (run it in a process of its own)";
    const uint32_t id = open();
    log.taken();
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_CANCEL_IO_EX", nullptr, 0, nullptr, nullptr, 0, nullptr, 3000),
              0u);
    const std::string lines = log.taken();
    const auto cancel = lines.find("DEVICE_IO_CANCEL");
    const auto asked = lines.find("AccessToSrv(ControlCode:0x0000000e)", cancel);
    const auto answered = lines.find(
        "AccessToSrv(ControlCode:0x0000000e) [err:0, returned:0, size:0, mask:0x00, data:0x00]", asked + 1);
    EXPECT_NE(cancel, std::string::npos) << lines;
    EXPECT_NE(asked, std::string::npos) << lines;
    EXPECT_NE(answered, std::string::npos) << lines;
    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
}

TEST_F(SdkClient, TheSameCallbackSetAgainGetsTheLastStatusOnceMore) {
    const uint32_t id = open();
    ClearRecordedStatuses();
    const auto set = [&] {
        return KbxVqSdk_DevIoCtrl(id, u"SDK_SET_CBS", reinterpret_cast<const void*>(&RecordStatus), 0,
                                  nullptr, nullptr, 0, nullptr, 3000);
    };
    ASSERT_EQ(set(), 0u);
    ASSERT_TRUE(waitFor([] { return RecordedStatuses().size() == 1; }));
    ASSERT_EQ(set(), 0u);
    EXPECT_TRUE(waitFor([] { return RecordedStatuses().size() >= 2; }));
    // The same block again from the printer is no change.
    printer_->setAutomaticStatus({0xC0, 0xD2, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
    printer_->setAutomaticStatus({0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
    EXPECT_TRUE(waitFor([] { return RecordedStatuses().back() == 0x80u; }));
    EXPECT_EQ(RecordedStatuses(), (std::vector<uint32_t>{0x20u, 0x20u, 0x80u}));
    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
}
