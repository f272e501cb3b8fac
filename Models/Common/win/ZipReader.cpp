/*
 * Opens a zip archive and walks its entries through minizip, reading from memory for small files
 * and from disk for others. An archive that minizip does not open gets a second chance in
 * openEmpty, which leaves the handle null and sets empty_ instead, so methods test both. A caller
 * goes to an entry, opens it, reads until 0 and closes it. One entry is open at a time, and moving
 * to another closes it.
 */
#include "Models/Common/win/ZipReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <vector>

namespace {

constexpr std::size_t kEndRecordSize = 22;
// The comment length is a 16-bit field, so an archive with no entries has at most 22 + 65535 =
// 65557 bytes.
constexpr std::size_t kLargestEmptyArchive = kEndRecordSize + 0xFFFF;

// The bytes go through uint8_t because char may be signed, and a byte such as 0xFF would otherwise
// spread into the high half.
std::uint16_t word(const std::string& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

constexpr off_t kLargestReadWhole = 1 << 20;

// The whole file, when it is a regular file of at most kLargestReadWhole bytes.
bool readSmallFile(const std::filesystem::path& file, std::vector<unsigned char>& out) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestReadWhole;
    if (ok) {
        out.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        // read may return fewer bytes than asked or be interrupted by a signal, so it is repeated
        // until the buffer is full. A file that ends early counts as a failure, and open then uses
        // the file functions.
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        ok = got == out.size();
    }
    ::close(fd);
    return ok;
}

} // namespace

// The in-memory file behind minizip's callbacks. The same object serves as the opaque pointer and
// as the stream, so it has to live as long as the handle.
struct ZipReader::Bytes {
    std::vector<unsigned char> data;
    std::uint64_t at = 0;

    // The path is ignored, since the data is already loaded; a mode without read access is
    // refused.
    static voidpf open(voidpf opaque, const void*, int mode) {
        auto* self = static_cast<Bytes*>(opaque);
        self->at = 0;
        return (mode & ZLIB_FILEFUNC_MODE_READ) ? self : nullptr;
    }
    static uLong read(voidpf, voidpf stream, void* buffer, uLong size) {
        auto* self = static_cast<Bytes*>(stream);
        // Capping the position at the size keeps the unsigned subtraction from wrapping.
        const std::uint64_t left = self->data.size() - std::min<std::uint64_t>(self->at, self->data.size());
        const uLong n = uLong(std::min<std::uint64_t>(size, left));
        if (n == 0) // an empty file has no bytes to copy from
            return 0;
        std::memcpy(buffer, self->data.data() + self->at, n);
        self->at += n;
        return n;
    }
    static uLong write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T tell(voidpf, voidpf stream) { return static_cast<Bytes*>(stream)->at; }
    static long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto* self = static_cast<Bytes*>(stream);
        std::uint64_t base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            base = self->at;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            base = self->data.size();
        else if (origin != ZLIB_FILEFUNC_SEEK_SET)
            return -1;
        // The offset is compared with the room left after base, so no sum can overflow. With 100
        // bytes and the position at 90, moving on by 10 is accepted and by 11 refused.
        if (offset > self->data.size() - std::min<std::uint64_t>(base, self->data.size()))
            return -1;
        self->at = base + offset;
        return 0;
    }
    // There is nothing to release: the reader's bytes_ owns the data.
    static int close(voidpf, voidpf) { return 0; }
    static int error(voidpf, voidpf) { return 0; }
};

ZipReader::ZipReader() = default;

// The handle is closed here in the body, before the members are destroyed, because minizip may
// still call into bytes_.
ZipReader::~ZipReader() {
    if (entryOpen_)
        unzCloseCurrentFile(handle_);
    if (handle_)
        unzClose(handle_);
}

// A reader that is already open refuses a second archive and keeps the first.
bool ZipReader::open(const std::filesystem::path& archive) {
    if (isOpen())
        return false;
    zlib_filefunc64_def io;
    auto bytes = std::make_unique<Bytes>();
    if (readSmallFile(archive, bytes->data)) {
        io.zopen64_file = &Bytes::open;
        io.zread_file = &Bytes::read;
        io.zwrite_file = &Bytes::write;
        io.ztell64_file = &Bytes::tell;
        io.zseek64_file = &Bytes::seek;
        io.zclose_file = &Bytes::close;
        io.zerror_file = &Bytes::error;
        // The object's address does not change when the unique_ptr is moved into bytes_, so this
        // pointer stays valid.
        io.opaque = bytes.get();
        bytes_ = std::move(bytes);
    } else {
        fill_fopen64_filefunc(&io);
    }
    handle_ = unzOpen2_64(archive.c_str(), &io);
    return handle_ != nullptr || openEmpty(archive);
}

// Accepts only a file that is exactly one end record plus its comment.
bool ZipReader::openEmpty(const std::filesystem::path& archive) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(archive, ec);
    if (ec || size < kEndRecordSize || size > kLargestEmptyArchive)
        return false;
    std::ifstream in(archive, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is compared again in case the file changed since it was measured; the fixed offsets
    // below rely on at least 22 bytes.
    if (b.size() != size || std::memcmp(b.data(), "PK\x05\x06", 4) != 0)
        return false;
    // Disk numbers 0, no entries, no central directory, and the comment exactly filling the rest.
    for (std::size_t at = 4; at < 20; at += 2)
        if (word(b, at) != 0)
            return false;
    // A 5-byte comment needs a file of exactly 27 bytes.
    if (kEndRecordSize + word(b, 20) != b.size())
        return false;
    emptyComment_ = b.substr(kEndRecordSize);
    empty_ = true;
    return true;
}

// A count that cannot be read is also 0, so goToFirstEntry reports the end of the list for it.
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
    // The first call gets the name's length, the second the name itself. info is filled only when
    // both succeed.
    if (unzGetCurrentFileInfo64(handle_, &raw, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    std::vector<char> name(raw.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(handle_, &raw, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return false;
    // Assigning by length keeps zero bytes inside the stored name.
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
    // Cleared before the close, so that an entry with a CRC error is not closed again by a later
    // move or the destructor.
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
        // With a 5-byte comment, a size of 8 copies 5 bytes and adds a zero, while a size of 5
        // leaves the text unterminated. The result is 5 both times.
        if (size > emptyComment_.size())
            buffer[n] = 0;
        return int(n);
    }
    if (!handle_)
        return UNZ_PARAMERROR;
    return unzGetGlobalComment(handle_, buffer, size);
}
