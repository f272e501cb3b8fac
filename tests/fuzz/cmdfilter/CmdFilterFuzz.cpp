// libFuzzer target over the language monitor's real-time command filter: the first byte splits the input
// into two blocks of one job. Checked besides the sanitizers' own findings: the job comes out the same
// whether it arrives in one block or two (the match state carries over), and the filter changes bytes in
// place, never the length.

#include "FuzzSupport.h"

#include "driver/langmon/RealCmdFilter.h"

#include <algorithm>

namespace {

using kbxfuzz::require;

void writeSeeds(const std::filesystem::path& folder) {
    // The reset, clear and drawer pulse sequences between text.
    const kbxfuzz::Bytes seed = {3,    'a',  0x10, 0x14, 0x01, 0x00, 0x01, 'b',  0x10, 0x14,
                                 0x08, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08, 'c'};
    kbxfuzz::writeSeed(folder, "sequences.bin", seed);
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const kbxfuzz::Bytes job(data + 1, data + size);
    const std::size_t cut = std::min<std::size_t>(data[0], job.size());
    kbxfuzz::Bytes whole = job, split = job;
    std::uint8_t state = 0;
    CheckRealCmd(state, whole.data(), static_cast<DWORD>(whole.size()));
    const std::uint8_t wholeState = state;
    state = 0;
    CheckRealCmd(state, split.data(), static_cast<DWORD>(cut));
    CheckRealCmd(state, split.data() + cut, static_cast<DWORD>(split.size() - cut));
    require(split == whole, "a job filters alike in one block or two");
    require(state == wholeState, "the state after the job does not depend on its blocks");
    return 0;
}
