/*
 * Moves typed values between memory and one little-endian byte stream, held in a file or in a
 * caller's buffer. Numbers are turned into bytes by writeValue and readValue, and everything then
 * passes through putBytes or getBytes, which choose the file or memory branch and advance
 * position_ after the whole count has moved. Strings and blobs add a stored count; on reading it
 * is checked against the data left before the scratch buffer is sized. File reads go through
 * readFileAt and its read-ahead window, so position_ can differ from the descriptor's own pointer
 * until syncFileOffset brings them together.
 */
#include "Models/Common/KbxSerializer.h"

#include "Models/Common/KbxModelLog.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

// Text is copied between the stream and char16_t buffers as it is held in memory.
static_assert(std::endian::native == std::endian::little, "the stream's UTF-16LE text is copied as held");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE single and double precision");

namespace {

constexpr std::u16string_view kWriteFailed = u"[3003] Failed to Write Serialize Data";
constexpr std::u16string_view kReadFailed = u"[3004] Failed to Read Serialize Data";
constexpr std::u16string_view kAllocFailed = u"[1005] Failed to Allocate Memory";
constexpr std::u16string_view kMoveFailed = u"[1006] Failed to Move Serialize Data";
// position_ is a 32-bit field, so a file stream ends at 4 GiB minus 1. The checks against this
// limit add in 64 bits, because a 32-bit sum would wrap and pass.
constexpr std::uint64_t kMaxPosition = std::numeric_limits<std::uint32_t>::max();
// One read call per field made a label's opening mostly system calls; reads larger than this go straight
// to the caller's memory.
constexpr std::uint32_t kReadBufferSize = 64 * 1024;

// The system's code of a failed or short call; a short call with no error set is the end of the file (reads)
// or a full disk (writes).
DWORD systemCodeOf(int err, DWORD whenNone) {
    return err ? platform::win32FromErrno(err) : whenNone;
}

// Byte i is the value shifted right by 8 * i, so a 16-bit 0x1234 is stored as 34 12.
template <typename U> void storeLittleEndian(U value, std::uint8_t* out) {
    for (std::size_t i = 0; i < sizeof(U); ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte is widened to U before the shift; as a plain int, the upper bytes of a 64-bit value
// would be shifted by 32 bits or more, which is undefined. The outer cast brings narrow types back
// from int after promotion.
template <typename U> U loadLittleEndian(const std::uint8_t* in) {
    U value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i)
        value = static_cast<U>(value | static_cast<U>(static_cast<U>(in[i]) << (8 * i)));
    return value;
}

// The unsigned type of the same width, through which a value is put into and taken from the stream.
template <typename T> struct Bits;
// The general template has no body, so a type without a line here fails to compile instead of
// getting an accidental stored form.
template <> struct Bits<std::int8_t> { using type = std::uint8_t; };
template <> struct Bits<std::uint8_t> { using type = std::uint8_t; };
template <> struct Bits<std::int16_t> { using type = std::uint16_t; };
template <> struct Bits<std::uint16_t> { using type = std::uint16_t; };
template <> struct Bits<std::int32_t> { using type = std::uint32_t; };
template <> struct Bits<std::uint32_t> { using type = std::uint32_t; };
template <> struct Bits<float> { using type = std::uint32_t; };
template <> struct Bits<double> { using type = std::uint64_t; };

} // namespace

Serializer::~Serializer() {
    // The lseek in syncFileOffset may change errno, and a caller may still want the value from
    // before the reader went out of scope.
    const int savedErrno = errno;
    syncFileOffset();
    errno = savedErrno;
}

// fileOffset_ remembers where the pointer was last put, which saves the lseek when it already
// stands at position_. It changes only after a successful seek, so a failed one is tried again at
// the next call. Descriptors that fell back to plain reads are left out, since they cannot seek.
void Serializer::syncFileOffset() const {
    if (fileMode_ && !writing_ && positionedReads_ && fileOffset_ != position_ &&
        ::lseek(fd_, static_cast<off_t>(position_), SEEK_SET) >= 0)
        fileOffset_ = position_;
}

std::uint32_t Serializer::bufferedAhead() const {
    // The window covers bufferStart_ up to, but not including, bufferStart_ + bufferLength_. With
    // a start of 1000 and a length of 500, position 1200 has 300 bytes ahead, while 999 and 1500
    // have none. An unfilled buffer has length 0 and so gives 0.
    if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_)
        return 0;
    return static_cast<std::uint32_t>(bufferStart_ + bufferLength_ - position_);
}

