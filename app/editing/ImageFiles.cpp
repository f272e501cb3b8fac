#include "ImageFiles.h"

#include <QImageReader>

#include <filesystem>
#include <system_error>

namespace editing {

bool isBareFileName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (const char16_t c : name) {
        if (c < 0x20 || c == u'\\' || c == u'/' || c == u':')
            return false;
    }
    return true;
}

bool loadImageFile(const QString& path, QImage& out) {
    const std::filesystem::path file(path.toStdU16String());
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || error)
        return false;
    const std::uintmax_t bytes = std::filesystem::file_size(file, error);
    if (error || bytes > kMaxImageFileBytes)
        return false;
    QImageReader reader(path);
    QImage decoded = reader.read();
    if (decoded.isNull())
        return false;
    out = std::move(decoded);
    return true;
}

} // namespace editing
