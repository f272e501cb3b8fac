// The printer emulator: its command table, the network status protocol, and the program end to end behind
// a built-in printer.

#include "EmulatorRun.h"
#include "LoopbackListener.h"
#include "PrintStreamDecoder.h"
#include "TempRoot.h"
#include "emulator/EmulatorDevice.h"
#include "emulator/PngWriter.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kbxfixture;

namespace {

// A memory-switch answer read back as the printer API library reads it: ((second + 2) * 16 + first) % 256.
std::vector<std::uint8_t> switchesFromAnswer(const std::vector<std::uint8_t>& answer) {
    std::vector<std::uint8_t> out;
    if (answer.size() != 82 || answer.front() != 0x0E || answer.back() != 0x00)
        return out;
    for (std::size_t i = 1; i + 1 < 81; i += 2)
        out.push_back(static_cast<std::uint8_t>(((answer[i + 1] + 2) * 16 + answer[i]) % 256));
    return out;
}

std::vector<std::uint8_t> statusRequest(std::uint8_t command, std::uint16_t value, std::uint16_t length) {
    return {'D',
            'N',
            'L',
            0,
            0,
            0xC0,
            command,
            0,
            0,
            static_cast<std::uint8_t>(value),
            static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(length),
            static_cast<std::uint8_t>(length >> 8)};
}

// A small current-series label: 16 x 3 dots, then a form feed.
std::vector<std::uint8_t> currentSeriesLabel() {
    return {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x03, 0x00, 0xF0, 0x0F, 0x81, 0x18, 0xFF, 0x00, 0x1D, 0x0C};
}

} // namespace

TEST(PrinterEmulator, CommandTableAnswersAndKeepsMemorySwitches) {
    kbxtest::TempRoot root;
    EmulatorDevice::Options options;
    options.stateFolder = root.path() / "state";
    options.answerInline = true;
    EmulatorDevice device(options);

    struct Row {
        const char* bytes;
        std::size_t answerSize;
        const char* source;
    };
    static const Row rows[] = {
        {"12 6C 00", 82, "memory switches: 0E, 40 pairs, 00"},
        {"12 6C", 0, "a read cut short waits for the rest"},
        {"00", 82, "which comes with the next data"},
        {"1D 61 FF", 8, "enabling the automatic status sends the block"},
        {"1D 61 00", 0, "disabling sends nothing"},
        {"1D 61 FF 1B 40", 8, "a command before print data"},
        {"12 77 01 04 00 12 77 07 01 00", 0, "two switch writes"},
        {"1D 61 FF 12 53 01 12 6C 00", 90, "both status types on, then a command answered"},
    };
    auto input = device.openInput();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::vector<std::uint8_t> answers;
        EXPECT_TRUE(device.take(input, bytesFromHex(rows[i].bytes), answers).empty()) << "row " << i;
        EXPECT_EQ(answers.size(), rows[i].answerSize) << "row " << i << ": " << rows[i].source;
    }
    std::vector<std::uint8_t> answer;
    device.take(input, bytesFromHex("12 6C 00"), answer);
    const auto switches = switchesFromAnswer(answer);
    ASSERT_EQ(switches.size(), 40u);
    for (std::size_t i = 1; i + 1 < 81; i += 2)
        ASSERT_TRUE((answer[i] & 0xF0) == 0xE0 && (answer[i + 1] & 0xF0) == 0xF0)
            << "HEX pairs are E<low> F<high>, at byte " << i;
    EXPECT_EQ(switches[0], 0x04) << "written by row 7";
    EXPECT_EQ(switches[6], 0x01);

    EmulatorDevice again(options);
    EXPECT_EQ(again.memorySwitches()[0], 0x04) << "kept like the printer's non-volatile memory";
}

