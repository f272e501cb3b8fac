#pragma once
// A shell command run for a test: its exit status and what it wrote (standard output and error together).

#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace kbxtest {

struct ShellRun {
    int status = -1; // the exit code; -1 when it did not end normally
    std::string output;
};

inline ShellRun runShell(const std::string& command) {
    ShellRun r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), int(buffer.size()), pipe))
        r.output += buffer.data();
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace kbxtest
