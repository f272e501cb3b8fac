// The capture tool's hand-over against a stand-in design application on the user's socket: the notice is
// sent again while the answer is not 0, seven times at most, and not at all when the program cannot start.

#include "CopyTextHandOver.h"

#include "TempRoot.h"
#include "platform/appmessage/AppMessage.h"
#include "platform/pipe/PipeServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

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
