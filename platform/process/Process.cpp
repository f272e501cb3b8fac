#include "Process.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <linux/close_range.h>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// What the child (or the intermediate process of a detached start) tells the parent through the pipe. Each
// record is written in one call, far below PIPE_BUF, so records never interleave.
struct ChildReport {
    enum Kind : int { Failed = 1, StartedPid = 2 };
    enum Stage : int { Exec = 0, WorkingFolder = 1, Streams = 2, Group = 3, Rights = 4, Fork = 5 };
    int kind;
    int stage;
    int value; // errno, or the started pid
};

// Everything the child needs, made before the fork: between fork and exec the child touches no allocator
// and no lock that another thread of the parent may have held.
struct ChildPlan {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const char* workingFolder = nullptr;
    int streams[3] = {-1, -1, -1};
    bool newGroup = false;
    pid_t joinGroup = 0;
    bool realUser = true;
    int report = -1;
    sigset_t emptyMask{};
};

void sendReport(int fd, ChildReport r) {
    ssize_t n;
    do {
        n = ::write(fd, &r, sizeof r);
    } while (n < 0 && errno == EINTR);
}

[[noreturn]] void childFailed(const ChildPlan& plan, int stage, int err) {
    sendReport(plan.report, {ChildReport::Failed, stage, err});
    ::_exit(127);
}

void markAllCloseOnExec() {
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: mark them one by one.
    const long last = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (last > 0 && last < 65536 ? last : 65536); ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// Async-signal-safe calls only.
[[noreturn]] void runChild(const ChildPlan& plan) {
    // The program starts with default signal handling and nothing blocked, whatever the caller's threads use.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            ::sigaction(s, &dfl, nullptr);
    ::sigprocmask(SIG_SETMASK, &plan.emptyMask, nullptr);

    if (plan.newGroup && ::setpgid(0, 0) != 0)
        childFailed(plan, ChildReport::Group, errno);
    if (plan.joinGroup > 0 && ::setpgid(0, plan.joinGroup) != 0)
        childFailed(plan, ChildReport::Group, errno);
    if (plan.realUser) {
        if (::getegid() != ::getgid() && ::setgid(::getgid()) != 0)
            childFailed(plan, ChildReport::Rights, errno);
        if (::geteuid() != ::getuid() && ::setuid(::getuid()) != 0)
            childFailed(plan, ChildReport::Rights, errno);
    }
    if (plan.workingFolder && ::chdir(plan.workingFolder) != 0)
        childFailed(plan, ChildReport::WorkingFolder, errno);
    // The prepared descriptors are all 3 or above, so no dup2 overwrites a source still needed.
    for (int i = 0; i < 3; ++i)
        if (plan.streams[i] >= 0 && ::dup2(plan.streams[i], i) < 0)
            childFailed(plan, ChildReport::Streams, errno);
    markAllCloseOnExec();
    ::execve(plan.program, plan.argv, plan.envp);
    childFailed(plan, ChildReport::Exec, errno);
}

class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() { reset(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

bool hasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

DWORD resolveProgram(const ProcessStart& how, std::string& out) {
    const std::string name = how.program.string();
    if (name.empty() || hasNul(name))
        return ERROR_INVALID_PARAMETER;
    if (!how.searchPath || name.find('/') != std::string::npos) {
        out = name;
        return ERROR_SUCCESS;
    }
    const char* env = std::getenv("PATH");
    const std::string_view path = (env && *env) ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find(':', begin);
        if (end == std::string_view::npos)
            end = path.size();
        std::string dir(path.substr(begin, end - begin));
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (isExecutableFile(candidate)) {
            out = candidate;
            return ERROR_SUCCESS;
        }
        begin = end + 1;
    }
    return ERROR_FILE_NOT_FOUND;
}

DWORD buildEnvironment(const ProcessStart& how, std::vector<std::string>& out) {
    for (const auto& [name, value] : how.environment)
        if (name.empty() || name.find('=') != std::string::npos || hasNul(name) || hasNul(value))
            return ERROR_INVALID_PARAMETER;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& added : how.environment)
            replaced = replaced || added.first == name;
        if (!replaced)
            out.emplace_back(entry);
    }
    for (const auto& [name, value] : how.environment)
        out.push_back(name + "=" + value);
    return ERROR_SUCCESS;
}

