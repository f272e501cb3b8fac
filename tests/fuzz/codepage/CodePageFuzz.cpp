// libFuzzer target over the code page editor's file readers: the first byte picks the reader (page or font
// data file, project file with its page folder, BMP image), the rest is the file. Checked besides the
// sanitizers' own findings: a page file reads back to its own bytes, and a project never gives more than 60
// pages, each with its own number from 1 to 999.

#include "FuzzSupport.h"

#include "utility/printer/CodePageListFunc.h"
#include "utility/printer/UtlLog.h"

#include "platform/codepage/CodePage.h"

#include <QGuiApplication>

#include <algorithm>
#include <set>

namespace {

using kbxfuzz::require;

std::u16string u16(const std::filesystem::path& p) {
    return platform::utf8ToUtf16(p.string());
}

void writeSeeds(const std::filesystem::path& folder) {
    CodePageEntry e;
    e.pageNo = 255;
    e.setDispName(u"No Name");
    e.image[0] = 0x81;
    kbxfuzz::Bytes page{0};
    const auto file = EncodeCodePageFile(e);
    page.insert(page.end(), file.begin(), file.end());
    kbxfuzz::writeSeed(folder, "page.bin", page);
    kbxfuzz::writeSeed(folder, "font.bin", kbxfuzz::Bytes(1 + 200, 0x5A));
    const std::string project =
        std::string(1, '\x01') + "SCP\n[File1]\nName=CP_001.bin\n[File2]\nName=CP_7.bin\n";
    kbxfuzz::writeSeed(folder, "project.scp", kbxfuzz::Bytes(project.begin(), project.end()));
}

void prepare() {
    static int argc = 1;
    static char name[] = "fuzz_codepage";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: destroyed among the exit handlers, it outlives what it needs.
    new QGuiApplication(argc, argv);
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds, prepare)

// The readers' log lines name the utility's printer; this program stands where the utility would.
const char16_t* LogPrefix() {
    return u"fuzz";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::filesystem::path folder = kbxfuzz::root() / "in";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder / "p.cpFiles", ec);
    CCodePageListFunc func;
    func.workFolder = u16(folder / "work") + u"/";
    switch (data[0] % 3) {
    case 0: {
        kbxfuzz::writeFile(folder / "page.bin", data + 1, size - 1);
        CodePageEntry e;
        if (func.Read_CodePageBIN(u16(folder / "page.bin"), e) == 0 && size - 1 == kCodePageFileSize) {
            const auto back = EncodeCodePageFile(e);
            require(std::equal(back.begin(), back.end(), data + 1),
                    "a page file does not read back to its bytes");
        }
        break;
    }
    case 1: {
        CodePageEntry e;
        e.pageNo = 255;
        kbxfuzz::writeFile(folder / "p.cpFiles" / "CP_001.bin", EncodeCodePageFile(e));
        kbxfuzz::writeFile(folder / "p.cpFiles" / "CP_7.bin", EncodeCodePageFile(e));
        kbxfuzz::writeFile(folder / "p.scp", data + 1, size - 1);
        func.Read_Proj(u16(folder / "p.scp"));
        require(func.list.size() <= static_cast<std::size_t>(kCodePageMax), "more than 60 pages");
        std::set<std::uint32_t> numbers;
        for (const CodePageEntry& page : func.list) {
            require(page.registNo >= 1 && page.registNo <= 999, "a number out of range");
            require(numbers.insert(page.registNo).second, "a number twice");
        }
        break;
    }
    default: {
        kbxfuzz::writeFile(folder / "page.bmp", data + 1, size - 1);
        std::vector<std::uint8_t> image(kCodePageImageSize, 0);
        func.Read_CodePageBMP(u16(folder / "page.bmp"), image.data());
        break;
    }
    }
    return 0;
}
