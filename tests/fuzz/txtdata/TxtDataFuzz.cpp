// libFuzzer target over the TXT data file readers, for import and for File Print, on the file's text as the
// readers decode it (the first input byte: bit 0 set, UTF-8 chosen rather than detected). Checked besides
// the sanitizers' own findings:
// - no record holds a line end, and there are no more fields than lines;
// - every File Print block is a piece of the text.

#include "FuzzSupport.h"

#include "Models/core/Database/KbxCsvParserWriter.h"

#include <algorithm>
#include <string>

namespace {

using kbxfuzz::require;

void writeSeeds(const std::filesystem::path& folder) {
    const char* seeds[][2] = {
        {"break.txt", "\x00"
                      "a\r\nb\r\n\r\nc\r\nd"},
        {"fixed.txt", "\x00[fixed=3]\r\na\r\nb\r\nc\r\nd\r\n\r\nf\r\n"},
        {"off.txt", "\x00[break=0]\na\n\n[fixed=2]\nb"},
        {"runs.txt", "\x01\xEF\xBB\xBF[break=2]\ra\r\r\rb\r\r\r\r\r[fixed=1x]\nc"},
    };
    for (const auto& seed : seeds) {
        // Each seed starts with its selector byte, which may be zero.
        const std::string bytes(seed[1], 1 + std::char_traits<char>::length(seed[1] + 1));
        kbxfuzz::writeSeed(folder, seed[0], kbxfuzz::Bytes(bytes.begin(), bytes.end()));
    }
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::uint32_t word = (data[0] & 1) ? 1 : 0;
    std::u16string text;
    if (decodeTextFile(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), word, text) !=
        TextDecoding::Ok)
        return 0;
    const CsvRecords records = parseTxtRecords(text);
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n') +
                                                       std::count(text.begin(), text.end(), u'\r')) +
                              1;
    std::size_t fields = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        fields += records.fieldCount(r);
        for (std::size_t f = 0; f < records.fieldCount(r); ++f) {
            const std::u16string_view field = records.field(r, f);
            require(field.find_first_of(u"\r\n") == std::u16string_view::npos, "a field holds a line end");
        }
    }
    require(fields <= lines, "more fields than lines");
    for (const std::u16string& block : parseTxtBlocks(text))
        require(text.find(block) != std::u16string::npos, "a block is no piece of the text");
    return 0;
}
