// libFuzzer target over the reader of the suite's version record (platform/module VersionSection), which the
// support archive, the Utility page and the utility's title read from files: the input is the file. Checked
// besides the sanitizers' own findings: a record found is one the file holds ("KBXV" and its four parts).

#include "FuzzSupport.h"

#include "platform/module/VersionSection.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

using kbxfuzz::require;

void writeSeeds(const std::filesystem::path& folder) {
    // This program carries no record of its own; a module of the build does, and any ELF file is a start.
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    kbxfuzz::Bytes elf = n > 0 ? kbxfuzz::readFile(self) : kbxfuzz::Bytes{};
    if (elf.size() > 4096)
        elf.resize(4096);
    kbxfuzz::writeSeed(folder, "elf-head.bin", elf);
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = kbxfuzz::root() / "module.so";
    kbxfuzz::writeFile(file, data, size);
    const auto record = platform::readFileVersionSection(file);
    if (!record)
        return 0;
    std::uint8_t bytes[12] = {'K', 'B', 'X', 'V'};
    for (int i = 0; i < 4; ++i) {
        bytes[4 + 2 * i] = static_cast<std::uint8_t>(record->parts[i]);
        bytes[5 + 2 * i] = static_cast<std::uint8_t>(record->parts[i] >> 8);
    }
    require(std::search(data, data + size, bytes, bytes + sizeof bytes) != data + size,
            "the record read is in the file");
    return 0;
}
