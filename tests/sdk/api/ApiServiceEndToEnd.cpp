// The customer display and label-file exports end to end: the SDK client library bound from the driver
// folder as the library binds it, the real SDK service (KbxVqSrv in the foreground in a temporary root) and
// the printer emulator with its display behind a network port. The bytes the emulator received are the
// commands' frames and the label's raster command; registrations are verified through the display's own
// answers.

#include "ApiTestModels.h"
#include "DisplayTransaction.h"
#include "FakeLabelService.h"
#include "KbxVqApi.h"
#include "TempRoot.h"
#include "TestSdkServer.h"

#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/pipe/PipeName.h"
#include "platform/process/Process.h"
#include "platform/spooler/Spooler.h"

#include "sdk/common/SdkIpc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>

using namespace apitest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One service and one printer for the whole program: the SDK library stays bound to the root it was loaded
// from.
struct World {
    kbxtest::TempRoot root;
    std::unique_ptr<TestPrinter> printer;
    std::u16string port;
    platform::Process service;
    DWORD handle = 0;
    SyntheticModel model{true};
};
World* g_world = nullptr;

DWORD runService(const std::vector<std::string>& arguments, platform::Process* keep) {
    platform::ProcessStart how;
    how.program = kbxtest::builtBinFolder() / "KbxVqSrv";
    how.arguments = arguments;
    how.output = platform::StandardStream::null();
    how.error = platform::StandardStream::null();
    platform::Process p;
    if (platform::Process::start(how, keep ? *keep : p) != ERROR_SUCCESS)
        return 0xFFFF;
    if (keep)
        return 0;
    return p.wait(10000) == WAIT_OBJECT_0 ? p.exitCode() : 0xFFFF;
}

class ApiOnService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_world = new World;
        World& w = *g_world;
        ::chmod(w.root.path().c_str(), 0755);
        w.printer = std::make_unique<TestPrinter>(w.root.path());
        ASSERT_TRUE(w.printer->listening());
        w.port = w.printer->addNetworkPort(platform::PROTOCOL_RAWTCP_TYPE);
        ASSERT_FALSE(w.port.empty());
        ASSERT_EQ(runService({"-Service"}, nullptr), 0u);
        ASSERT_EQ(runService({}, &w.service), 0u);
        const fs::path socket = platform::machineSocketFolder(sdk::kSdkSocketFolderName) / "dnl2s_sdk_root";
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!fs::exists(socket) && std::chrono::steady_clock::now() < end && w.service.running())
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(fs::exists(socket)) << "the service came up";
        const fs::path drivers = platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
        fs::create_directories(drivers);
        fs::copy_file(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqSdk"),
                      drivers / platform::moduleFileName("KbxVqSdk"));
        ASSERT_EQ(BindSdkLibrary(), 0u);
        DWORD word = 0x80000000u;
        ASSERT_EQ(Sdk()->Open(w.port.c_str(), &word), 0u);
        w.handle = word;
        // The first answered exchange on a new port comes back without its answer (a read fault after the
        // 3 s the SDK library waits at least); the later ones get theirs. One status query goes first.
        const Bytes status = frame({0x49, 0x44, 0x54, 0x01});
        const CmdRespSelector hexAnswer{0, 0xFF, 0x1E, {}};
        BYTE answer[8];
        DWORD count = 0;
        Sdk()->GetCmdRespEx(w.handle, &hexAnswer, status.data(), DWORD(status.size()), answer, sizeof answer,
                            &count, 3000);
        // What the open export does for open type 3 on a model with the display.
        ASSERT_EQ(ObjectCreate(w.handle, 3, w.port.c_str(), &w.model.definition), 0u);
    }
    static void TearDownTestSuite() {
        World& w = *g_world;
        CSession* s = nullptr;
        if (ObjectFetch(w.handle, &s) == 0)
            ObjectDelete(w.handle, s);
        if (w.handle)
            Sdk()->Close(w.handle);
        if (w.service.valid() && w.service.running()) {
            ::kill(w.service.pid(), SIGTERM);
            if (w.service.wait(5000) != WAIT_OBJECT_0) {
                ::kill(w.service.pid(), SIGKILL);
                w.service.wait(5000);
            }
        }
        delete g_world;
        g_world = nullptr;
    }
    int32_t h() const { return int32_t(g_world->handle); }
    std::size_t receivedSize() { return (*g_world->printer)->received().size(); }
    // The bytes the printer received after from, once at least count of them arrived (or 3 s went by).
    Bytes receivedAfter(std::size_t from, std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + 3s;
        Bytes got = (*g_world->printer)->received();
        while (got.size() < from + count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
            got = (*g_world->printer)->received();
        }
        return Bytes(got.begin() + std::ptrdiff_t(std::min(from, got.size())), got.end());
    }
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(ApiOnService, AScreenReachesThePrinterAsItsFrames) {
    const std::size_t from = receivedSize();
    ASSERT_EQ(DispSelectTemplate(h(), 1, -1), 0);
    ASSERT_EQ(DispSelectTemplateTextObject(h(), 5), 0);
    ASSERT_EQ(DispSetTemplateTextColor(h(), 0xFF8000), 0);
    ASSERT_EQ(DispSetTemplateTextSize(h(), 2, 3), 0);
    ASSERT_EQ(DispShowTemplate(h(), 0), 0);
    ASSERT_EQ(DispTurnOnScreen(h(), 1), 0);
    // The worked examples: text object map 5, colour 0xFF8000 as FE00, scales 2 x 3 as 0x12.
    const Bytes expected = concat({frame({0x54, 0x50, 0x52, 0x01}), frame({0x54, 0x49, 0x53, 0x05}),
                                   frame({0x54, 0x43, 0x4C, 0x00, 0xFE}), frame({0x54, 0x53, 0x5A, 0x12}),
                                   frame({0x44, 0x50, 0x55, 0x00}), frame({0x44, 0x50, 0x2B})});
    EXPECT_EQ(hex(receivedAfter(from, expected.size())), hex(expected));
}

