/*
 * Starts real programs through Process::start and checks what callers can observe: exit codes,
 * error codes, streams, signals, process groups and detached runs. Most tests describe a run in a
 * ProcessStart, often built by shell(), and either hand it to runToEnd() for a single number or
 * keep the Process to wait on, kill or inspect it. Effects that happen outside the direct child,
 * such as a file written by a script or a grandchild dying, are polled for with eventually(). The
 * scripts use /bin/sh, and some checks read /proc, so a Linux system is needed.
 */
#include "platform/process/Process.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The script travels as one argument after -c, so quotes and $ in it are read by /bin/sh alone.
// The remaining fields keep their defaults for the caller to change.
ProcessStart shell(const std::string& script) {
    ProcessStart how;
    how.program = "/bin/sh";
    how.arguments = {"-c", script};
    return how;
}

// A file that is missing or still empty gives an empty string rather than an error, which lets
// polling start before a script has created its output.
std::string fileText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a start description to its end and returns its exit code (or 1000 + the start error).
DWORD runToEnd(const ProcessStart& how) {
    Process p;
    const DWORD r = Process::start(how, p);
    if (r != ERROR_SUCCESS)
        return 1000 + r;
    // The wait must come first, because exitCode() gives kStillActive while the program runs. Both
    // 999 and 1000 + error lie above 255, so neither can pass for an exit code or for 128 +
    // signal.
    if (p.wait(10000) != WAIT_OBJECT_0)
        return 999;
    return p.exitCode();
}

