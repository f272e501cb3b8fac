// The frame tests run under the application object itself (a process has one QApplication), on the offscreen
// platform.

#include "FrameTestSupport.h"

#include "AppLogLines.h"

#include "app/frame/CMainFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace frametest {
namespace {
CKBXApp* g_app = nullptr;
}
CKBXApp& app() {
    return *g_app;
}
} // namespace frametest

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kbxtest::rememberStartLogFolder();
    ::testing::InitGoogleTest(&argc, argv);
    CKBXApp::Setup setup = labelFrameSetup();
    int qtArgc = 1;
    CKBXApp application(qtArgc, argv, std::move(setup));
    frametest::g_app = &application;
    return RUN_ALL_TESTS();
}
