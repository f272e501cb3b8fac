// libFuzzer target over the test print command file's text ("stp", and the presets of the same form): the
// input is the file; its header is taken off and the rest read in the ANSI code page, as the page reads
// it, then split into command lines. Checked besides the sanitizers' own findings: every line gives a
// command part without line ends or its separator and a rest without line ends, and no more lines come
// out than the text has line ends.

#include "FuzzSupport.h"

#include "utility/printer/CmdListFunc.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>

namespace {

using kbxfuzz::require;

void writeSeeds(const std::filesystem::path& folder) {
    const std::string file = "STP\n1B40\x0B\x0CPrint init\n0A\x0B\x0CLF\n1D6B02\"4901234567894\"\x0B\x0C"
                             "Barcode\r\n1B6101\x0B\x0C"
                             "Center justified\n";
    kbxfuzz::writeSeed(folder, "commands.stp", kbxfuzz::Bytes(file.begin(), file.end()));
    const std::string legacy = std::string("\x12\x6B\xFFWQTPRESET\n") + "0A\x0B\x0CLF\n";
    kbxfuzz::writeSeed(folder, "legacy.stp", kbxfuzz::Bytes(legacy.begin(), legacy.end()));
}

bool hasLineEnd(const std::u16string& s) {
    return s.find_first_of(u"\r\n") != std::u16string::npos;
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.starts_with("STP\n"))
        bytes.remove_prefix(4);
    else if (bytes.starts_with("\x12\x6B\xFFWQTPRESET\n"))
        bytes.remove_prefix(13);
    else
        return 0;
    const auto text = platform::toUtf16(platform::CP_ACP, bytes);
    if (!text)
        return 0;
    const CmdLinePairs pairs = SplitCmdLines(*text);
    const auto lineEnds = static_cast<std::size_t>(
        std::count_if(text->begin(), text->end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }));
    require(pairs.size() <= lineEnds, "no more lines than line ends");
    for (const auto& [command, rest] : pairs) {
        require(!command.empty() && !hasLineEnd(command) && command.find(u'\x0B') == std::u16string::npos,
                "a command part is one line before its separator");
        require(!hasLineEnd(rest), "the rest of a line is on that line");
    }
    return 0;
}