// The condition is tested before the clock, so f runs at least once whatever the limit. The total
// time can exceed the limit by one sleep and one call of f.
template <class F> bool eventually(F f, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!f()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

TEST(Process, ExitCodesAsWindowsReportsThem) {
    struct Row {
        const char* script;
        DWORD code;
        const char* why;
    };
    // $$ is the shell's own pid, so the shell itself dies by the signal: SIGTERM is 15 and gives
    // 143, SIGKILL is 9 and gives 137.
    static const Row rows[] = {
        {"exit 0", 0, "plain success"},
        {"exit 3", 3, "exit code passed through"},
        {"exit 255", 255, "highest exit code"},
        {"kill -TERM $$", 128 + SIGTERM, "ended by a signal: 128 + signal"},
        {"kill -KILL $$", 128 + SIGKILL, "SIGKILL"},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(runToEnd(shell(rows[i].script)), rows[i].code) << "row " << i << ": " << rows[i].why;
}

TEST(Process, StartErrorsAreReportedByStart) {
    kbxtest::TempRoot root;
    const fs::path plain = root.path() / "not-executable";
    // The temporary stream closes at the end of this statement, so the file exists complete before
    // its mode is set to 0644.
    std::ofstream(plain) << "#!/bin/sh\n";
    ::chmod(plain.c_str(), 0644);
    struct Row {
        ProcessStart how;
        DWORD error;
        const char* why;
    };
    ProcessStart missing;
    missing.program = root.path() / "missing";
    ProcessStart notInPath;
    notInPath.program = "kbx-no-such-program";
    ProcessStart noExec;
    noExec.program = plain;
    ProcessStart badFolder = shell("exit 0");
    badFolder.workingFolder = root.path() / "no-such-folder";
    ProcessStart badEnv = shell("exit 0");
    badEnv.environment = {{"A=B", "x"}};
    ProcessStart empty;
    const Row rows[] = {
        {missing, ERROR_FILE_NOT_FOUND, "exec of a missing file"},
        {notInPath, ERROR_FILE_NOT_FOUND, "bare name found nowhere in PATH"},
        {noExec, ERROR_ACCESS_DENIED, "file without execute permission"},
        {badFolder, ERROR_PATH_NOT_FOUND, "missing working folder"},
        {badEnv, ERROR_INVALID_PARAMETER, "variable name with '='"},
        {empty, ERROR_INVALID_PARAMETER, "no program"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        // A new Process for each row, so valid() tells about this start and not an earlier one.
        Process p;
        EXPECT_EQ(Process::start(rows[i].how, p), rows[i].error) << "row " << i << ": " << rows[i].why;
        EXPECT_FALSE(p.valid()) << "row " << i;
        EXPECT_EQ(GetLastError(), rows[i].error) << "row " << i;
    }
}

TEST(Process, EnvironmentWorkingFolderAndStreams) {
    kbxtest::TempRoot root;
    const fs::path in = root.path() / "in.txt", out = root.path() / "out.txt", err = root.path() / "err.txt";
    std::ofstream(in) << "from stdin";
    // One script covers everything: printf shows two variables and the folder, cat then copies
    // standard input behind them, and only "oops" goes to standard error.
    ProcessStart how = shell("printf '%s|%s|%s|' \"$KBX_T1\" \"$HOME\" \"$(pwd)\"; cat; echo oops >&2");
    how.environment = {{"KBX_T1", "a b"}, {"HOME", "/replaced"}};
    how.workingFolder = root.path();
    how.input = StandardStream::toFile(in);
    how.output = StandardStream::toFile(out);
    how.error = StandardStream::toFile(err);
    EXPECT_EQ(runToEnd(how), 0u);
    // The temporary path may contain links; canonical() resolves them to match the folder the
    // shell prints.
    EXPECT_EQ(fileText(out), "a b|/replaced|" + fs::canonical(root.path()).string() + "|from stdin");
    EXPECT_EQ(fileText(err), "oops\n");

    // Appending, and a descriptor of the caller as the output.
    how = shell("echo more");
    // With true the text is added to the "oops" line of the first run; a truncating open would
    // leave only "more".
    how.output = StandardStream::toFile(err, true);
    EXPECT_EQ(runToEnd(how), 0u);
    EXPECT_EQ(fileText(err), "oops\nmore\n");
    int fds[2];
    // Close-on-exec keeps both original pipe ends out of the program, which gets the pipe only as
    // its output stream. Five bytes fit in the pipe's buffer, so the program can finish before
    // anything is read.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    how = shell("printf piped");
    how.output = StandardStream::fromDescriptor(fds[1]);
    how.input = StandardStream::null();
    EXPECT_EQ(runToEnd(how), 0u);
    ::close(fds[1]);
    // Zero-filled, so the 5 bytes read are followed by a terminator for the string comparison.
    char buf[16] = {};
    EXPECT_EQ(::read(fds[0], buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "piped");
    ::close(fds[0]);
}

TEST(Process, BareNamesAreFoundInPath) {
    ProcessStart how;
    how.program = "sh";
    how.arguments = {"-c", "exit 7"};
    EXPECT_EQ(runToEnd(how), 7u);
}

TEST(Process, OurDescriptorsStayOutOfTheProgram) {
    // A descriptor opened without close-on-exec, as a library might leave one.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which the program has open anyway, so the check
    // would mean nothing for them.
    ASSERT_GE(leaked, 3);
    const std::string script = "test -e /proc/self/fd/" + std::to_string(leaked) + " && exit 1; exit 0";
    EXPECT_EQ(runToEnd(shell(script)), 0u);
    ::close(leaked);
}

TEST(Process, BlockedAndIgnoredSignalsAreNotInherited) {
    // A service thread that blocks SIGTERM (to take it through a signal descriptor) and ignores SIGPIPE must
    // not start programs that cannot be stopped.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // The mask belongs to this thread, while the SIGPIPE action set below is process-wide; both
    // old states are kept for restoring.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &old), 0);
    struct sigaction ign {
    }, oldPipe{};
    ign.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ign, &oldPipe);
    // The shell reaches "exit 0" only if the signal did not end it, so an inherited block or
    // ignore would show as 0 instead of 143 here or 141 for SIGPIPE.
    const DWORD term_code = runToEnd(shell("kill -TERM $$; exit 0"));
    const DWORD pipe_code = runToEnd(shell("kill -PIPE $$; exit 0"));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    EXPECT_EQ(term_code, DWORD(128 + SIGTERM));
    EXPECT_EQ(pipe_code, DWORD(128 + SIGPIPE));
}

TEST(Process, WaitHonoursItsTimeOutAndKillEndsTheProcess) {
    ProcessStart how;
    how.program = "sleep";
    how.arguments = {"30"};
    Process p;
    ASSERT_EQ(Process::start(how, p), ERROR_SUCCESS);
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.exitCode(), kStillActive);
    EXPECT_TRUE(isProcessAlive(p.pid()));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.wait(100), WAIT_TIMEOUT);
    const auto waited = std::chrono::steady_clock::now() - t0;
    // Slightly under the 100 ms asked for, to allow for clock rounding; the upper bound shows that
    // the wait did not last for the 30 second sleep.
    EXPECT_GE(waited, 95ms);
    EXPECT_LT(waited, 3s);
    EXPECT_FALSE(p.exitStatus());

    // A wait without limit in one thread ends when another thread kills the process.
    DWORD waitResult = WAIT_FAILED;
    // waitResult is written by this thread and read only after join(), so it needs no lock.
    std::thread waiter([&] { waitResult = p.wait(INFINITE); });
    // Gives the waiter time to be inside wait() before the kill.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(p.kill(), ERROR_SUCCESS);
    waiter.join();
    EXPECT_EQ(waitResult, WAIT_OBJECT_0);
    ASSERT_TRUE(p.exitStatus());
    EXPECT_EQ(p.exitStatus()->signal, SIGKILL);
    EXPECT_EQ(p.exitCode(), DWORD(128 + SIGKILL));
    EXPECT_FALSE(isProcessAlive(p.pid()));
    // Killing a process that has ended (and was reaped) touches nobody.
    EXPECT_EQ(p.kill(), ERROR_SUCCESS);
}

TEST(Process, AProcessGroupIsStoppedAsAWhole) {
    kbxtest::TempRoot root;
    const fs::path pidFile = root.path() / "child.pid";
    // The background sleep becomes a grandchild whose pid is $!, and the final wait keeps the
    // shell alive as group leader until the signal comes.
    ProcessStart how = shell("sleep 30 & echo $! > '" + pidFile.string() + "'; wait");
    how.newProcessGroup = true;
    Process p;
    ASSERT_EQ(Process::start(how, p), ERROR_SUCCESS);
    EXPECT_EQ(p.processGroup(), p.pid());
    EXPECT_EQ(::getpgid(p.pid()), p.pid());
    // Waiting for the line break avoids reading a file that is created but not yet filled, which
    // would make stoi throw.
    ASSERT_TRUE(eventually([&] { return fileText(pidFile).find('\n') != std::string::npos; }));
    const pid_t grandchild = std::stoi(fileText(pidFile));
    EXPECT_EQ(::getpgid(grandchild), p.pid());
    EXPECT_EQ(p.killGroup(SIGTERM), ERROR_SUCCESS);
    EXPECT_EQ(p.wait(5000), WAIT_OBJECT_0);
    // The grandchild is not ours to wait for: once its shell is gone another process must reap it,
    // so its end is polled.
    EXPECT_TRUE(eventually([&] { return !isProcessAlive(grandchild); }));
    // To kill(), a target of 0 means the caller's own group and -1 means every process it may
    // signal, so groups 0 and 1 have to be refused.
    EXPECT_EQ(killProcessGroup(1, SIGTERM), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(killProcessGroup(0, SIGTERM), ERROR_INVALID_PARAMETER);

    // Without a group of its own there is no group to stop.
    Process plain;
    ASSERT_EQ(Process::start(shell("exit 0"), plain), ERROR_SUCCESS);
    EXPECT_EQ(plain.killGroup(), ERROR_INVALID_HANDLE);
    plain.wait(5000);
}

TEST(Process, ADetachedProgramIsNoChildOfOurs) {
    kbxtest::TempRoot root;
    const fs::path out = root.path() / "detached.txt";
    ProcessStart how = shell("echo $$ $PPID > '" + out.string() + "'");
    how.detached = true;
    how.newProcessGroup = true;
    Process p;
    ASSERT_EQ(Process::start(how, p), ERROR_SUCCESS);
    EXPECT_GT(p.pid(), 0);
    // The pid is known, but a process that is not our child cannot be waited for, so even a zero
    // time-out fails instead of reporting WAIT_TIMEOUT.
    EXPECT_EQ(p.wait(0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    ASSERT_TRUE(eventually([&] { return fileText(out).find('\n') != std::string::npos; }));
    std::istringstream line(fileText(out));
    pid_t self = 0, parent = 0;
    line >> self >> parent;
    EXPECT_EQ(self, p.pid());
    EXPECT_NE(parent, ::getpid());

    ProcessStart missing;
    missing.program = root.path() / "missing";
    missing.detached = true;
    // A failed exec must reach the caller through the detached start as well; p still holds the
    // earlier program when it is passed in again.
    EXPECT_EQ(Process::start(missing, p), ERROR_FILE_NOT_FOUND);
}

TEST(Process, AHandleClosedWhileTheProgramRunsLeavesNoZombie) {
    // Declared outside the block because the pid is needed after the Process is destroyed, while
    // the sleep is still expected to run.
    pid_t pid = 0;
    {
        ProcessStart how = shell("sleep 0.1");
        Process p;
        ASSERT_EQ(Process::start(how, p), ERROR_SUCCESS);
        pid = p.pid();
    }
    // Reaped in the background: a zombie would keep its /proc entry.
    EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
}

TEST(Process, ExecutableFolderIsTheTestProgramsFolder) {
    // Tied to the name of the test binary; renaming that target means changing this line.
    EXPECT_EQ(executablePath().filename(), "process_tests");
    EXPECT_EQ(executableFolder(), executablePath().parent_path());
    EXPECT_TRUE(isProcessAlive(::getpid()));
    // Zero and negative numbers address groups in kill(), not single processes, so they must not
    // count as alive.
    EXPECT_FALSE(isProcessAlive(0));
    EXPECT_FALSE(isProcessAlive(-5));
}
