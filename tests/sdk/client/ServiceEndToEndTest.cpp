// The library against the service program itself (KbxVqSrv in the foreground in a temporary root) and the
// printer emulator: open, writes, the nested lock, status, the service restarted under the connected client
// (the pipes are re-created), close.

#include "TestSdkServer.h"

#include "sdk/client/KbxVqSdk.h"

#include "PrivateCupsd.h"
#include "ShellRun.h"
#include "TempRoot.h"
#include "platform/pipe/PipeName.h"
#include "platform/process/Process.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

class ClientOnService : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(root_.path().c_str(), 0755);
        ASSERT_TRUE(printer_.listening());
        port_ = printer_.addNetworkPort(platform::PROTOCOL_RAWTCP_TYPE);
        ASSERT_FALSE(port_.empty());
        ASSERT_EQ(run({"-Service"}), 0u);
    }
    void TearDown() override {
        for (uint32_t h = 1; h <= 8; ++h)
            KbxVqSdk_Close(h);
        stop();
    }
    static DWORD run(const std::vector<std::string>& arguments) {
        platform::ProcessStart how;
        how.program = kbxtest::builtBinFolder() / "KbxVqSrv";
        how.arguments = arguments;
        how.output = platform::StandardStream::null();
        how.error = platform::StandardStream::null();
        platform::Process p;
        if (platform::Process::start(how, p) != ERROR_SUCCESS || p.wait(10000) != WAIT_OBJECT_0)
            return 0xFFFF;
        return p.exitCode();
    }
    // wrapper: setpriv's options to run the service under (none: as it is).
    void start(const std::vector<std::string>& wrapper = {}) {
        platform::ProcessStart how;
        how.program = kbxtest::builtBinFolder() / "KbxVqSrv";
        if (!wrapper.empty()) {
            how.arguments = wrapper;
            how.arguments.push_back("--");
            how.arguments.push_back(how.program.string());
            how.program = "/usr/bin/setpriv";
        }
        how.output = platform::StandardStream::toFile(root_.path() / "service.out");
        how.error = platform::StandardStream::toFile(root_.path() / "service.err");
        ASSERT_EQ(platform::Process::start(how, service_), ERROR_SUCCESS);
        const fs::path socket = platform::machineSocketFolder(sdk::kSdkSocketFolderName) / "dnl2s_sdk_root";
        // The file alone is not enough: one a killed service left behind, or a new one bound but not yet
        // listening, refuses the client. The pipe is up once a connection is taken.
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!accepts(socket) && std::chrono::steady_clock::now() < end && service_.running())
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(accepts(socket)) << "the root pipe came up";
    }
    // The service as its installed unit runs it (below); why it cannot be run so here, or "".
    std::string startAsTheUnitRunsIt();
    static bool accepts(const fs::path& socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socket.string();
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }
    void stop() {
        if (service_.valid() && service_.running()) {
            ::kill(service_.pid(), SIGTERM);
            if (service_.wait(5000) != WAIT_OBJECT_0) {
                ::kill(service_.pid(), SIGKILL);
                service_.wait(5000);
            }
        }
    }

    kbxtest::TempRoot root_;
    TestPrinter printer_{root_.path()};
    std::u16string port_;
    platform::Process service_;
};

} // namespace

