#pragma once
// Shared by the log tests: the log settings key under a private root, a fake clock, and the lines of a log
// file below its header.

#include "TempRoot.h"

#include "CommLib/Interface.h"
#include "CommLib/Log.h"

#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kbxtest {

inline void setLogRegistry(const std::vector<std::pair<const char16_t*, DWORD>>& values) {
    platform::RegistryKey key;
    platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kLogSettingsKey, key);
    for (const auto& [name, value] : values)
        key.setDword(name, value);
}

// Installs a manual clock for the life of the object.
class FakeClock {
public:
    FakeClock() { platform::setClock(&clock); }
    ~FakeClock() { platform::setClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    platform::ManualClock clock;
};

// A log object whose settings are fixed (no registry), with the given level mask.
inline void fixLevel(CInterface& log, DWORD mask) {
    std::lock_guard lock(log.csSettings);
    log.bFixed = 1;
    log.LogLevelPos = mask;
}

inline std::string fileText(const std::filesystem::path& file) {
    const auto bytes = readFileBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

// The text after the column header's row of hyphens (the whole text when there is none).
inline std::string bodyOf(const std::string& text) {
    const std::string rule = std::string(133, '-') + "\r\n";
    const auto at = text.find(rule);
    return at == std::string::npos ? text : text.substr(at + rule.size());
}

inline std::vector<std::string> linesOf(const std::string& body) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = body.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(body.substr(start, at - start));
    if (start < body.size())
        lines.push_back(body.substr(start));
    return lines;
}

} // namespace kbxtest
