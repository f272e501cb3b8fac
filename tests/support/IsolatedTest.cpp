// kbx_isolated_test PROGRAM [ARGS...]: runs one test program so that nothing around it can fail it and
// nothing it starts outlives it.
//
// - A network of its own: the program gets a fresh network namespace whose loopback holds no other program's
//   ports, so printer ports (9100 to 9103, 26100) and addresses of 127/8 are all free. As root that is a
//   plain network namespace; otherwise a user namespace that maps only the caller's own ids (the program runs
//   as the same user, without capabilities). Where neither is allowed the program shares the machine's
//   network.
// - A reaper: ctest kills the program it started, not what that program started, when a test runs over its
//   time. Here a guard process is the test's parent and the subreaper of everything below it; when the test
//   ends, or this launcher is killed (the guard's parent-death signal), the guard kills every process left
//   below it (emulators, services, cupsd, Xvfb) and only then ends.
// The test's exit code, or the signal that ended it, is this program's own.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

bool loopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
        ok = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    }
    ::close(fd);
    return ok;
}

// Before any thread exists (a user namespace is refused to a process with threads).
bool privateNetwork() {
    if (::unshare(CLONE_NEWNET) == 0)
        return loopbackUp();
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    writeFile("/proc/self/setgroups", "deny");
    if (!writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
        return false;
    return loopbackUp();
}

struct ProcessEntry {
    pid_t parent = 0;
    char state = '?';
};

std::map<pid_t, ProcessEntry> processTable() {
    std::map<pid_t, ProcessEntry> table;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return table;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 4 >= line.size())
            continue;
        ProcessEntry entry;
        entry.state = line[close + 2];
        entry.parent = pid_t(std::strtol(line.c_str() + close + 4, nullptr, 10));
        table[pid_t(pid)] = entry;
    }
    ::closedir(proc);
    return table;
}

// The live (not yet reaped) processes below root.
std::vector<pid_t> liveDescendants(pid_t root) {
    const auto table = processTable();
    std::multimap<pid_t, pid_t> children;
    for (const auto& [pid, entry] : table)
        children.emplace(entry.parent, pid);
    std::vector<pid_t> found, queue{root};
    while (!queue.empty()) {
        const pid_t p = queue.back();
        queue.pop_back();
        const auto [from, to] = children.equal_range(p);
        for (auto it = from; it != to; ++it) {
            queue.push_back(it->second);
            if (table.at(it->second).state != 'Z')
                found.push_back(it->second);
        }
    }
    return found;
}

std::string commandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    return text;
}

void reapChildren() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Kills what is left below this process until nothing is (a process that forks meanwhile is met on the next
// pass: its children come to this subreaper when it dies).
void endEverythingBelow(bool report) {
    const pid_t self = ::getpid();
    bool reported = !report;
    for (int pass = 0; pass < 400; ++pass) {
        reapChildren();
        const auto left = liveDescendants(self);
        if (left.empty())
            return;
        if (!reported) {
            std::fprintf(stderr,
                         "kbx_isolated_test: the test left %zu process(es) running; they are ended:\n",
                         left.size());
            for (const pid_t p : left)
                std::fprintf(stderr, "  %d %s\n", int(p), commandLine(p).c_str());
            reported = true;
        }
        for (const pid_t p : left)
            ::kill(p, SIGKILL);
        const timespec pause{0, 5'000'000};
        ::nanosleep(&pause, nullptr);
    }
    std::fprintf(stderr, "kbx_isolated_test: processes below the test could not all be ended\n");
}

// Ends this process as status says the test ended: the same exit code, or the same signal (without a core
// of its own).
[[noreturn]] void endAs(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        std::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(sig);
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

[[noreturn]] void guard(pid_t launcher, char** argv) {
    sigset_t watched;
    sigemptyset(&watched);
    for (const int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&watched, sig);
    ::sigprocmask(SIG_BLOCK, &watched, nullptr);
    // A process group of its own: a signal to the launcher's group (timeout(1) kills the whole group) does
    // not reach the guard, which learns of the launcher's death by its parent-death signal and cleans up.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != launcher)
        std::_Exit(1);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t test = ::fork();
    if (test < 0) {
        std::perror("kbx_isolated_test: fork");
        std::_Exit(1);
    }
    if (test == 0) {
        ::sigprocmask(SIG_UNBLOCK, &watched, nullptr);
        ::execvp(argv[0], argv);
        std::fprintf(stderr, "kbx_isolated_test: cannot run %s: %s\n", argv[0], std::strerror(errno));
        std::_Exit(127);
    }
    int status = 0;
    for (;;) {
        siginfo_t info{};
        if (::sigwaitinfo(&watched, &info) < 0)
            continue;
        if (info.si_signo != SIGCHLD) {
            // The launcher went (ctest's time limit) or was told to stop: the test and all it started end.
            ::kill(test, SIGKILL);
            status = SIGKILL; // as a wait status: killed by SIGKILL
            break;
        }
        bool ended = false;
        for (;;) {
            int s = 0;
            const pid_t p = ::waitpid(-1, &s, WNOHANG);
            if (p <= 0)
                break;
            if (p == test) {
                status = s;
                ended = true;
            }
        }
        if (ended)
            break;
    }
    endEverythingBelow(true);
    endAs(status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kbx_isolated_test PROGRAM [ARGS...]\n");
        return 2;
    }
    // KBX_TEST_SHARED_NETWORK=1 keeps the machine's network (to look at a test's traffic from outside).
    const char* shared = std::getenv("KBX_TEST_SHARED_NETWORK");
    if (!(shared && *shared == '1'))
        privateNetwork();
    const pid_t launcher = ::getpid();
    const pid_t g = ::fork();
    if (g < 0) {
        std::perror("kbx_isolated_test: fork");
        return 1;
    }
    if (g == 0)
        guard(launcher, argv + 1);
    // Signals that end this launcher reach the guard as its parent's death.
    int status = 0;
    while (::waitpid(g, &status, 0) < 0 && errno == EINTR) {
    }
    endAs(status);
}
