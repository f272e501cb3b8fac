// kbxsdk: the SDK client library from the command line, for support staff: opens a printer or a port
// through the library, sends a file as print data, reads the printer's status, sends a built-in query or a
// direct I/O command, or prints the status stream as it changes.

#include "platform/module/Module.h"
#include "sdk/client/KbxVqSdk.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

const char kUsage[] =
    "usage: kbxsdk (--port PORT | --printer NAME) COMMAND\n"
    "       kbxsdk --help | --version\n"
    "\n"
    "Reaches a printer through the SDK service (KbxVqSrv), as the suite's programs do.\n"
    "  --port PORT      a port name (USB001, COM3:, IP_192.0.2.10)\n"
    "  --printer NAME   a printer of the spooler\n"
    "  --timeout MS     time for each request (default 10000)\n"
    "Commands:\n"
    "  send FILE        sends the file's bytes as print data\n"
    "  status           prints the printer's status value (hexadecimal)\n"
    "  query NAME       sends a built-in printer query (MODEL_NAME, FIRMWARE_VERSION_MAIN, ...) and prints\n"
    "                   its answer\n"
    "  io HEX...        sends the bytes (hexadecimal pairs) as direct I/O and prints what came back\n"
    "  watch [SECONDS]  prints every status change until interrupted (or for SECONDS)\n"
    "Exit status 0 on success, else 1 with the library's error code on standard error.\n";

std::atomic<bool> interrupted{false};

// The library is bound by its ordinals, as the suite's modules bind it.
KbxVqSdkOpenFn sdkOpen = nullptr;
KbxVqSdkCloseFn sdkClose = nullptr;
KbxVqSdkDevIoCtrlFn sdkDevIoCtrl = nullptr;

// Beside the program in the build tree, in the public library folder when installed.
platform::Module loadLibrary() {
    const std::string file = platform::moduleFileName("KbxVqSdk");
    const std::filesystem::path folder = platform::programFolder();
    for (const std::filesystem::path& p : {folder / file, folder / KBX_LIBDIR_FROM_BIN / file}) {
        std::error_code ec;
        if (!std::filesystem::exists(p, ec))
            continue;
        platform::Module m = platform::Module::load(std::filesystem::absolute(p));
        if (m)
            return m;
    }
    return {};
}

std::u16string widen(std::string_view text) {
    std::u16string out;
    for (unsigned char c : text)
        out += char16_t(c); // names are ASCII
    return out;
}

void printHex(const std::vector<unsigned char>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        std::printf("%s%02X", i ? " " : "", bytes[i]);
    std::printf("\n");
}

void printText(const std::vector<unsigned char>& bytes) {
    std::string text;
    for (unsigned char c : bytes)
        if (c >= 0x20 && c < 0x7F)
            text += char(c);
    std::printf("%s\n", text.c_str());
}

// What the SDK library answers for a printer it does not serve: one shared by another computer.
constexpr uint32_t kNotSupported = 50;

// What a user can do about the errors an open meets on a machine that is not set up yet.
const char* advice(uint32_t code) {
    switch (code) {
    case 1060:
        return "the SDK service is not running: sudo systemctl enable --now KbxVqSrv";
    case 1801:
        return "no printer of that name: a printer of the spooler, or a CUPS queue with a kbxvq: URI";
    case 3012:
        return "the service could not open the port: no port of that name is recorded (a network port is "
               "recorded by the queue's first job or kbxprinter add-port), or the printer does not answer";
    default:
        return nullptr;
    }
}

int fail(const char* what, uint32_t code) {
    if (const char* text = advice(code))
        std::fprintf(stderr, "kbxsdk: %s failed: error %u (%s)\n", what, code, text);
    else
        std::fprintf(stderr, "kbxsdk: %s failed: error %u\n", what, code);
    return 1;
}

void onStatus(uint32_t status) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf(
        "%lld.%03lld status 0x%08X\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(now).count()),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000),
        status);
    std::fflush(stdout);
}

