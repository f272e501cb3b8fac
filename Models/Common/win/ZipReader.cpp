#include "Models/Common/win/ZipReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unzip.h>
#include <vector>

namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kLargestEmptyArchive = kEndRecordSize + 0xFFFF;

std::uint16_t word(const std::string& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

} // namespace

ZipReader::~ZipReader() {
    if (entryOpen_)
        unzCloseCurrentFile(handle_);
    if (handle_)
        unzClose(handle_);
}

bool ZipReader::open(const std::filesystem::path& archive) {
    if (isOpen())
        return false;
    zlib_filefunc64_def io;
    fill_fopen64_filefunc(&io);
    handle_ = unzOpen2_64(archive.c_str(), &io);
    return handle_ != nullptr || openEmpty(archive);
}

bool ZipReader::openEmpty(const std::filesystem::path& archive) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(archive, ec);
    if (ec || size < kEndRecordSize || size > kLargestEmptyArchive)
        return false;
    std::ifstream in(archive, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() != size || std::memcmp(b.data(), "PK\x05\x06", 4) != 0)
        return false;
    // Disk numbers 0, no entries, no central directory, and the comment exactly filling the rest.
    for (std::size_t at = 4; at < 20; at += 2)
        if (word(b, at) != 0)
            return false;
    if (kEndRecordSize + word(b, 20) != b.size())
        return false;
    emptyComment_ = b.substr(kEndRecordSize);
    empty_ = true;
    return true;
}

std::uint64_t ZipReader::entryCount() {
    if (empty_)
        return 0;
    unz_global_info64 global{};
    if (!handle_ || unzGetGlobalInfo64(handle_, &global) != UNZ_OK)
        return 0;
    return global.number_entry;
}

int ZipReader::goToFirstEntry() {
    if (empty_)
        return UNZ_END_OF_LIST_OF_FILE;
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

std::uint64_t ZipReader::currentEntryDataOffset() {
    return entryOpen_ ? std::uint64_t(unzGetCurrentFileZStreamPos64(handle_)) : 0;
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
    if (empty_)
        return long(emptyComment_.size());
    if (!handle_)
        return -1;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle_, &global) != UNZ_OK)
        return -1;
    return long(global.size_comment);
}

int ZipReader::readComment(char* buffer, unsigned long size) {
    if (empty_) {
        // As unzGetGlobalComment: up to size bytes, a zero after a shorter comment.
        const std::size_t n = std::min<std::size_t>(size, emptyComment_.size());
        std::memcpy(buffer, emptyComment_.data(), n);
        if (size > emptyComment_.size())
            buffer[n] = 0;
        return int(n);
    }
    if (!handle_)
        return UNZ_PARAMERROR;
    return unzGetGlobalComment(handle_, buffer, size);
}
