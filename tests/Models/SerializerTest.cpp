// The Serializer's stream form, its failures and its refusal of counts that the data cannot hold.

#include "Models/Common/KbxSerializer.h"
#include "SerializerTestSupport.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using kbxtest::firstDifference;
using serialtest::Bytes;
using serialtest::hex;

namespace {

// An open file descriptor, closed at the end of the scope.
class Fd {
public:
    // Takes over the descriptor. A negative value from a failed open is accepted, so tests check
    // get() right after construction.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        // Skips the close for a failed open, where there is nothing to close.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is ruled out because two owners would close the same number twice, the second time
    // perhaps hitting a file opened since.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Lends the number only; the object still closes it, so a Serializer built on it has to be
    // finished earlier.
    int get() const { return fd_; }
    // A seek by 0 from the current place reports the offset without moving it.
    off_t offset() const { return ::lseek(fd_, 0, SEEK_CUR); }

private:
    int fd_;
};

// Sixteen different bytes, so a byte in the wrong place cannot go unnoticed.
const GUID kGuid{0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};

// One value of every fixed-width type, in the order of writeEveryType.
const Bytes kEveryType = hex(R"(
    FF                      ; int8 -1
    AB                      ; uint8 0xAB
    FE FF                   ; int16 -2
    34 12                   ; uint16 0x1234
    FE FF FF FF             ; int32 -2
    EF BE AD DE             ; uint32 0xDEADBEEF
    00 00 C0 3F             ; float 1.5
    00 00 00 00 00 00 00 C0 ; double -2.0
    04 03 02 01 | 06 05 | 08 07 | 09 0A 0B 0C 0D 0E 0F 10 ; GUID: Data1, Data2, Data3 little endian, Data4 in order
)");

// The declared type of each constant picks the overload and so the width that is stored. Together
// they fill 1 + 1 + 2 + 2 + 4 + 4 + 4 + 8 + 16 = 42 bytes.
std::uint32_t writeEveryType(Serializer& s) {
    const std::int8_t a = -1;
    const std::uint8_t b = 0xAB;
    const std::int16_t c = -2;
    const std::uint16_t d = 0x1234;
    const std::int32_t e = -2;
    const std::uint32_t f = 0xDEADBEEF;
    const float g = 1.5f;
    const double h = -2.0;
    std::uint32_t r = 0;
    // Building the list writes nothing. The steps run one by one in the loop, so the first failure
    // stops the rest and its result is returned.
    for (auto step : std::initializer_list<std::function<std::uint32_t()>>{
             [&] { return s.write(a); }, [&] { return s.write(b); }, [&] { return s.write(c); },
             [&] { return s.write(d); }, [&] { return s.write(e); }, [&] { return s.write(f); },
             [&] { return s.write(g); }, [&] { return s.write(h); }, [&] { return s.write(kGuid); }}) {
        if ((r = step()) != 0)
            return r;
    }
    return r;
}

// The variable types and the order of the reads have to mirror writeEveryType, because the stream
// carries no type marks and a wrong width would shift whatever follows.
void expectEveryTypeReadBack(Serializer& s) {
    std::int8_t a = 0;
    std::uint8_t b = 0;
    std::int16_t c = 0;
    std::uint16_t d = 0;
    std::int32_t e = 0;
    std::uint32_t f = 0;
    float g = 0;
    double h = 0;
    GUID id{};
    EXPECT_EQ(s.read(a), 0u);
    EXPECT_EQ(s.read(b), 0u);
    EXPECT_EQ(s.read(c), 0u);
    EXPECT_EQ(s.read(d), 0u);
    EXPECT_EQ(s.read(e), 0u);
    EXPECT_EQ(s.read(f), 0u);
    EXPECT_EQ(s.read(g), 0u);
    EXPECT_EQ(s.read(h), 0u);
    EXPECT_EQ(s.read(id), 0u);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(c, -2);
    EXPECT_EQ(d, 0x1234);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(f, 0xDEADBEEFu);
    EXPECT_EQ(g, 1.5f);
    EXPECT_EQ(h, -2.0);
    EXPECT_EQ(id, kGuid);
}

} // namespace

