#include "ApiPaths.h"

#include "ApiLog.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/CaseFold.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool looksLikeWindowsPath(std::u16string_view path) {
    return path.find(u'\\') != std::u16string_view::npos || (path.size() >= 2 && path[1] == u':');
}

} // namespace

fs::path NativePathOf(std::u16string_view path) {
    if (path.empty())
        return {};
    if (looksLikeWindowsPath(path))
        return platform::toNativePath(path);
    return fs::path(platform::utf16ToUtf8(path));
}

DWORD CheckFileExtension(std::u16string_view path, ExtensionList extensions) {
    if (path.empty())
        return ERROR_INVALID_PARAMETER;
    std::error_code ec;
    const fs::path native = NativePathOf(path);
    if (native.empty() || !fs::is_regular_file(native, ec))
        return ERROR_FILE_NOT_FOUND;
    if (extensions.size() == 0)
        return ERROR_SUCCESS;
    const std::u16string ext = platform::utf8ToUtf16(native.extension().string());
    for (std::u16string_view e : extensions)
        if (!ext.empty() && platform::equalsNoCase(ext, e))
            return ERROR_SUCCESS;
    return ERROR_INVALID_PARAMETER;
}

DWORD ConvertFullPathAndExist(const char16_t* file, ExtensionList extensions, std::size_t maxChars,
                              std::u16string& fullPath) {
    if (!file)
        return ERROR_INVALID_PARAMETER;
    const std::u16string_view text(file);
    std::error_code ec;
    fs::path native = NativePathOf(text);
    if (!native.empty())
        native = fs::absolute(native, ec).lexically_normal();
    if (native.empty() || ec) {
        KBX_APILOG(LOG_ERROR, u"GetFullPathName failed.(err:%d)", int(ERROR_FILE_NOT_FOUND));
        return ERROR_FILE_NOT_FOUND;
    }
    std::u16string full = platform::toWindowsPath(native);
    if (full.empty())
        full = platform::utf8ToUtf16(native.string());
    if (full.size() + 1 > maxChars) {
        KBX_APILOG(LOG_ERROR, u"Too long filename(%d).", int(full.size() + 1));
        return ERROR_BAD_LENGTH;
    }
    if (const DWORD e = CheckFileExtension(full, extensions); e != ERROR_SUCCESS) {
        KBX_APILOG(LOG_ERROR, u"Invalid file path name. Err:%d", int(e));
        return e;
    }
    fullPath = std::move(full);
    return ERROR_SUCCESS;
}
