#pragma once
// Reading one zip archive through minizip (unzOpen2_64): the entry walk, the current entry's information and
// data, and the archive comment. The handle and an open entry are closed when the reader goes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class ZipReader {
public:
    struct EntryInfo {
        std::string name;        // the stored bytes of the name
        std::uint32_t flags = 0; // general purpose bit flags (bit 11: the name is UTF-8)
        std::uint64_t uncompressedSize = 0;
        std::uint64_t compressedSize = 0;
        std::uint32_t method = 0;
        std::uint32_t crc = 0;
    };

    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool open(const std::filesystem::path& archive);
    bool isOpen() const { return handle_ != nullptr || empty_; }

    // The number of entries the central directory announces (0 when unknown).
    std::uint64_t entryCount();

    // minizip results: UNZ_OK (0), UNZ_END_OF_LIST_OF_FILE (-100) or an error.
    int goToFirstEntry();
    int goToNextEntry();
    bool currentEntryInfo(EntryInfo& info);

    bool openCurrentEntry();
    // Where the open entry's compressed data starts in the archive file (after its local header).
    std::uint64_t currentEntryDataOffset();
    // Decompressed bytes of the open entry: the count read, 0 at the end, negative on an error.
    int readCurrentEntry(void* buffer, unsigned size);
    // UNZ_OK, or UNZ_CRCERROR when the whole entry was read and its CRC-32 differs.
    int closeCurrentEntry();

    // The archive comment's length in bytes (-1 when it cannot be read).
    long commentLength();
    // unzGetGlobalComment: copies up to size bytes; a zero follows when the comment is shorter than size.
    int readComment(char* buffer, unsigned long size);

private:
    bool openEmpty(const std::filesystem::path& archive);

    // A small archive is read whole and walked in memory: minizip seeks the file for every record.
    struct Bytes;
    std::unique_ptr<Bytes> bytes_;

    void* handle_ = nullptr; // unzFile
    bool entryOpen_ = false;
    // An archive without entries is only its end record, at offset 0, where minizip does not look for it.
    bool empty_ = false;
    std::string emptyComment_;
};
