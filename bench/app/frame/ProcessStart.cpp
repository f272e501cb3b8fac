/*
 * Starts programs on a private Xvfb display and times them until an application-sized window is
 * mapped. The constructor starts the server and learns its display number through a pipe;
 * startToWindow then opens its own connection, spawns the program and watches the root window's
 * events until a window, the program's end or the time limit. Output of server and programs goes
 * to unlinked temporary files, whose last part is added to failure messages. Children are reaped
 * here, either where their end is noticed or in stop.
 */
#include "ProcessStart.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kbxbench {

namespace {

using Clock = std::chrono::steady_clock;

// Asks with SIGTERM, looks for the end every 10 ms up to 500 times (about 5 s), then kills and
// reaps. The guard matters because kill with 0 or -1 would signal a whole group of processes, and
// a failed fork hands on -1.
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

// fork and exec with the given environment added; the child's output goes to outputFd, else to /dev/null.
int spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& environment, int outputFd = -1) {
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The parent gets the child's id, or -1 when the fork failed; everything below runs in the
    // child only, so the parent's environment stays as it was.
    const int pid = ::fork();
    if (pid != 0)
        return pid;
    for (const auto& [name, value] : environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0)
        ::dup2(null, 0);
    const int output = outputFd >= 0 ? outputFd : null;
    if (output >= 0) {
        ::dup2(output, 1);
        ::dup2(output, 2);
    }
    // These pointers refer into args, which must stay unchanged until execv; execv needs the
    // closing null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// "; its output: ..." with the end of what a program wrote into that file, or nothing.
std::string outputTail(int outputFd) {
    constexpr off_t kTail = 1500;
    // The child shares this file offset, so the seek leaves it at the end, where its next write
    // belongs; pread below does not move it. With 4000 bytes written, the last 1500 are read from
    // offset 2500.
    const off_t size = outputFd >= 0 ? ::lseek(outputFd, 0, SEEK_END) : 0;
    if (size <= 0)
        return {};
    std::string output(static_cast<std::size_t>(std::min(size, kTail)), '\0');
    const ssize_t got = ::pread(outputFd, output.data(), output.size(), size - off_t(output.size()));
    output.resize(got > 0 ? std::size_t(got) : 0);
    return "; its output" + std::string(size > kTail ? " ends" : "") + ": " + output;
}

// Why a start showed no window: how the program ended (or that it did not) and the end of its output.
std::string noWindowReason(bool ended, int status, int limitMs, int outputFd) {
    // The status is only meaningful when the program has ended, so that is checked first.
    std::string why;
    if (!ended)
        why = "no window within " + std::to_string(limitMs) + " ms";
    else if (WIFEXITED(status))
        why = "ended before its window with exit status " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        why = "ended before its window by signal " + std::to_string(WTERMSIG(status)) + " (" +
              ::strsignal(WTERMSIG(status)) + ")";
    return why + outputTail(outputFd);
}

} // namespace

PrivateXServer::PrivateXServer() {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    const std::filesystem::path xvfb = onPath("Xvfb");
    if (xvfb.empty())
        return;
    // -noreset: a server left by its last client otherwise resets itself, and a program connecting during
    // the reset (the next start, a loaded machine makes it long) is refused. Its output is kept for the
    // reason of a display that cannot be opened.
    char outputName[] = "/tmp/kbx-xvfb-output-XXXXXX";
    output_ = ::mkstemp(outputName);
    if (output_ >= 0)
        ::unlink(outputName);
    pid_ = spawn(xvfb,
                 {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  "-noreset"},
                 {}, output_);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Xvfb writes its number and a newline: "99" becomes ":99". The wait is up to 10 s for each
    // byte. With the parent's write end closed, a server that dies early gives end of file and
    // stops the loop instead of using up the wait.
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
    if (output_ >= 0)
        ::close(output_);
}

std::string PrivateXServer::state() const {
    int status = 0;
    std::string text = ::waitpid(pid_, &status, WNOHANG) == pid_ ? "Xvfb has ended" : "Xvfb runs";
    return text + outputTail(output_);
}

double PrivateXServer::startToWindow(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment, int limitMs,
                                     std::string* why) const {
    const auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return -1.0;
    };
    if (display_.empty())
        return fail("no X server");
    Display* x = XOpenDisplay(display_.c_str());
    if (!x)
        return fail("the X server " + display_ + " cannot be opened (" + state() + ")");
    const Window root = DefaultRootWindow(x);
    // Selected and synchronised before the program starts, so that even a very early window cannot
    // be mapped unnoticed.
    XSelectInput(x, root, SubstructureNotifyMask);
    XSync(x, False);
    std::map<std::string, std::string> env = environment;
    env["DISPLAY"] = display_;
    // The output is kept (in a file without a name) for the reason of a start that shows no window.
    char outputName[] = "/tmp/kbx-start-output-XXXXXX";
    const int outputFd = why ? ::mkstemp(outputName) : -1;
    if (outputFd >= 0)
        ::unlink(outputName);
    // Taken before the fork, so creating the process counts.
    const auto start = Clock::now();
    const int pid = spawn(program, arguments, env, outputFd);
    double elapsed = -1;
    bool ended = false;
    int status = 0;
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
        // Waits in steps of at most 20 ms, so that the program's end and the time limit are
        // noticed even when no event comes.
        if (XPending(x) == 0) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        XEvent e;
        XNextEvent(x, &e);
        // Only direct children of the root count; override-redirect windows, such as menus and
        // tooltips, are passed over.
        if (e.type != MapNotify || e.xmap.event != root || e.xmap.override_redirect)
            continue;
        // Taken before the size query, whose round trip to the server would otherwise be in the
        // time. A 300 x 200 window fails the size test and the wait goes on.
        const auto mapped = Clock::now();
        XWindowAttributes a{};
        if (XGetWindowAttributes(x, e.xmap.window, &a) && a.width >= 400 && a.height >= 300)
            elapsed = std::chrono::duration<double, std::milli>(mapped - start).count();
    }
    XCloseDisplay(x);
    // A program that ended by itself was already reaped in the loop, so its id must not be
    // signalled again.
    if (!ended)
        stop(pid);
    // Built after the stop, so the output includes anything written while ending.
    if (elapsed < 0 && why)
        *why = program.filename().string() + " " + noWindowReason(ended, status, limitMs, outputFd);
    if (outputFd >= 0)
        ::close(outputFd);
    return elapsed;
}

ProcessCost startToWindowCost(const PrivateXServer& x, const std::filesystem::path& program,
                              const std::map<std::string, std::string>& environment) {
    ProcessCost cost;
    const double ms = x.startToWindow(program, {}, environment, 20000, &cost.why);
    if (ms >= 0) {
        cost.wallMs = ms;
        cost.status = 0;
    }
    return cost;
}

std::filesystem::path onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    // Takes one folder per turn: "/usr/bin:/bin" tries /usr/bin, then /bin, then ends. An empty
    // entry between two colons gives the bare name, which means the current folder.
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
