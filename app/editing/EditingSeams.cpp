#include "EditingSeams.h"

#include "platform/filedialog/FileDialog.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QStringList>
#include <QTimer>

#include <utility>

namespace editing {

namespace {

OpenFileHook& openHook() {
    static OpenFileHook installed;
    return installed;
}

WaitHook& waitHook() {
    static WaitHook installed;
    return installed;
}

} // namespace

void setOpenFileHook(OpenFileHook hook) {
    openHook() = std::move(hook);
}

void setWaitHook(WaitHook hook) {
    waitHook() = std::move(hook);
}

QString qtFileFilter(const QString& win32Filter) {
    return platform::fileDialogFilters(win32Filter).join(QStringLiteral(";;"));
}

bool getOpenFileName(QWidget* owner, const OpenFileRequest& request, QString& chosen) {
    if (openHook())
        return openHook()(owner, request, chosen);
    QFileDialog dialog(owner, request.title, request.initialFolder, qtFileFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((request.flags & kOfnFileMustExist) ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    platform::prepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().front();
    return true;
}

void waitMilliseconds(int milliseconds) {
    if (waitHook()) {
        waitHook()(milliseconds);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace editing
