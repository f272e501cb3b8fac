/*
 * Runs two helper processes that append to the same daily log file at the same time, then reads
 * the folder back and accounts for every line. The helpers number their lines and pad them with a
 * letter of their own, so a torn, mixed or lost line shows up in the parsing or in the final
 * count.
 */
#include "LogTestSupport.h"

#include "tests/platform/kernel/ChildProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

using namespace kbxtest;

namespace {

// "9" a digit, "h" a lower-case hex digit, anything else itself.
bool matchesShape(std::string_view text, std::string_view shape) {
    // A longer text is accepted, since the shape is compared as a prefix; callers check what
    // follows it.
    if (text.size() < shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = text[i];
        const bool ok = shape[i] == '9' ? std::isdigit(static_cast<unsigned char>(c)) != 0
                        : shape[i] == 'h'
                            ? (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'))
                            : c == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

// One whole line of a helper writer: its number (1, 2) and line index.
bool parseLine(const std::string& l, int& writer, int& index) {
    const std::string_view head =
        "[99/99 99:99(99.999)]\t[hhhhhhhh(hhhhhhhh)]\t[I] \t[SDK_SRV] \tWriter::Run(";
    if (!matchesShape(l, head))
        return false;
    const std::size_t close = l.find(") \twriter ", head.size());
    if (close == std::string::npos)
        return false;
    // The 10 skipped characters are the searched text itself, so the rest starts at the writer's
    // digit.
    const std::string rest = l.substr(close + 10);
    if (!matchesShape(rest, "9 line 99999 ") || rest.size() != 13 + 300)
        return false;
    writer = rest[0] - '0';
    index = std::stoi(rest.substr(7, 5));
    // Writer 1 pads with 'b' and writer 2 with 'c', so a piece of the other's line fails here.
    return (writer == 1 || writer == 2) && rest.substr(13) == std::string(300, char('a' + writer));
}

// Two processes append to one daily file at once: every line arrives whole, none is lost.
TEST(SharedLogProcesses, TwoWritersNeitherLoseNorTearLines) {
    TempRoot root;
    // Stored before the helpers start, because a level of 0 enables nothing and their lines would
    // be dropped.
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
    std::map<int, std::vector<int>> seen;
    for (const auto& f : files) {
        const std::string text = fileText(f);
        ASSERT_EQ(text.rfind("DNL Thermal Printer Log", 0), 0u) << f;
        EXPECT_EQ(text.find("DNL Thermal Printer Log", 1), std::string::npos) << "one header in " << f;
        for (const auto& l : linesOf(bodyOf(text))) {
            int writer = 0, index = 0;
            ASSERT_TRUE(parseLine(l, writer, index)) << "torn or foreign line: " << l.substr(0, 120);
            seen[writer].push_back(index);
        }
    }
    for (int writer : {1, 2}) {
        auto& v = seen[writer];
        ASSERT_EQ(v.size(), std::size_t(kLines)) << "writer " << writer;
        // With the count already equal to kLines, index i at place i rules out gaps, duplicates
        // and swapped lines.
        for (int i = 0; i < kLines; ++i)
            ASSERT_EQ(v[std::size_t(i)], i) << "writer " << writer << " in order, none lost";
    }
}

} // namespace
