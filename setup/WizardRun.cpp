/*
 * Runs the install or uninstall wizard as a modal dialog, with error messages shown as Qt boxes
 * meanwhile. RunSetupWizard checks for a display, creates a QApplication if none exists, sets the
 * message hook and clears it after the dialog.
 */
#include "WizardRun.h"

#include "CInstDrvDlg.h"
#include "CUninstDrvDlg.h"
#include "SetupTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace setup {

bool WizardDisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(name); v && *v)
            return true;
    return false;
}

void InstallWidgetMessageBoxes() {
    SetMessageBoxHook([](const std::u16string& text) {
        QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app) {
            std::fprintf(stderr, "%s\n", QString::fromStdU16String(text).toLocal8Bit().constData());
            return;
        }
        const auto show = [text] {
            QMessageBox box(QMessageBox::Critical, QString::fromStdU16String(kSetupTitle),
                            QString::fromStdU16String(text), QMessageBox::Ok);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            box.exec();
        };
        // Widgets may only be used on the application's thread. A blocking queued call from that
        // same thread would deadlock, hence the direct call; other threads wait until the box is
        // closed.
        if (QThread::currentThread() == app->thread())
            show();
        else
            QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
    });
}

int RunSetupWizard(CInstDrvApp& app, bool uninstall) {
    if (!WizardDisplayAvailable()) {
        std::fputs("SetupStep2: the wizard needs a display; /s installs or removes the driver silently\n",
                   stderr);
        return -1;
    }
    std::unique_ptr<QApplication> own;
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to argc and argv, so they must outlive it; static storage
        // ensures that.
        static int argc = 1;
        static char name[] = "SetupStep2";
        static char* argv[] = {name, nullptr};
        own = std::make_unique<QApplication>(argc, argv);
    }
    InstallWidgetMessageBoxes();
    int end = 0;
    if (uninstall) {
        CUninstDrvDlg dialog(app);
        end = dialog.exec();
    } else {
        CInstDrvDlg dialog(app);
        end = dialog.exec();
    }
    // Cleared while the application still exists, since own is destroyed only on return.
    SetMessageBoxHook({});
    return end;
}

} // namespace setup
