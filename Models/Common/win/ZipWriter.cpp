#include "ZipWriter.h"

#include "UniqueFd.h"
#include "ZipEntryName.h"
#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// minizip opens the archive by name; ours is already open (the temporary file), handed over as the opaque.
voidpf ZCALLBACK openHandedOver(voidpf opaque, const void*, int) {
    return opaque;
}

// The archive is flushed to disk before it may replace the target.
int ZCALLBACK closeSynced(voidpf, voidpf stream) {
    FILE* f = static_cast<FILE*>(stream);
    bool failed = std::fflush(f) != 0 || ::fsync(fileno(f)) != 0;
    failed = (std::fclose(f) != 0) || failed;
    return failed ? EOF : 0;
}

bool readFully(int fd, unsigned char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd, buffer + got, size - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            break;
        got += std::size_t(r);
    }
    return true;
}

} // namespace

ZipWriter::~ZipWriter() {
    discard();
}

bool ZipWriter::create(const std::filesystem::path& target) {
    discard();
    if (!temp_.create(target))
        return false;
    FILE* stream = ::fdopen(temp_.fd(), "w+b");
    if (!stream) {
        platform::setLastErrorFromErrno();
        temp_.discard();
        return false;
    }
    temp_.releaseFd();
    zlib_filefunc64_def io;
    fill_fopen64_filefunc(&io);
    io.zopen64_file = openHandedOver;
    io.zclose_file = closeSynced;
    io.opaque = stream;
    // From here minizip owns the stream and closes it, also when the open fails after taking it.
    handle_ = zipOpen2_64(temp_.path().c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    if (!handle_) {
        SetLastError(ERROR_CANNOT_MAKE);
        temp_.discard();
        return false;
    }
    return true;
}

bool ZipWriter::addFile(std::u16string_view entryName, const std::filesystem::path& source) {
    if (!handle_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const ZipEntryNameBytes name = encodeZipEntryName(entryName);
    if (name.bytes.empty() || name.bytes.size() > 0xFFFF) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        platform::setLastErrorFromErrno();
        return false;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReadChunk]);
    if (!buffer) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const zip_fileinfo info{}; // no time stamp, no attributes
    if (zipOpenNewFileInZip4_64(handle_, name.bytes.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, name.utf8 ? kZipUtf8NameFlag : 0, 0) != ZIP_OK) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    bool ok = true;
    for (;;) {
        std::size_t got = 0;
        if (!readFully(in.get(), buffer.get(), kReadChunk, got)) {
            platform::setLastErrorFromErrno();
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (zipWriteInFileInZip(handle_, buffer.get(), unsigned(got)) != ZIP_OK) {
            SetLastError(ERROR_WRITE_FAULT);
            ok = false;
            break;
        }
        if (got < kReadChunk)
            break;
    }
    // Closing the entry writes its sizes and CRC-32.
    if (zipCloseFileInZip(handle_) != ZIP_OK && ok) {
        SetLastError(ERROR_WRITE_FAULT);
        ok = false;
    }
    return ok;
}

bool ZipWriter::commit(std::string_view comment) {
    if (!handle_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const std::string text(comment.substr(0, comment.find('\0')));
    if (text.size() > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        discard();
        return false;
    }
    const int closed = zipClose(handle_, text.empty() ? nullptr : text.c_str());
    handle_ = nullptr;
    if (closed != ZIP_OK) {
        SetLastError(ERROR_WRITE_FAULT);
        temp_.discard();
        return false;
    }
    return temp_.commitClosed();
}

void ZipWriter::discard() {
    if (handle_)
        zipClose(handle_, nullptr);
    handle_ = nullptr;
    temp_.discard();
}
