// KbxApp: the label design application.

#include "app/frame/CKBXApp.h"
#include "app/frame/CMainFrame.h"
#include "app/printdlg/CPrintDlg.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "Usage: KbxApp [LABEL-FILE]\n"
    "       KbxApp --help | --version\n"
    "\n"
    "The label design application. LABEL-FILE (a .kx file; the whole text after the\n"
    "program name, blanks included) is opened at start; .kx files dropped on the\n"
    "window open too. A second start brings the running window forward and ends.\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("KbxApp %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    CKBXApp::Setup setup = labelFrameSetup();
    setup.loadSavedPrinter = [] { return CPrintDlg::LoadSavedPrinter(); };
    CKBXApp app(argc, argv, std::move(setup));
    return app.Run();
}