// Takes what the window still holds, then reads the rest from the file, either directly or by
// refilling the window. It returns the number of bytes delivered and leaves position_ alone;
// getBytes advances it once the count is complete.
std::uint32_t Serializer::readFileAt(std::uint8_t* destination, std::uint32_t count, int& err) {
    std::uint32_t done = std::min(count, bufferedAhead());
    if (done)
        std::memcpy(destination, readBuffer_.get() + (position_ - bufferStart_), done);
    // Reads from the file at the given offset, with plain reads where the descriptor cannot seek.
    const auto readAt = [this](std::uint8_t* into, std::uint32_t size, std::uint64_t offset) {
        for (;;) {
            // pread takes the offset as an argument and does not move the descriptor's pointer.
            // read ignores the offset and continues where the descriptor stands.
            const ssize_t n = positionedReads_ ? ::pread(fd_, into, size, static_cast<off_t>(offset))
                                               : ::read(fd_, into, size);
            if (n < 0 && errno == EINTR)
                continue;
            // ESPIPE means the descriptor is a pipe or the like. The flag stays cleared for the
            // rest of this reader's life, and the same request is repeated at once as a plain
            // read.
            if (n < 0 && errno == ESPIPE && positionedReads_) {
                positionedReads_ = false;
                continue;
            }
            return n;
        }
    };
    while (done < count) {
        const std::uint64_t at = std::uint64_t{position_} + done;
        const std::uint32_t wanted = count - done;
        // The choice is made again on every pass. For 100000 bytes with 1000 buffered, 99000 are
        // requested directly; if that call delivers 90000, the last 9000 come through the buffer.
        if (wanted >= kReadBufferSize) {
            const ssize_t n = readAt(destination + done, wanted, at);
            if (n <= 0) {
                err = n < 0 ? errno : 0;
                break;
            }
            done += static_cast<std::uint32_t>(n);
            continue;
        }
        if (!readBuffer_) {
            readBuffer_.reset(new (std::nothrow) std::uint8_t[kReadBufferSize]);
            if (!readBuffer_) {
                err = ENOMEM;
                break;
            }
        }
        // The old window has been used up by now, so it may be overwritten. Setting the length to
        // 0 first keeps the window truthful if the refill fails or stops early.
        bufferStart_ = at;
        bufferLength_ = 0;
        // Each call asks for all the free room, but the loop ends as soon as the wanted bytes are
        // there. A source that delivers in small pieces is therefore not waited on until 64 KiB
        // have arrived.
        while (bufferLength_ < wanted) {
            const ssize_t n = readAt(readBuffer_.get() + bufferLength_, kReadBufferSize - bufferLength_,
                                     at + bufferLength_);
            if (n <= 0) {
                err = n < 0 ? errno : 0;
                break;
            }
            bufferLength_ += static_cast<std::uint32_t>(n);
        }
        const std::uint32_t taken = std::min(wanted, bufferLength_);
        std::memcpy(destination + done, readBuffer_.get(), taken);
        done += taken;
        // Fewer bytes than wanted means that the refill met the end of the file or an error, which
        // err already records; another pass could not complete the count.
        if (taken < wanted)
            break;
    }
    return done;
}

std::uint64_t Serializer::packedFormatVersion() const {
    return packVersion(formatVersion_[0], formatVersion_[1], formatVersion_[2], formatVersion_[3]);
}

// Either the whole count is written and position_ advances, or an error is returned and position_
// stays. A count of 0 succeeds before data is looked at, so data may then be null.
std::uint32_t Serializer::putBytes(const void* data, std::uint32_t count) {
    if (count == 0)
        return kbx::kResultOk;
    if (fileMode_) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::uint32_t done = 0;
        int err = 0;
        // Tested before the first write call, so a block that would cross the limit puts no bytes
        // into the file.
        if (position_ + std::uint64_t{count} > kMaxPosition) {
            err = EFBIG;
        } else {
            while (done < count) {
                const ssize_t n = ::write(fd_, bytes + done, count - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    err = n < 0 ? errno : 0;
                    break;
                }
                done += static_cast<std::uint32_t>(n);
            }
        }
        if (done < count) {
            KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
            KBX_LOG_SYSERR(kWriteFailed, systemCodeOf(err, ERROR_DISK_FULL));
            // After a partial write the pointer has moved but position_ has not. Seeking back
            // makes them agree again; the bytes that were written stay in the file.
            if (done)
                ::lseek(fd_, static_cast<off_t>(position_), SEEK_SET);
            return kbx::kResultWriteFailed;
        }
        position_ += count;
        return kbx::kResultOk;
    }
    // A block that does not fit is refused whole. A stream made without a buffer has remaining_ 0,
    // so it stops here before the null pointer is used.
    if (remaining_ < count) {
        KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogMemoryShort);
        return kbx::kResultNoMemory;
    }
    std::memcpy(output_ + position_, data, count);
    position_ += count;
    remaining_ -= count;
    return kbx::kResultOk;
}

