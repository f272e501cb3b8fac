#define KBX_LOG_SOURCE ".\\utility\\printer\\NVImageProjectFileIo.cpp"
// The project file as a file: written whole, read whole within its size limit.
#include "NVImageProjectFile.h"

#include "MyUtil.h"
#include "NVImageConversion.h"
#include "UtlLog.h"

#include "platform/file/FileIo.h"
#include "platform/paths/KnownFolders.h"

#include <filesystem>

namespace {
constexpr std::size_t kLargestFile = 64u << 20;
} // namespace

int WriteNVImageProjectFile(const std::u16string& path, const std::vector<NVImageItem>& items, int mode,
                            const std::u16string& select, int nameCounter) {
    return NvWriteWholeFile(path, NVImageProjectFileBytes(items, mode, select, nameCounter));
}

int Read_ImageDataInfo(int mode, const std::u16string& path, std::vector<NVImageItem>& list,
                       std::u16string& select, NvListCounters& counters) {
    UTL_LOG_IN();
    const std::filesystem::path native = platform::nativePathOfText(path);
    std::error_code ec;
    const auto size = std::filesystem::file_size(native, ec);
    if (ec || size == 0 || size >= kLargestFile) {
        UTL_LOG(LOG_WARNING, u"[%s] The file is missing, empty or too large.[%s]", LogPrefix(), path.c_str());
        return 244;
    }
    std::string bytes;
    if (!platform::readFile(native, bytes, kLargestFile))
        return 244;
    const int r = ParseNVImageProjectFile(mode, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), list,
                                          select, counters);
    if (r)
        UTL_LOG(LOG_ERROR, u"[%s] Invalid file header.[%s, err:%d]", LogPrefix(), path.c_str(), r);
    return r;
}

std::u16string NvProjectImageFolder(const std::u16string& projectPath) {
    std::u16string folder;
    Make_ProjectFolderPath(projectPath, u"nvFiles", folder);
    return folder;
}
