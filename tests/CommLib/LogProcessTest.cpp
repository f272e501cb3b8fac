#include "LogTestSupport.h"

#include "tests/platform/kernel/ChildProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

using namespace kbxtest;

namespace {

// Two processes append to one daily file at once: every line arrives whole, none is lost.
TEST(SharedLogProcesses, TwoWritersNeitherLoseNorTearLines) {
    TempRoot root;
    setLogRegistry({{u"LogLevelPos", LOG_INFO}});
    constexpr int kLines = 1500;
    auto a = ChildProcess::start("commlib_test_helper", {"log-lines", std::to_string(kLines), "1"});
    auto b = ChildProcess::start("commlib_test_helper", {"log-lines", std::to_string(kLines), "2"});
    ASSERT_TRUE(a.started() && b.started());
    ASSERT_EQ(a.wait(), 0);
    ASSERT_EQ(b.wait(), 0);

    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(root.path() / "ProgramData/DNL/Logs/SDK"))
        files.push_back(e.path());
    ASSERT_GE(files.size(), 1u);
    // Both writers may cross midnight: every daily file has one header and whole lines.
    const std::regex line(
        R"(\[\d\d/\d\d \d\d:\d\d\(\d\d\.\d{3}\)\]\t\[[0-9a-f]{8}\([0-9a-f]{8}\)\]\t\[I\] \t\[SDK_SRV\] )"
        R"(\tWriter::Run\(\d+\) \twriter ([12]) line (\d{5}) ([bc]{300}))");
    std::map<int, std::vector<int>> seen;
    for (const auto& f : files) {
        const std::string text = fileText(f);
        ASSERT_EQ(text.rfind("DNL Thermal Printer Log", 0), 0u) << f;
        EXPECT_EQ(text.find("DNL Thermal Printer Log", 1), std::string::npos) << "one header in " << f;
        for (const auto& l : linesOf(bodyOf(text))) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << "torn or foreign line: " << l.substr(0, 120);
            const int writer = std::stoi(m[1]);
            EXPECT_EQ(m[3].str(), std::string(300, char('a' + writer))) << l.substr(0, 80);
            seen[writer].push_back(std::stoi(m[2]));
        }
    }
    for (int writer : {1, 2}) {
        auto& v = seen[writer];
        ASSERT_EQ(v.size(), std::size_t(kLines)) << "writer " << writer;
        for (int i = 0; i < kLines; ++i)
            ASSERT_EQ(v[std::size_t(i)], i) << "writer " << writer << " in order, none lost";
    }
}

} // namespace