// A descriptor of 3 or above (close-on-exec) for one standard stream, or -1 to inherit the caller's.
DWORD prepareStream(const StandardStream& s, int which, OwnedFd& out) {
    int fd = -1;
    const bool input = which == 0;
    switch (s.kind) {
    case StandardStream::Kind::Inherit:
        return ERROR_SUCCESS;
    case StandardStream::Kind::Null:
        fd = ::open("/dev/null", (input ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY);
        break;
    case StandardStream::Kind::File:
        if (s.file.empty())
            return ERROR_INVALID_PARAMETER;
        fd = input
                 ? ::open(s.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)
                 : ::open(s.file.c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (s.append ? O_APPEND : O_TRUNC), 0600);
        break;
    case StandardStream::Kind::Descriptor:
        if (s.descriptor < 0)
            return ERROR_INVALID_HANDLE;
        fd = ::fcntl(s.descriptor, F_DUPFD_CLOEXEC, 3);
        break;
    }
    if (fd < 0)
        return win32FromErrno(errno);
    if (fd < 3) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        const int err = errno;
        ::close(fd);
        if (moved < 0)
            return win32FromErrno(err);
        fd = moved;
    }
    out.reset(fd);
    return ERROR_SUCCESS;
}

int openPidfd(pid_t pid) {
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

ExitStatus statusFrom(int raw) {
    ExitStatus s;
    if (WIFEXITED(raw))
        s.code = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        s.signal = WTERMSIG(raw);
    return s;
}

DWORD withLastError(DWORD code) {
    SetLastError(code);
    return code;
}

// Reaps the children whose handles were closed while they still ran, so that none stays a zombie. One
// thread for the whole program, started on first use and never stopped (it must outlive every handle).
class Reaper {
public:
    static Reaper& instance() {
        static Reaper* r = new Reaper;
        return *r;
    }

    void adopt(pid_t pid, int pidfd) {
        const std::lock_guard lock(mutex_);
        children_.push_back({pid, pidfd});
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
        const std::uint64_t one = 1;
        ssize_t ignored = ::write(wake_, &one, sizeof one);
        (void)ignored;
    }

private:
    struct Child {
        pid_t pid;
        int pidfd;
    };

    Reaper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void run() {
        for (;;) {
            std::vector<pollfd> fds;
            bool anyWithoutPidfd = false;
            {
                const std::lock_guard lock(mutex_);
                fds.push_back({wake_, POLLIN, 0});
                for (const Child& c : children_) {
                    if (c.pidfd >= 0)
                        fds.push_back({c.pidfd, POLLIN, 0});
                    else
                        anyWithoutPidfd = true;
                }
            }
            ::poll(fds.data(), fds.size(), anyWithoutPidfd || wake_ < 0 ? 200 : -1);
            std::uint64_t drained;
            ssize_t ignored = ::read(wake_, &drained, sizeof drained);
            (void)ignored;
            const std::lock_guard lock(mutex_);
            for (size_t i = 0; i < children_.size();) {
                const pid_t r = ::waitpid(children_[i].pid, nullptr, WNOHANG);
                if (r == children_[i].pid || (r < 0 && errno == ECHILD)) {
                    if (children_[i].pidfd >= 0)
                        ::close(children_[i].pidfd);
                    children_.erase(children_.begin() + std::ptrdiff_t(i));
                } else {
                    ++i;
                }
            }
        }
    }

    std::mutex mutex_;
    std::vector<Child> children_;
    int wake_;
    bool started_ = false;
};

} // namespace

struct Process::State {
    pid_t pid = -1;
    pid_t group = 0;
    int pidfd = -1;
    bool detached = false;
    std::mutex mutex;
    bool reaped = false;
    ExitStatus status;

