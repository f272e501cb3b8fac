/*
 * Writes, enables, removes and queries systemd units, and marks a running daemon by an open-file
 * lock on its pid file. Installing and removing work on the unit file first and last, with
 * systemctl in between; a non-empty kbxRoot() moves the files under that root and leaves systemctl
 * out. The queries read the file system alone: the unit tells installed, the link in the target's
 * wants folder tells automatic start, the lock tells running. A daemon blocks the stop signals
 * before it starts threads, acquires its run lock, and then waits for a signal.
 */
#include "ServiceHost.h"

#include "platform/file/AtomicFile.h"
#include "platform/paths/KnownFolders.h"
#include "platform/pipe/PipeName.h"
#include "platform/process/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

bool underTestRoot() {
    return !kbxRoot().empty();
}

// systemctl with arguments; its failures are the caller's to judge.
DWORD systemctl(std::vector<std::string> arguments) {
    // The second access test below is what catches a machine with systemctl in neither place.
    const char* program = ::access("/bin/systemctl", X_OK) == 0 ? "/bin/systemctl" : "/usr/bin/systemctl";
    if (::access(program, X_OK) != 0)
        return ERROR_FILE_NOT_FOUND;
    ProcessStart how;
    how.program = program;
    how.arguments = std::move(arguments);
    // Both streams are discarded, so the exit code is the one thing a caller learns.
    how.output = StandardStream::null();
    how.error = StandardStream::null();
    Process p;
    if (const DWORD e = Process::start(how, p); e != ERROR_SUCCESS)
        return e;
    if (p.wait(60000) != WAIT_OBJECT_0)
        return ERROR_TIMEOUT;
    return p.exitCode() == 0 ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

// Reads errno, so it has to run straight after the call that failed, before another call can
// change it.
DWORD errnoResult() {
    return errno == ENOENT                     ? ERROR_FILE_NOT_FOUND
           : errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED
                                               : ERROR_GEN_FAILURE;
}

} // namespace

fs::path serviceUnitFolder() {
    const fs::path root = kbxRoot();
    return root.empty() ? fs::path("/etc/systemd/system") : root / "systemd" / "system";
}

// "spool" gives /etc/systemd/system/spool.service when no root is set.
fs::path serviceUnitPath(std::string_view name) {
    return serviceUnitFolder() / (std::string(name) + ".service");
}

// The run lock and queryServiceState meet on this path; both must keep taking it from here.
fs::path servicePidFile(std::string_view name) {
    return machineSocketFolder(name) / (std::string(name) + ".pid");
}

std::string serviceUnitText(const ServiceDefinition& s) {
    std::string t;
    // The fields go into the unit as they are, without escaping, so each has to be a single line.
    t += "# ";
    t += s.description;
    t += "\n[Unit]\nDescription=";
    t += s.displayName;
    t += "\n";
    for (const auto& a : s.after) {
        t += "After=";
        t += a;
        t += "\n";
    }
    // The quotes keep a program path with spaces together as one word for systemd.
    t += "\n[Service]\nType=simple\nExecStart=\"";
    t += s.program.string();
    t += "\"\nKillSignal=SIGTERM\n";
    for (const auto& line : s.sandbox) {
        t += line;
        t += "\n";
    }
    // The service's own runtime folder holds its pid file; both stay writable under ProtectSystem=strict.
    t += "RuntimeDirectory=";
    // With runtimeDirectory "a" and name "b" the line reads "RuntimeDirectory=a b", and systemd
    // makes both folders.
    if (!s.runtimeDirectory.empty()) {
        t += s.runtimeDirectory;
        t += " ";
    }
    t += s.name;
    t += "\nRuntimeDirectoryMode=0755\nRuntimeDirectoryPreserve=no\n";
    // The target named here has to match the wants folder that serviceStartsWithSystem looks in.
    t += "Restart=on-failure\n\n[Install]\nWantedBy=multi-user.target\n";
    return t;
}

fs::path packagedServiceUnit(std::string_view name) {
    if (underTestRoot())
        return {};
    // The folders of units that packages and `cmake --install` lay out, which systemd reads.
    for (const char* folder :
         {"/usr/local/lib/systemd/system", "/usr/lib/systemd/system", "/lib/systemd/system"}) {
        const fs::path unit = fs::path(folder) / (std::string(name) + ".service");
        // The error_code form makes a folder that cannot be read count as having no unit, instead
        // of throwing.
        std::error_code ec;
        if (fs::is_regular_file(unit, ec))
            return unit;
    }
    return {};
}

bool serviceInstalled(std::string_view name) {
    std::error_code ec;
    return fs::is_regular_file(serviceUnitPath(name), ec) || !packagedServiceUnit(name).empty();
}