TEST_F(ApiOnService, RegistrationsAreVerifiedThroughTheDisplaysAnswers) {
    const fs::path file = g_world->root.path() / "screen.xml";
    kbxtest::writeFileBytes(file, {'<', 't', '/', '>'});
    const std::u16string path = platform::utf8ToUtf16(file.string());
    const std::size_t from = receivedSize();
    ASSERT_EQ(DispRegisterTemplateW(h(), 3, u"Menu", path.c_str()), 0);
    const Bytes registration = frame({0x54, 0x50, 0x57, 0x03, 'M', 'e', 'n', 'u', 0x00, '<', 't', '/', '>'});
    const Bytes got = receivedAfter(from, registration.size());
    ASSERT_GE(got.size(), registration.size());
    EXPECT_EQ(hex(Bytes(got.begin(), got.begin() + std::ptrdiff_t(registration.size()))), hex(registration));

    char16_t label[16] = {};
    int32_t len = 16;
    ASSERT_EQ(DispGetObjectLabelW(h(), 1, 3, &len, label), 0);
    EXPECT_EQ(std::u16string(label), u"Menu");
    uint8_t list[128] = {};
    len = 128;
    ASSERT_EQ(DispGetRegisteredStateList(h(), 1, &len, list), 0);
    EXPECT_EQ(list[3], 1);
    EXPECT_EQ(list[2], 0);

    ASSERT_EQ(DispUnregisterTemplate(h(), 3), 0) << "the list no longer holds it";
    len = 128;
    ASSERT_EQ(DispGetRegisteredStateList(h(), 1, &len, list), 0);
    EXPECT_EQ(list[3], 0);
    uint32_t free = 0;
    EXPECT_EQ(DispGetMemory(h(), 1, &free), 0);
    EXPECT_EQ(free, 0x00100000u);
    EXPECT_EQ(DispInitializeMemoryArea(h(), 1), 0) << "the completion answer of area 1 is 0x41";
}

TEST_F(ApiOnService, AMacroIsWrittenAndReadBack) {
    ASSERT_EQ(DispControlMacroRegistration(h(), -1, 0), 0);
    ASSERT_EQ(DispSelectTemplate(h(), 2, -1), 0);
    ASSERT_EQ(DispShowTemplate(h(), 0), 0);
    ASSERT_EQ(DispControlMacroRegistration(h(), 7, 1), 0);
    uint8_t body[64] = {};
    int32_t len = 64;
    ASSERT_EQ(DispGetMacroContent(h(), 7, &len, body), 0);
    const Bytes expected = {0x04, 0x00, 0x54, 0x50, 0x52, 0x02, 0x04, 0x00, 0x44, 0x50, 0x55, 0x00};
    EXPECT_EQ(hex(Bytes(body, body + len)), hex(expected));
}

TEST_F(ApiOnService, ALabelReachesThePrinterAsOneRasterCommand) {
    FakeLabelService service;
    service.width = 24;
    service.height = 3;
    service.rowByte = {0xFF, 0x00, 0x81};
    fs::create_directories(g_world->root.path() / "C" / "labels");
    kbxtest::writeFileBytes(g_world->root.path() / "C" / "labels" / "tag.kx", {'P', 'K'});
    const std::size_t from = receivedSize();
    ASSERT_EQ(SelectKabrixFileW(h(), u"C:\\labels\\tag.kx"), 0);
    ASSERT_EQ(PrintKabrixImageData(h(), 10000, 0), 0);
    EXPECT_EQ(service.printer, g_world->port) << "the session's printer name goes with the request";
    const Bytes expected = {0x1B, 0x61, 0x01, 0x12, 0x3D, 0x01, 0x1D, 0x76, 0x30, 0x00, 0x03, 0x00, 0x03,
                            0x00, 0xFF, 0x00, 0x81, 0xFF, 0x00, 0x81, 0xFF, 0x00, 0x81, 0x1B, 0x61, 0x00};
    EXPECT_EQ(hex(receivedAfter(from, expected.size())), hex(expected));
}

} // namespace
