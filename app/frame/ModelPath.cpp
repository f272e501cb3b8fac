#include "app/frame/ModelPath.h"

#include "platform/paths/KnownFolders.h"

#include <QString>

#include <system_error>

std::u16string modelPathOf(const std::u16string& path) {
    if (path.empty() || path.front() != u'/' || (path.size() > 1 && path[1] == u'/'))
        return path;
    const std::filesystem::path native(QString::fromStdU16String(path).toStdString());
    std::u16string windows = platform::toWindowsPath(native);
    if (!windows.empty())
        return windows;
    std::error_code error;
    const std::filesystem::path relative = std::filesystem::relative(native, error);
    if (error || relative.empty())
        return {};
    std::u16string text = QString::fromStdString(relative.string()).toStdU16String();
    for (char16_t& c : text)
        if (c == u'/')
            c = u'\\';
    return text;
}

std::filesystem::path nativePathOf(const std::u16string& path) {
    return platform::toNativePath(modelPathOf(path));
}