// On failure position_ and remaining_ keep their values, but in file mode the destination may
// already hold part of the data. Callers that must keep an old value read into a local or the
// scratch buffer first.
std::uint32_t Serializer::getBytes(void* destination, std::uint32_t count) {
    if (count == 0)
        return kbx::kResultOk;
    if (fileMode_) {
        std::uint32_t done = 0;
        int err = 0;
        if (position_ + std::uint64_t{count} > kMaxPosition)
            err = EFBIG;
        else
            done = readFileAt(static_cast<std::uint8_t*>(destination), count, err);
        if (done < count) {
            KBX_LOG_ERR(kReadFailed, u"", kbx::kLogReadFailed);
            KBX_LOG_SYSERR(kReadFailed, systemCodeOf(err, ERROR_HANDLE_EOF));
            // The file pointer goes back with the position, so that both still agree.
            syncFileOffset();
            return kbx::kResultReadFailed;
        }
        position_ += count;
        return kbx::kResultOk;
    }
    if (remaining_ < count) {
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogMemoryShort);
        return kbx::kResultNoMemory;
    }
    std::memcpy(destination, input_ + position_, count);
    position_ += count;
    remaining_ -= count;
    return kbx::kResultOk;
}

// bit_cast carries the exact bit pattern, so floating-point values are stored without rounding:
// 1.0f is 0x3F800000 and becomes 00 00 80 3F.
template <typename T> std::uint32_t Serializer::writeValue(const T& value) {
    if (!writing_)
        return kbx::kResultOk;
    using U = typename Bits<T>::type;
    static_assert(sizeof(U) == sizeof(T));
    std::uint8_t bytes[sizeof(T)];
    storeLittleEndian(std::bit_cast<U>(value), bytes);
    return putBytes(bytes, sizeof bytes);
}

// The bytes land in a local array, so value is unchanged after a failed read.
template <typename T> std::uint32_t Serializer::readValue(T& value) {
    if (writing_)
        return kbx::kResultOk;
    using U = typename Bits<T>::type;
    std::uint8_t bytes[sizeof(T)];
    const std::uint32_t result = getBytes(bytes, sizeof bytes);
    if (result == kbx::kResultOk)
        value = std::bit_cast<T>(loadLittleEndian<U>(bytes));
    return result;
}

// In these overloads the argument's type alone decides the stored width, from one byte for int8_t
// to eight for double. Changing the type of a stored field therefore changes the stream's format.
std::uint32_t Serializer::write(const std::int8_t& value) {
    return writeValue(value);
}
std::uint32_t Serializer::write(const std::uint8_t& value) {
    return writeValue(value);
}
std::uint32_t Serializer::write(const std::int16_t& value) {
    return writeValue(value);
}
std::uint32_t Serializer::write(const std::uint16_t& value) {
    return writeValue(value);
}
std::uint32_t Serializer::write(const std::int32_t& value) {
    return writeValue(value);
}
std::uint32_t Serializer::write(const std::uint32_t& value) {
    return writeValue(value);
}
std::uint32_t Serializer::write(const float& value) {
    return writeValue(value);
}
std::uint32_t Serializer::write(const double& value) {
    return writeValue(value);
}

std::uint32_t Serializer::read(std::int8_t& value) {
    return readValue(value);
}
std::uint32_t Serializer::read(std::uint8_t& value) {
    return readValue(value);
}
std::uint32_t Serializer::read(std::int16_t& value) {
    return readValue(value);
}
std::uint32_t Serializer::read(std::uint16_t& value) {
    return readValue(value);
}
std::uint32_t Serializer::read(std::int32_t& value) {
    return readValue(value);
}
std::uint32_t Serializer::read(std::uint32_t& value) {
    return readValue(value);
}
std::uint32_t Serializer::read(float& value) {
    return readValue(value);
}
std::uint32_t Serializer::read(double& value) {
    return readValue(value);
}

// The first three members are numbers and are stored little-endian, while Data4 is a byte array
// and keeps its order. A Data1 of 0x00112233 begins the 16 bytes with 33 22 11 00.
std::uint32_t Serializer::write(const GUID& value) {
    if (!writing_)
        return kbx::kResultOk;
    static_assert(kGuidStoredSize == 16);
    std::uint8_t bytes[kGuidStoredSize];
    storeLittleEndian(value.Data1, bytes);
    storeLittleEndian(value.Data2, bytes + 4);
    storeLittleEndian(value.Data3, bytes + 6);
    std::memcpy(bytes + 8, value.Data4, 8);
    return putBytes(bytes, sizeof bytes);
}

