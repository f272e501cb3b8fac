#pragma once
// The file dialogs of the application go through one seam, so that tests script the chosen files: the
// default shows a QFileDialog.

#include <QString>

#include <functional>
#include <string>

class QWidget;

// path: in, the name or folder to start from; out, the chosen file. False when the user cancelled.
using FilePromptProvider =
    std::function<bool(QWidget* owner, std::u16string& path, bool save, const QString& filter)>;
// Installs a provider (empty: the default dialog again).
void setFilePromptProvider(FilePromptProvider provider);
bool PromptForFile(QWidget* owner, std::u16string& path, bool save, const QString& filter = QString());
