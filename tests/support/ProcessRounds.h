#pragma once
// Whole programs measured beside a peer in the same run: each round runs the project's program and then its
// peer (A B A B ...), so that a machine whose load changes during the run moves both sides alike; the
// ratio is taken round by round. The costs of a process come from wait4: its user and system time and its
// peak resident memory (the figure /usr/bin/time -v reports), and the wall time from its start to its end.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kbxbench {

struct ProcessCost {
    double wallMs = 0;
    double cpuMs = 0; // user and system
    double peakMiB = 0;
    int status = -1; // exit status, -1 when it did not exit (or did not start)
    std::string why; // when it failed and the measure knows why: shown in the benchmark's error
    bool ok() const { return status == 0; }
};

struct Command {
    std::vector<std::string> argv;                  // argv[0] a path
    std::map<std::string, std::string> environment; // added to the benchmark's own
    std::filesystem::path input = "/dev/null";
    std::filesystem::path output = "/dev/null";
    bool ownProcessGroup = false; // as cupsd starts a filter or a back-end, which may signal its group
};

// Runs the command to its end.
ProcessCost runMeasured(const Command& command);

// The program of that name on the PATH, or empty.
std::filesystem::path programOnPath(const std::string& name);
// The system's Python (/usr/bin/python3), else the one on the PATH: a version manager's shim on the PATH
// starts a shell script before Python and would make the peer seconds slower.
std::filesystem::path systemPython();

// Rounds of the project's side and its peer. Each round is printed as it ends (both sides' figures and their
// ratio); report() sets the benchmark's counters: each side's median wall and CPU time and peak memory, and
// the median, lowest and highest of the rounds' ratios of the chosen measure.
class PairedRounds {
public:
    enum class Measure { Wall, Cpu };
    PairedRounds(std::string title, std::string ours, std::string peer, Measure measure);
    // Runs one round; false (with the benchmark told why) when a side failed.
    bool round(benchmark::State& state, const std::function<ProcessCost()>& ours,
               const std::function<ProcessCost()>& peer);
    void report(benchmark::State& state) const;

private:
    double value(const ProcessCost& cost) const {
        return measure_ == Measure::Wall ? cost.wallMs : cost.cpuMs;
    }
    std::string title_, ours_, peer_;
    Measure measure_;
    std::vector<ProcessCost> a_, b_;
};

} // namespace kbxbench
