#pragma once
// A private cupsd for one test: its own folders under /tmp (readable by the user cupsd runs filters and
// back-ends as) and a free loopback port; libcups in this process is pointed at it while it runs, and
// CUPS_SERVER names it for the programs the test starts. It can run a folder of filters and back-ends of its
// own in place of the system's, with environment values for them.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace kbxtest {

struct PrivateCupsdOptions {
    // Programs to add to the system's filters and back-ends: {"filter" or "backend", program path}.
    std::vector<std::pair<std::string, std::filesystem::path>> programs;
    // Environment values cupsd gives its filters and back-ends.
    std::vector<std::pair<std::string, std::string>> environment;
};

// The driver's CUPS filter and back-end of the build, run with the test's root as KBX_ROOT; the root is made
// readable for CUPS's user, who runs them.
PrivateCupsdOptions driverCupsdOptions(const std::filesystem::path& root);

class PrivateCupsd {
public:
    explicit PrivateCupsd(const PrivateCupsdOptions& options = {});
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts cupsd and waits until it answers; the reason when it does not (empty: it runs).
    std::string start();

    std::string log() const;
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& folder() const { return folder_; }

    // A raw queue to a loopback port; enabled and accepting jobs, or neither.
    bool addRawQueue(const std::string& name, int listenerPort, bool enabled);

private:
    std::filesystem::path folder_;
    int port_;
    pid_t pid_ = -1;
    std::string previousServer_;
    bool hadServer_ = false;
};

} // namespace kbxtest
