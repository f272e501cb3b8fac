// libFuzzer target over the record readers and the Serializer itself. The first input byte picks what is
// read (low four bits), whether it comes from memory or from a file (bit 4) and the format version the reader
// carries (bits 5 and 6); the rest is the stream. Checked besides the sanitizers' own findings:
// - a failed load leaves the record exactly as it was;
// - a record that loads writes its measured size, and reading that back and writing again gives the same
//   bytes;
// - nothing allocates beyond what the input could justify (run with -malloc_limit_mb).

#include "FuzzSupport.h"
#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxSerializer.h"
#include "Models/Common/KbxString.h"
#include "Models/core/Label/KbxProperty.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The trap kills the process, which libFuzzer reports as a crash with the input that caused it.
void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Serializes into a buffer of exactly the measured size and checks that the writer ends at its
// last byte. The other helpers also use the result to compare records: two are taken as equal when
// their bytes are.
template <typename R> Bytes written(const R& record) {
    const std::uint64_t size = record.storedSize();
    // Checked before allocating, so a wild size traps here, and the cast to 32 bits below loses
    // nothing.
    require(size < (std::uint64_t{1} << 31));
    Bytes out(static_cast<std::size_t>(size));
    auto writer = Serializer::memoryWriter(out.data(), static_cast<std::uint32_t>(out.size()));
    require(record.serialize(writer) == 0);
    require(writer.position() == size);
    return out;
}

// Records built on CommonProperty have that part read first, by a separate call; the others, such
// as KBXString, go straight to their own load.
template <typename R> std::uint32_t loadInto(R& record, Serializer& reader) {
    if constexpr (std::is_base_of_v<CommonProperty, R>) {
        const std::uint32_t common = record.CommonProperty::loadSerializeData(reader);
        if (common != 0)
            return common;
    }
    // Taken after the common part has loaded, so the unchanged-on-failure check covers only the
    // record's own load.
    const Bytes before = written(record);
    const std::uint32_t result = record.loadSerializeData(reader);
    if (result != 0)
        require(written(record) == before);
    return result;
}

template <typename R> void fuzzRecord(Serializer& reader) {
    R record;
    if (loadInto(record, reader) != 0)
        return;
    // The input may have bytes left over after the record, so it is not compared with this. The
    // round trip starts from what the record itself writes, and there the second reader must end
    // with nothing remaining.
    const Bytes first = written(record);
    R again;
    auto back = Serializer::memoryReader(first.data(), static_cast<std::uint32_t>(first.size()));
    require(loadInto(again, back) == 0);
    require(back.remaining() == 0);
    require(written(again) == first);
}

// For the factory functions, which may return nothing. The bytes are dropped; the call is made for
// the size checks inside written.
template <typename R> void fuzzDeserialize(Serializer& reader) {
    auto record = R::deserialize(reader);
    if (record)
        written(*record);
}

// Primitive reads driven by the data itself: each op byte picks one read.
void fuzzPrimitives(Serializer& reader) {
    // At most 64 reads per input; a failed read or the end of the data stops it sooner.
    for (int steps = 0; steps < 64; ++steps) {
        std::uint8_t op = 0;
        if (reader.read(op) != 0)
            return;
        std::uint32_t result = 0;
        switch (op % 10) {
        case 0: {
            const char16_t* text = nullptr;
            result = reader.read(&text);
            // Measuring the text walks to its terminator, so a missing one becomes a read past the
            // end that ASan can see.
            if (result == 0 && text)
                require(std::char_traits<char16_t>::length(text) < (std::size_t{1} << 31));
            break;
        }
        case 1: {
            const std::uint8_t* data = nullptr;
            std::uint32_t size = 0;
            result = reader.readBlob(&data, &size);
            // An empty blob is left out because size - 1 would wrap around.
            if (result == 0 && size) {
                require(data != nullptr);
                // Touches the last byte, so a size beyond the real data is caught; volatile keeps
                // the read from being optimised away.
                [[maybe_unused]] volatile std::uint8_t last = data[size - 1];
            }
            break;
        }
        case 2: {
            std::uint8_t raw[16];
            // The count stays within 0 to 16, the room in raw: op 102 asks for 0 bytes, 12 for 12
            // and 152 for 16.
            result = reader.readRaw(raw, op % 17);
            break;
        }
        case 3: {
            std::int32_t type = 0;
            const std::uint32_t position = reader.position();
            result = reader.getObjectType(type);
            // Looking at the type must not consume it, and this holds for a failed look as well.
            require(reader.position() == position);
            break;
        }
        case 4:
            result = reader.movePosition(op);
            break;
        case 5: {
            GUID id;
            result = reader.read(id);
            break;
        }
        case 6: {
            double d;
            result = reader.read(d);
            break;
        }
        case 7: {
            std::uint16_t v;
            result = reader.read(v);
            break;
        }
        case 8: {
            // Starts filled, so a failed read that clears or replaces the text is noticed.
            OwnedWideString owned(u"keep");
            result = reader.read(owned);
            if (result != 0)
                require(owned.view() == u"keep");
            break;
        }
        default: {
            std::uint32_t v;
            result = reader.read(v);
            break;
        }
        }
        if (result != 0)
            return;
    }
}

