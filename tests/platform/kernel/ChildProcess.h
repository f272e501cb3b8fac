#pragma once
// A helper program started by a test, killed and reaped when the test ends.

#include "TempRoot.h"

#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kbxtest {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& o) noexcept : pid_(o.pid_) { o.pid_ = -1; }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Starts a program of the build folder with the given arguments (the environment, with KBX_ROOT, is
    // inherited).
    static ChildProcess start(const std::string& program, const std::vector<std::string>& args) {
        return spawn({(builtBinFolder() / program).string()}, args);
    }

    // The same as the user nobody (65534), without supplementary groups.
    static ChildProcess startAsOtherUser(const std::string& program, const std::vector<std::string>& args) {
        return spawn({kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
                      (builtBinFolder() / program).string()},
                     args);
    }

    // Whether a test may act as a second user: it runs as root and setpriv is there.
    static bool canActAsOtherUser() { return ::geteuid() == 0 && ::access(kSetpriv, X_OK) == 0; }

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    void killHard() {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
    }
    // The exit code, or 128 + signal; -1 when nothing runs.
    int wait() {
        if (pid_ <= 0)
            return -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        return -1;
    }

private:
    static constexpr const char* kSetpriv = "/usr/bin/setpriv";

    static ChildProcess spawn(std::vector<std::string> command, const std::vector<std::string>& args) {
        ChildProcess c;
        command.insert(command.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : command)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
            c.pid_ = pid;
        return c;
    }

    pid_t pid_ = -1;
};

} // namespace kbxtest
