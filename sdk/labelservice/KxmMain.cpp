// KbxVqKxm: the label rendering service of the printer API library. It runs windowless for one user, started
// on demand by that user's printer API library, and ends on SIGTERM or when its exit event is set.

#include "CKBXApp.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string_view>
#include <thread>

#ifndef KBX_PROJECT_VERSION
#define KBX_PROJECT_VERSION "0.0.0"
#endif

namespace {

const char kUsage[] =
    "Usage: KbxVqKxm [--help | --version]\n"
    "The label rendering service: started by the printer API library when a program prints a\n"
    "label file, it renders labels for it through the label-service channel of the user.\n"
    "It ends on SIGTERM.\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// SIGTERM and SIGINT are taken by one thread of their own, which asks the service to end.
void watchSignals(const sigset_t& stopSignals) {
    std::thread([stopSignals] {
        int received = 0;
        if (sigwait(&stopSignals, &received) == 0)
            CKBXApp::RequestExit();
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("KbxVqKxm %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Before any thread starts, so that every thread leaves these stopSignals to the watcher.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    watchSignals(stopSignals);
    // The service shows nothing: it draws into memory only, with or without a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    DWORD code = ERROR_SUCCESS;
    {
        CKBXApp app;
        app.InitInstance();
        code = app.exitCode();
    }
    return code > 255 ? 1 : int(code);
}
