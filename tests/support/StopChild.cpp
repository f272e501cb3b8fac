/*
 * Polls the child without blocking until the grace period ends, so a child that hangs cannot stall
 * the caller.
 */
#include "StopChild.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>

namespace kbxtest {

bool stopChild(pid_t pid, int graceMs) {
    // To kill(), zero or a negative pid means a process group, so neither may reach it.
    if (pid <= 0)
        return false;
    ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    for (;;) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return r == pid;
        if (std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return false;
}

} // namespace kbxtest
