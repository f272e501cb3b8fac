#include "ApiOnService.h"

#include "SdkEntryPoints.h"

#include "CommLib/System/SysInfo.h"

#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/pipe/PipeName.h"
#include "platform/spooler/Spooler.h"

#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string freshLoopbackAddress() {
    static std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
    std::uniform_int_distribution<int> part(1, 254);
    std::string a = "127.";
    for (int i = 0; i < 3; ++i) {
        a += std::to_string(part(random));
        if (i < 2)
            a += '.';
    }
    return a;
}

} // namespace

ApiOnService::ApiOnService(const std::function<void(kbxfixture::PrinterEmulator::Options&)>& adjust) {
    ::chmod(root_.path().c_str(), 0755);
    platform::setSpoolerBackend(nullptr);
    std::string address;
    for (int attempt = 0; attempt < 5 && !emulator_; ++attempt) {
        kbxfixture::PrinterEmulator::Options o;
        o.device.labelFolder = root_.path() / "labels";
        o.bindAddress = freshLoopbackAddress();
        o.verbose = false;
        o.idleTimeoutMs = 5000;
        if (adjust)
            adjust(o);
        auto e = std::make_unique<kbxfixture::PrinterEmulator>(o);
        std::string error;
        if (e->listen(error)) {
            emulator_ = std::move(e);
            address = o.bindAddress;
        }
    }
    if (!emulator_) {
        failure_ = "the emulator does not listen";
        return;
    }
    thread_ = std::thread([this] { emulator_->run(stop_); });

    port_ = u"ip_";
    port_ += platform::utf8ToUtf16(address);
    platform::PortInfo p;
    p.portName = port_;
    p.monitorName = platform::kStandardTcpIpMonitor;
    p.protocol = platform::PROTOCOL_RAWTCP_TYPE;
    p.hostAddress = platform::utf8ToUtf16(address);
    p.portNumber = 9100;
    if (platform::spoolerBackend().setPort(p) != ERROR_SUCCESS) {
        failure_ = "the port cannot be added";
        return;
    }

    // The SDK client library where the printer API library looks for it.
    const fs::path driver = platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    std::error_code ec;
    fs::create_directories(driver, ec);
    fs::copy_file(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqSdk"),
                  driver / platform::moduleFileName("KbxVqSdk"), fs::copy_options::overwrite_existing, ec);
    ResetDriverFolderCache();
    UnbindSdkLibrary();
    if (BindSdkLibrary() != 0) {
        failure_ = "the SDK library cannot be bound";
        return;
    }

    service_ = std::make_unique<kbxtest::SdkServiceRun>(root_.path());
    if (!service_->failure().empty())
        failure_ = service_->failure();
}

ApiOnService::~ApiOnService() {
    UnbindSdkLibrary();
    ResetDriverFolderCache();
    service_.reset();
    stopPrinter();
}

void ApiOnService::stopPrinter() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    emulator_.reset();
}

bool ApiOnService::waitForBytes(std::size_t count) const {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (emulator_->received().size() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int ApiOnService::waitForPages(int count, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (emulator_->finishedJobs() < count && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    return emulator_->finishedJobs();
}

std::string ApiOnService::runProgram(const std::string& name,
                                     const std::vector<std::string>& arguments) const {
    platform::ProcessStart how;
    how.program = kbxtest::builtBinFolder() / name;
    how.arguments = arguments;
    how.output = platform::StandardStream::toFile(root() / (name + ".out"));
    how.error = platform::StandardStream::toFile(root() / (name + ".err"));
    platform::Process p;
    if (platform::Process::start(how, p) != ERROR_SUCCESS)
        return name + " does not start";
    if (p.wait(20000) != WAIT_OBJECT_0)
        return name + " does not end";
    const auto err = kbxtest::readFileBytes(root() / (name + ".err"));
    return p.exitCode() == 0
               ? ""
               : "exit " + std::to_string(p.exitCode()) + ": " + std::string(err.begin(), err.end());
}