bool parseHex(const std::vector<std::string>& words, std::vector<unsigned char>& out) {
    for (const std::string& w : words) {
        if (w.size() % 2)
            return false;
        for (std::size_t i = 0; i < w.size(); i += 2) {
            unsigned v = 0;
            if (std::sscanf(w.substr(i, 2).c_str(), "%2x", &v) != 1)
                return false;
            out.push_back(static_cast<unsigned char>(v));
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("kbxsdk %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    std::string name;
    bool port = false;
    uint32_t timeout = 10000;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        if ((args[i] == "--port" || args[i] == "--printer") && i + 1 < args.size()) {
            port = args[i] == "--port";
            name = args[++i];
        } else if (args[i] == "--timeout" && i + 1 < args.size()) {
            timeout = uint32_t(std::strtoul(args[++i].c_str(), nullptr, 10));
        } else {
            break;
        }
    }
    if (name.empty() || i >= args.size()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = args[i];
    const std::vector<std::string> rest(args.begin() + std::ptrdiff_t(i) + 1, args.end());

    const platform::Module library = loadLibrary();
    if (library) {
        sdkOpen = library.function<KbxVqSdkOpenFn>(KBXVQSDK_ORDINAL_OPEN);
        sdkClose = library.function<KbxVqSdkCloseFn>(KBXVQSDK_ORDINAL_CLOSE);
        sdkDevIoCtrl = library.function<KbxVqSdkDevIoCtrlFn>(KBXVQSDK_ORDINAL_DEVIOCTRL);
    }
    if (!sdkOpen || !sdkClose || !sdkDevIoCtrl) {
        std::fputs("kbxsdk: the SDK library KbxVqSdk cannot be loaded\n", stderr);
        return 1;
    }
    uint32_t session = port ? KBXVQSDK_OPEN_PORT_NAME : 0;
    const std::u16string wideName = widen(name);
    if (const uint32_t e = sdkOpen(wideName.c_str(), &session)) {
        if (e == kNotSupported && !port)
            std::fputs("kbxsdk: printers shared by another computer are reached through the spooler only\n",
                       stderr);
        return fail("open", e);
    }
    int result = 0;
    if (command == "send" && rest.size() == 1) {
        std::ifstream in(rest[0], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kbxsdk: cannot read %s\n", rest[0].c_str());
            result = 1;
        } else {
            const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
            uint32_t written = 0;
            const uint32_t e = sdkDevIoCtrl(session, nullptr, data.data(), uint32_t(data.size()), &written,
                                            nullptr, 0, nullptr, timeout);
            std::printf("%u of %zu bytes written\n", written, data.size());
            result = e ? fail("send", e) : 0;
        }
    } else if (command == "status" && rest.empty()) {
        uint32_t status = 0;
        uint32_t returned = 0;
        const uint32_t e = sdkDevIoCtrl(session, u"SDK_GET_ASB_NO_CLR_CBS", nullptr, 0, nullptr, &status, 4,
                                        &returned, timeout);
        if (e)
            result = fail("status", e);
        else
            std::printf("status 0x%08X\n", status);
    } else if (command == "query" && rest.size() == 1) {
        std::vector<unsigned char> reply(4096);
        uint32_t returned = 0;
        const std::u16string value = widen(rest[0]);
        const uint32_t e = sdkDevIoCtrl(session, value.c_str(), nullptr, 0, nullptr, reply.data(),
                                        uint32_t(reply.size()), &returned, timeout);
        if (e) {
            result = fail("query", e);
        } else {
            reply.resize(returned);
            printHex(reply);
            printText(reply);
        }
    } else if (command == "io" && !rest.empty()) {
        std::vector<unsigned char> data;
        if (!parseHex(rest, data)) {
            std::fputs("kbxsdk: io takes hexadecimal byte pairs\n", stderr);
            result = 2;
        } else {
            std::vector<unsigned char> reply(65536);
            uint32_t written = 0, returned = 0;
            const uint32_t e =
                sdkDevIoCtrl(session, u"DIRECT_IO_NASB", data.data(), uint32_t(data.size()), &written,
                             reply.data(), uint32_t(reply.size()), &returned, timeout);
            if (e) {
                result = fail("io", e);
            } else {
                reply.resize(returned);
                printHex(reply);
            }
        }
    } else if (command == "watch" && rest.size() <= 1) {
        const long seconds = rest.empty() ? 0 : std::strtol(rest[0].c_str(), nullptr, 10);
        std::signal(SIGINT, [](int) { interrupted = true; });
        std::signal(SIGTERM, [](int) { interrupted = true; });
        const uint32_t e = sdkDevIoCtrl(session, u"SDK_SET_CBS", reinterpret_cast<const void*>(&onStatus), 0,
                                        nullptr, nullptr, 0, nullptr, timeout);
        if (e) {
            result = fail("watch", e);
        } else {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (!interrupted && (seconds <= 0 || std::chrono::steady_clock::now() < end))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sdkDevIoCtrl(session, u"SDK_SET_CBS", nullptr, 0, nullptr, nullptr, 0, nullptr, timeout);
        }
    } else {
        std::fputs(kUsage, stderr);
        result = 2;
    }
    sdkClose(session);
    return result;
}
