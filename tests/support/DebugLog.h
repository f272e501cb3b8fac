#pragma once
// The debug lines a step writes to the shared log of the test's private root. The log takes its folder and
// its settings at the first line of the process, so the lines can be read only in a process whose first log
// line came inside this root (ctest runs every test in a process of its own): ready() says so. Once ready,
// the settings are read again from the root's registry by moving the process's clock past their reading
// interval.

#include "CommLib/Interface.h"
#include "CommLib/Log.h"

#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace kbxtest {

class DebugLog {
public:
    // Switches the debug level (or the given levels) on for the log of the process, if its folder lies in the
    // current KBX_ROOT.
    explicit DebugLog(DWORD levels = LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG) {
        clock_.tick = platform::tickCount64();
        clock_.local = platform::localTime();
        platform::setClock(&clock_);
        const char* root = std::getenv("KBX_ROOT");
        const std::filesystem::path logs = GetProgramLog().LogRoot();
        ready_ = root && !logs.empty() &&
                 logs.lexically_normal().string().rfind(
                     std::filesystem::path(root).lexically_normal().string(), 0) == 0;
        if (!ready_)
            return;
        logs_ = logs;
        platform::RegistryKey key;
        ready_ = platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kLogSettingsKey, key) ==
                     ERROR_SUCCESS &&
                 key.setDword(u"LogLevelPos", levels) == ERROR_SUCCESS;
        clock_.tick += 2 * kLogSettingsReadInterval;
        taken();
    }
    ~DebugLog() { platform::setClock(nullptr); }
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    bool ready() const { return ready_; }

    // The lines written to any log file of the root since the last call (all of them the first time); the
    // next step runs two seconds later, so that the plug-ins' own caches of the levels are asked again.
    std::string taken() {
        std::string since;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(logs_, ec)) {
            if (!entry.is_regular_file(ec))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::size_t& seen = seen_[entry.path()];
            since += all.substr(std::min(seen, all.size()));
            seen = all.size();
        }
        clock_.tick += 2000;
        return since;
    }

private:
    platform::ManualClock clock_;
    std::filesystem::path logs_;
    std::map<std::filesystem::path, std::size_t> seen_;
    bool ready_ = false;
};

} // namespace kbxtest
