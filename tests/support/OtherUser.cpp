#include "OtherUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kbxtest {

namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";
// What the fresh run is told: the task, its argument, and its two pipe ends (result out, hold in).
constexpr const char* kTaskVariable = "KBXTEST_OTHER_USER_TASK";
constexpr const char* kArgumentVariable = "KBXTEST_OTHER_USER_ARGUMENT";
constexpr int kReportFd = 3;
constexpr int kHoldFd = 4;
constexpr unsigned char kNotRun = 255;

std::map<std::string, OtherUserTask>& tasks() {
    static std::map<std::string, OtherUserTask> table;
    return table;
}

// The fresh run: before its test would start, it runs the task it was started for, reports the result, keeps
// what the task made until the parent closes the hold pipe, and ends without running any test.
class TaskRun : public ::testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv(kTaskVariable);
        const char* argument = std::getenv(kArgumentVariable);
        unsigned char code = kNotRun;
        if (const auto t = tasks().find(name ? name : ""); t != tasks().end() && ::geteuid() == kOtherUid) {
            const int result = t->second(argument ? argument : "");
            code = result >= 0 && result < kNotRun ? static_cast<unsigned char>(result) : kNotRun;
        }
        [[maybe_unused]] ssize_t n = ::write(kReportFd, &code, 1);
        char byte;
        while (::read(kHoldFd, &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
};

[[maybe_unused]] const bool taskRunInstalled = [] {
    if (std::getenv(kTaskVariable))
        ::testing::AddGlobalTestEnvironment(new TaskRun);
    return true;
}();

// A pipe whose ends lie above the numbers the fresh run is given them at, closed on exec.
bool highPipe(int (&ends)[2]) {
    int low[2];
    if (::pipe2(low, O_CLOEXEC) != 0)
        return false;
    ends[0] = ::fcntl(low[0], F_DUPFD_CLOEXEC, 10);
    ends[1] = ::fcntl(low[1], F_DUPFD_CLOEXEC, 10);
    ::close(low[0]);
    ::close(low[1]);
    if (ends[0] >= 0 && ends[1] >= 0)
        return true;
    for (int fd : ends)
        if (fd >= 0)
            ::close(fd);
    return false;
}

// The run's result byte on fd within the time-out, or -1.
int readResult(int fd, unsigned timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::max<long long>(left.count(), 0)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r != 1)
            return -1;
        unsigned char code = 0;
        const ssize_t n = ::read(fd, &code, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 && code != kNotRun ? int(code) : -1;
    }
}

void reap(int pid) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::string currentTest() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

std::string ownProgram() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), std::size_t(n)) : std::string();
}

} // namespace

OtherUserTaskEntry::OtherUserTaskEntry(const char* name, OtherUserTask task) {
    tasks()[name] = task;
}

std::string otherUserUnavailable() {
    if (::geteuid() != 0)
        return "acting as a second user (uid 65534) needs root";
    if (::access(kSetpriv, X_OK) != 0)
        return "acting as a second user (uid 65534) needs /usr/bin/setpriv";
    return {};
}

int runAsOtherUser(const char* task, const std::string& argument, unsigned timeoutMs) {
    OtherUserHold run(task, argument, timeoutMs);
    return run.result();
}

OtherUserHold::OtherUserHold(const char* task, const std::string& argument, unsigned timeoutMs) {
    const std::string test = currentTest();
    const std::string program = ownProgram();
    if (test.empty() || program.empty() || !tasks().count(task))
        return;
    int report[2], hold[2];
    if (!highPipe(report))
        return;
    if (!highPipe(hold)) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind(std::string(kTaskVariable) + "=", 0) != 0 &&
            v.rfind(std::string(kArgumentVariable) + "=", 0) != 0)
            variables.push_back(v);
    }
    variables.push_back(std::string(kTaskVariable) + "=" + task);
    variables.push_back(std::string(kArgumentVariable) + "=" + argument);
    const std::string filter = "--gtest_filter=" + test;
    std::vector<char*> env;
    for (std::string& v : variables)
        env.push_back(v.data());
    env.push_back(nullptr);
    const char* arguments[] = {kSetpriv,        "--reuid=65534", "--regid=65534", "--clear-groups",
                               program.c_str(), filter.c_str(),  nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
    posix_spawn_file_actions_adddup2(&actions, hold[0], kHoldFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, kSetpriv, &actions, nullptr, const_cast<char* const*>(arguments), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    ::close(hold[0]);
    if (spawned != 0) {
        ::close(report[0]);
        ::close(hold[1]);
        return;
    }
    pid_ = pid;
    release_ = hold[1];
    result_ = readResult(report[0], timeoutMs);
    ::close(report[0]);
}

void OtherUserHold::release() {
    if (release_ >= 0)
        ::close(release_);
    release_ = -1;
    if (pid_ > 0) {
        int status = 0;
        // A run that does not end once released is killed.
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) != 0) {
                pid_ = -1;
                return;
            }
            ::usleep(10000);
        }
        reap(pid_);
    }
    pid_ = -1;
}

OtherUserHold::~OtherUserHold() {
    release();
}

} // namespace kbxtest
