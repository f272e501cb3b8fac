/*
 * Asks the user for one file or several, through an installed provider if there is one and
 * otherwise through a QFileDialog. Filters and start paths are converted for the default dialog
 * only; a provider receives them as the caller gave them.
 */
#include "app/frame/FileDialogs.h"

#include "app/frame/ModelPath.h"
#include "platform/filedialog/FileDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

namespace {
// A static inside the function is built on first use, so a provider can be installed even during
// static initialisation.
TitledFilePromptProvider& provider() {
    static TitledFilePromptProvider installed;
    return installed;
}
OpenFilesPromptProvider& filesProvider() {
    static OpenFilesPromptProvider installed;
    return installed;
}
} // namespace

QString dialogFilterOf(const QString& filter) {
    return platform::fileDialogFilters(filter).join(QStringLiteral(";;"));
}

QString dialogStartOf(const std::u16string& path) {
    if (!isModelPathText(path))
        return QString::fromStdU16String(path);
    return QString::fromStdString(nativePathOf(path).string());
}

void setFilePromptProvider(FilePromptProvider installed) {
    // An empty function has to be caught here. Wrapped in the lambda below it would look
    // installed, and PromptForFile would call it and throw instead of showing the default dialog.
    if (!installed) {
        provider() = {};
        return;
    }
    provider() = [installed = std::move(installed)](QWidget* owner, std::u16string& path, bool save,
                                                    const QString& filter, const QString&) {
        return installed(owner, path, save, filter);
    };
}

void setTitledFilePromptProvider(TitledFilePromptProvider installed) {
    provider() = std::move(installed);
}

bool PromptForFile(QWidget* owner, std::u16string& path, bool save, const QString& filter,
                   const QString& title) {
    if (provider())
        return provider()(owner, path, save, filter, title);
    QFileDialog dialog(owner, title, dialogStartOf(path), dialogFilterOf(filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    platform::prepareFileDialog(dialog);
    // On cancel the function returns before path is written, so the caller's start value is kept.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdU16String();
    return true;
}

void setOpenFilesPromptProvider(OpenFilesPromptProvider installed) {
    filesProvider() = std::move(installed);
}

bool PromptForFiles(QWidget* owner, const OpenFilesRequest& request, std::vector<std::u16string>& files,
                    bool& checked) {
    // Both results are reset first, so a cancelled default dialog leaves no files and an unticked
    // box.
    files.clear();
    checked = false;
    if (filesProvider())
        return filesProvider()(owner, request, files, checked);
    // Qt's own dialog, since the platform's cannot carry the check box.
    QFileDialog dialog(owner, request.title, dialogStartOf(request.folder), dialogFilterOf(request.filter));
    // This comes before layout() is asked for below, because the check box needs the grid of Qt's
    // own widget dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    platform::prepareFileDialog(dialog);
    // The dialog is the parent and deletes the box, so its state has to be read before this
    // function returns.
    auto* box = new QCheckBox(request.checkText, &dialog);
    box->setObjectName(QStringLiteral("500"));
    // Rows count from 0, so in a grid of 4 rows the box goes to row 4, a new one under the last,
    // across all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (const QString& file : dialog.selectedFiles())
        files.push_back(file.toStdU16String());
    checked = box->isChecked();
    return !files.empty();
}