    // Reaps without blocking. True once the process has ended. Called with the mutex held.
    bool tryReap() {
        if (reaped)
            return true;
        for (;;) {
            int raw = 0;
            const pid_t r = ::waitpid(pid, &raw, WNOHANG);
            if (r == pid) {
                status = statusFrom(raw);
                reaped = true;
                return true;
            }
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 && errno == ECHILD) {
                // Reaped by someone else (SIGCHLD ignored): the status is lost.
                status = {-1, 0};
                reaped = true;
                return true;
            }
            return false;
        }
    }
};

Process::Process() = default;
Process::Process(Process&&) noexcept = default;

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Process dropped(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

Process::~Process() {
    if (!state_)
        return;
    if (state_->detached)
        return;
    bool ended;
    {
        const std::lock_guard lock(state_->mutex);
        ended = state_->tryReap();
    }
    if (ended) {
        if (state_->pidfd >= 0)
            ::close(state_->pidfd);
        return;
    }
    Reaper::instance().adopt(state_->pid, state_->pidfd);
}

DWORD Process::start(const ProcessStart& how, Process& out) {
    out = Process();
    std::string program;
    if (DWORD r = resolveProgram(how, program); r != ERROR_SUCCESS)
        return withLastError(r);

    std::vector<std::string> args;
    args.push_back(how.argv0 ? *how.argv0 : how.program.string());
    for (const auto& a : how.arguments)
        args.push_back(a);
    for (const auto& a : args)
        if (hasNul(a))
            return withLastError(ERROR_INVALID_PARAMETER);
    std::vector<std::string> env;
    if (DWORD r = buildEnvironment(how, env); r != ERROR_SUCCESS)
        return withLastError(r);
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string workingFolder = how.workingFolder.string();
    if (hasNul(workingFolder))
        return withLastError(ERROR_INVALID_PARAMETER);

    OwnedFd streams[3];
    const StandardStream* wanted[3] = {&how.input, &how.output, &how.error};
    for (int i = 0; i < 3; ++i)
        if (DWORD r = prepareStream(*wanted[i], i, streams[i]); r != ERROR_SUCCESS)
            return withLastError(r);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return withLastError(win32FromErrno(errno));
    OwnedFd reportRead(pipeFds[0]), reportWrite(pipeFds[1]);

    ChildPlan plan;
    plan.program = program.c_str();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.workingFolder = workingFolder.empty() ? nullptr : workingFolder.c_str();
    for (int i = 0; i < 3; ++i)
        plan.streams[i] = streams[i].get();
    plan.newGroup = how.newProcessGroup;
    plan.joinGroup = how.newProcessGroup ? 0 : how.joinProcessGroup;
    plan.realUser = how.realUser;
    plan.report = reportWrite.get();
    sigemptyset(&plan.emptyMask);

    const pid_t child = ::fork();
    if (child < 0)
        return withLastError(win32FromErrno(errno));
    if (child == 0) {
        if (how.detached) {
            // _Fork: no fork handlers in a process that only forks again and ends.
            const pid_t grandchild = ::_Fork();
            if (grandchild < 0)
                childFailed(plan, ChildReport::Fork, errno);
            if (grandchild > 0) {
                sendReport(plan.report, {ChildReport::StartedPid, 0, int(grandchild)});
                ::_exit(0);
            }
        }
        runChild(plan);
    }
    reportWrite.reset();
    if (how.newProcessGroup && !how.detached)
        ::setpgid(child, child); // also here, so the group exists when start() returns

    // End of file: every copy of the write end is closed, by exec or by the end of the writer.
    pid_t started = how.detached ? -1 : child;
    DWORD result = ERROR_SUCCESS;
    for (;;) {
        ChildReport r{};
        const ssize_t n = ::read(reportRead.get(), &r, sizeof r);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != ssize_t(sizeof r))
            break;
        if (r.kind == ChildReport::StartedPid) {
            started = pid_t(r.value);
        } else if (result == ERROR_SUCCESS) {
            result = (r.stage == ChildReport::WorkingFolder && (r.value == ENOENT || r.value == ENOTDIR))
                         ? ERROR_PATH_NOT_FOUND
                         : win32FromErrno(r.value);
            if (result == ERROR_SUCCESS)
                result = ERROR_GEN_FAILURE;
        }
    }
    if (how.detached || result != ERROR_SUCCESS) {
        int raw = 0;
        while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
        }
        if (how.detached && result == ERROR_SUCCESS && (started <= 0 || !WIFEXITED(raw) || WEXITSTATUS(raw)))
            result = ERROR_NOT_ENOUGH_MEMORY; // the intermediate process could not start the program
    }
    if (result != ERROR_SUCCESS)
        return withLastError(result);

    auto state = std::make_unique<State>();
    state->pid = started;
    state->detached = how.detached;
    state->group = how.newProcessGroup ? started : how.joinProcessGroup;
    state->pidfd = how.detached ? -1 : openPidfd(started);
    out.state_ = std::move(state);
    SetLastError(ERROR_SUCCESS);
    return ERROR_SUCCESS;
}

