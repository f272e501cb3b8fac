// The CUPS back-end kbxvq with the language monitor, as cupsd runs it once per job:
// - SmallJobs: a small label job, process start to exit, straight to a printer port that reads as fast as it
//   can (the printer emulator's single thread would set the pace); CUPS's own socket back-end sends the same
//   job to the same port, alternated job by job, and the rounds' ratios are reported (goal: at most 1.3).
// - TenMegabytes: a 10 MB job to a printer port that reads as fast as it can, on the port route and through
// the SDK
//   service, beside the socket back-end (goal: the port's speed).

#include "MonitorSetup.h"

#include "ProcessRounds.h"
#include "SdkServiceRun.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kSocketBackend[] = "/usr/lib/cups/backend/socket";

// One back-end run (or, with arguments, that program's run): its exit code.
int runBackend(const std::string& program, const std::string& uri, const fs::path& job,
               std::vector<std::string> arguments = {"7", "bench", "Label", "1", ""}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0); // as cupsd starts it: a back-end may signal its own process group
        ::setenv("DEVICE_URI", uri.c_str(), 1);
        ::setenv("PRINTER", "Label", 1);
        ::setenv("CONTENT_TYPE", "application/vnd.cups-raw", 1);
        const int in = ::open(job.c_str(), O_RDONLY);
        const int null = ::open("/dev/null", O_WRONLY);
        const int err =
            ::open((job.parent_path() / "backend.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(in, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A printer port on 9100 of a fresh loopback address that reads every connection as fast as it can.
class DiscardingPrinter {
public:
    DiscardingPrinter() {
        for (int attempt = 0; attempt < 5 && listener_ < 0; ++attempt) {
            address_ = lmtest::freshLoopbackAddress();
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(9100);
            ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0)
                listener_ = fd;
            else
                ::close(fd);
        }
        if (listener_ >= 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~DiscardingPrinter() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    bool listening() const { return listener_ >= 0; }
    const std::string& address() const { return address_; }

private:
    void serve() {
        std::vector<pollfd> fds;
        std::vector<char> buffer(1 << 20);
        while (!stop_) {
            fds.resize(std::max<std::size_t>(fds.size(), 1));
            fds[0] = {listener_, POLLIN, 0};
            ::poll(fds.data(), nfds_t(fds.size()), 50);
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0)
                    fds.push_back({c, POLLIN, 0});
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                if (::read(fds[i].fd, buffer.data(), buffer.size()) <= 0) {
                    ::close(fds[i].fd);
                    fds.erase(fds.begin() + std::ptrdiff_t(i--));
                }
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i)
            ::close(fds[i].fd);
    }

    int listener_ = -1;
    std::string address_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Setup writes the log settings; without the key every log line would look for it again.
void logSettingsOfAnInstalledMachine() {
    platform::RegistryKey key;
    if (platform::RegistryKey::create(platform::RegistryHive::LocalMachine,
                                      u"SOFTWARE\\DNL\\DavazedUvoviziRez", key) == ERROR_SUCCESS)
        key.setDword(u"LogLevelPos", 0);
}

// The back-end's run as cupsd starts it, in its own process group, the job on its standard input.
kbxbench::Command backendCommand(const std::string& program, const std::string& uri, const fs::path& job) {
    kbxbench::Command c;
    c.argv = {program, "7", "bench", "Label", "1", ""};
    c.environment = {{"DEVICE_URI", uri}, {"PRINTER", "Label"}, {"CONTENT_TYPE", "application/vnd.cups-raw"}};
    c.input = job;
    c.ownProcessGroup = true;
    return c;
}

// Alternated job by job with CUPS's socket back-end (A B A B), each round's wall times and ratio printed.
void BM_SmallJobs(benchmark::State& state) {
    kbxtest::TempRoot root;
    logSettingsOfAnInstalledMachine();
    DiscardingPrinter printer;
    if (!printer.listening() || !fs::exists(kSocketBackend)) {
        state.SkipWithError("no printer port or no socket back-end");
        return;
    }
    lmtest::addPrinter(lmtest::tcpPort(printer.address(), 9100));
    // A label of 16 x 2 dots and its end, as the driver's smallest job.
    const fs::path job = root.path() / "job.prn";
    kbxtest::writeFileBytes(
        job, {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x02, 0x00, 0xFF, 0x81, 0xFF, 0x81, 0x1D, 0x0C});
    const kbxbench::Command ours = backendCommand((kbxtest::builtBinFolder() / "kbxvq").string(),
                                                  "kbxvq://" + printer.address() + ":9100", job);
    const kbxbench::Command theirs =
        backendCommand(kSocketBackend, "socket://" + printer.address() + ":9100/?waiteof=false", job);
    kbxbench::PairedRounds rounds("14-byte job", "kbxvq", "socket", kbxbench::PairedRounds::Measure::Wall);
    for (auto _ : state)
        if (!rounds.round(
                state, [&] { return kbxbench::runMeasured(ours); },
                [&] { return kbxbench::runMeasured(theirs); }))
            break;
    rounds.report(state);
}
BENCHMARK(BM_SmallJobs)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: 0 kbxvq to the port, 1 kbxvq through the service, 2 CUPS's socket back-end, 3 kbxvq for a
// driver without language monitor, 4 the SDK tool's send through the service.
void BM_TenMegabytes(benchmark::State& state) {
    const bool tool = state.range(0) == 4;
    const bool sdk = state.range(0) == 1 || tool;
    const bool socket = state.range(0) == 2;
    kbxtest::TempRoot root;
    ::chmod(root.path().c_str(), 0755);
    logSettingsOfAnInstalledMachine();
    DiscardingPrinter printer;
    if (!printer.listening()) {
        state.SkipWithError("no printer port");
        return;
    }
    lmtest::addPrinter(lmtest::tcpPort(printer.address(), 9100), state.range(0) == 3 ? u"" : u"KbxVqLm");
    std::unique_ptr<kbxtest::SdkServiceRun> service;
    if (sdk) {
        service = std::make_unique<kbxtest::SdkServiceRun>(root.path());
        if (!service->failure().empty()) {
            state.SkipWithError(service->failure().c_str());
            return;
        }
    }
    const fs::path job = root.path() / "job.prn";
    kbxtest::writeFileBytes(job, std::vector<unsigned char>(10u << 20, 0x5A));
    const std::string program =
        socket ? std::string(kSocketBackend) : (kbxtest::builtBinFolder() / "kbxvq").string();
    const std::string uri =
        (socket ? "socket://" : "kbxvq://") + printer.address() + ":9100" + (socket ? "/?waiteof=false" : "");
    const platform::PortInfo port = lmtest::tcpPort(printer.address(), 9100);
    const std::string toolProgram = (kbxtest::builtBinFolder() / "kbxsdk").string();
    const std::vector<std::string> toolArguments = {"--port", platform::utf16ToUtf8(port.portName), "send",
                                                    job.string()};
    int failed = 0;
    for (auto _ : state)
        failed +=
            (tool ? runBackend(toolProgram, uri, job, toolArguments) : runBackend(program, uri, job)) != 0;
    if (failed) {
        const auto e = kbxtest::readFileBytes(root.path() / "backend.err");
        static std::string why;
        why = "jobs failed: " + std::string(e.begin(), e.end());
        state.SkipWithError(why.c_str());
    }
    state.SetBytesProcessed(state.iterations() * (10 << 20));
    static const char* const labels[] = {"kbxvq to the port", "kbxvq through the SDK service",
                                         "CUPS socket back-end", "kbxvq, driver without monitor",
                                         "kbxsdk send through the SDK service"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_TenMegabytes)->DenseRange(0, 4)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