std::uint32_t Serializer::read(GUID& value) {
    if (writing_)
        return kbx::kResultOk;
    std::uint8_t bytes[kGuidStoredSize];
    const std::uint32_t result = getBytes(bytes, sizeof bytes);
    if (result != kbx::kResultOk)
        return result;
    value.Data1 = loadLittleEndian<std::uint32_t>(bytes);
    value.Data2 = loadLittleEndian<std::uint16_t>(bytes + 4);
    value.Data3 = loadLittleEndian<std::uint16_t>(bytes + 6);
    std::memcpy(value.Data4, bytes + 8, 8);
    return kbx::kResultOk;
}

// The count is in bytes, not characters: "AB" is stored as 04 00 00 00 41 00 42 00. The length is
// doubled in 64 bits, so a text too long for the count is refused before anything is written.
std::uint32_t Serializer::write(const char16_t* text) {
    if (!writing_)
        return kbx::kResultOk;
    const std::uint64_t bytes = std::uint64_t{wideLength(text)} * 2;
    if (bytes > kMaxPosition) {
        KBX_LOG_ERR(kWriteFailed, u"", fileMode_ ? kbx::kLogWriteFailed : kbx::kLogMemoryShort);
        return fileMode_ ? kbx::kResultWriteFailed : kbx::kResultNoMemory;
    }
    const auto count = static_cast<std::uint32_t>(bytes);
    std::uint32_t result = writeValue(count);
    if (result == kbx::kResultOk)
        result = putBytes(text, count);
    return result;
}

// Null data with size 10 is stored as a count of 0, or as nothing at all without withLength. In
// the second form the stream does not tell the size, so the reading side must know it to call
// readRaw.
std::uint32_t Serializer::writeBlob(const void* data, std::uint32_t size, bool withLength) {
    if (!writing_)
        return kbx::kResultOk;
    const std::uint32_t count = data ? size : 0;
    if (withLength) {
        const std::uint32_t result = writeValue(count);
        if (result != kbx::kResultOk)
            return result;
    }
    return putBytes(data, count);
}

std::uint64_t Serializer::bytesLeft() const {
    if (!fileMode_)
        return remaining_;
    if (writing_)
        return std::numeric_limits<std::uint64_t>::max();
    struct stat st {};
    // Pipes and devices have no usable size. The largest value lets the availability check pass,
    // and the read itself then finds the end.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return std::numeric_limits<std::uint64_t>::max();
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The file can be shorter than position_ if it was cut meanwhile; the test keeps the unsigned
    // difference from wrapping to a huge number.
    return size > position_ ? size - position_ : 0;
}

// The tests run from cheap to costly: a count covered by the read-ahead window is accepted without
// the fstat call in bytesLeft.
std::uint32_t Serializer::requireAvailable(std::uint64_t byteCount) const {
    // Bytes already read ahead are bytes the file holds.
    if (writing_ || (fileMode_ && byteCount <= bufferedAhead()) || byteCount <= bytesLeft())
        return kbx::kResultOk;
    if (fileMode_) {
        syncFileOffset();
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogReadFailed);
        KBX_LOG_SYSERR(kReadFailed, ERROR_HANDLE_EOF);
        return kbx::kResultReadFailed;
    }
    KBX_LOG_ERR(kReadFailed, u"", kbx::kLogMemoryShort);
    return kbx::kResultNoMemory;
}

// The buffer grows but does not shrink, and growing replaces it, which ends any text or blob
// borrowed earlier. Sizes are rounded up to whole char16_t units: 7 bytes take 4 units, a capacity
// of 8.
std::uint32_t Serializer::prepareScratch(std::uint64_t byteCount) {
    if (scratchCapacity_ < byteCount) {
        // Sizes come from counts already checked against the data left, so they fit in 32 bits plus the
        // terminator.
        const std::uint64_t units = (byteCount + 1) / 2;
        scratch_.reset(new (std::nothrow) char16_t[units]);
        if (!scratch_) {
            // reset has already released the old buffer, so the capacity must drop to 0 or the
            // next call would take the null pointer for usable memory.
            scratchCapacity_ = 0;
            KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
            return kbx::kResultNoMemory;
        }
        scratchCapacity_ = static_cast<std::uint32_t>(units * 2);
    }
    std::memset(scratch_.get(), 0, scratchCapacity_);
    return kbx::kResultOk;
}

