#include "app/frame/FileDialogs.h"

#include <QFileDialog>

namespace {
FilePromptProvider& provider() {
    static FilePromptProvider installed;
    return installed;
}
} // namespace

void setFilePromptProvider(FilePromptProvider installed) {
    provider() = std::move(installed);
}

bool PromptForFile(QWidget* owner, std::u16string& path, bool save, const QString& filter) {
    if (provider())
        return provider()(owner, path, save, filter);
    const QString start = QString::fromStdU16String(path);
    const QString chosen = save ? QFileDialog::getSaveFileName(owner, QString(), start, filter)
                                : QFileDialog::getOpenFileName(owner, QString(), start, filter);
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdU16String();
    return true;
}
