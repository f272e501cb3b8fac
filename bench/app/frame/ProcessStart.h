#pragma once
// A program's start as a user sees it: from the process's creation to the first top-level window of the
// size of an application window mapped on an X server of the benchmark's own (Xvfb), the program then
// stopped. The process start, the loading of its libraries, its whole start-up and the window's mapping are
// in the measure.

#include "ProcessRounds.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kbxbench {

class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    // ":N", or empty when Xvfb did not start.
    const std::string& display() const { return display_; }

    // Milliseconds from starting program to its first mapped window of at least 400 x 300, or a negative
    // number when it did not show one within the time limit (the program is stopped either way); then why
    // (how it ended, the end of its output) when asked.
    double startToWindow(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment, int limitMs = 20000,
                         std::string* why = nullptr) const;

private:
    // Whether the server still runs, and the end of its output.
    std::string state() const;
    int pid_ = -1;
    int output_ = -1;
    std::string display_;
};

// One start to the visible window as a process's cost for the paired rounds (tests/support/ProcessRounds):
// its wall time, status 0; a start without a window fails (status -1, why it did).
ProcessCost startToWindowCost(const PrivateXServer& x, const std::filesystem::path& program,
                              const std::map<std::string, std::string>& environment);

// The program of that name on the PATH, or empty.
std::filesystem::path onPath(const std::string& name);

} // namespace kbxbench
