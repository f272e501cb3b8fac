#pragma once
// A private cupsd for one test: its own folders under /tmp (readable by the users cupsd runs filters and
// back-ends as) and a loopback port; queues added with lpadmin. Tests skip, with the reason start() gives,
// where cupsd is missing or cannot start.

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace kbxtest {

class PrivateCupsd {
public:
    // serverBin: the folder of the filters and back-ends cupsd runs (empty: the system's); environment:
    // "NAME=value" lines every filter and back-end gets.
    explicit PrivateCupsd(const std::filesystem::path& serverBin = {}, const std::string& environment = {});
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts cupsd and waits until it answers; the reason when it does not.
    std::string start();
    std::string log() const;
    std::string server() const;
    const std::filesystem::path& folder() const { return folder_; }

    // A raw queue to the listener; enabled and accepting jobs, or neither.
    bool addRawQueue(const std::string& name, int listenerPort, bool enabled);
    // An enabled queue with a device URI and a PPD.
    bool addQueue(const std::string& name, const std::string& uri, const std::filesystem::path& ppd);

private:
    static std::filesystem::path makeFolder();

    std::filesystem::path folder_;
    int port_;
    pid_t pid_ = -1;
};

} // namespace kbxtest