void fuzzOne(std::uint8_t selector, Serializer& reader) {
    static const std::array<std::uint8_t, 4> versions[] = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 1}, {5, 0, 0, 0}};
    // Selector 0x4B, for example, gives index 2, version {1, 0, 0, 1}; its low bits give 11, the
    // primitive reads, and bit 4 is clear, so it reads from memory. Bit 7 plays no part.
    reader.setFormatVersion(versions[(selector >> 5) & 3]);
    switch (selector & 15) {
    case 0:
        return fuzzRecord<LabelProperty>(reader);
    case 1:
        return fuzzRecord<TextProperty>(reader);
    case 2:
        return fuzzRecord<PictureProperty>(reader);
    case 3:
        return fuzzRecord<IllustProperty>(reader);
    case 4:
        return fuzzRecord<DecoProperty>(reader);
    case 5:
        return fuzzRecord<BarcodeProperty>(reader);
    case 6:
        return fuzzRecord<DateTimeValue>(reader);
    case 7:
        return fuzzRecord<DateTimeProperty>(reader);
    case 8:
        return fuzzRecord<ReturnAddress>(reader);
    case 9:
        return fuzzRecord<AddressProperty>(reader);
    case 10:
        return fuzzRecord<KBXString>(reader);
    case 11:
        return fuzzPrimitives(reader);
    case 12:
        return fuzzDeserialize<TextProperty>(reader);
    case 13:
        return fuzzDeserialize<BarcodeProperty>(reader);
    case 14:
        return fuzzDeserialize<AddressProperty>(reader);
    // Reached only by 15, as the mask leaves nothing higher.
    default:
        return fuzzDeserialize<LabelProperty>(reader);
    }
}

template <typename R>
void writeSeed(const std::filesystem::path& folder, const char* name, std::uint8_t selector) {
    // A default-made record in its written form, behind the selector byte that leads the target
    // back to the same reader.
    Bytes bytes = written(R());
    bytes.insert(bytes.begin(), selector);
    kbxfuzz::writeSeed(folder, name, bytes);
}

// Every record kind as it is made, in memory and (bit 4) from a file; the committed seeds add filled ones.
void writeSeeds(const std::filesystem::path& folder) {
    // The value is or-ed into each selector: 16 | 9 is 25, an address read from a file, with
    // version index 0.
    for (const std::uint8_t from : {0, 16}) {
        const std::string suffix = from ? "-file" : "";
        writeSeed<LabelProperty>(folder, ("label" + suffix).c_str(), from | 0);
        writeSeed<TextProperty>(folder, ("text" + suffix).c_str(), from | 1);
        writeSeed<PictureProperty>(folder, ("picture" + suffix).c_str(), from | 2);
        writeSeed<IllustProperty>(folder, ("illust" + suffix).c_str(), from | 3);
        writeSeed<DecoProperty>(folder, ("deco" + suffix).c_str(), from | 4);
        writeSeed<BarcodeProperty>(folder, ("barcode" + suffix).c_str(), from | 5);
        writeSeed<DateTimeValue>(folder, ("datetime-value" + suffix).c_str(), from | 6);
        writeSeed<DateTimeProperty>(folder, ("datetime" + suffix).c_str(), from | 7);
        writeSeed<ReturnAddress>(folder, ("return-address" + suffix).c_str(), from | 8);
        writeSeed<AddressProperty>(folder, ("address" + suffix).c_str(), from | 9);
        writeSeed<KBXString>(folder, ("string" + suffix).c_str(), from | 10);
    }
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    const std::uint8_t* stream = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1);
    if (selector & 16) {
        // An anonymous file in memory, so the file reader gets a real descriptor without touching
        // the disk.
        const int fd = ::memfd_create("serializer-fuzz", 0);
        if (fd < 0)
            return 0;
        // An empty stream needs no write, and a short write skips the run, since the file would
        // not hold the input. Writing leaves the offset at the end, hence the seek back before
        // reading. The reader's scope ends before the descriptor is closed.
        if (length == 0 || ::write(fd, stream, length) == static_cast<ssize_t>(length)) {
            ::lseek(fd, 0, SEEK_SET);
            auto reader = Serializer::fileReader(fd);
            fuzzOne(selector, reader);
        }
        ::close(fd);
        return 0;
    }
    // A copy of exactly the stream's length, so that ASan sees any read past its end.
    Bytes copy(stream, stream + length);
    // The reader works on the copy's memory, so the copy is declared first and outlives it. For an
    // empty stream the pointer may be null, with length 0.
    auto reader = Serializer::memoryReader(copy.data(), length);
    fuzzOne(selector, reader);
    return 0;
}
