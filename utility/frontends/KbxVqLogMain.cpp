// KbxVqLog: the log settings of the SDK, driver and utility programs.

#include "CDnlPosLogDlg.h"

#include "CommLib/System/SysInfo.h"

#include <QApplication>

KBX_FILE_VERSION(KBX_VERSION_MAJOR, KBX_VERSION_MINOR, KBX_VERSION_PATCH, 0);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CDnlPosLogDlg dialog;
    dialog.exec();
    return 0;
}
