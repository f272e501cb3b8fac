#pragma once
// The printer emulator program run for one test: it prints every job it takes into a folder (label-NNNN.prn
// and .png) and is stopped when the object goes.

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace kbxtest {

class EmulatorRun {
public:
    // Starts kbxemulator on free loopback ports, its labels into labelFolder; printPort() is 0 when it did
    // not start.
    explicit EmulatorRun(const std::filesystem::path& labelFolder);
    // The same on the given address and ports (0 picks a free one; the status port -1 is none).
    EmulatorRun(const std::filesystem::path& labelFolder, const std::string& bindAddress, int printPort,
                int statusPort);
    ~EmulatorRun();
    EmulatorRun(const EmulatorRun&) = delete;
    EmulatorRun& operator=(const EmulatorRun&) = delete;

    int printPort() const { return printPort_; }
    int statusPort() const { return statusPort_; }
    // The path of label n (1 for the first) once it was printed, waiting up to about five seconds; empty when
    // it did not come.
    std::filesystem::path waitForLabel(int n, const char* extension = ".prn") const;

private:
    std::filesystem::path labels_;
    pid_t pid_ = -1;
    int printPort_ = 0;
    int statusPort_ = 0;
};

} // namespace kbxtest
