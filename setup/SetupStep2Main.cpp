// SetupStep2: installs and removes the printer driver package, silently from its command line or through
// its wizard. It writes the machine's places, so it runs as root (or in a test root it may write).

#include "CInstDrvApp.h"
#include "WizardRun.h"

#include "CommLib/System/SysInfo.h"
#include "platform/paths/KnownFolders.h"
#include "platform/process/Process.h"
#include "platform/registry/MachineValues.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char kUsage[] =
    "Usage: SetupStep2 [/s] [/m \"MODEL\"] [/p PORT] [PATH.inf]   install (the wizard without /s, /m, /p)\n"
    "       SetupStep2 /d [/s]                                 uninstall (the wizard without /s)\n"
    "       SetupStep2 /r                                      re-install the installed drivers silently\n"
    "       SetupStep2 /c                                      install the publisher certificate\n"
    "       SetupStep2 --help | --version\n"
    "\n"
    "Without PATH.inf the driver package beside the program is used. The outcome is the value Result of\n"
    "HKLM\\SOFTWARE\\DNL\\PrinterDriver\\Installer; the exit status is 0 when the run succeeded (or a "
    "second\n"
    "copy brought the open wizard to the front), 1 when it failed, 2 when nothing was run (a bad command "
    "line,\n"
    "no package, a second copy beside a silent run).\n";

bool mayWriteMachinePlaces() {
    if (::geteuid() == 0)
        return true;
    const std::filesystem::path root = platform::kbxRoot();
    return !root.empty() && platform::canWriteMachineRegistry() && ::access(root.c_str(), W_OK) == 0;
}

// Runs this program again as root with the same arguments; its exit status, or -1 without pkexec.
int runElevated(int argc, char** argv) {
    platform::ProcessStart how;
    how.program = "pkexec";
    how.arguments.push_back(platform::executablePath().string());
    for (int i = 1; i < argc; ++i)
        how.arguments.emplace_back(argv[i]);
    platform::Process process;
    if (platform::Process::start(how, process) != ERROR_SUCCESS)
        return -1;
    process.wait(INFINITE);
    const auto status = process.exitStatus();
    return status && status->signal == 0 ? status->code : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("SetupStep2 %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!mayWriteMachinePlaces()) {
        const int elevated = runElevated(argc, argv);
        if (elevated >= 0)
            return elevated;
        std::fputs("SetupStep2: installing the driver needs root, and pkexec is not installed\n", stderr);
        return 1;
    }
    setup::CInstDrvApp app;
    app.setWizardRunner(setup::RunSetupWizard);
    app.InitInstance(setup::CommandLineOf(argc, argv));
    return app.exitStatus();
}
