// KbxVqLog: the log settings of the SDK, driver and utility programs.

#include "CDnlPosLogDlg.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

// Both options count just as the sole argument and are answered before QApplication exists, so
// they need no display. With other arguments the dialog opens, and however it is closed the exit
// code is 0.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("KbxVqLog %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("Usage: KbxVqLog\n       KbxVqLog --help | --version\n\nThe log settings of the SDK, "
                   "driver and utility programs, and their log folder.\n",
                   stdout);
        return 0;
    }
    QApplication app(argc, argv);
    CDnlPosLogDlg dialog;
    dialog.exec();
    return 0;
}
