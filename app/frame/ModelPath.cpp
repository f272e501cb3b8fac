/*
 * Tells Windows text from Linux paths by the characters alone, without looking at the disk.
 * nativePathOf first goes through modelPathOf, so it takes either form.
 */
#include "app/frame/ModelPath.h"

#include "platform/paths/KnownFolders.h"

#include <QFileInfo>
#include <QString>

namespace {

// Windows text: a drive, a UNC or rooted path with backslashes, or backslashes without any slash.
bool isWindowsText(const std::u16string& path) {
    // The colon decides before any slash is looked at: "C:/a" is Windows text, while "a\b/c" is
    // taken as a Linux path.
    if (path.size() >= 2 && path[1] == u':')
        return true;
    return path.find(u'\\') != std::u16string::npos && path.find(u'/') == std::u16string::npos;
}

} // namespace

bool isModelPathText(const std::u16string& path) {
    return isWindowsText(path);
}

std::u16string modelPathOf(const std::u16string& path) {
    if (path.empty() || isWindowsText(path))
        return path;
    const QString absolute = QFileInfo(QString::fromStdU16String(path)).absoluteFilePath();
    const std::filesystem::path native(absolute.toStdString());
    return platform::toWindowsPath(native);
}

std::filesystem::path nativePathOf(const std::u16string& path) {
    return platform::toNativePath(modelPathOf(path));
}
