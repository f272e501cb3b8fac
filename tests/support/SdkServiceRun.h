#pragma once
// The SDK service program (KbxVqSrv) run for one test in the current KBX_ROOT, as a user runs it there:
// registered with -Service, then in the foreground until the object goes (SIGTERM, as systemd stops it).

#include "platform/process/Process.h"

#include <filesystem>
#include <string>

namespace kbxtest {

class SdkServiceRun {
public:
    // Starts the service and waits until its root pipe takes connections; failure() says what failed. With
    // an output folder the service's standard output and error are kept there (service.out, service.err).
    explicit SdkServiceRun(const std::filesystem::path& outputFolder = {});
    ~SdkServiceRun();
    SdkServiceRun(const SdkServiceRun&) = delete;
    SdkServiceRun& operator=(const SdkServiceRun&) = delete;

    const std::string& failure() const { return failure_; }
    bool running() { return service_.valid() && service_.running(); }
    // Stops the service (SIGTERM, SIGKILL after five seconds); true when it ended by itself.
    bool stop();

private:
    platform::Process service_;
    std::string failure_;
};

} // namespace kbxtest
