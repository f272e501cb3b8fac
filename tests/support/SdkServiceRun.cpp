/*
 * Starts the service program twice: with -Service, which must exit with 0, then without arguments
 * as the process the object holds. The constructor throws nothing of its own for a failed step but
 * leaves the reason in failure_, so a test checks failure() first.
 */
#include "SdkServiceRun.h"

#include "TempRoot.h"

#include "platform/pipe/PipeName.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace kbxtest {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool registerService() {
    platform::ProcessStart how;
    how.program = builtBinFolder() / "KbxVqSrv";
    how.arguments = {"-Service"};
    how.output = platform::StandardStream::null();
    how.error = platform::StandardStream::null();
    platform::Process p;
    return platform::Process::start(how, p) == ERROR_SUCCESS && p.wait(10000) == WAIT_OBJECT_0 &&
           p.exitCode() == 0;
}

} // namespace

SdkServiceRun::SdkServiceRun(const std::filesystem::path& outputFolder) {
    if (!registerService()) {
        failure_ = "the service cannot be registered";
        return;
    }
    platform::ProcessStart how;
    how.program = builtBinFolder() / "KbxVqSrv";
    how.output = outputFolder.empty() ? platform::StandardStream::null()
                                      : platform::StandardStream::toFile(outputFolder / "service.out");
    how.error = outputFolder.empty() ? platform::StandardStream::null()
                                     : platform::StandardStream::toFile(outputFolder / "service.err");
    if (platform::Process::start(how, service_) != ERROR_SUCCESS) {
        failure_ = "the service does not start";
        return;
    }
    const fs::path socket = platform::machineSocketFolder("kbxvq") / "dnl2s_sdk_root";
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The wait ends when the socket file appears, after 5 s, or as soon as the service has ended,
    // so an early exit costs no full wait. The file is looked for again afterwards to tell these
    // cases apart.
    while (!fs::exists(socket) && std::chrono::steady_clock::now() < end && service_.running())
        std::this_thread::sleep_for(5ms);
    if (!fs::exists(socket))
        failure_ = "the service's root pipe did not come up";
}

SdkServiceRun::~SdkServiceRun() {
    stop();
}

// Also false when the service never started or had already ended, so a second call does nothing.
bool SdkServiceRun::stop() {
    if (!service_.valid() || !service_.running())
        return false;
    ::kill(service_.pid(), SIGTERM);
    if (service_.wait(5000) == WAIT_OBJECT_0)
        return true;
    ::kill(service_.pid(), SIGKILL);
    // SIGKILL takes effect asynchronously, hence a second wait.
    service_.wait(5000);
    return false;
}

} // namespace kbxtest
