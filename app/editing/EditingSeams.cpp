#include "EditingSeams.h"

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
    const QStringList parts = win32Filter.split(QLatin1Char('|'));
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        pairs << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return pairs.join(QStringLiteral(";;"));
}

bool getOpenFileName(QWidget* owner, const OpenFileRequest& request, QString& chosen) {
    if (openHook())
        return openHook()(owner, request, chosen);
    QFileDialog dialog(owner, request.title, request.initialFolder, qtFileFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((request.flags & kOfnFileMustExist) ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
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
