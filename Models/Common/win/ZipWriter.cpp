#include "Models/Common/win/ZipWriter.h"

#include "Models/Common/win/UniqueFd.h"
#include "Models/Common/win/ZipEntryName.h"
#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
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

// A raw deflate stream with the model's parameters (zlib's default level, window bits -15, memory level 8).
struct Deflater {
    z_stream stream{};
    bool ready = false;
    bool init() {
        ready = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) ==
                Z_OK;
        return ready;
    }
    ~Deflater() {
        if (ready)
            deflateEnd(&stream);
    }
};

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

bool ZipWriter::addFile(std::u16string_view entryName, const std::filesystem::path& source,
                        bool regularOnly) {
    if (!handle_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const ZipEntryNameBytes name = encodeZipEntryName(entryName);
    if (name.bytes.empty() || name.bytes.size() > 0xFFFF) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NOFOLLOW | O_NONBLOCK : 0)));
    if (!in) {
        if (regularOnly && errno == ELOOP)
            SetLastError(ERROR_INVALID_NAME);
        else
            platform::setLastErrorFromErrno();
        return false;
    }
    struct stat st {};
    if (regularOnly && (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReadChunk]);
    if (!buffer) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[kReadChunk]);
    if (!packed) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The data is deflated here and handed to minizip raw: minizip would otherwise mark an entry that zlib
    // guessed to be text with internal attribute 1, and tools such as "unzip -a" then rewrite its line ends.
    // Raw mode stores the all-zero attributes we pass.
    Deflater deflater;
    if (!deflater.init()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const zip_fileinfo info{}; // no time stamp, no attributes
    if (zipOpenNewFileInZip4_64(handle_, name.bytes.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, name.utf8 ? kZipUtf8NameFlag : 0, 0) != ZIP_OK) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    bool ok = true;
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t total = 0;
    // Writes what deflate produced for the input given (all of it at the end).
    auto pump = [&](unsigned char* input, std::size_t size, int flush) {
        deflater.stream.next_in = input;
        deflater.stream.avail_in = uInt(size);
        do {
            deflater.stream.next_out = packed.get();
            deflater.stream.avail_out = uInt(kReadChunk);
            const int z = deflate(&deflater.stream, flush);
            if (z == Z_STREAM_ERROR)
                return false;
            const std::size_t produced = kReadChunk - deflater.stream.avail_out;
            if (produced > 0 && zipWriteInFileInZip(handle_, packed.get(), unsigned(produced)) != ZIP_OK)
                return false;
            if (z == Z_STREAM_END)
                return true;
        } while (deflater.stream.avail_out == 0 || deflater.stream.avail_in > 0);
        return flush != Z_FINISH;
    };
    for (;;) {
        std::size_t got = 0;
        if (!readFully(in.get(), buffer.get(), kReadChunk, got)) {
            platform::setLastErrorFromErrno();
            ok = false;
            break;
        }
        if (got > 0) {
            crc = crc32(crc, buffer.get(), uInt(got));
            total += got;
        }
        const bool last = got < kReadChunk;
        if (!pump(buffer.get(), got, last ? Z_FINISH : Z_NO_FLUSH)) {
            SetLastError(ERROR_WRITE_FAULT);
            ok = false;
            break;
        }
        if (last)
            break;
    }
    // Closing the entry writes its sizes and CRC-32.
    if (zipCloseFileInZipRaw64(handle_, total, crc) != ZIP_OK && ok) {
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
