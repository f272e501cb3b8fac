// libFuzzer target over the memory switch file reader: the first byte picks the mode and the data size, the
// rest is the file. Checked besides the sanitizers' own findings: data read from a file writes back to the
// same file (up to its closing byte, which the reader does not look at).

#include "FuzzSupport.h"

#include "utility/printer/MemorySwitchFile.h"

namespace {

using kbxfuzz::require;

constexpr std::uint8_t kModel = 0x5A;

void writeSeeds(const std::filesystem::path& folder) {
    for (int mode : {0, 1}) {
        const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const std::string file = MemorySwitchFileBytes(kModel, mode, data, sizeof data);
        kbxfuzz::Bytes seed{static_cast<std::uint8_t>(mode << 7 | sizeof data)};
        seed.insert(seed.end(), file.begin(), file.end());
        kbxfuzz::writeSeed(folder, mode ? "display.smsd" : "printer.sms", seed);
    }
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int mode = data[0] >> 7;
    const std::size_t length = data[0] & 0x7F;
    const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::uint8_t> values;
    if (MemorySwitchFileData(file, kModel, mode, length, values) != 0)
        return 0;
    require(values.size() == length, "the data has the size asked for");
    const std::string back = MemorySwitchFileBytes(kModel, mode, values.data(), values.size());
    require(back.size() == file.size() && back.compare(0, back.size() - 1, file, 0, file.size() - 1) == 0,
            "a file read writes back to itself");
    return 0;
}