TEST_F(ClientOnService, OpenWriteLockStatusRestartAndClose) {
    start();
    uint32_t id = KBXVQSDK_OPEN_PORT_NAME;
    ASSERT_EQ(KbxVqSdk_Open(port_.c_str(), &id), 0u);

    // A write through direct I/O (no reply asked for) reaches the printer.
    const Bytes first = {0x1B, 0x40, 'A', 0x0A};
    uint32_t written = 0, returned = 0;
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"DIRECT_IO", first.data(), uint32_t(first.size()), &written, nullptr, 0,
                                 nullptr, 3000),
              0u);
    EXPECT_EQ(written, first.size());

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_SET_LOCK", nullptr, 0, nullptr, nullptr, 0, nullptr, 3000), 0u)
            << i;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_CLR_LOCK", nullptr, 0, nullptr, nullptr, 0, nullptr, 0), 0u)
            << i;

    uint32_t status = 99;
    EXPECT_EQ(
        KbxVqSdk_DevIoCtrl(id, u"SDK_GET_ASB_NO_CLR_CBS", nullptr, 0, nullptr, &status, 4, &returned, 3000),
        0u);
    EXPECT_EQ(status, 0x20u) << "idle and online";

    stop();
    start();
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, u"GET_RAW_DATA_CLR", nullptr, 0, nullptr, nullptr, 0, nullptr, 3000), 0u)
        << "the pipes are re-created on the new service";
    const Bytes job = {'O', 'K', 0x0A};
    EXPECT_EQ(KbxVqSdk_DevIoCtrl(id, nullptr, job.data(), uint32_t(job.size()), &written, nullptr, 0, nullptr,
                                 5000),
              0u);
    EXPECT_EQ(written, job.size());
    const auto end = std::chrono::steady_clock::now() + 3s;
    auto arrived = [&] {
        const Bytes got = printer_->received();
        return std::search(got.begin(), got.end(), first.begin(), first.end()) != got.end() &&
               got.size() >= job.size() &&
               std::equal(job.begin(), job.end(), got.end() - std::ptrdiff_t(job.size()));
    };
    while (!arrived() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(arrived());
    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
}

TEST_F(ClientOnService, AStoppedPrinterReachesTheCallbackAsOfflineWithinTwoSecondsAndStaysOffline) {
    start();
    uint32_t id = KBXVQSDK_OPEN_PORT_NAME;
    ASSERT_EQ(KbxVqSdk_Open(port_.c_str(), &id), 0u);
    uint32_t status = 99, returned = 0;
    ASSERT_EQ(
        KbxVqSdk_DevIoCtrl(id, u"SDK_GET_ASB_NO_CLR_CBS", nullptr, 0, nullptr, &status, 4, &returned, 3000),
        0u);
    ASSERT_EQ(status, 0x20u);
    ASSERT_EQ(KbxVqSdk_DevIoCtrl(id, u"SDK_SET_CBS", reinterpret_cast<const void*>(&RecordStatus), 0, nullptr,
                                 nullptr, 0, nullptr, 3000),
              0u);
    auto waitFor = [](auto done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return done();
    };
    ASSERT_TRUE(waitFor(
        [] {
            const auto s = RecordedStatuses();
            return !s.empty() && s.back() == 0x20u;
        },
        3s));

    printer_.stop();
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor(
        [] {
            const auto s = RecordedStatuses();
            return !s.empty() && s.back() == 0u;
        },
        5s))
        << "the callback heard the printer go";
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
    const std::size_t offlineAt = RecordedStatuses().size();
    // Over the service's next cycles nothing online comes back, neither to the callback nor to a read.
    const auto end = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < end) {
        status = 99;
        const uint32_t e = KbxVqSdk_DevIoCtrl(id, u"SDK_GET_ASB_NO_CLR_CBS", nullptr, 0, nullptr, &status, 4,
                                              &returned, 3000);
        EXPECT_TRUE(e != 0 || status != 0x20u) << "a read after the printer went";
        std::this_thread::sleep_for(50ms);
    }
    const auto seen = RecordedStatuses();
    for (std::size_t i = offlineAt; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 0u) << "callback " << i;
    EXPECT_EQ(KbxVqSdk_Close(id), 0u);
}

