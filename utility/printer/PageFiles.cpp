#define KBX_LOG_SOURCE ".\\utility\\printer\\MyUtil.cpp"
#include "PageFiles.h"

#include "MyUtil.h"
#include "UtlLog.h"

#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/paths/KnownFolders.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex sinkLock;
PlainMessageSink plainSink;
FileDialogRunner dialogRunner;

bool splitDrive(const std::u16string& path, std::u16string& drive, std::u16string& rest) {
    if (path.size() >= 2 && path[1] == u':' &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'))) {
        drive = path.substr(0, 2);
        rest = path.substr(2);
        return true;
    }
    drive.clear();
    rest = path;
    return false;
}

} // namespace

bool IsFileAccessible(const std::u16string& path) {
    if (path.empty())
        return false;
    const fs::path native = platform::nativePathOfText(path);
    std::error_code ec;
    if (!fs::is_regular_file(native, ec))
        return false;
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool IsFolder(const std::u16string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(platform::nativePathOfText(path), ec);
}

bool IsWriteDenied(const std::u16string& path) {
    const fs::path native = platform::nativePathOfText(path);
    std::error_code ec;
    if (fs::exists(native, ec))
        return ::access(native.c_str(), W_OK) != 0 && errno == EACCES;
    const fs::path folder = native.parent_path();
    return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) != 0 && errno == EACCES;
}

int IsValidFilePath(const std::u16string& text) {
    // The file dialog names folders outside the mapped drives by their Linux paths: they are checked in their
    // drive form.
    const std::u16string path =
        !text.empty() && text[0] == u'/' ? platform::toWindowsPath(platform::nativePathOfText(text)) : text;
    std::u16string drive, rest;
    if (!splitDrive(path, drive, rest))
        return 0;
    const auto at = rest.find_last_of(u"\\/");
    const std::u16string folder = at == std::u16string::npos ? std::u16string() : rest.substr(0, at + 1);
    const std::u16string file = at == std::u16string::npos ? rest : rest.substr(at + 1);
    if (file.empty())
        return 0;
    // The line names the whole set of characters a folder name may not hold.
    constexpr char16_t kForbidden[] = u"/|?*'\"><";
    if (folder.find_first_of(kForbidden) != std::u16string::npos) {
        UTL_LOG(LOG_WARNING, u"[%s] Contains invalid character.[ng word:%s]", LogPrefix(), kForbidden);
        return 0;
    }
    return 1;
}

int IsValidFileNameChar(const std::u16string& name) {
    if (name.empty())
        return 1;
    if (name[0] == u' ')
        return 0;
    for (char16_t c : name)
        if (c < 0x20 || c == u'*' || c == u'?' || c == u'\\' || c == u'/' || c == u':' || c == u';' ||
            c == u'|' || c == u'"' || c == u'>' || c == u'<')
            return 0;
    return 1;
}

std::u16string FolderOfPath(const std::u16string& path) {
    const auto at = path.find_last_of(u"\\/");
    if (at != std::u16string::npos)
        return path.substr(0, at + 1);
    std::u16string drive, rest;
    return splitDrive(path, drive, rest) ? drive : std::u16string();
}

std::u16string FileOfPath(const std::u16string& path) {
    return path.substr(FolderOfPath(path).size());
}

std::u16string ExtensionOfPath(const std::u16string& path) {
    const std::u16string file = FileOfPath(path);
    const auto dot = file.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : file.substr(dot + 1);
}

int ReadWholeFile(const std::u16string& path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    if (!IsFileAccessible(path))
        return 244;
    if (!platform::readFile(platform::nativePathOfText(path), bytes, limit + 1) || bytes.size() > limit)
        return 244;
    return 0;
}

int WriteWholeFile(const std::u16string& path, const std::string& bytes) {
    if (path.empty())
        return 240;
    return platform::saveWholeFile(platform::nativePathOfText(path), bytes, 0644)
               ? 0
               : MyErrorOfSaveFailure(errno, 240);
}

void SetPlainMessageSink(PlainMessageSink sink) {
    std::lock_guard lock(sinkLock);
    plainSink = std::move(sink);
}

void MyMessageBoxPlain(const std::u16string& text) {
    PlainMessageSink sink;
    {
        std::lock_guard lock(sinkLock);
        sink = plainSink;
    }
    UTL_LOG(LOG_ERROR, u"[%s] %s", LogPrefix(), text.c_str());
    if (sink) {
        sink(text);
        return;
    }
    if (UsesOwnMessageBoxes() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::warning(nullptr, QString(), QString::fromStdU16String(text));
}

void SetFileDialogRunner(FileDialogRunner runner) {
    std::lock_guard lock(sinkLock);
    dialogRunner = std::move(runner);
}

int RunFileDialog(int open, const std::u16string& defaultExtension, const std::u16string& fileName,
                  const std::u16string& filter, QWidget* parent, const std::u16string& startFolder,
                  std::u16string& path) {
    FileDialogRunner runner;
    {
        std::lock_guard lock(sinkLock);
        runner = dialogRunner;
    }
    if (runner)
        return runner(open, startFolder, fileName, path);
    QFileDialog dialog(parent);
    platform::prepareFileDialog(dialog);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open == 2 ? QFileDialog::Directory
                       : open    ? QFileDialog::ExistingFile
                                 : QFileDialog::AnyFile);
    if (open == 2)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDefaultSuffix(QString::fromStdU16String(defaultExtension));
    dialog.setNameFilter(QString::fromStdU16String(filter).replace(QLatin1Char('|'), QStringLiteral(";;")));
    dialog.setDirectory(QString::fromStdString(platform::nativePathOfText(startFolder).string()));
    if (!fileName.empty())
        dialog.selectFile(QString::fromStdU16String(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 2;
    path = platform::pathTextOf(dialog.selectedFiles().front().toStdString());
    return 1;
}
