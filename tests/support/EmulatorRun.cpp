#include "EmulatorRun.h"

#include "StopChild.h"
#include "TempRoot.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace kbxtest {

EmulatorRun::EmulatorRun(const std::filesystem::path& labelFolder)
    : EmulatorRun(labelFolder, "127.0.0.1", 0, 0) {}

EmulatorRun::EmulatorRun(const std::filesystem::path& labelFolder, const std::string& bindAddress,
                         int printPort, int statusPort)
    : labels_(labelFolder) {
    const auto ready = labelFolder.parent_path() / (labelFolder.filename().string() + ".ready");
    const std::string program = (builtBinFolder() / "kbxemulator").string();
    const std::string print = std::to_string(printPort);
    const std::string status = std::to_string(statusPort);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl(program.c_str(), program.c_str(), "--out", labelFolder.c_str(), "--bind", bindAddress.c_str(),
                "--port", print.c_str(), "--status-port", status.c_str(), "--ready-file", ready.c_str(),
                "--quiet", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 200 && !printPort_ && pid_ > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(ready);
        std::string line;
        while (std::getline(in, line)) {
            if (line.starts_with("print="))
                printPort_ = std::stoi(line.substr(6));
            if (line.starts_with("status="))
                statusPort_ = std::stoi(line.substr(7));
        }
    }
}

EmulatorRun::~EmulatorRun() {
    stopChild(pid_);
}

std::filesystem::path EmulatorRun::waitForLabel(int n, const char* extension) const {
    char name[32];
    std::snprintf(name, sizeof name, "label-%04d%s", n, extension);
    const auto file = labels_ / name;
    for (int i = 0; i < 200; ++i) {
        if (std::filesystem::exists(file))
            return file;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return {};
}

} // namespace kbxtest