TEST(Serializer, FixedWidthValuesAreLittleEndianAndReadBack) {
    // Exactly as large as the values need, so remaining() must be 0 at the end and one extra byte
    // would make the write fail.
    Bytes buffer(kEveryType.size());
    auto writer = Serializer::memoryWriter(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    ASSERT_EQ(writeEveryType(writer), 0u);
    EXPECT_EQ(writer.position(), kEveryType.size());
    EXPECT_EQ(writer.remaining(), 0u);
    EXPECT_EQ(firstDifference(kEveryType, buffer), "");

    auto reader = Serializer::memoryReader(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    expectEveryTypeReadBack(reader);
    EXPECT_EQ(reader.remaining(), 0u);
}

// The count is in bytes: "abc" gives 6. A null string and an empty one are stored alike, so they
// cannot be told apart after reading, and both come back as null.
TEST(Serializer, WideStringsStoreAByteCountAndNoTerminator) {
    struct Row {
        const char* source;
        const char16_t* text;
        Bytes stored;
        const char16_t* readBack; // null: reads back as a null pointer
    };
    // In the last row U+1F600 becomes the two units D83D and DE00, so one visible character has
    // count 4 and the bytes 3D D8 00 DE.
    static const Row rows[] = {
        {"edge case: null string", nullptr, hex("00 00 00 00"), nullptr},
        {"edge case: empty string", u"", hex("00 00 00 00"), nullptr},
        {"edge case: abc", u"abc", hex("06 00 00 00 | 61 00 62 00 63 00"), u"abc"},
        {"hand decode: surrogate pair", u"\U0001F600", hex("04 00 00 00 | 3D D8 00 DE"), u"\U0001F600"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.source << ")");
        // Filled with 0xEE so that a count of zero has to be written; bytes merely skipped would
        // not pass for zeros.
        Bytes buffer(16, 0xEE);
        auto writer = Serializer::memoryWriter(buffer.data(), 16);
        ASSERT_EQ(writer.write(row.text), 0u);
        buffer.resize(writer.position());
        EXPECT_EQ(firstDifference(row.stored, buffer), "");

        auto reader = Serializer::memoryReader(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        // Starts as a valid pointer, so the null expected for an empty string has to be set by the
        // read.
        const char16_t* text = u"untouched";
        ASSERT_EQ(reader.read(&text), 0u);
        if (!row.readBack)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_EQ(std::u16string(text), std::u16string(row.readBack));
        EXPECT_EQ(reader.remaining(), 0u);
    }
}

// Without the length the reader cannot know where the blob ends, so such a block is only readable
// when its size is known by other means. Null data counts as size 0, whatever size is passed with
// it.
TEST(Serializer, BlobsWithAndWithoutTheirLength) {
    const unsigned char data[] = {1, 2, 3};
    struct Row {
        const char* source;
        const void* data;
        std::uint32_t size;
        bool withLength;
        Bytes stored;
    };
    const Row rows[] = {
        {"hand decode: three bytes with length", data, 3, true, hex("03 00 00 00 | 01 02 03")},
        {"hand decode: three bytes without length", data, 3, false, hex("01 02 03")},
        {"edge case: size 0 with length", data, 0, true, hex("00 00 00 00")},
        {"edge case: null data with length", nullptr, 3, true, hex("00 00 00 00")},
        {"edge case: size 0 without length", data, 0, false, hex("")},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.source << ")");
        Bytes buffer(16);
        auto writer = Serializer::memoryWriter(buffer.data(), 16);
        ASSERT_EQ(writer.writeBlob(row.data, row.size, row.withLength), 0u);
        buffer.resize(writer.position());
        EXPECT_EQ(firstDifference(row.stored, buffer), "");
    }

    const Bytes stored = hex("03 00 00 00 | 01 02 03 | AA BB");
    auto reader = Serializer::memoryReader(stored.data(), static_cast<std::uint32_t>(stored.size()));
    const std::uint8_t* blob = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(reader.readBlob(&blob, &size), 0u);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(Bytes(blob, blob + 3), hex("01 02 03"));
    // The blob took 4 + 3 bytes. Reading AA BB here proves that the reader stands directly behind
    // it.
    unsigned char magic[2] = {};
    ASSERT_EQ(reader.readRaw(magic, 2), 0u);
    EXPECT_EQ(magic[0], 0xAA);
    EXPECT_EQ(magic[1], 0xBB);
}

// Edge case: a string read, then a blob read, on one reader: the string pointer no longer holds the string.
TEST(Serializer, StringsAndBlobsShareOneScratchBuffer) {
    const Bytes stored = serialtest::concat({serialtest::wstr(u"abc"), hex("02 00 00 00 | 78 79")});
    auto reader = Serializer::memoryReader(stored.data(), static_cast<std::uint32_t>(stored.size()));
    const char16_t* text = nullptr;
    ASSERT_EQ(reader.read(&text), 0u);
    // The copy has to be made before the next read, since the pointer from a string read lasts
    // only until the buffer is used again.
    const std::u16string copied(text);
    const std::uint8_t* blob = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(reader.readBlob(&blob, &size), 0u);
    // The bytes 78 79 now lie where "a" was, so the old pointer shows other text.
    EXPECT_NE(std::u16string(text), u"abc");
    EXPECT_EQ(copied, u"abc");
    EXPECT_EQ(static_cast<const void*>(text), static_cast<const void*>(blob));
}

TEST(Serializer, MemoryWriterWithoutRoomFailsAndKeepsItsPosition) {
    unsigned char buffer[5] = {};
    {
        // Edge case: 3 bytes of room reject a 32-bit write.
        auto writer = Serializer::memoryWriter(buffer, 3);
        const std::uint32_t v = 7;
        // A fixed-width value is written whole or not at all: with 3 bytes of room nothing is
        // taken for a 4-byte value.
        EXPECT_EQ(writer.write(v), kbx::kResultNoMemory);
        EXPECT_EQ(writer.position(), 0u);
        EXPECT_EQ(writer.remaining(), 3u);
    }
    {
        // Edge case: 5 bytes of room take the count of a one-character string but not its text.
        auto writer = Serializer::memoryWriter(buffer, 5);
        EXPECT_EQ(writer.write(u"x"), kbx::kResultNoMemory);
        // The count and the text are separate steps. The count has used 4 of the 5 bytes when the
        // 2 bytes of text no longer fit, so a failed string write can leave its count in the
        // stream.
        EXPECT_EQ(writer.position(), 4u);
        EXPECT_EQ(writer.remaining(), 1u);
    }
    {
        auto writer = Serializer::memoryWriter(buffer, 5);
        const unsigned char data[6] = {};
        // Without a length there is no first step that could succeed, so the position stays at 0.
        EXPECT_EQ(writer.writeBlob(data, 6, false), kbx::kResultNoMemory);
        EXPECT_EQ(writer.position(), 0u);
    }
    {
        // A writer without a buffer has no room, whatever capacity it was given.
        auto writer = Serializer::memoryWriter(nullptr, 64);
        const std::uint8_t v = 1;
        EXPECT_EQ(writer.write(v), kbx::kResultNoMemory);
        EXPECT_EQ(writer.remaining(), 0u);
    }
}

TEST(Serializer, GetObjectTypePeeksWithoutConsuming) {
    // Edge case: a memory reader over 0A 00 00 00.
    const Bytes stored = hex("0A 00 00 00");
    auto reader = Serializer::memoryReader(stored.data(), 4);
    // Asked twice, because a peek that moved the reader would fail or return something else the
    // second time.
    for (int i = 0; i < 2; ++i) {
        std::int32_t type = 0;
        ASSERT_EQ(reader.getObjectType(type), 0u) << "call " << i;
        EXPECT_EQ(type, 10) << "call " << i;
        EXPECT_EQ(reader.position(), 0u) << "call " << i;
        EXPECT_EQ(reader.remaining(), 4u) << "call " << i;
    }

    auto shortReader = Serializer::memoryReader(stored.data(), 3);
    // A marker: a peek that fails must leave the caller's value alone, just as it leaves the
    // position.
    std::int32_t type = 99;
    EXPECT_EQ(shortReader.getObjectType(type), kbx::kResultNoMemory);
    EXPECT_EQ(type, 99);
    EXPECT_EQ(shortReader.position(), 0u);
    EXPECT_EQ(shortReader.remaining(), 3u);

    unsigned char room[4];
    auto writer = Serializer::memoryWriter(room, 4);
    type = 99;
    // On a writer the call returns 0 but sets nothing, so a result of 0 means a type was read only
    // when the object is a reader.
    EXPECT_EQ(writer.getObjectType(type), 0u);
    EXPECT_EQ(type, 99);
}

// A skip is checked like a read and is done in full or not at all. On a writer it uses up room in
// the same way, here all 8 bytes.
TEST(Serializer, MovePositionNeedsTheBytesInMemory) {
    Bytes stored(12);
    auto reader = Serializer::memoryReader(stored.data(), 12);
    // Edge case: 16 bytes with 12 left.
    EXPECT_EQ(reader.movePosition(16), kbx::kResultNoMemory);
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_EQ(reader.movePosition(4), 0u);
    EXPECT_EQ(reader.position(), 4u);
    EXPECT_EQ(reader.remaining(), 8u);

    unsigned char room[8] = {};
    auto writer = Serializer::memoryWriter(room, 8);
    EXPECT_EQ(writer.movePosition(8), 0u);
    EXPECT_EQ(writer.remaining(), 0u);
}

// Edge case: a write on a reader and a read on a writer change nothing.
TEST(Serializer, WrongDirectionDoesNothing) {
    const Bytes stored = hex("06 00 00 00 61 00 62 00 63 00");
    auto reader = Serializer::memoryReader(stored.data(), static_cast<std::uint32_t>(stored.size()));
    const std::uint32_t v = 1;
    EXPECT_EQ(reader.write(v), 0u);
    EXPECT_EQ(reader.write(u"abc"), 0u);
    EXPECT_EQ(reader.writeBlob(stored.data(), 4, true), 0u);
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_EQ(reader.remaining(), stored.size());

    Bytes room(16, 0x55);
    auto writer = Serializer::memoryWriter(room.data(), 16);
    // These start with values that differ from null and zero, to show what the reads touch. The
    // number keeps its 42, while the string and blob pointers and the size are reset.
    std::uint32_t value = 42;
    const char16_t* text = u"set";
    const std::uint8_t* blob = room.data();
    std::uint32_t size = 9;
    EXPECT_EQ(writer.read(value), 0u);
    EXPECT_EQ(writer.read(&text), 0u);
    EXPECT_EQ(writer.readBlob(&blob, &size), 0u);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(blob, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(writer.position(), 0u);
    EXPECT_EQ(room, Bytes(16, 0x55));
}

// The first part of the version is shifted by 30 bits: 1 gives 0x40000000, and the last part 1
// makes it 0x40000001. With 5 the result needs 33 bits, which is why the packed value is 64 bits
// wide.
TEST(Serializer, PackedVersionDoesNotWrap) {
    // No data is needed, since the version is set by hand and not read from the stream.
    auto reader = Serializer::memoryReader(nullptr, 0);
    EXPECT_EQ(reader.packedFormatVersion(), 0u);
    reader.setFormatVersion(1, 0, 0, 1);
    EXPECT_EQ(reader.packedFormatVersion(), 0x40000001u);
    // 5 x 2^30 does not fit in 32 bits; wrapped it would read as 0x40000000, an older version than 1.0.0.1.
    reader.setFormatVersion(5, 0, 0, 0);
    EXPECT_EQ(reader.packedFormatVersion(), std::uint64_t{5} << 30);
}

// Damaged memory data: every count and size is checked against what is left, before anything is allocated.
TEST(Serializer, DamagedMemoryDataFailsCleanly) {
    enum class Op { String, Blob, Uint32, Raw8, Move16 };
    struct Row {
        const char* source;
        Bytes stored;
        Op op;
        std::uint32_t position; // after the failure: the count of a string or blob stays consumed
    };
    static const Row rows[] = {
        {"string count beyond the data", hex("06 00 00 00 | 61 00 62 00"), Op::String, 4},
        {"string count 0xFFFFFFFF (count + 2 would wrap)", hex("FF FF FF FF | 61 00"), Op::String, 4},
        {"string count 0xFFFFFFFE (count + 2 would wrap to 0)", hex("FE FF FF FF"), Op::String, 4},
        {"string count cut short", hex("06 00 00"), Op::String, 0},
        {"blob count 0x80000000", hex("00 00 00 80 | 01 02"), Op::Blob, 4},
        {"blob count beyond the data by one", hex("03 00 00 00 | 01 02"), Op::Blob, 4},
        {"uint32 from three bytes", hex("01 02 03"), Op::Uint32, 0},
        {"raw block of 8 from 7 bytes", hex("01 02 03 04 05 06 07"), Op::Raw8, 0},
        {"skip 16 with 15 left", Bytes(15), Op::Move16, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.source << ")");
        auto reader =
            Serializer::memoryReader(row.stored.data(), static_cast<std::uint32_t>(row.stored.size()));
        std::uint32_t result = 0;
        // The outputs start with usable values, so the null pointers and the zero size after a
        // failure must come from the reader itself.
        const char16_t* text = u"x";
        const std::uint8_t* blob = row.stored.data();
        std::uint32_t size = 5, value = 5;
        unsigned char raw[8] = {};
        switch (row.op) {
        case Op::String:
            result = reader.read(&text);
            EXPECT_EQ(text, nullptr);
            break;
        case Op::Blob:
            result = reader.readBlob(&blob, &size);
            EXPECT_EQ(blob, nullptr);
            EXPECT_EQ(size, 0u);
            break;
        case Op::Uint32:
            result = reader.read(value);
            // A number that could not be read keeps its old value, so callers have to look at the
            // result and not at the variable.
            EXPECT_EQ(value, 5u);
            break;
        case Op::Raw8:
            result = reader.readRaw(raw, 8);
            break;
        case Op::Move16:
            result = reader.movePosition(16);
            break;
        }
        EXPECT_EQ(result, kbx::kResultNoMemory);
        EXPECT_EQ(reader.position(), row.position);
        // What is left is still counted correctly after a failure, as the stored size less the
        // consumed count.
        EXPECT_EQ(reader.remaining(), row.stored.size() - row.position);
    }
}

// The file form has to be byte for byte the memory form, so the same expected bytes serve for
// both.
TEST(Serializer, FileModeWritesTheSameBytesAndReadsThemBack) {
    kbxtest::TempRoot root;
    const auto path = root.path() / "stream.bin";
    {
        Fd fd(::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600));
        ASSERT_GE(fd.get(), 0);
        // Declared after the descriptor and therefore destroyed before it, while the file is still
        // open. The scope closes both before the file is read back.
        auto writer = Serializer::fileWriter(fd.get());
        ASSERT_EQ(writeEveryType(writer), 0u);
        ASSERT_EQ(writer.write(u"abc"), 0u);
        // The size is passed by hand, so the terminator of the literal is not written.
        ASSERT_EQ(writer.writeBlob("\x01\x02", 2, true), 0u);
        // 42 bytes for the fixed values, 4 + 6 for "abc" and 4 + 2 for the blob: 58.
        EXPECT_EQ(writer.position(), kEveryType.size() + 10 + 6);
    }
    const Bytes expected =
        serialtest::concat({kEveryType, hex("06 00 00 00 61 00 62 00 63 00 | 02 00 00 00 01 02")});
    EXPECT_EQ(firstDifference(expected, kbxtest::readFileBytes(path)), "");

    Fd fd(::open(path.c_str(), O_RDONLY));
    ASSERT_GE(fd.get(), 0);
    auto reader = Serializer::fileReader(fd.get());
    // Runs on a second descriptor that starts at the beginning of the file.
    expectEveryTypeReadBack(reader);
    const char16_t* text = nullptr;
    ASSERT_EQ(reader.read(&text), 0u);
    EXPECT_EQ(std::u16string(text), u"abc");
    const std::uint8_t* blob = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(reader.readBlob(&blob, &size), 0u);
    EXPECT_EQ(Bytes(blob, blob + size), hex("01 02"));
    EXPECT_EQ(reader.position(), expected.size());
}

// The descriptor is shared with the test, so the offset seen from outside has to agree with the
// reader's own position after a peek as well as after a skip.
TEST(Serializer, FileModePeekAndSkipKeepPositionAndFileOffsetTogether) {
    kbxtest::TempRoot root;
    const auto path = root.path() / "objects.bin";
    kbxtest::writeFileBytes(path, hex("0B 00 00 00 | 01 00 00 00 | 02 00 00 00"));
    Fd fd(::open(path.c_str(), O_RDONLY));
    ASSERT_GE(fd.get(), 0);
    auto reader = Serializer::fileReader(fd.get());
    std::int32_t type = 0;
    // The four bytes 0B 00 00 00 give 11, and neither the position nor the file offset may show
    // that they were read.
    ASSERT_EQ(reader.getObjectType(type), 0u);
    EXPECT_EQ(type, 11);
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_EQ(fd.offset(), 0);

    // Skips the type and the value 1, so the next read must return 2.
    ASSERT_EQ(reader.movePosition(8), 0u);
    EXPECT_EQ(reader.position(), 8u);
    EXPECT_EQ(fd.offset(), 8);
    std::int32_t value = 0;
    ASSERT_EQ(reader.read(value), 0u);
    EXPECT_EQ(value, 2);

    // Skipping past the end of the file is damage on a reader.
    EXPECT_EQ(reader.movePosition(1), kbx::kResultReadFailed);
    EXPECT_EQ(reader.position(), 12u);
    // A peek at the end of the file fails as a read would, and the file offset still stays at 12.
    EXPECT_EQ(reader.getObjectType(type), kbx::kResultReadFailed);
    EXPECT_EQ(fd.offset(), 12);
}

// The same kinds of damage as in memory, but reported as kResultReadFailed. The counts are checked
// against the size of the file: 5 bytes wanted with 4 left is already refused.
TEST(Serializer, DamagedFileDataFailsCleanly) {
    enum class Op { String, Blob, Uint32 };
    struct Row {
        const char* source;
        Bytes stored;
        Op op;
        std::uint32_t position;
    };
    static const Row rows[] = {
        {"string count larger than the file", hex("F0 FF FF FF | 61 00 62 00"), Op::String, 4},
        {"string count one byte beyond the file", hex("05 00 00 00 | 61 00 62 00"), Op::String, 4},
        {"blob count 0xFFFFFFFF", hex("FF FF FF FF | 01"), Op::Blob, 4},
        {"uint32 from a file of two bytes", hex("01 02"), Op::Uint32, 0},
    };
    kbxtest::TempRoot root;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.source << ")");
        const auto path = root.path() / ("damaged" + std::to_string(i));
        kbxtest::writeFileBytes(path, row.stored);
        Fd fd(::open(path.c_str(), O_RDONLY));
        ASSERT_GE(fd.get(), 0);
        auto reader = Serializer::fileReader(fd.get());
        std::uint32_t result = 0;
        const char16_t* text = nullptr;
        const std::uint8_t* blob = nullptr;
        std::uint32_t size = 0, value = 5;
        switch (row.op) {
        case Op::String:
            result = reader.read(&text);
            break;
        case Op::Blob:
            result = reader.readBlob(&blob, &size);
            break;
        case Op::Uint32:
            result = reader.read(value);
            EXPECT_EQ(value, 5u);
            break;
        }
        EXPECT_EQ(result, kbx::kResultReadFailed);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(blob, nullptr);
        EXPECT_EQ(reader.position(), row.position);
        // After a failure the file offset also matches the position, so whoever owns the
        // descriptor can tell where reading stopped.
        EXPECT_EQ(fd.offset(), static_cast<off_t>(row.position));
    }
}

