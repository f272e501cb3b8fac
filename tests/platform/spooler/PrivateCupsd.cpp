/*
 * Runs a cupsd of its own as a child process and points this process's CUPS client calls at it.
 * The constructor only prepares the folders and the two configuration files; start() launches the
 * server and waits for it. Queues can be added once start() has returned an empty string, because
 * lpadmin talks to the running server. The destructor ends the child and removes the folder with
 * its logs, so log() has to be read before that.
 */
#include "PrivateCupsd.h"

#include "LoopbackListener.h"
#include "platform/spooler/CupsSpooler.h"

#include <cups/cups.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kbxtest {
namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

PrivateCupsd::PrivateCupsd(const std::filesystem::path& serverBin, const std::string& environment)
    : folder_(makeFolder()), port_(unusedLoopbackPort()) {
    const auto& folder = folder_;
    for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log"})
        std::filesystem::create_directories(folder / sub);
    // Both files are flushed when their streams go out of scope at the end of the constructor,
    // before start() can hand them to cupsd.
    std::ofstream conf(folder / "cupsd.conf");
    conf << "Listen 127.0.0.1:" << port_ << "\n"
         << "LogLevel warn\nDefaultAuthType None\nBrowsing No\nWebInterface No\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
            "  </Limit>\n</Policy>\n";
    std::ofstream files(folder / "cups-files.conf");
    files << "ServerRoot " << (folder / "root").string() << "\nRequestRoot " << (folder / "spool").string()
          << "\nCacheDir " << (folder / "cache").string() << "\nStateDir " << (folder / "state").string()
          << "\nTempDir " << (folder / "tmp").string() << "\nErrorLog "
          << (folder / "log" / "error_log").string() << "\nAccessLog "
          << (folder / "log" / "access_log").string() << "\nPageLog "
          << (folder / "log" / "page_log").string() << "\n";
    if (!serverBin.empty())
        files << "ServerBin " << serverBin.string() << "\n";
    std::istringstream lines(environment);
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            files << "SetEnv " << line.substr(0, eq) << " " << line.substr(eq + 1) << "\n";
}

PrivateCupsd::~PrivateCupsd() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Waiting reaps the child and makes sure it has stopped using the folder before that is
        // removed.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // Back to the default server, as the setting would otherwise outlast this object in the test
    // process.
    cupsSetServer(nullptr);
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::string PrivateCupsd::start() {
    if (::access(kCupsd, X_OK) != 0 || ::access(kLpadmin, X_OK) != 0)
        return "cupsd or lpadmin is not installed (Debian package cups)";
    const std::string conf = (folder_ / "cupsd.conf").string();
    const std::string files = (folder_ / "cups-files.conf").string();
    const std::string log = (folder_ / "log" / "cupsd.out").string();
    // The paths are built before the fork, so the child only has to use them. The option -f keeps
    // cupsd in the foreground, so pid_ is the server itself and can be signalled and waited for.
    // If exec fails, _exit leaves without running the parent's exit handlers in the child.
    pid_ = ::fork();
    if (pid_ == 0) {
        std::freopen(log.c_str(), "w", stdout);
        // Appends, because the line above has just created the same file for stdout.
        std::freopen(log.c_str(), "a", stderr);
        ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    cupsSetServer(server().c_str());
    // 100 tries, 50 ms apart, make the 5 s of the message below.
    for (int i = 0; i < 100; ++i) {
        if (platform::CupsSpooler::serverAnswers())
            return {};
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is already reaped here, so the destructor must not signal that number
            // again. After a timeout pid_ stays set, and the destructor ends the server.
            pid_ = -1;
            return "cupsd ended at start; see " + log;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "cupsd did not answer within 5 s";
}

std::string PrivateCupsd::log() const {
    return readText(folder_ / "log" / "error_log");
}

std::string PrivateCupsd::server() const {
    return "127.0.0.1:" + std::to_string(port_);
}

bool PrivateCupsd::addRawQueue(const std::string& name, int listenerPort, bool enabled) {
    // After -p, -E enables the queue and lets it accept jobs; placed before it, lpadmin would read
    // it as a request for encryption.
    const std::string command =
        std::string(kLpadmin) + " -h " + server() + " -p " + name + (enabled ? " -E" : "") +
        " -v socket://127.0.0.1:" + std::to_string(listenerPort) + " -m raw 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

bool PrivateCupsd::addQueue(const std::string& name, const std::string& uri,
                            const std::filesystem::path& ppd) {
    // The quotes keep the shell from acting on characters such as & and ? in the URI.
    const std::string command = std::string(kLpadmin) + " -h " + server() + " -p " + name + " -E -v '" + uri +
                                "' -P '" + ppd.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

std::filesystem::path PrivateCupsd::makeFolder() {
    // An array and not a literal, since mkdtemp writes the chosen name over the X's. It creates
    // the folder for the owner alone, so the mode is widened afterwards.
    char name[] = "/tmp/kbx-cupsd-XXXXXX";
    if (!::mkdtemp(name))
        return {};
    ::chmod(name, 0755);
    return name;
}

} // namespace kbxtest