TEST(PrinterEmulator, NetworkStatusProtocol) {
    EmulatorDevice device({});
    const auto asb = device.statusReply(statusRequest(0x00, 0, 8));
    ASSERT_EQ(asb.size(), 13u + 8u);
    EXPECT_EQ(hexText(asb), "44 4E 4C 00 00 C0 00 00 00 00 00 08 00 C0 D2 D0 D0 D0 D0 D0 D0")
        << "idle and online";
    EXPECT_EQ(hexText(device.statusReply(statusRequest(0x40, 0, 8))),
              "44 4E 4C 00 00 C0 40 00 00 00 00 00 00");
    auto bad = statusRequest(0x00, 0, 8);
    bad[1] = 'X';
    EXPECT_TRUE(device.statusReply(bad).empty()) << "wrong magic";
    EXPECT_TRUE(device.statusReply(statusRequest(0x20, 0, 8)).empty()) << "unknown command";

    // Answers of the print connection wait in the record buffer until the host fetches them.
    std::vector<std::uint8_t> inlineAnswers;
    auto input = device.openInput();
    device.take(input, bytesFromHex("1D 61 FF 12 6C 00"), inlineAnswers);
    EXPECT_TRUE(inlineAnswers.empty()) << "a network printer answers on the status connection only";
    const auto first = device.statusReply(statusRequest(0x80, 0, 50));
    ASSERT_EQ(first.size(), 13u + 50u);
    EXPECT_EQ(hexText(first, 9, 4), "32 00 32 00") << "counter 50, 50 bytes";
    EXPECT_EQ(hexText(first, 13, 9), "C0 D2 D0 D0 D0 D0 D0 D0 0E");
    const auto rest = device.statusReply(statusRequest(0x80, 50, 4096));
    EXPECT_EQ(rest.size(), 13u + 8u + 82u - 50u);
    EXPECT_EQ(rest.back(), 0x00) << "the end of the memory-switch answer";
    EXPECT_EQ(device.statusReply(statusRequest(0x80, 90, 4096)).size(), 13u) << "nothing new";
}

TEST(PrinterEmulator, ProgramPrintsASpooledJobAsPngAndAnswersStatus) {
    kbxtest::TempRoot root;
    const auto labels = root.path() / "labels";
    kbxtest::EmulatorRun emulator(labels);
    const int printPort = emulator.printPort(), statusPort = emulator.statusPort();
    ASSERT_GT(printPort, 0) << "the emulator did not start";

    platform::PortInfo port;
    port.portName = u"IP_127.0.0.1";
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.hostAddress = u"127.0.0.1";
    port.portNumber = static_cast<DWORD>(printPort);
    platform::setSpoolerBackend(nullptr);
    ASSERT_EQ(platform::spoolerBackend().setPort(port), ERROR_SUCCESS);
    platform::PrinterInfo printer;
    printer.printerName = u"Emulator";
    printer.driverName = u"DNL KBX576VQ";
    printer.portName = port.portName;
    ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), ERROR_SUCCESS);

    const auto job = currentSeriesLabel();
    platform::PrinterHandle h;
    DWORD id = 0, written = 0;
    ASSERT_EQ(platform::openPrinter(u"Emulator", h), ERROR_SUCCESS);
    ASSERT_EQ(platform::startDocPrinter(h, {u"A.kx", {}, u"RAW"}, id), ERROR_SUCCESS);
    ASSERT_EQ(platform::writePrinter(h, job, written), ERROR_SUCCESS);
    ASSERT_EQ(platform::endDocPrinter(h), ERROR_SUCCESS);
    ASSERT_EQ(platform::closePrinter(h), ERROR_SUCCESS);

    const auto png = emulator.waitForLabel(1, ".png");
    EXPECT_EQ(kbxtest::firstDifference(job, kbxtest::readFileBytes(labels / "label-0001.prn")), "");
    const auto decoded = decodeCurrentSeriesJob(job);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const std::string expected = encodePng(decoded.image);
    EXPECT_EQ(kbxtest::firstDifference({expected.begin(), expected.end()}, kbxtest::readFileBytes(png)), "")
        << "the label's dots as a PNG";

    // The status connection answers the automatic status request.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(statusPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const auto request = statusRequest(0x00, 0, 8);
    ASSERT_EQ(::send(s, request.data(), request.size(), MSG_NOSIGNAL), 13);
    timeval tv{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<std::uint8_t> reply;
    std::uint8_t chunk[64];
    while (reply.size() < 21) {
        const ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        reply.insert(reply.end(), chunk, chunk + n);
    }
    ::close(s);
    EXPECT_EQ(hexText(reply, 13), "C0 D2 D0 D0 D0 D0 D0 D0");
}
