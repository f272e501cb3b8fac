#pragma once
// Serializer: the one binary encoding of the label model. A stream is the caller's values in the caller's
// order, each in a fixed little-endian form, with no markers or padding of its own. Wide strings are a uint32
// byte count and that many bytes of UTF-16LE (no terminator); blobs are an optional uint32 count and the
// bytes.
//
// A Serializer either writes or reads, over a file descriptor (not owned; its file pointer must stand at 0,
// as the position doubles as the absolute file offset) or over a caller's buffer (not owned, never grown). A
// file reader reads ahead into a buffer of its own with positioned reads, so plain reads leave the file
// pointer alone; it is put at the position after a skip, a peek or a failure, by syncFileOffset() and when
// the reader is destroyed. A
// write on a reader and a read on a writer do nothing and return 0. Results are the model's codes
// (KbxModelResult.h).
//
// Reading never trusts a count from the data: a string or blob count beyond what is left (memory) or what the
// file still holds (file) is refused before anything is allocated, so damaged data fails cleanly.

#include "Models/Common/KbxModelResult.h"
#include "Models/Common/ReplaceWideString.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <memory>

class Serializer {
public:
    static Serializer fileWriter(int fd) { return Serializer(true, true, fd, nullptr, nullptr, 0); }
    static Serializer fileReader(int fd) { return Serializer(false, true, fd, nullptr, nullptr, 0); }
    static Serializer memoryWriter(void* buffer, std::uint32_t capacity) {
        return Serializer(true, false, -1, static_cast<std::uint8_t*>(buffer), nullptr, capacity);
    }
    static Serializer memoryReader(const void* buffer, std::uint32_t length) {
        return Serializer(false, false, -1, nullptr, static_cast<const std::uint8_t*>(buffer), length);
    }

    virtual ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    bool isWriter() const { return writing_; }
    bool isFileMode() const { return fileMode_; }
    // Bytes written or read so far; in memory mode the offset of the next byte.
    std::uint32_t position() const { return position_; }
    // Memory mode: room left for a writer, data left for a reader.
    std::uint32_t remaining() const { return remaining_; }

    // Version of the stored data being read (major, minor, build, revision); all zero means the current form.
    void setFormatVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t build, std::uint8_t revision) {
        formatVersion_ = {major, minor, build, revision};
    }
    void setFormatVersion(const std::array<std::uint8_t, 4>& version) { formatVersion_ = version; }
    const std::array<std::uint8_t, 4>& formatVersion() const { return formatVersion_; }
    // major x 2^30 + minor x 2^20 + build x 2^10 + revision, without 32-bit wrap-around (0: current form).
    std::uint64_t packedFormatVersion() const;
    static constexpr std::uint64_t packVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t build,
                                               std::uint8_t revision) {
        return (std::uint64_t{major} << 30) + (std::uint64_t{minor} << 20) + (std::uint64_t{build} << 10) +
               revision;
    }

    std::uint32_t write(const std::int8_t& value);
    std::uint32_t write(const std::uint8_t& value);
    std::uint32_t write(const std::int16_t& value);
    std::uint32_t write(const std::uint16_t& value);
    std::uint32_t write(const std::int32_t& value);
    std::uint32_t write(const std::uint32_t& value);
    std::uint32_t write(const float& value);
    std::uint32_t write(const double& value);
    std::uint32_t write(const GUID& value);
    // A wide string; null and empty both store a count of 0.
    std::uint32_t write(const char16_t* text);
    std::uint32_t write(const OwnedWideString& text) { return write(text.get()); }
    // The count is size (0 for null data); it is stored first when withLength is set, then the bytes.
    std::uint32_t writeBlob(const void* data, std::uint32_t size, bool withLength);

    std::uint32_t read(std::int8_t& value);
    std::uint32_t read(std::uint8_t& value);
    std::uint32_t read(std::int16_t& value);
    std::uint32_t read(std::uint16_t& value);
    std::uint32_t read(std::int32_t& value);
    std::uint32_t read(std::uint32_t& value);
    std::uint32_t read(float& value);
    std::uint32_t read(double& value);
    std::uint32_t read(GUID& value);
    // A wide string: *text becomes null for a count of 0, else a zero-terminated text borrowed from the
    // scratch buffer (valid until the next string or blob read, or the end of this object; copy it at once).
    std::uint32_t read(const char16_t** text);
    // A wide string copied into an owned field; on failure the field keeps its value.
    std::uint32_t read(OwnedWideString& text);
    // A counted blob, borrowed from the scratch buffer like a string; null and 0 for a count of 0.
    std::uint32_t readBlob(const std::uint8_t** data, std::uint32_t* size);
    // Exactly size bytes into the caller's buffer, with no count in the stream.
    std::uint32_t readRaw(void* destination, std::uint32_t size);

    // Reader: the signed 32-bit value at the position, leaving the stream where it was. Writer: nothing.
    std::uint32_t getObjectType(std::int32_t& type);
    // Skips count bytes forward (writers too).
    std::uint32_t movePosition(std::uint32_t count);

    // Bytes a reader can still take: memory mode what is left, file mode what the file holds after the
    // position (the largest value when the file's size cannot be learnt). Writers: the room left (memory) or
    // the largest value (file).
    std::uint64_t bytesLeft() const;
    // 0 when a reader can still take byteCount bytes; otherwise logs the short read and returns the mode's
    // read failure (0x1001 memory, 0x1003 file). Record readers use it to refuse list counts before looping.
    std::uint32_t requireAvailable(std::uint64_t byteCount) const;
    // File reader: puts the descriptor's file pointer at the position (for a caller that reads on after it).
    void syncFileOffset() const;

private:
    Serializer(bool writing, bool fileMode, int fd, std::uint8_t* output, const std::uint8_t* input,
               std::uint32_t size)
        : writing_(writing), fileMode_(fileMode), output_(output), input_(input),
          remaining_(fileMode || output || input ? size : 0), fd_(fd) {} // no buffer: no room

    std::uint32_t putBytes(const void* data, std::uint32_t count);
    std::uint32_t getBytes(void* destination, std::uint32_t count);
    // File reader: count bytes from the file at the position, through the read-ahead buffer; on a short
    // read errno (0 at the end of the file) is kept in err.
    std::uint32_t readFileAt(std::uint8_t* destination, std::uint32_t count, int& err);
    // File reader: bytes already buffered from the position on.
    std::uint32_t bufferedAhead() const;
    // Makes the scratch buffer hold at least byteCount bytes and zero-fills all of it.
    std::uint32_t prepareScratch(std::uint64_t byteCount);
    template <typename T> std::uint32_t writeValue(const T& value);
    template <typename T> std::uint32_t readValue(T& value);

    bool writing_;
    bool fileMode_;
    std::uint8_t* output_;
    const std::uint8_t* input_;
    std::uint32_t position_ = 0;
    std::uint32_t remaining_;
    std::unique_ptr<char16_t[]> scratch_;
    std::uint32_t scratchCapacity_ = 0; // bytes
    int fd_;
    std::unique_ptr<std::uint8_t[]> readBuffer_; // file reader, allocated at the first read
    std::uint64_t bufferStart_ = 0;              // file offset of readBuffer_[0]
    std::uint32_t bufferLength_ = 0;
    mutable std::uint64_t fileOffset_ = 0; // file reader: where the descriptor's file pointer stands
    bool positionedReads_ = true;          // cleared when the descriptor cannot seek (then plain reads)
    std::array<std::uint8_t, 4> formatVersion_{};
};
