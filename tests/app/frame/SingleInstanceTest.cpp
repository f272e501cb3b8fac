// One instance per user: a second start of the built program hands over to the running one (which comes
// forward, restored) and ends; the message channel's wire form refuses what is not a message.

#include "FrameTestSupport.h"

#include "TempRoot.h"
#include "app/frame/AppMessageChannel.h"
#include "app/frame/FrameWindow.h"
#include "platform/process/Process.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>

namespace {

// Runs the event loop until the program ends (at most timeoutMs); its exit code, or -1.
int waitServing(platform::Process& process, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (process.wait(0) == WAIT_OBJECT_0)
            return static_cast<int>(process.exitCode());
    }
    process.kill();
    process.wait(1000);
    return -1;
}

} // namespace

TEST(SingleInstance, ASecondStartRaisesTheFirstAndEnds) {
    kbxtest::TempRoot root;
    CKBXApp& app = frametest::app();
    ASSERT_TRUE(app.InitInstance());
    FrameWindow* frame = app.GetMainWnd();
    ASSERT_NE(frame, nullptr);
    frame->showMinimized();
    ASSERT_TRUE(frame->isMinimized());

    struct stat folder {};
    ASSERT_EQ(::stat(appMessageFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the socket folder is the user's alone";

    platform::ProcessStart how;
    how.program = kbxtest::builtBinFolder() / "KbxApp";
    how.searchPath = false;
    how.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
    how.output = platform::StandardStream::null();
    const std::filesystem::path said = root.path() / "second.err";
    how.error = platform::StandardStream::toFile(said);
    platform::Process second;
    ASSERT_EQ(platform::Process::start(how, second), ERROR_SUCCESS);
    EXPECT_EQ(waitServing(second, 60000), 0) << "the second start ends by itself, without an error";
    std::ifstream told(said);
    const std::string line((std::istreambuf_iterator<char>(told)), std::istreambuf_iterator<char>());
    EXPECT_NE(line.find("running already"), std::string::npos) << "the start says where it went: " << line;
    how.error = platform::StandardStream::null();
    EXPECT_FALSE(frame->isMinimized()) << "the running window came forward, restored";
    app.ExitInstance();

    // With the first instance gone, a start keeps running (ended here by SIGTERM, which ends it cleanly). A
    // start under the sanitizers on a loaded machine can take well over ten seconds to answer.
    platform::Process alone;
    ASSERT_EQ(platform::Process::start(how, alone), ERROR_SUCCESS);
    std::int64_t result = 0;
    DWORD rc = ERROR_FILE_NOT_FOUND;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (rc != ERROR_SUCCESS && std::chrono::steady_clock::now() < end) {
        rc = sendAppMessage({kActivateMessage, 0, 0}, &result, 200);
        if (rc != ERROR_SUCCESS)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(rc, ERROR_SUCCESS) << "the lone start answers on the user's socket";
    EXPECT_EQ(result, 1);
    alone.kill(SIGTERM);
    ASSERT_EQ(alone.wait(30000), WAIT_OBJECT_0);
    EXPECT_EQ(alone.exitCode(), 0u);
}

// A termination signal that comes while the program is still starting (its window built and shown, events
// handled on the way, the event loop not yet running) ends it once the loop runs, as one to a running program
// does; it was lost, and the program kept running. The signal goes at several points of the start.
TEST(SingleInstance, ATerminationSignalDuringTheStartEndsTheProgram) {
    kbxtest::TempRoot root;
    platform::ProcessStart how;
    how.program = kbxtest::builtBinFolder() / "KbxApp";
    how.searchPath = false;
    how.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
    how.output = platform::StandardStream::null();
    how.error = platform::StandardStream::null();
    for (const int afterMs : {150, 300, 450, 600, 900}) {
        platform::Process program;
        ASSERT_EQ(platform::Process::start(how, program), ERROR_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        program.kill(SIGTERM);
        const bool ended = program.wait(60000) == WAIT_OBJECT_0;
        if (!ended)
            program.kill();
        ASSERT_TRUE(ended) << "SIGTERM " << afterMs << " ms after the start left the program running";
    }
}

TEST(SingleInstance, MessagesOnTheWire) {
    const AppMessage message{u"{37E3522C-A607-4539-9CAF-C1475F138FEC}", 1, -2};
    std::vector<std::uint8_t> bytes = encodeAppMessage(message);
    AppMessage back;
    ASSERT_TRUE(decodeAppMessage(bytes, back));
    EXPECT_EQ(back.name, message.name);
    EXPECT_EQ(back.wParam, 1);
    EXPECT_EQ(back.lParam, -2);

    struct Bad {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> shortened(bytes.begin(), bytes.end() - 1);
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    std::vector<std::uint8_t> badMagic = bytes;
    badMagic[0] = 'X';
    std::vector<std::uint8_t> hugeName = bytes;
    hugeName[4] = 0xFF;
    hugeName[5] = 0xFF;
    std::vector<std::uint8_t> noName = encodeAppMessage({u"", 0, 0});
    const Bad bad[] = {{"cut short", shortened},    {"trailing bytes", longer},
                       {"another magic", badMagic}, {"a name longer than its bytes", hugeName},
                       {"an empty name", noName},   {"nothing", {}}};
    for (const Bad& b : bad)
        EXPECT_FALSE(decodeAppMessage(b.bytes, back)) << b.what;
    std::int64_t result = 0;
    ASSERT_TRUE(decodeAppReply(encodeAppReply(-7), result));
    EXPECT_EQ(result, -7);
    EXPECT_FALSE(decodeAppReply(std::vector<std::uint8_t>(11, 0), result));
}
