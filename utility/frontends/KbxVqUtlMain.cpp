// KbxVqUtl: opens the printer utility for a printer of the series ("/d": for a customer display unit).

#include "CDnlPosUtlApp.h"

#include "CommLib/System/SysInfo.h"

#include <QApplication>

KBX_FILE_VERSION(KBX_VERSION_MAJOR, KBX_VERSION_MINOR, KBX_VERSION_PATCH, 0);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CDnlPosUtlApp utility;
    return utility.InitInstance(QCoreApplication::arguments());
}
