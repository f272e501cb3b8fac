#pragma once
// Starting programs and keeping track of them: arguments, added environment variables, working folder,
// standard streams, process groups, waiting with a time-out, exit codes, signals.
//
// Programs are started with fork and exec: everything the child needs (paths, argument and environment
// arrays, opened stream files) is made before the fork, so the child only calls system functions that are
// safe there. Every descriptor of ours is closed in the program (close-on-exec on all but 0 to 2). A failure
// of the exec itself (missing program, no right to run it, bad working folder) is reported to the caller
// through a close-on-exec pipe, so start() fails with that error instead of giving a process that ends 127.

#include "platform/win32/Win32Error.h"

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

// The exit code reported while a process runs (GetExitCodeProcess's STILL_ACTIVE).
inline constexpr DWORD kStillActive = 259;

// Where one standard stream of a started program goes.
struct StandardStream {
    enum class Kind { Inherit, Null, File, Descriptor };
    Kind kind = Kind::Inherit;
    std::filesystem::path file; // Kind::File: read for standard input, else created or truncated (0600)
    bool append = false;        // Kind::File, output streams: append instead of truncating
    int descriptor = -1;        // Kind::Descriptor: a descriptor of the caller (duplicated, not taken)

    static StandardStream inherit() { return {}; }
    static StandardStream null() { return {Kind::Null, {}, false, -1}; }
    static StandardStream toFile(std::filesystem::path path, bool appendTo = false) {
        return {Kind::File, std::move(path), appendTo, -1};
    }
    static StandardStream fromDescriptor(int fd) { return {Kind::Descriptor, {}, false, fd}; }
};

struct ProcessStart {
    // A path (relative ones from the caller's working folder), or a bare name looked up in PATH when
    // searchPath is set.
    std::filesystem::path program;
    bool searchPath = true;
    std::vector<std::string> arguments; // argv[1] onwards
    std::optional<std::string> argv0;   // default: the program as given
    // Variables added to (or replacing those of) the caller's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    std::filesystem::path workingFolder; // empty: the caller's
    StandardStream input, output, error;
    // A new process group led by the program, or joining an existing group (0: the caller's group).
    bool newProcessGroup = false;
    pid_t joinProcessGroup = 0;
    // Run as the real user and group, never with rights the caller only borrowed (set-user-id).
    bool realUser = true;
    // The program belongs to no process of ours (started through an intermediate process that ends at once),
    // so nobody has to wait for it. Only the process id is known afterwards.
    bool detached = false;
};

struct ExitStatus {
    int code = 0;   // exit code (0 to 255) when signal is 0
    int signal = 0; // the signal that ended the process, else 0
};

// One started program. Moving keeps the process; destroying the handle never stops the program: a process
// that still runs is reaped in the background when it ends, so it leaves no zombie behind.
class Process {
public:
    Process();
    ~Process();
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts a program. ERROR_SUCCESS with out holding it (detached: only its pid), else the Win32 code of
    // what failed (ERROR_FILE_NOT_FOUND for a missing program, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND
    // for a missing working folder, ...); the thread's last error is set as well.
    static DWORD start(const ProcessStart& how, Process& out);

    bool valid() const;
    explicit operator bool() const { return valid(); }
    pid_t pid() const;
    // The process group the program was started in (its own pid for a new group), 0 when unknown.
    pid_t processGroup() const;

    // WAIT_OBJECT_0 once the process has ended (and is reaped), WAIT_TIMEOUT, or WAIT_FAILED with the last
    // error set (detached or empty handle: ERROR_INVALID_HANDLE). timeoutMs may be INFINITE. Safe to call
    // from several threads.
    DWORD wait(DWORD timeoutMs);
    bool running();
    // The exit status once wait() has seen the end.
    std::optional<ExitStatus> exitStatus() const;
    // The exit code as Windows reports it: kStillActive while running, the exit code, or 128 + the signal
    // for a process ended by a signal.
    DWORD exitCode();

    // Sends a signal (default SIGKILL) to the process, or to its whole process group. A process that has
    // ended already gives ERROR_SUCCESS (nothing to stop). Never reaches another process that reused the pid;
    // for that reason a detached program (whose pid may be reused once it ends) gives ERROR_INVALID_HANDLE,
    // while its group, when it has one, can still be signalled.
    DWORD kill(int signal = SIGKILL);
    DWORD killGroup(int signal = SIGKILL);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Sends a signal to every process of a group. ERROR_SUCCESS, ERROR_NOT_FOUND when no such group exists.
DWORD killProcessGroup(pid_t group, int signal);

// True when a process with this id exists and has not ended (a zombie waiting to be reaped counts as ended).
bool isProcessAlive(pid_t pid);

// The running program's file and folder (empty when /proc cannot tell).
std::filesystem::path executablePath();
std::filesystem::path executableFolder();

} // namespace platform
#pragma GCC visibility pop
