// The printer emulator behind the real SDK service, fed as the service feeds a printer: it keeps its
// connection open between writes and adds its own status commands, yet every label comes out as one PNG,
// in order.

#include "ApiOnService.h"

#include "KbxVqApi.h"

#include "PrintStreamDecoder.h"
#include "emulator/PngWriter.h"

#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// A label of 16 x 2 dots that carries its number in its first row, then the label end.
Bytes numberedLabel(int n) {
    return {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x02, 0x00, std::uint8_t(n), std::uint8_t(n >> 8),
            0xFF, 0x81, 0x1D, 0x0C};
}

std::filesystem::path labelFile(const ApiOnService& env, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "label-%04d.png", n);
    return env.labelFolder() / name;
}

// The n-th PNG holds exactly the dots of the label sent n-th.
void expectLabelsInOrder(const ApiOnService& env, const std::vector<Bytes>& labels) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const kbxfixture::DecodedJob job = kbxfixture::decodeCurrentSeriesJob(labels[i]);
        ASSERT_TRUE(job.ok()) << job.error;
        const std::string png = kbxfixture::encodePng(job.image);
        EXPECT_EQ(kbxtest::firstDifference({png.begin(), png.end()},
                                           kbxtest::readFileBytes(labelFile(env, int(i) + 1))),
                  "")
            << "label " << i + 1;
    }
    EXPECT_FALSE(std::filesystem::exists(labelFile(env, int(labels.size()) + 1)));
}

TEST(EmulatorOnService, LabelsPrintedBackToBackThroughThePrinterApiComeOutOneEach) {
    ApiOnService env;
    ASSERT_EQ(env.failure(), "");
    const int h = OpenMonPrinterA(1, platform::utf16ToUtf8(env.port()).c_str());
    ASSERT_GE(h, 1);
    std::vector<Bytes> labels;
    for (int n = 1; n <= 200; ++n) {
        labels.push_back(numberedLabel(n));
        ASSERT_EQ(DirectIOEx(h, std::uint32_t(labels.back().size()), labels.back().data(), nullptr, nullptr,
                             5000, 1, 0),
                  0)
            << "label " << n;
    }
    EXPECT_EQ(CloseMonPrinter(h), 0);
    EXPECT_EQ(env.waitForPages(200, 10s), 200);
    expectLabelsInOrder(env, labels);
}

TEST(EmulatorOnService, EachSendOfTheSdkToolIsOneLabel) {
    ApiOnService env;
    ASSERT_EQ(env.failure(), "");
    std::vector<Bytes> labels;
    for (int n = 1; n <= 5; ++n) {
        labels.push_back(numberedLabel(n));
        const auto file = env.root() / ("label" + std::to_string(n) + ".prn");
        kbxtest::writeFileBytes(file, labels.back());
        ASSERT_EQ(
            env.runProgram("kbxsdk", {"--port", platform::utf16ToUtf8(env.port()), "send", file.string()}),
            "")
            << "send " << n;
    }
    EXPECT_EQ(env.waitForPages(5, 5s), 5);
    expectLabelsInOrder(env, labels);
}

} // namespace