bool serviceStartsWithSystem(std::string_view name) {
    std::error_code ec;
    // exists() follows the link that enabling makes, so a link whose unit is gone counts as not
    // enabled.
    return fs::exists(serviceUnitFolder() / "multi-user.target.wants" / (std::string(name) + ".service"), ec);
}

DWORD installService(const ServiceDefinition& service) {
    // The path becomes ExecStart, where the installer's working folder means nothing, so a
    // relative one is refused before anything is written.
    if (service.name.empty() || service.program.empty() || !service.program.is_absolute())
        return ERROR_INVALID_PARAMETER;
    // A unit that is there already is not rewritten: a changed definition reaches the disk only
    // after uninstallService.
    if (serviceInstalled(service.name)) {
        // A packaged unit stays the one in use (a unit of ours in /etc would take its place); it is enabled.
        if (!underTestRoot() && !packagedServiceUnit(service.name).empty()) {
            systemctl({"daemon-reload"});
            return systemctl({"enable", service.name + ".service"});
        }
        return ERROR_SUCCESS;
    }
    if (!createFolders(serviceUnitFolder(), 0755))
        return errnoResult();
    if (!saveWholeFile(serviceUnitPath(service.name), serviceUnitText(service), 0644))
        return errnoResult();
    if (!underTestRoot()) {
        // systemd has to read the new file before it can enable it. The reload's own result is
        // ignored; the enable below decides.
        systemctl({"daemon-reload"});
        if (const DWORD e = systemctl({"enable", service.name + ".service"}); e != ERROR_SUCCESS)
            return e;
    }
    return ERROR_SUCCESS;
}

DWORD uninstallService(std::string_view name) {
    // The order matters from here on: systemctl stops and disables while the unit file still
    // exists, then the file goes, then systemd is told to forget it.
    if (!serviceInstalled(name))
        return ERROR_SERVICE_DOES_NOT_EXIST;
    if (!underTestRoot()) {
        // A service that is not active is stopped already.
        systemctl({"disable", "--now", std::string(name) + ".service"});
    }
    // A packaged unit is its package's to remove: it is only disabled.
    std::error_code ec;
    // remove() returns false without an error when there is no such file, as with a packaged unit;
    // only a real error is reported.
    if (!fs::remove(serviceUnitPath(name), ec) && ec)
        return ERROR_ACCESS_DENIED;
    if (!underTestRoot())
        systemctl({"daemon-reload"});
    return ERROR_SUCCESS;
}

DWORD queryServiceState(std::string_view name, DWORD& state) {
    state = kServiceStateStopped;
    const int fd = ::open(servicePidFile(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        // A start and length of zero cover the whole file. F_OFD_GETLK takes no lock: it leaves
        // F_UNLCK in the probe when a write lock could be had. The kernel drops the lock when its
        // holder dies, so a pid file left behind by a crash reads as stopped.
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::close(fd);
        if (held) {
            state = kServiceStateRunning;
            return ERROR_SUCCESS;
        }
    }
    // The state was set to stopped at the top, so success here means installed but not running.
    return serviceInstalled(name) ? ERROR_SUCCESS : ERROR_SERVICE_DOES_NOT_EXIST;
}

ServiceRunLock::~ServiceRunLock() {
    release();
}

DWORD ServiceRunLock::acquire(std::string_view name) {
    // A lock held from an earlier call is given up first, even if the new one then fails.
    release();
    const fs::path file = servicePidFile(name);
    if (!createFolders(file.parent_path(), 0755))
        return errnoResult();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errnoResult();
    struct stat st {};
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // A pid file that is not a regular file, or belongs to another user, is not taken over.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    // F_OFD_SETLK does not wait, so a second instance learns at once that it is too late.
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return ERROR_SERVICE_ALREADY_RUNNING;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The file is emptied only once the lock is held; truncating at open would wipe the pid of the
    // instance that is running.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
        ::close(fd);
        return ERROR_WRITE_FAULT;
    }
    ::fchmod(fd, 0644);
    // The descriptor stays open for as long as the service runs, since closing it drops the lock.
    fd_ = fd;
    path_ = file;
    return ERROR_SUCCESS;
}

void ServiceRunLock::release() {
    if (fd_ < 0)
        return;
    std::error_code ec;
    // The file is removed while the lock is still held. After the close, a successor could have
    // locked this same file and would lose it.
    fs::remove(path_, ec);
    ::close(fd_);
    fd_ = -1;
}

void blockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // A blocked signal stays pending for sigwait instead of ending the process. The set has to
    // match the one in waitForStopSignal.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int waitForStopSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    int signal = 0;
    // sigwait returns an error number rather than setting errno; the wait is repeated until it
    // delivers a signal.
    while (sigwait(&set, &signal) != 0) {
    }
    return signal;
}

} // namespace platform
