// libFuzzer target over the NV image project reader (the work file and the "snv" project files): the first
// byte picks the mode, the rest is the file. Checked besides the sanitizers' own findings: at most the
// list's 20 images are read, whatever the file holds, and a list read writes and reads back the same.

#include "FuzzSupport.h"

#include "utility/printer/NVImageProjectFile.h"

namespace {

using kbxfuzz::require;

void writeSeeds(const std::filesystem::path& folder) {
    std::vector<NVImageItem> items(2);
    items[0].KeyNumber = 0x3130;
    items[0].KeyName = u"NV_001";
    items[0].FullFilePath = u"C:\\Work\\NV_001.bmp";
    items[1].KeyNumber = 0x3230;
    items[1].KeyName = u"NV_002";
    items[1].Dither = 1;
    for (int mode : {kNvProjectFile, kNvWorkFile}) {
        kbxfuzz::Bytes seed{static_cast<std::uint8_t>(mode)};
        const auto file = NVImageProjectFileBytes(items, mode, u"NV_002", 3);
        seed.insert(seed.end(), file.begin(), file.end());
        kbxfuzz::writeSeed(folder, mode == kNvWorkFile ? "Setup.bin" : "project.snv", seed);
    }
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

// The readers' log lines name the utility's printer; this program stands where the utility would.
const char16_t* LogPrefix() {
    return u"fuzz";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int mode = data[0] & 1 ? kNvWorkFile : kNvProjectFile;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    std::vector<NVImageItem> list;
    std::u16string select;
    NvListCounters counters;
    if (ParseNVImageProjectFile(mode, bytes, list, select, counters) != 0)
        return 0;
    require(list.size() <= std::size_t(kNvImageLimit), "at most 20 images are read");
    std::vector<NVImageItem> again;
    std::u16string selectAgain;
    NvListCounters ignored;
    require(ParseNVImageProjectFile(mode, NVImageProjectFileBytes(list, mode, select, counters.nameCounter),
                                    again, selectAgain, ignored) == 0,
            "a list read is written as a file that reads");
    require(again.size() == list.size(), "a list written reads back as long");
    for (std::size_t i = 0; i < list.size(); ++i)
        require(again[i].ImageWidth == list[i].ImageWidth && again[i].Dither == list[i].Dither,
                "a list written reads back its numbers");
    return 0;
}
