#pragma once
// The file dialogs of the application go through one seam, so that tests script the chosen files: the
// default shows a QFileDialog.

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

// path: in, the name or folder to start from; out, the chosen file. False when the user cancelled.
using FilePromptProvider =
    std::function<bool(QWidget* owner, std::u16string& path, bool save, const QString& filter)>;
// The same with the dialog's title.
using TitledFilePromptProvider = std::function<bool(QWidget* owner, std::u16string& path, bool save,
                                                    const QString& filter, const QString& title)>;
// Installs a provider (empty: the default dialog again).
void setFilePromptProvider(FilePromptProvider provider);
void setTitledFilePromptProvider(TitledFilePromptProvider provider);
bool PromptForFile(QWidget* owner, std::u16string& path, bool save, const QString& filter = QString(),
                   const QString& title = QString());

// What the default dialog is given. Filters come as "Name|*.a;*.b|Name|*.c||"; the dialog takes
// "Name (*.a *.b);;Name (*.c)" ("*.*" becomes "*", as a Linux name need not have a dot). Text without a bar
// is taken as it stands.
QString dialogFilterOf(const QString& filter);
// Model path text (a drive or backslashes) becomes its Linux path (empty when it maps nowhere); a Linux
// path or a bare name stays as it is.
QString dialogStartOf(const std::u16string& path);

// The Open dialog of several files with a check box under the list (its text checkText, unticked at start).
// folder: where the dialog starts. files: the chosen full paths in the dialog's order; checked: the box.
// False when the user cancelled.
struct OpenFilesRequest {
    QString title;
    QString filter;
    std::u16string folder;
    QString checkText;
};
using OpenFilesPromptProvider = std::function<bool(QWidget* owner, const OpenFilesRequest& request,
                                                   std::vector<std::u16string>& files, bool& checked)>;
void setOpenFilesPromptProvider(OpenFilesPromptProvider provider);
bool PromptForFiles(QWidget* owner, const OpenFilesRequest& request, std::vector<std::u16string>& files,
                    bool& checked);
