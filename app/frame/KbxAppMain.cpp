// KbxApp: the label design application.

#include "app/database/dialogs/RecordSelectoin.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXView.h"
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

// File Print's record selection: the records of the data file the user marked.
bool selectRecords(const std::u16string& path, std::vector<std::u16string>& marked) {
    CRecordSelectoin dialog;
    dialog.setPath(path);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (const RecordSelectionEntry& entry : dialog.entries())
        if (entry.printMark)
            marked.push_back(entry.text);
    return true;
}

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
    CKBXView::setRecordSelectionDialog(&selectRecords);
    return app.Run();
}
