// The window whose selection the capture tool copies: a line of text, all of it selected (or none with
// --empty), in a window titled "Capture Target"; "ready" on standard output once it is shown and focused.

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool empty = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
    QApplication app(argc, argv);
    QLineEdit edit(QStringLiteral("Order 0042, fragile"));
    edit.setWindowTitle(QStringLiteral("Capture Target"));
    edit.resize(300, 40);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    if (empty)
        edit.deselect();
    else
        edit.selectAll();
    QTimer::singleShot(200, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
