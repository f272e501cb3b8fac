/*
 * Measures a child process from fork to exit and compares two measured sides over many rounds.
 * runMeasured() prepares the child's environment and descriptors, and wait4 gives the usage of
 * that one child. PairedRounds keeps the costs in two vectors where the same index means the same
 * round; round() adds to both or to neither, and report() relies on that when it divides them pair
 * by pair.
 */
#include "ProcessRounds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kbxbench {

namespace {

// Takes a copy because sorting reorders it. An even count gives the mean of the middle two: 4, 1,
// 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. No values give 0.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds and microseconds to milliseconds: 2 s and 500000 us give 2000 + 500 = 2500.
double ms(const timeval& t) {
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

} // namespace

// An empty command or a failed fork returns the default cost, whose status of -1 makes ok() false.
ProcessCost runMeasured(const Command& command) {
    ProcessCost cost;
    if (command.argv.empty())
        return cost;
    // execv wants a null-terminated array of char*. The pointers lead into command.argv, which
    // must stay unchanged until the exec.
    std::vector<char*> argv;
    for (const std::string& arg : command.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The clock starts before the fork, so the wall time includes making the child and loading the
    // program.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return cost;
    if (pid == 0) {
        if (command.ownProcessGroup)
            ::setpgid(0, 0);
        for (const auto& [name, value] : command.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        const int in = ::open(command.input.c_str(), O_RDONLY);
        const int out = ::open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        // 126 marks a file that could not be opened and 127 a failed exec; either makes ok()
        // false.
        if (in < 0 || out < 0 || null < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait, which is then taken up again; status and usage count only
    // once the child is reaped.
    while (::wait4(pid, &status, 0, &usage) < 0) {
    }
    cost.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    // Linux gives ru_maxrss in KiB: 51200 becomes 50 MiB.
    cost.peakMiB = double(usage.ru_maxrss) / 1024.0;
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

std::filesystem::path programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        // Without a further colon, find gives npos and min cuts it to the length, so the last
        // folder is taken too. In "/usr/bin:/bin" the pieces are 0 to 8 and 9 to 13; from then
        // becomes 14 and the loop ends. An empty piece leaves the bare name, looked up in the
        // current folder.
        const std::size_t colon = std::min(dirs.find(':', from), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(from, colon - from)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = colon + 1;
    }
    return {};
}

std::filesystem::path systemPython() {
    if (::access("/usr/bin/python3", X_OK) == 0)
        return "/usr/bin/python3";
    return programOnPath("python3");
}

PairedRounds::PairedRounds(std::string title, std::string ours, std::string peer, Measure measure)
    : title_(std::move(title)), ours_(std::move(ours)), peer_(std::move(peer)), measure_(measure) {}

bool PairedRounds::round(benchmark::State& state, const std::function<ProcessCost()>& ours,
                         const std::function<ProcessCost()>& peer) {
    // Both sides run even when the first fails; if both fail, the error names the project's side.
    const ProcessCost a = ours();
    const ProcessCost b = peer();
    if (!a.ok() || !b.ok()) {
        const ProcessCost& failed = !a.ok() ? a : b;
        std::string message = (!a.ok() ? ours_ : peer_) + " failed";
        if (!failed.why.empty())
            message += ": " + failed.why;
        state.SkipWithError(message.c_str());
        return false;
    }
    a_.push_back(a);
    b_.push_back(b);
    // A side measured from outside the process (a start to its window) has no CPU or memory figures.
    auto side = [](const ProcessCost& c) {
        char text[96];
        if (c.cpuMs > 0)
            std::snprintf(text, sizeof text, "%.1f ms wall, %.1f ms CPU, %.1f MiB", c.wallMs, c.cpuMs,
                          c.peakMiB);
        else
            std::snprintf(text, sizeof text, "%.1f ms wall", c.wallMs);
        return std::string(text);
    };
    std::fprintf(stderr, "%s round %zu: %s %s; %s %s; ratio %.2f\n", title_.c_str(), a_.size(), ours_.c_str(),
                 side(a).c_str(), peer_.c_str(), side(b).c_str(), value(b) > 0 ? value(a) / value(b) : 0.0);
    return true;
}

void PairedRounds::report(benchmark::State& state) const {
    auto side = [&](const std::string& name, const std::vector<ProcessCost>& costs) {
        std::vector<double> wall, cpu, peak;
        for (const ProcessCost& c : costs) {
            wall.push_back(c.wallMs);
            cpu.push_back(c.cpuMs);
            peak.push_back(c.peakMiB);
        }
        state.counters[name + "_wall_ms"] = median(wall);
        // A median CPU time of 0 marks a side measured by wall time alone, so its CPU and memory
        // counters are left out.
        if (median(cpu) > 0) {
            state.counters[name + "_cpu_ms"] = median(cpu);
            state.counters[name + "_peak_MiB"] = median(peak);
        }
    };
    side(ours_, a_);
    side(peer_, b_);
    // The median is taken of the ratios, not a ratio of medians: rounds 10/5, 12/12 and 30/10 give
    // 2, 1 and 3, so 2, where the medians 12 and 10 would give 1.2. A round whose peer value is 0
    // is passed over.
    std::vector<double> ratios;
    for (std::size_t r = 0; r < a_.size(); ++r)
        if (value(b_[r]) > 0)
            ratios.push_back(value(a_[r]) / value(b_[r]));
    // With no ratio, min_element would return the end, which must not be read.
    if (ratios.empty())
        return;
    const std::string measure = measure_ == Measure::Wall ? "wall" : "cpu";
    state.counters["ratio_" + measure] = median(ratios);
    state.counters["ratio_" + measure + "_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_" + measure + "_max"] = *std::max_element(ratios.begin(), ratios.end());
}

} // namespace kbxbench
