/*
 * Finds one named section in an ELF file by parsing the headers directly, so the file is never
 * loaded or executed. The path runs from the file header to the section header table, then to the
 * section name strings, and last to the record's bytes. Each read goes through readRange(), whose
 * empty result ends the search or fails a later size check.
 */
#include "VersionSection.h"

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Reads bytes [offset, offset + size) of a file; empty when they are not all there.
std::vector<char> readRange(std::ifstream& in, std::uint64_t fileSize, std::uint64_t offset,
                            std::uint64_t size) {
    // Subtracting instead of adding offset and size avoids wraparound on huge values from the
    // file. With fileSize 100, offset 90 and size 20, 20 > 10 is refused. The 64 MiB cap bounds
    // the allocation.
    if (offset > fileSize || size > fileSize - offset || size > (64u << 20))
        return {};
    std::vector<char> b(static_cast<std::size_t>(size));
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(b.data(), static_cast<std::streamsize>(size)))
        return {};
    return b;
}

// Assembles the value byte by byte, lowest first, whatever the host's byte order: 34 12 gives
// 0x1234. The caller must ensure that sizeof(T) bytes exist at that position.
template <class T> T le(const std::vector<char>& b, std::size_t at) {
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(b[at + i])) << (8 * i));
    return v;
}

// The ".kbx_version" section of a 64-bit little-endian ELF file, every offset checked against the file.
} // namespace

std::optional<KbxFileVersionRecord> readFileVersionSection(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uint64_t fileSize = fs::file_size(file, ec);
    if (!in || ec)
        return std::nullopt;
    const std::vector<char> eh = readRange(in, fileSize, 0, 64);
    if (eh.size() != 64 ||
        std::memcmp(eh.data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        eh[4] != 2 || eh[5] != 1)
        return std::nullopt;
    const auto shoff = le<std::uint64_t>(eh, 0x28);
    const auto shentsize = le<std::uint16_t>(eh, 0x3A);
    const auto shnum = le<std::uint16_t>(eh, 0x3C);
    const auto shstrndx = le<std::uint16_t>(eh, 0x3E);
    // Entries of at least 64 bytes keep the field reads in section() inside the table, and the
    // index test also rules out a count of zero.
    if (shentsize < 64 || shstrndx >= shnum)
        return std::nullopt;
    const std::vector<char> sh = readRange(in, fileSize, shoff, std::uint64_t{shentsize} * shnum);
    if (sh.empty())
        return std::nullopt;
    auto section = [&](std::size_t i, std::uint64_t& offset, std::uint64_t& size, std::uint32_t& name) {
        const std::size_t at = i * shentsize;
        name = le<std::uint32_t>(sh, at);
        offset = le<std::uint64_t>(sh, at + 0x18);
        size = le<std::uint64_t>(sh, at + 0x20);
    };
    std::uint64_t strOff = 0, strSize = 0;
    std::uint32_t unused = 0;
    section(shstrndx, strOff, strSize, unused);
    const std::vector<char> names = readRange(in, fileSize, strOff, strSize);
    constexpr std::string_view kName = ".kbx_version";
    for (std::size_t i = 0; i < shnum; ++i) {
        std::uint64_t off = 0, size = 0;
        std::uint32_t name = 0;
        section(i, off, size, name);
        // A match needs 13 bytes left, 12 for the name and one for its terminating zero, which
        // rejects longer names that merely start the same.
        if (name >= names.size() || names.size() - name <= kName.size() ||
            std::string_view(names.data() + name, kName.size()) != kName || names[name + kName.size()] != 0)
            continue;
        const std::vector<char> data = readRange(in, fileSize, off, sizeof(KbxFileVersionRecord));
        // The first section of that name decides; a bad record ends the search.
        if (data.size() != sizeof(KbxFileVersionRecord) || std::memcmp(data.data(), "KBXV", 4) != 0)
            return std::nullopt;
        KbxFileVersionRecord r{};
        std::memcpy(r.magic, data.data(), 4);
        // The parts lie at byte offsets 4, 6, 8 and 10.
        for (std::size_t p = 0; p < 4; ++p)
            r.parts[p] = le<std::uint16_t>(data, 4 + 2 * p);
        return r;
    }
    return std::nullopt;
}

} // namespace platform