// Reads are served from a read-ahead buffer: values that straddle its refills, a blob larger than it and a
// count checked against the file after the buffer's end must all read as they were written, and the file
// pointer stands at the position once the reader is done.
TEST(Serializer, FileReaderAcrossItsReadAheadBuffer) {
    kbxtest::TempRoot root;
    const auto path = root.path() / "large.bin";
    // The second run of values starts at 160000 + 1 + 4 + 100000 = 260005, which is not a multiple
    // of 4. Its values are therefore split wherever a refill falls on a multiple of 4.
    constexpr std::uint32_t kValues = 40000; // 160000 bytes: several buffer refills
    constexpr std::uint32_t kBlobSize = 100000;
    Bytes stored;
    // The multiplication wraps at 32 bits, which is well defined for unsigned numbers, and spreads
    // the values so that a lost or repeated block would not look like its neighbour.
    for (std::uint32_t i = 0; i < kValues; ++i)
        for (int b = 0; b < 4; ++b)
            stored.push_back(static_cast<std::uint8_t>((i * 2654435761u) >> (8 * b)));
    stored.push_back(0xAB); // one byte, so that later values straddle the refills
    const std::uint32_t blobCount = kBlobSize;
    for (int b = 0; b < 4; ++b)
        stored.push_back(static_cast<std::uint8_t>(blobCount >> (8 * b)));
    // Stores i * 7 modulo 256, which the reading loop works out again in the same way.
    for (std::uint32_t i = 0; i < kBlobSize; ++i)
        stored.push_back(static_cast<std::uint8_t>(i * 7));
    for (std::uint32_t i = 0; i < kValues; ++i)
        for (int b = 0; b < 4; ++b)
            stored.push_back(static_cast<std::uint8_t>(i >> (8 * b)));
    stored.insert(stored.end(), {0x08, 0x00, 0x00, 0x00, 0x61, 0x00}); // a string count beyond the end
    kbxtest::writeFileBytes(path, stored);

    Fd fd(::open(path.c_str(), O_RDONLY));
    ASSERT_GE(fd.get(), 0);
    {
        // The inner scope ends the reader before the file offset is checked, because during
        // buffered reading the file may be ahead of the position.
        auto reader = Serializer::fileReader(fd.get());
        for (std::uint32_t i = 0; i < kValues; ++i) {
            std::uint32_t value = 0;
            ASSERT_EQ(reader.read(value), 0u) << "value " << i;
            ASSERT_EQ(value, static_cast<std::uint32_t>(i * 2654435761u)) << "value " << i;
        }
        std::uint8_t odd = 0;
        ASSERT_EQ(reader.read(odd), 0u);
        EXPECT_EQ(odd, 0xAB);
        const std::uint8_t* blob = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(reader.readBlob(&blob, &size), 0u);
        ASSERT_EQ(size, kBlobSize);
        for (std::uint32_t i = 0; i < kBlobSize; ++i)
            ASSERT_EQ(blob[i], static_cast<std::uint8_t>(i * 7)) << "blob byte " << i;
        for (std::uint32_t i = 0; i < kValues; ++i) {
            std::uint32_t value = 0;
            ASSERT_EQ(reader.read(value), 0u) << "second value " << i;
            ASSERT_EQ(value, i) << "second value " << i;
        }
        const std::uint32_t beforeString = reader.position();
        // The count of 4 bytes and the single character of 2 bytes are still to come.
        EXPECT_EQ(reader.bytesLeft(), 6u);
        const char16_t* text = nullptr;
        EXPECT_EQ(reader.read(&text), kbx::kResultReadFailed);
        EXPECT_EQ(text, nullptr);
        // As in memory, the refused count of 8 stays consumed and the text behind it does not.
        EXPECT_EQ(reader.position(), beforeString + 4);
        // A refused string does not spoil the reader: the two bytes 61 00 are still there and read
        // as 0x61.
        std::uint16_t last = 0;
        ASSERT_EQ(reader.read(last), 0u);
        EXPECT_EQ(last, 0x61u);
        EXPECT_EQ(reader.position(), stored.size());
    }
    // The total is 420011 bytes. An offset beyond or short of it would mean that the read-ahead
    // was not accounted for.
    EXPECT_EQ(fd.offset(), static_cast<off_t>(stored.size()));
}

// The descriptor is open for reading only, so the system refuses the write. The failure is
// reported by the write call itself, and the position does not count bytes that never reached the
// file.
TEST(Serializer, FileWriteThatFailsReportsAWriteFailure) {
    kbxtest::TempRoot root;
    const auto path = root.path() / "readonly.bin";
    kbxtest::writeFileBytes(path, hex("00"));
    Fd fd(::open(path.c_str(), O_RDONLY));
    ASSERT_GE(fd.get(), 0);
    auto writer = Serializer::fileWriter(fd.get());
    const std::uint32_t v = 1;
    EXPECT_EQ(writer.write(v), kbx::kResultWriteFailed);
    EXPECT_EQ(writer.position(), 0u);
}