namespace {

// The capability bound of a unit's text as setpriv names the capabilities ("dac_override"), and whether it
// takes new privileges away. Only the plain form of the settings is read (no "~" list): bound stays empty
// and ok false otherwise.
struct UnitBound {
    bool ok = false;
    std::vector<std::string> capabilities;
    bool noNewPrivileges = false;
};

UnitBound boundOf(const std::string& unit) {
    UnitBound b;
    bool seen = false;
    std::istringstream lines(unit);
    for (std::string line; std::getline(lines, line);) {
        if (line == "NoNewPrivileges=yes")
            b.noNewPrivileges = true;
        const std::string key = "CapabilityBoundingSet=";
        if (line.rfind(key, 0) != 0)
            continue;
        std::istringstream words(line.substr(key.size()));
        std::vector<std::string> caps;
        for (std::string w; words >> w;) {
            if (w.rfind("CAP_", 0) != 0)
                return {};
            std::string name = w.substr(4);
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            caps.push_back(name);
        }
        if (caps.empty())
            b.capabilities.clear(); // an empty assignment resets the list
        b.capabilities.insert(b.capabilities.end(), caps.begin(), caps.end());
        seen = true;
    }
    b.ok = seen;
    return b;
}

// kbxsdk as another user (setpriv, no groups).
kbxtest::ShellRun kbxsdkAs(unsigned uid, unsigned gid, const std::vector<std::string>& arguments) {
    std::string command = "/usr/bin/setpriv --reuid=" + std::to_string(uid) +
                          " --regid=" + std::to_string(gid) + " --clear-groups " +
                          (kbxtest::builtBinFolder() / "kbxsdk").string();
    for (const std::string& a : arguments)
        command += " '" + a + "'";
    return kbxtest::runShell(command);
}

// setpriv's options that bound a program as the service's unit does; empty when the unit gives no bound.
std::vector<std::string> unitsBound(const fs::path& root) {
    std::ifstream in(root / "systemd/system/KbxVqSrv.service");
    const std::string unit((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const UnitBound bound = boundOf(unit);
    EXPECT_TRUE(bound.ok) << "the unit bounds the service's capabilities: " << unit;
    EXPECT_TRUE(bound.noNewPrivileges) << unit;
    if (!bound.ok)
        return {};
    std::string set = "--bounding-set=-all";
    for (const std::string& c : bound.capabilities)
        set += ",+" + c;
    std::vector<std::string> wrapper = {set};
    if (bound.noNewPrivileges)
        wrapper.push_back("--no-new-privs");
    return wrapper;
}

bool mayActAsOtherUsers() {
    return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0;
}

std::string ClientOnService::startAsTheUnitRunsIt() {
    if (!mayActAsOtherUsers())
        return "needs root and /usr/bin/setpriv to bound the service and act as other users";
    const std::vector<std::string> wrapper = unitsBound(root_.path());
    if (wrapper.empty()) {
        ADD_FAILURE() << "the unit gives no bound to run the service under";
        return "no bound";
    }
    start(wrapper);
    return {};
}

} // namespace

// The service as its installed unit runs it (the capability bound and no-new-privileges of the unit the
// program writes, applied with setpriv): the programs of two ordinary users and of CUPS's user open a
// session, print and read the status.
TEST_F(ClientOnService, EveryUserIsServedUnderTheUnitsCapabilityBound) {
    if (const std::string why = startAsTheUnitRunsIt(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_FALSE(HasFatalFailure());

    struct User {
        std::string who;
        unsigned uid, gid;
    };
    std::vector<User> users = {{"a user", 61001, 61001}, {"another user", 61002, 61002}};
    if (const passwd* lp = ::getpwnam("lp"))
        users.push_back({"CUPS's user lp", lp->pw_uid, lp->pw_gid});
    else
        std::printf("no user lp here: its row is left out\n");
    const std::string port(port_.begin(), port_.end());
    for (const User& u : users) {
        const fs::path job = root_.path() / ("job-" + std::to_string(u.uid) + ".prn");
        const std::string text = "job of " + std::to_string(u.uid) + "\n";
        kbxtest::writeFileBytes(job, Bytes(text.begin(), text.end()));
        ::chmod(job.c_str(), 0644);
        const kbxtest::ShellRun sent = kbxsdkAs(u.uid, u.gid, {"--port", port, "send", job.string()});
        EXPECT_EQ(sent.status, 0) << u.who << ": " << sent.output;
        const std::string bytes = std::to_string(text.size());
        EXPECT_NE(sent.output.find(bytes + " of " + bytes + " bytes written"), std::string::npos)
            << u.who << sent.output;
        const kbxtest::ShellRun status = kbxsdkAs(u.uid, u.gid, {"--port", port, "status"});
        EXPECT_EQ(status.status, 0) << u.who << ": " << status.output;
        EXPECT_NE(status.output.find("20"), std::string::npos)
            << u.who << ": idle and online: " << status.output;
        const Bytes wanted(text.begin(), text.end());
        const auto end = std::chrono::steady_clock::now() + 3s;
        auto arrived = [&] {
            const Bytes got = printer_->received();
            return std::search(got.begin(), got.end(), wanted.begin(), wanted.end()) != got.end();
        };
        while (!arrived() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(arrived()) << u.who << ": the printer got the job";
    }
}

// Another user's processes connect to the root pipe and close at once, as fast as they can, against the
// service as its unit runs it: every open and every send of a user succeeds within the client's own
// time-out, and the flooding user is served too.
TEST_F(ClientOnService, AnotherUsersFloodOfConnectsStopsNoOpenAndNoSend) {
    if (const std::string why = startAsTheUnitRunsIt(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_FALSE(HasFatalFailure());
    const std::string port(port_.begin(), port_.end());
    const auto as = [](unsigned uid, std::vector<std::string> command) {
        std::vector<std::string> a = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                                      "--clear-groups", "--"};
        a.insert(a.end(), command.begin(), command.end());
        return a;
    };
    const std::string helper = (kbxtest::builtBinFolder() / "sdk_service_test_helper").string();
    platform::ProcessStart how;
    how.program = "/usr/bin/setpriv";
    how.arguments = as(61002, {helper, "flood", "8"});
    how.output = platform::StandardStream::toFile(root_.path() / "flood.out");
    how.error = platform::StandardStream::null();
    platform::Process flood;
    ASSERT_EQ(platform::Process::start(how, flood), ERROR_SUCCESS);
    struct Stop {
        platform::Process& p;
        ~Stop() {
            ::kill(p.pid(), SIGKILL);
            p.wait(5000);
        }
    } stopFlood{flood};
    const auto end = std::chrono::steady_clock::now() + 10s;
    auto flooding = [&] {
        std::ifstream in(root_.path() / "flood.out");
        std::string word;
        return bool(in >> word) && word == "flooding";
    };
    while (!flooding() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(flooding());

    std::string opens = "/usr/bin/setpriv";
    for (const std::string& a : as(61001, {helper, "opens", port, "40"}))
        opens += " '" + a + "'";
    const kbxtest::ShellRun opened = kbxtest::runShell(opens);
    EXPECT_NE(opened.output.find("opened 40 of 40"), std::string::npos) << opened.output;

    const fs::path job = root_.path() / "job.prn";
    kbxtest::writeFileBytes(job, Bytes{'j', 'o', 'b', '\n'});
    ::chmod(job.c_str(), 0644);
    int sent = 0;
    std::string failures;
    for (int i = 0; i < 10; ++i) {
        const kbxtest::ShellRun r = kbxsdkAs(61001, 61001, {"--port", port, "send", job.string()});
        if (r.status == 0)
            ++sent;
        else
            failures += r.output;
    }
    EXPECT_EQ(sent, 10) << failures;
    const kbxtest::ShellRun flooder = kbxsdkAs(61002, 61002, {"--port", port, "status"});
    EXPECT_EQ(flooder.status, 0) << "the flooding user is served: " << flooder.output;
    EXPECT_TRUE(flood.running()) << "the flood went on the whole time";
}

// A printer whose print port is another of the series' and whose status port is not the usual one, both as
// the port record names them (the layout run.sh takes when other programs hold the usual ports): status and
// a send through the service program work.
TEST_F(ClientOnService, APrinterOnOtherPortsThanTheUsualOnesIsServed) {
    TestPrinter elsewhere(root_.path() / "elsewhere", 9101, 0);
    ASSERT_TRUE(elsewhere.listening());
    ASSERT_NE(elsewhere->statusPort(), 26100);
    const std::u16string name = elsewhere.addNetworkPort(platform::PROTOCOL_RAWTCP_TYPE);
    ASSERT_FALSE(name.empty());
    start();
    const std::string port(name.begin(), name.end());
    const std::string kbxsdk = (kbxtest::builtBinFolder() / "kbxsdk").string();
    const kbxtest::ShellRun status = kbxtest::runShell(kbxsdk + " --port '" + port + "' status 2>&1");
    EXPECT_EQ(status.status, 0) << status.output;
    EXPECT_NE(status.output.find("0x00000020"), std::string::npos) << "idle and online: " << status.output;
    const fs::path job = root_.path() / "elsewhere.prn";
    kbxtest::writeFileBytes(job, Bytes{'e', 'l', 's', 'e', '\n'});
    const kbxtest::ShellRun sent =
        kbxtest::runShell(kbxsdk + " --port '" + port + "' send '" + job.string() + "' 2>&1");
    EXPECT_EQ(sent.status, 0) << sent.output;
    // The job reaches the print port whole; before or after it the service may send its own enable of the
    // automatic status, when the status port's first answer came late (a loaded machine).
    const Bytes expected{'e', 'l', 's', 'e', '\n'};
    const auto holdsTheJob = [&] {
        const Bytes got = elsewhere->received();
        return std::search(got.begin(), got.end(), expected.begin(), expected.end()) != got.end();
    };
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!holdsTheJob() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(holdsTheJob()) << "received " << elsewhere->received().size() << " bytes";
}

namespace {

// A program run as another user in the background, its standard output in a file; ended with the test.
class Background {
public:
    Background(unsigned uid, const std::vector<std::string>& command, const fs::path& output)
        : output_(output) {
        platform::ProcessStart how;
        how.program = "/usr/bin/setpriv";
        how.arguments = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid), "--clear-groups",
                         "--"};
        how.arguments.insert(how.arguments.end(), command.begin(), command.end());
        how.output = platform::StandardStream::toFile(output);
        how.error = platform::StandardStream::null();
        started_ = platform::Process::start(how, process_) == ERROR_SUCCESS;
    }
    ~Background() {
        if (!started_)
            return;
        ::kill(process_.pid(), SIGTERM);
        if (process_.wait(5000) != WAIT_OBJECT_0) {
            ::kill(process_.pid(), SIGKILL);
            process_.wait(5000);
        }
    }
    bool started() const { return started_; }
    std::string output() const {
        std::ifstream in(output_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Whether the output holds text within the time (false at once when the program has ended without it).
    bool says(const std::string& text, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const bool running = process_.running();
            if (output().find(text) != std::string::npos)
                return true;
            if (!running || std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }
    bool ended(DWORD ms) { return process_.wait(ms) == WAIT_OBJECT_0; }

private:
    fs::path output_;
    platform::Process process_;
    bool started_ = false;
};

} // namespace

// Two ordinary users on the service as its unit runs it: while one asks the printer something and prints,
// the other watches the status and reads the printer's ring. The cover opened during that job reaches the
// watcher's status callback and its ring read; the first user's answer does not.
TEST_F(ClientOnService, ACoverOpenedWhileOneUserPrintsReachesAnotherUserButThatUsersAnswerDoesNot) {
    if (const std::string why = startAsTheUnitRunsIt(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_FALSE(HasFatalFailure());
    const std::string port(port_.begin(), port_.end());
    const std::string kbxsdk = (kbxtest::builtBinFolder() / "kbxsdk").string();
    const std::string helper = (kbxtest::builtBinFolder() / "sdk_service_test_helper").string();
    Background watch(61002, {kbxsdk, "--port", port, "watch", "30"}, root_.path() / "watch.out");
    ASSERT_TRUE(watch.started());
    ASSERT_TRUE(watch.says("status 0x00000020", 10s)) << "the watch began with the idle printer";
    Background ring(61002, {helper, "ring", port}, root_.path() / "ring.out");
    ASSERT_TRUE(ring.says("reading", 10s)) << ring.output();

    // The memory switches' answer: a HEX frame (0E, pairs of E0/F0 bytes, 00).
    const kbxtest::ShellRun asked = kbxsdkAs(61001, 61001, {"--port", port, "io", "12", "6C", "00"});
    ASSERT_EQ(asked.status, 0) << asked.output;
    ASSERT_NE(asked.output.find("0E E"), std::string::npos)
        << "the first user has its answer: " << asked.output;
    const fs::path job = root_.path() / "job.prn";
    kbxtest::writeFileBytes(job, Bytes{'j', 'o', 'b', '\n'});
    ::chmod(job.c_str(), 0644);
    const kbxtest::ShellRun sent = kbxsdkAs(61001, 61001, {"--port", port, "send", job.string()});
    ASSERT_EQ(sent.status, 0) << sent.output;
    printer_->setAutomaticStatus({0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}); // cover open

    EXPECT_TRUE(watch.says("status 0x00000080", 10s)) << "the other user's watch: " << watch.output();
    ASSERT_TRUE(ring.ended(15000));
    const std::string read = ring.output();
    EXPECT_NE(read.find("C0 D8 D0 D0 D0 D0 D0 D0"), std::string::npos) << "the other user's ring: " << read;
    EXPECT_EQ(read.find("0E "), std::string::npos) << "the first user's answer stays its own: " << read;
    for (const char* answerByte : {"E", "F"})
        EXPECT_EQ(read.find(std::string(" ") + answerByte), std::string::npos)
            << "the first user's answer stays its own: " << read;
}

// A job of one user through CUPS behind another user's port lock: a private cupsd's queue, made by lpadmin
// from the model's PPD on the driver's back-end, sends it through the language monitor and the service as
// its unit runs it. The other user takes the lock and falls silent; the job's back-end waits for the port
// until that user has sent nothing for the idle time while the job waited, then the job prints, and the
// silent user's next write and unlock under the lost lock get 212.
TEST_F(ClientOnService, AJobThroughCupsBehindAnotherUsersSilentLockPrintsOnceTheIdleLockEnds) {
    if (const std::string why = startAsTheUnitRunsIt(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_FALSE(HasFatalFailure());
    kbxtest::PrivateCupsd cupsd(kbxtest::driverCupsdOptions(root_.path()));
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const fs::path ppd = kbxtest::builtBinFolder().parent_path() / "ppd" / "KBX576VQ.ppd";
    const kbxtest::ShellRun queue =
        kbxtest::runShell("lpadmin -h " + cupsd.server() + " -p Labels -E -v kbxvq://" + printer_.address() +
                          ":9100 -P '" + ppd.string() + "'");
    ASSERT_EQ(queue.status, 0) << queue.output;
    // The back-end runs as CUPS's user, who reads the root's records.
    kbxtest::runShell("chmod -R a+rX '" + root_.path().string() + "'");

    const std::string port(port_.begin(), port_.end());
    const fs::path speak = root_.path() / "speak";
    const std::string helper = (kbxtest::builtBinFolder() / "sdk_service_test_helper").string();
    Background holder(61002, {helper, "hold-lock", port, speak.string()}, root_.path() / "holder.out");
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(holder.says("locked", 10s)) << holder.output();
    const auto lockedAt = std::chrono::steady_clock::now();

    const fs::path job = root_.path() / "cups-job.prn";
    const std::string text = "\x1b@THROUGH CUPS\n";
    kbxtest::writeFileBytes(job, Bytes(text.begin(), text.end()));
    ::chmod(job.c_str(), 0644);
    const kbxtest::ShellRun lp =
        kbxtest::runShell("/usr/bin/setpriv --reuid=61001 --regid=61001 --clear-groups lp -h " +
                          cupsd.server() + " -d Labels -o raw '" + job.string() + "'");
    ASSERT_EQ(lp.status, 0) << lp.output;
    const Bytes wanted(text.begin(), text.end());
    const auto arrived = [&] {
        const Bytes got = printer_->received();
        return std::search(got.begin(), got.end(), wanted.begin(), wanted.end()) != got.end();
    };
    // The idle time, with room for a loaded machine.
    const auto end = lockedAt + 75s;
    while (!arrived() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    const auto arrivedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(arrived())
        << "the job never came through; cupsd's log:\n"
        << cupsd.log() << "\nits jobs:\n"
        << kbxtest::runShell("lpstat -h " + cupsd.server() + " -l -o -p").output << "\nthe service's:\n"
        << kbxtest::runShell("tail -n 40 '" + (root_.path() / "service.err").string() + "'").output;
    EXPECT_GE(arrivedAt - lockedAt, 29s) << "it waited while the lock was another user's";

    kbxtest::writeFileBytes(speak, {'1'});
    ASSERT_TRUE(holder.ended(15000));
    EXPECT_NE(holder.output().find("write=212 unlock=212"), std::string::npos)
        << "the silent user's lost lock: " << holder.output();
    const Bytes got = printer_->received();
    const Bytes lost = {'L', 'O', 'S', 'T'};
    EXPECT_EQ(std::search(got.begin(), got.end(), lost.begin(), lost.end()), got.end())
        << "the lost lock wrote nothing";
}
