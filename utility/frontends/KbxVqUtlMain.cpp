// KbxVqUtl: opens the printer utility for a printer of the series ("/d": for a customer display unit).

#include "CDnlPosUtlApp.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("KbxVqUtl %s\n", KBX_PROJECT_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(
            "Usage: KbxVqUtl [/d]\n       KbxVqUtl --help | --version\n\nOpens the printer utility for a "
            "printer of the series (/d: for a customer\ndisplay unit). The SDK service must run.\n",
            stdout);
        return 0;
    }
    QApplication app(argc, argv);
    CDnlPosUtlApp utility;
    return utility.InitInstance(QCoreApplication::arguments());
}