// A null text pointer is allowed; the string is then read past and dropped.
std::uint32_t Serializer::read(const char16_t** text) {
    if (text)
        *text = nullptr;
    if (writing_)
        return kbx::kResultOk;
    std::uint32_t count = 0;
    std::uint32_t result = readValue(count);
    if (result != kbx::kResultOk || count == 0)
        return result;
    if ((result = requireAvailable(count)) != kbx::kResultOk)
        return result;
    // The 2 extra bytes stay zero and end the text. This holds for an odd count too: 5 bytes ask
    // for 7 and get 8, so the last unit remains zero.
    if ((result = prepareScratch(std::uint64_t{count} + 2)) != kbx::kResultOk)
        return result;
    if ((result = getBytes(scratch_.get(), count)) != kbx::kResultOk)
        return result;
    if (text)
        *text = scratch_.get();
    return kbx::kResultOk;
}

std::uint32_t Serializer::read(OwnedWideString& text) {
    const char16_t* borrowed = nullptr;
    const std::uint32_t result = read(&borrowed);
    // On a writer the inner read returns 0 with a null text; without the writing_ test the
    // assignment would then empty the field.
    if (result == kbx::kResultOk && !writing_)
        text.assign(borrowed);
    return result;
}

std::uint32_t Serializer::readBlob(const std::uint8_t** data, std::uint32_t* size) {
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (writing_)
        return kbx::kResultOk;
    std::uint32_t count = 0;
    std::uint32_t result = readValue(count);
    if (result != kbx::kResultOk || count == 0)
        return result;
    if ((result = requireAvailable(count)) != kbx::kResultOk)
        return result;
    if ((result = prepareScratch(count)) != kbx::kResultOk)
        return result;
    if ((result = getBytes(scratch_.get(), count)) != kbx::kResultOk)
        return result;
    if (data)
        *data = reinterpret_cast<const std::uint8_t*>(scratch_.get());
    if (size)
        *size = count;
    return kbx::kResultOk;
}

std::uint32_t Serializer::readRaw(void* destination, std::uint32_t size) {
    if (writing_)
        return kbx::kResultOk;
    if (!destination && size)
        return kbx::kResultBadArgument;
    return getBytes(destination, size);
}

// Reads the value in the normal way and then puts the position back. The window is kept by
// absolute file offset, so the next read can usually take the same bytes from it again.
std::uint32_t Serializer::getObjectType(std::int32_t& type) {
    if (writing_)
        return kbx::kResultOk;
    const std::uint32_t savedPosition = position_;
    const std::uint32_t savedRemaining = remaining_;
    std::int32_t tag = 0;
    const std::uint32_t result = readValue(tag);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kReadFailed, u"", kbx::kLogReadFailed);
        if (fileMode_)
            KBX_LOG_SYSERR(kReadFailed, ERROR_HANDLE_EOF);
        return result;
    }
    position_ = savedPosition;
    remaining_ = savedRemaining;
    // Reads leave the file pointer alone; a peek still leaves it at the position.
    syncFileOffset();
    type = tag;
    return kbx::kResultOk;
}

std::uint32_t Serializer::movePosition(std::uint32_t count) {
    if (!fileMode_) {
        if (remaining_ < count) {
            KBX_LOG_ERR(kMoveFailed, u"", kbx::kLogMemoryShort);
            return kbx::kResultNoMemory;
        }
        position_ += count;
        remaining_ -= count;
        return kbx::kResultOk;
    }
    const std::uint64_t target = std::uint64_t{position_} + count;
    int err = EFBIG;
    // A reader that skips past the end of its file is reading damaged data.
    if (target <= kMaxPosition && (writing_ || count <= bufferedAhead() || count <= bytesLeft())) {
        const off_t reached = ::lseek(fd_, static_cast<off_t>(target), SEEK_SET);
        if (reached >= 0 && static_cast<std::uint64_t>(reached) == target) {
            // The window is not dropped: if it covers offsets 0 to 65535, a skip of 400 from
            // position 100 leaves 65036 bytes ready. fileOffset_ follows the seek, so
            // syncFileOffset has nothing left to do.
            position_ = static_cast<std::uint32_t>(target);
            fileOffset_ = position_;
            return kbx::kResultOk;
        }
        err = reached < 0 ? errno : 0;
    } else if (target <= kMaxPosition) {
        err = 0;
    }
    KBX_LOG_ERR(kWriteFailed, u"", kbx::kLogWriteFailed);
    KBX_LOG_SYSERR(kWriteFailed, systemCodeOf(err, ERROR_HANDLE_EOF));
    return kbx::kResultReadFailed;
}
