// The kbxsdk tool against the test SDK server and the printer emulator: a file sent as print data, the
// status read, a port that does not exist.

#include "TestSdkServer.h"

#include "TempRoot.h"
#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun runTool(const std::string& arguments) {
    const std::string command = (kbxtest::builtBinFolder() / "kbxsdk").string() + " " + arguments + " 2>&1";
    ToolRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return r;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p))
        r.out += buffer;
    const int s = ::pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

} // namespace

TEST(KbxsdkTool, SendsAFileAndReadsTheStatus) {
    kbxtest::TempRoot root;
    TestPrinter printer(root.path());
    ASSERT_TRUE(printer.listening());
    const std::string port = platform::utf16ToUtf8(printer.addNetworkPort(1));
    TestSdkServer server;
    ASSERT_TRUE(server.start());

    const std::vector<unsigned char> job = {0x1B, 0x40, 'k', 'b', 'x', 0x0A};
    kbxtest::writeFileBytes(root.path() / "job.prn", job);
    ToolRun r = runTool("--port " + port + " send " + (root.path() / "job.prn").string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("6 of 6 bytes written"), std::string::npos) << r.out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (printer->received().size() < job.size() + 3 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto got = printer->received();
    ASSERT_GE(got.size(), job.size());
    EXPECT_TRUE(std::equal(job.begin(), job.end(), got.end() - std::ptrdiff_t(job.size())));

    r = runTool("--port " + port + " status");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("status 0x00000020"), std::string::npos) << "idle and online: " << r.out;

    r = runTool("--port LPT1: status");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error 3012"), std::string::npos) << r.out;
}
