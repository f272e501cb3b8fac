#pragma once
// Writing one zip archive through minizip (entries deflated here and stored raw): the archive is built in a
// temporary file beside its target and put in place only by commit(), so a failed pack never replaces or
// damages an existing archive.

#include "Models/Common/win/TempFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter(); // an archive not committed is discarded
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Starts a new, empty archive that will replace target (zipOpen2_64 over a temporary file).
    bool create(const std::filesystem::path& target);
    bool isOpen() const { return handle_ != nullptr; }

    // Adds one file as an entry with the model's fixed properties: deflate at zlib's default level, raw
    // deflate (window bits -15, memory level 8, default strategy), no time stamp or attributes (an all-zero
    // zip_fileinfo: DOS date 0x0020, time 0), no zip64 fields. False, with the last error set, when the
    // source cannot be read completely or minizip fails; the archive is then not to be committed. With
    // regularOnly the source must be a regular file reached without a symbolic link at its end (for folders
    // where others may plant links): anything else gives ERROR_INVALID_NAME.
    bool addFile(std::u16string_view entryName, const std::filesystem::path& source,
                 bool regularOnly = false);

    // Writes the central directory with the comment (8-bit text up to its first zero byte; zipClose) and
    // renames the finished archive over the target.
    bool commit(std::string_view comment);

    // Closes and deletes the unfinished archive.
    void discard();

private:
    void* handle_ = nullptr; // zipFile
    TempFile temp_;
};
