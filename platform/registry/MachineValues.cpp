#include "platform/registry/MachineValues.h"

#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/process/Process.h"
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex toolsMutex;
fs::path elevatorOverride;
fs::path registryToolOverride;

// The first folder of the path that exists, so that a hive not written yet is judged by its parent.
fs::path existingAncestor(fs::path p) {
    std::error_code ec;
    while (!p.empty() && !fs::exists(p, ec)) {
        if (p == p.parent_path())
            break;
        p = p.parent_path();
    }
    return p;
}

fs::path findInPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace

bool canWriteMachineRegistry() {
    if (::geteuid() == 0)
        return true;
    const fs::path hive = existingAncestor(knownFolderPath(KnownFolder::MachineRegistry));
    return !hive.empty() && ::access(hive.c_str(), W_OK) == 0;
}

void setMachineRegistryTools(fs::path elevator, fs::path registryTool) {
    std::lock_guard lock(toolsMutex);
    elevatorOverride = std::move(elevator);
    registryToolOverride = std::move(registryTool);
}

DWORD setMachineDword(std::u16string_view subKey, std::u16string_view name, DWORD value, std::string* why) {
    if (canWriteMachineRegistry()) {
        RegistryKey key;
        DWORD rc = RegistryKey::create(RegistryHive::LocalMachine, subKey, key);
        if (rc == ERROR_SUCCESS)
            rc = key.setDword(name, value);
        if (rc != ERROR_SUCCESS && why)
            *why = "the machine's registry could not be written";
        return rc;
    }
    fs::path elevator, tool;
    {
        std::lock_guard lock(toolsMutex);
        elevator = elevatorOverride;
        tool = registryToolOverride;
    }
    if (elevator.empty())
        elevator = findInPath("pkexec");
    if (tool.empty())
        tool = programFolder() / "kbxreg";
    if (elevator.empty()) {
        if (why)
            *why = "administrator rights are needed to change this setting, and pkexec is not installed";
        return ERROR_ACCESS_DENIED;
    }
    ProcessStart how;
    how.program = elevator;
    how.searchPath = false;
    how.arguments = {tool.string(), "add", "HKLM\\" + utf16ToUtf8(subKey), "/v", utf16ToUtf8(name), "/t",
                     "REG_DWORD",   "/d",  std::to_string(value),          "/f"};
    how.output = StandardStream::null();
    Process process;
    DWORD rc = Process::start(how, process);
    if (rc != ERROR_SUCCESS) {
        if (why)
            *why = "the elevation program could not be started";
        return rc;
    }
    process.wait(INFINITE);
    if (process.exitCode() != 0) {
        if (why)
            *why = "the administrator's permission was not given";
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

} // namespace platform
