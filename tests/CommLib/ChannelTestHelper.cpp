// The label-service and client roles of the channel tests.

#include "ChannelTestSupport.h"

#include "CommLib/Log.h"

#include "platform/codepage/CodePage.h"
#include "platform/kernel/KernelObjects.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace kbxtest;

namespace {

struct ServerMode {
    bool dieOnce = false;
};

std::filesystem::path rootFile(const char* name) {
    const char* root = std::getenv("KBX_ROOT");
    return std::filesystem::path(root ? root : "/tmp") / name;
}

DWORD serve(void* user, CSharedMem*, BYTE* area) {
    const auto* mode = static_cast<const ServerMode*>(user);
    if (mode->dieOnce && !std::filesystem::exists(rootFile("died-once"))) {
        std::ofstream(rootFile("died-once")) << "x";
        ::raise(SIGKILL); // mid-request, holding the write mutex
    }
    putText(area, "ECHO:" + getText(area) + ":" + std::to_string(::getpid()));
    return ERROR_SUCCESS;
}

int runServer(const std::string& modeName) {
    ServerMode mode;
    mode.dieOnce = modeName == "die-once";
    std::unique_ptr<CProcessCtrl> ctrl;
    if (CProcessCtrl::CreateInstance(kLabelServiceBaseName, ctrl) != ERROR_SUCCESS)
        return 20;
    const DWORD before = ctrl->LauncheeBeforeInit();
    if (before != ERROR_SUCCESS)
        return before == CProcessCtrl::kAnotherCopyRuns ? 85 : 21;
    std::ofstream(rootFile("server-starts.txt"), std::ios::app) << ::getpid() << "\n";
    std::unique_ptr<CSharedMem> shm;
    if (CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, serve, &mode, shm) != ERROR_SUCCESS)
        return 22;
    KernelHandle exitEvent, threadDone;
    createEvent(kLabelServiceExitEventName, true, false, exitEvent);
    createEvent(u"", true, false, threadDone);
    std::thread server([&] {
        shm->ThreadProc();
        setEvent(threadDone);
    });
    ctrl->LauncheeAfterInit();
    const KernelHandle* ends[] = {&exitEvent, &threadDone};
    // A test that dies leaves no service behind for long.
    waitForMultipleObjects(ends, false, 120000);
    shm->Cancel();
    server.join();
    return 0;
}

int runClient(const std::string& text) {
    ServerStart start;
    start.program = utf8ToUtf16(std::filesystem::read_symlink("/proc/self/exe").string());
    start.commandLine = u"server echo";
    std::unique_ptr<CProcessCtrl> ctrl;
    if (CProcessCtrl::CreateInstance(kLabelServiceBaseName, startServer, std::uintptr_t(&start), 10000, ctrl))
        return 30;
    std::unique_ptr<CSharedMem> shm;
    if (CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, ctrl.get(), shm) != ERROR_SUCCESS)
        return 31;
    std::string reply;
    if (sendRequest(*shm, text, reply) != ERROR_SUCCESS)
        return 32;
    return reply.rfind("ECHO:" + text + ":", 0) == 0 ? 0 : 33;
}

} // namespace

int channelMain(int argc, char** argv) {
    const std::string cmd = argv[1];
    if (cmd == "server" && argc == 3)
        return runServer(argv[2]);
    if (cmd == "client" && argc == 3)
        return runClient(argv[2]);
    if (cmd == "client-as" && argc == 3) {
        if (setgid(65534) != 0 || setuid(uid_t(std::atoi(argv[2]))) != 0)
            return 100;
        std::unique_ptr<CSharedMem> shm;
        return int(CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, nullptr, shm) & 0x7F);
    }
    return 2;
}
