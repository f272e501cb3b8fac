/*
 * Judges an archive by its file size and its central directory, without unpacking anything. One
 * walk counts the entries and adds up their announced sizes, and it stops at the first limit
 * passed. Each refusal sets the last error before returning false.
 */
#include "Models/core/KbxArchiveLimits.h"

#include "Models/Common/win/ZipReader.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <sys/stat.h>
#include <unzip.h>

bool archiveWithinLimits(std::u16string_view archive, const ArchiveLimits& limits) {
    const std::filesystem::path file = platform::toNativePath(archive);
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (limits.maxArchiveBytes != 0 && std::uint64_t(st.st_size) > limits.maxArchiveBytes) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    ZipReader reader;
    if (!reader.open(file)) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    std::uint64_t entries = 0, total = 0;
    int walk = reader.goToFirstEntry();
    for (; walk == UNZ_OK; walk = reader.goToNextEntry()) {
        ZipReader::EntryInfo info;
        if (!reader.currentEntryInfo(info)) {
            walk = UNZ_BADZIPFILE;
            break;
        }
        ++entries;
        total += info.uncompressedSize;
        // A limit of 0 is skipped. The sum is unsigned, so a total smaller than the size just
        // added has wrapped round; without that test a huge announced size could bring it back
        // under the limit.
        if ((limits.maxEntries != 0 && entries > limits.maxEntries) ||
            (limits.maxEntryBytes != 0 && info.uncompressedSize > limits.maxEntryBytes) ||
            (limits.maxTotalBytes != 0 && (total > limits.maxTotalBytes || total < info.uncompressedSize))) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
    }
    if (walk != UNZ_END_OF_LIST_OF_FILE) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    return true;
}
