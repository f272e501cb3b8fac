#include "ZipReader.h"

#include <unzip.h>
#include <vector>

ZipReader::~ZipReader() {
    if (entryOpen_)
        unzCloseCurrentFile(handle_);
    if (handle_)
        unzClose(handle_);
}

bool ZipReader::open(const std::filesystem::path& archive) {
    if (handle_)
        return false;
    zlib_filefunc64_def io;
    fill_fopen64_filefunc(&io);
    handle_ = unzOpen2_64(archive.c_str(), &io);
    return handle_ != nullptr;
}

std::uint64_t ZipReader::entryCount() {
    unz_global_info64 global{};
    if (!handle_ || unzGetGlobalInfo64(handle_, &global) != UNZ_OK)
        return 0;
    return global.number_entry;
}

int ZipReader::goToFirstEntry() {
    if (!handle_)
        return UNZ_PARAMERROR;
    if (entryOpen_)
        closeCurrentEntry();
    // An archive without entries has no first entry to read; that is the end of the list, not damage.
    if (entryCount() == 0)
        return UNZ_END_OF_LIST_OF_FILE;
    return unzGoToFirstFile(handle_);
}

int ZipReader::goToNextEntry() {
    if (!handle_)
        return UNZ_PARAMERROR;
    if (entryOpen_)
        closeCurrentEntry();
    return unzGoToNextFile(handle_);
}

bool ZipReader::currentEntryInfo(EntryInfo& info) {
    if (!handle_)
        return false;
    unz_file_info64 raw{};
    if (unzGetCurrentFileInfo64(handle_, &raw, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    std::vector<char> name(raw.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(handle_, &raw, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return false;
    info.name.assign(name.data(), raw.size_filename);
    info.flags = std::uint32_t(raw.flag);
    info.uncompressedSize = raw.uncompressed_size;
    info.compressedSize = raw.compressed_size;
    info.method = std::uint32_t(raw.compression_method);
    info.crc = std::uint32_t(raw.crc);
    return true;
}

bool ZipReader::openCurrentEntry() {
    if (!handle_ || entryOpen_)
        return false;
    entryOpen_ = unzOpenCurrentFile(handle_) == UNZ_OK;
    return entryOpen_;
}

int ZipReader::readCurrentEntry(void* buffer, unsigned size) {
    if (!entryOpen_)
        return UNZ_PARAMERROR;
    return unzReadCurrentFile(handle_, buffer, size);
}

int ZipReader::closeCurrentEntry() {
    if (!entryOpen_)
        return UNZ_PARAMERROR;
    entryOpen_ = false;
    return unzCloseCurrentFile(handle_);
}

long ZipReader::commentLength() {
    if (!handle_)
        return -1;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle_, &global) != UNZ_OK)
        return -1;
    return long(global.size_comment);
}

int ZipReader::readComment(char* buffer, unsigned long size) {
    if (!handle_)
        return UNZ_PARAMERROR;
    return unzGetGlobalComment(handle_, buffer, size);
}
