#include "ProcessStart.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kbxbench {

namespace {

using Clock = std::chrono::steady_clock;

void stop(int pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// fork and exec with the given environment added; the child's output goes to /dev/null, its error output
// to errors when that is open.
int spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& environment, int errors = -1) {
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const int pid = ::fork();
    if (pid != 0)
        return pid;
    for (const auto& [name, value] : environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(errors >= 0 ? errors : null, 2);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// The last part of what the child wrote to its error output, on one line.
std::string errorTail(int fd) {
    constexpr off_t kTail = 1500;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(std::min(size, kTail)), '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), size - static_cast<off_t>(text.size()));
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = '|';
    return text;
}

} // namespace

PrivateXServer::PrivateXServer() {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    const std::filesystem::path xvfb = onPath("Xvfb");
    if (xvfb.empty())
        return;
    pid_ = spawn(
        xvfb, {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    ::close(fds[0]);
    if (!number.empty())
        display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
    stop(pid_);
}

double PrivateXServer::startToWindow(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment, int limitMs,
                                     std::string* failure) const {
    if (display_.empty())
        return -1;
    // Xvfb drops, unanswered, a connection made while it is still closing the ones that just ended (this
    // benchmark's last one and the stopped program's): the connection is made again after a pause.
    Display* x = XOpenDisplay(display_.c_str());
    for (int attempt = 0; !x && attempt < 50; ++attempt) {
        ::usleep(20000);
        x = XOpenDisplay(display_.c_str());
    }
    if (!x) {
        if (failure)
            *failure = "the benchmark's connection to " + display_ + " failed (" + std::strerror(errno) + ")";
        return -1;
    }
    const Window root = DefaultRootWindow(x);
    XSelectInput(x, root, SubstructureNotifyMask);
    XSync(x, False);
    std::map<std::string, std::string> env = environment;
    env["DISPLAY"] = display_;
    const int errors = failure ? ::memfd_create("stderr", MFD_CLOEXEC) : -1;
    const auto start = Clock::now();
    const int pid = spawn(program, arguments, env, errors);
    double elapsed = -1;
    int status = 0;
    bool ended = false;
    std::string smallWindows;
    const int fd = ConnectionNumber(x);
    while (elapsed < 0) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (waited > limitMs)
            break;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (XPending(x) == 0) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        XEvent e;
        XNextEvent(x, &e);
        if (e.type != MapNotify || e.xmap.event != root || e.xmap.override_redirect)
            continue;
        const auto mapped = Clock::now();
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x, e.xmap.window, &a))
            smallWindows += " (gone)";
        else if (a.width >= 400 && a.height >= 300)
            elapsed = std::chrono::duration<double, std::milli>(mapped - start).count();
        else
            smallWindows.append(" ")
                .append(std::to_string(a.width))
                .append("x")
                .append(std::to_string(a.height));
    }
    XCloseDisplay(x);
    if (failure && elapsed < 0) {
        const long ms = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        if (!ended)
            *failure = "no window within " + std::to_string(ms) + " ms";
        else if (WIFEXITED(status))
            *failure = "ended with status " + std::to_string(WEXITSTATUS(status)) + " after " +
                       std::to_string(ms) + " ms";
        else
            *failure = "ended by signal " + std::to_string(WTERMSIG(status)) + " after " +
                       std::to_string(ms) + " ms";
        if (!smallWindows.empty())
            *failure += ", smaller windows mapped:" + smallWindows;
        if (const std::string tail = errorTail(errors); !tail.empty())
            *failure += "; error output: " + tail;
    }
    if (errors >= 0)
        ::close(errors);
    if (!ended)
        stop(pid);
    return elapsed;
}

ProcessCost startToWindowCost(const PrivateXServer& x, const std::filesystem::path& program,
                              const std::map<std::string, std::string>& environment) {
    ProcessCost cost;
    const double ms = x.startToWindow(program, {}, environment, 20000, &cost.failure);
    if (ms >= 0) {
        cost.wallMs = ms;
        cost.status = 0;
        cost.failure.clear();
    }
    return cost;
}

std::filesystem::path onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    return {};
}

} // namespace kbxbench
