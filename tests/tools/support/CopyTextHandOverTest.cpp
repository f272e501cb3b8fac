// The capture tool's hand-over against a stand-in design application on the user's socket: the notice is
// sent again while the answer is not 0, seven times at most, and not at all when the program cannot start.

#include "CopyTextHandOver.h"

#include "TempRoot.h"
#include "applog/Kbx6log.h"
#include "platform/appmessage/AppMessage.h"
#include "platform/pipe/PipeServer.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Answers the copied-text notices with the given results, then 0; counts them.
class StandInApplication {
public:
    explicit StandInApplication(std::vector<std::int64_t> answers) : answers_(std::move(answers)) {
        platform::PipeServerOptions options;
        options.folder = platform::appMessageFolder();
        options.socketMode = 0600;
        options.folderMode = 0700;
        options.maxMessage = platform::kMaxAppWireMessage;
        ok_ = platform::PipeServer::create(platform::kAppMessagePipeName, options, server_) == ERROR_SUCCESS;
        thread_ = std::thread([this] { serve(); });
    }
    ~StandInApplication() {
        stop_ = true;
        thread_.join();
    }
    bool ok() const { return ok_; }
    int notices() const { return notices_; }

private:
    void serve() {
        while (!stop_) {
            platform::PipeConnection peer;
            if (server_.accept(peer, 20) != ERROR_SUCCESS)
                continue;
            std::vector<std::uint8_t> bytes;
            platform::AppMessage m;
            if (peer.readMessage(bytes, 2000) != ERROR_SUCCESS || !platform::decodeAppMessage(bytes, m))
                continue;
            std::int64_t result = 0;
            if (m.name == platform::kCopyTextNotifyMessage) {
                const std::size_t n = static_cast<std::size_t>(notices_++);
                result = n < answers_.size() ? answers_[n] : 0;
            }
            peer.writeMessage(platform::encodeAppReply(result), 2000);
        }
    }

    std::vector<std::int64_t> answers_;
    platform::PipeServer server_;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> notices_{0};
    std::thread thread_;
};

constexpr CopyTextTiming kQuick{0, 0, 10, 2000, 0, 7};

} // namespace

TEST(CopyTextHandOver, NoticesUntilTakenAtMostSeven) {
    const struct {
        const char* what;
        std::vector<std::int64_t> answers;
        int sends;
    } rows[] = {{"taken at once", {0}, 1},
                {"no label open twice", {1, 1, 0}, 3},
                {"never taken", std::vector<std::int64_t>(20, 1), 7}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        kbxtest::TempRoot root;
        StandInApplication app(rows[i].answers);
        ASSERT_TRUE(app.ok());
        EXPECT_TRUE(designApplicationRuns());
        EXPECT_EQ(handOverCopiedText("/bin/true", kQuick), rows[i].sends)
            << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(app.notices(), rows[i].sends) << "row " << i;
    }
}

TEST(CopyTextHandOver, NothingIsSentWhenTheProgramCannotStartOrNeverAnswers) {
    kbxtest::TempRoot root;
    EXPECT_FALSE(designApplicationRuns());
    EXPECT_EQ(handOverCopiedText("/nonexistent/KbxApp", kQuick), -1);
    CopyTextTiming brief = kQuick;
    brief.pollLimitMs = 50;
    EXPECT_EQ(handOverCopiedText("/bin/true", brief), 0) << "no application came up";
}

// With the support switch on, the hand-over writes its three steps into the capture tool's log, in order.
// The log library takes its folder when it is loaded: the hand-over runs in a fresh copy of this program
// started inside the root.
TEST(CopyTextHandOver, TheStartTheLaunchedApplicationAndTheNoticeAreLogged) {
    kbxtest::TempRoot root;
    const fs::path log = root.path() / "C" / "DNL" / "Kabrix Didovav" / "Logs" / "CTS.log";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The fresh copy runs this test again up to here, in a root of its own for its registry and
            // socket; its log goes to the folder of the root it was started in.
            platform::RegistryKey key;
            platform::RegistryKey::create(platform::RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key);
            key.setDword(u"Tech", 1);
            StandInApplication app({0});
            const int sends = handOverCopiedText("/bin/true", kQuick);
            KbxOutputLog_CTS_INFO(u"end of test", 1); // writes out what the log still holds
            std::_Exit(app.ok() && sends == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(log, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text; // the UTF-16LE file's ASCII characters
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i + 1] == 0 && bytes[i] != 0)
            text.push_back(bytes[i]);
    const std::size_t launch = text.find("[CTS:DBG] Launch Kabrix Didovav");
    const std::size_t launched = text.find("[CTS:DBG] Launched Kabrix Didovav");
    const std::size_t notify = text.find("[CTS:DBG] Notify to Kabrix Didovav");
    ASSERT_NE(launch, std::string::npos) << text;
    ASSERT_NE(launched, std::string::npos) << text;
    ASSERT_NE(notify, std::string::npos) << text;
    EXPECT_LT(launch, launched);
    EXPECT_LT(launched, notify);
}