bool Process::valid() const {
    return state_ != nullptr;
}

pid_t Process::pid() const {
    return state_ ? state_->pid : -1;
}

pid_t Process::processGroup() const {
    return state_ ? state_->group : 0;
}

DWORD Process::wait(DWORD timeoutMs) {
    if (!state_ || state_->detached) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int sleepMs = 1;
    for (;;) {
        {
            const std::lock_guard lock(state_->mutex);
            if (state_->tryReap())
                return WAIT_OBJECT_0;
        }
        int slice = -1;
        if (timeoutMs != INFINITE) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return WAIT_TIMEOUT;
            slice = int(std::min<long long>(left, INT_MAX));
        }
        if (state_->pidfd >= 0) {
            pollfd p{state_->pidfd, POLLIN, 0};
            ::poll(&p, 1, slice);
        } else {
            // No process descriptors (old kernel or a filter): look again after a short, growing pause.
            const int pause = slice < 0 ? sleepMs : std::min(slice, sleepMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            sleepMs = std::min(sleepMs * 2, 50);
        }
    }
}

bool Process::running() {
    return state_ && !state_->detached && wait(0) == WAIT_TIMEOUT;
}

std::optional<ExitStatus> Process::exitStatus() const {
    if (!state_ || state_->detached)
        return std::nullopt;
    const std::lock_guard lock(state_->mutex);
    if (!state_->reaped)
        return std::nullopt;
    return state_->status;
}

DWORD Process::exitCode() {
    if (running())
        return kStillActive;
    const auto s = exitStatus();
    if (!s)
        return kStillActive;
    return s->signal ? DWORD(128 + s->signal) : DWORD(s->code);
}

DWORD Process::kill(int signal) {
    if (!state_ || state_->detached)
        return withLastError(ERROR_INVALID_HANDLE);
    // Under the mutex the process is not reaped, so the pid is still ours (at worst a zombie).
    const std::lock_guard lock(state_->mutex);
    if (state_->reaped)
        return withLastError(ERROR_SUCCESS);
    if (::kill(state_->pid, signal) != 0 && errno != ESRCH)
        return withLastError(win32FromErrno(errno));
    return withLastError(ERROR_SUCCESS);
}

DWORD Process::killGroup(int signal) {
    if (!state_ || state_->group <= 0)
        return withLastError(ERROR_INVALID_HANDLE);
    const DWORD r = killProcessGroup(state_->group, signal);
    return withLastError(r == ERROR_NOT_FOUND ? ERROR_SUCCESS : r);
}

DWORD killProcessGroup(pid_t group, int signal) {
    // 0 and 1 would be the caller's own group and init's.
    if (group <= 1)
        return withLastError(ERROR_INVALID_PARAMETER);
    if (::killpg(group, signal) == 0)
        return withLastError(ERROR_SUCCESS);
    return withLastError(errno == ESRCH ? ERROR_NOT_FOUND : win32FromErrno(errno));
}

bool isProcessAlive(pid_t pid) {
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    // The state letter follows the command name in parentheses, which may itself hold ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return true;
    const char state = text[close + 2];
    return state != 'Z' && state != 'X';
}

std::filesystem::path executablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::filesystem::path executableFolder() {
    return executablePath().parent_path();
}

} // namespace platform
