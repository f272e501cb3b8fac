/*
 * Sets up a cupsd on disk and runs it as a child of the test. The constructor makes the folder,
 * picks the port and writes both configuration files, so start() has only to fork cupsd on them
 * and try connections until one succeeds. start() also turns libcups and CUPS_SERVER to the new
 * server and saves the variable's old value for the destructor. addRawQueue() works through
 * lpadmin, so it needs a server that already answers.
 */
#include "PrivateCupsd.h"

#include "StopChild.h"
#include "TempRoot.h"

#include <cups/cups.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kbxtest {
namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kSystemServerBin = "/usr/lib/cups";

// mkdtemp writes the final name over the X's, so the template must be a writable array, not a
// pointer to a literal. It makes the folder with mode 0700; the chmod lets cupsd's other user pass
// through it. An empty path means that no folder was made.
std::filesystem::path makeFolder() {
    char name[] = "/tmp/kbx-cupsd-XXXXXX";
    if (!::mkdtemp(name))
        return {};
    ::chmod(name, 0755);
    return name;
}

// The port field stays 0 in the zeroed address, which makes the kernel choose a free port at bind;
// getsockname then reads the choice back. The socket is closed so that cupsd can bind the same
// port later. 0 comes back when either call fails.
int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The system's programs of every kind, linked into the private folder, then the test's own.
void linkServerBin(const std::filesystem::path& to, const PrivateCupsdOptions& options) {
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& kind : std::filesystem::directory_iterator(kSystemServerBin, ec)) {
        if (!kind.is_directory())
            continue;
        const auto dir = to / kind.path().filename();
        std::filesystem::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0755);
        for (const auto& program : std::filesystem::directory_iterator(kind.path(), ec))
            std::filesystem::create_symlink(program.path(), dir / program.path().filename(), ec);
    }
    // The test's programs come after the system's, and an existing link is removed first because
    // create_symlink fails on a name already taken. So a test's program replaces a system one of
    // the same kind and name.
    for (const auto& [kind, program] : options.programs) {
        const auto dir = to / kind;
        std::filesystem::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0755);
        std::filesystem::remove(dir / program.filename(), ec);
        std::filesystem::create_symlink(program, dir / program.filename(), ec);
    }
}

} // namespace

PrivateCupsdOptions driverCupsdOptions(const std::filesystem::path& root) {
    ::chmod(root.c_str(), 0755);
    const std::filesystem::path bin = builtBinFolder();
    PrivateCupsdOptions options;
    // The link takes the program's file name, and CUPS picks a back-end by the scheme of the
    // device URI: the link backend/kbxvq serves URIs that begin with kbxvq:.
    options.programs = {{"filter", bin / "kbxvq-filter"}, {"backend", bin / "kbxvq"}};
    options.environment = {{"KBX_ROOT", root.string()}};
    return options;
}

// cupsd runs the queue's back-end as another user, who must reach the spooled file: the folder is one of its
// own (readable by others), not the test's private root.
PrivateCupsd::PrivateCupsd(const PrivateCupsdOptions& options) : folder_(makeFolder()), port_(unusedPort()) {
    const auto& folder = folder_;
    for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log"})
        std::filesystem::create_directories(folder / sub);
    // Filters running as CUPS's user keep their temporary files there (CUPS's pdftopdf copies its input).
    ::chmod((folder / "tmp").c_str(), 01777);
    // Neither stream is closed by hand: their destructors flush both files at the end of the
    // constructor, before start() can hand them to cupsd.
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
    for (const auto& [name, value] : options.environment)
        files << "SetEnv " << name << " " << value << "\n";
    // Without programs of the test, ServerBin is left out and cupsd keeps its built-in folder.
    if (!options.programs.empty()) {
        linkServerBin(folder / "bin", options);
        files << "ServerBin " << (folder / "bin").string() << "\n";
    }
}

PrivateCupsd::~PrivateCupsd() {
    // The child is stopped before its folder is removed, since a running cupsd still writes its
    // logs and state there.
    stopChild(pid_);
    cupsSetServer(nullptr);
    if (hadServer_)
        ::setenv("CUPS_SERVER", previousServer_.c_str(), 1);
    else
        ::unsetenv("CUPS_SERVER");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::string PrivateCupsd::start() {
    if (::access(kCupsd, X_OK) != 0 || ::access(kLpadmin, X_OK) != 0)
        return "cupsd or lpadmin is not installed (Debian package cups)";
    const std::string conf = (folder_ / "cupsd.conf").string();
    const std::string files = (folder_ / "cups-files.conf").string();
    const std::string log = (folder_ / "log" / "cupsd.out").string();
    pid_ = ::fork();
    // With -f cupsd stays in the foreground, so pid_ is the server itself and not a parent that
    // exits at once. A failed exec ends the child with 127, which the loop below reports as an end
    // at start.
    if (pid_ == 0) {
        std::freopen(log.c_str(), "w", stdout);
        std::freopen(log.c_str(), "a", stderr);
        ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The flag tells a variable that was not set from one set to an empty text.
    if (const char* v = std::getenv("CUPS_SERVER")) {
        hadServer_ = true;
        previousServer_ = v;
    }
    ::setenv("CUPS_SERVER", server().c_str(), 1);
    // libcups takes the port from the part after the colon, so cupsServer() and ippPort() below
    // give the private address. It keeps this setting for each thread separately.
    cupsSetServer(server().c_str());
    // 100 tries with 50 ms between them make the 5 s of the message; a try that has to wait for
    // its connection can add up to 1000 ms.
    for (int i = 0; i < 100; ++i) {
        if (http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                        1000, nullptr)) {
            httpClose(http);
            return {};
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has reaped the child, so its number may go to another process; clearing it
            // keeps the destructor from stopping that one.
            pid_ = -1;
            return "cupsd ended at start; see " + log;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "cupsd did not answer within 5 s";
}

std::string PrivateCupsd::log() const {
    // This is the error_log that cupsd writes at level warn, not the cupsd.out with its standard
    // output and error.
    const auto bytes = readFileBytes(folder_ / "log" / "error_log");
    return std::string(bytes.begin(), bytes.end());
}

bool PrivateCupsd::addRawQueue(const std::string& name, int listenerPort, bool enabled) {
    // The -E must follow -p: there it enables the queue and makes it accept jobs, while before the
    // queue name lpadmin reads it as a request for encryption.
    const std::string command =
        std::string(kLpadmin) + " -h " + server() + " -p " + name + (enabled ? " -E" : "") +
        " -v socket://127.0.0.1:" + std::to_string(listenerPort) + " -m raw 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

} // namespace kbxtest
