// libFuzzer target over the setup information reader (setup/InfFile). Checked besides the sanitizers' own
// findings: a file within the size limit never grows past the substitution limit, and every section listed
// by a key of the file is found again by that key in any case.

#include "FuzzSupport.h"

#include "setup/InfFile.h"

#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

namespace {

using kbxfuzz::require;

void writeSeeds(const std::filesystem::path& folder) {
    const std::string inf =
        "; the driver's setup information\n[Version]\nSignature=\"$Windows NT$\"\n"
        "Provider=%Maker%\nDriverVer=01/01/2026,1.0.0.0\n[Manufacturer]\n%Maker%=DNL,NTamd64\n"
        "[DNL.NTamd64]\n\"%Model% \"\"Q\"\"\" = Install, USB\\VID_FF5A&PID_5760\n"
        "[Install]\nCopyFiles=Files, \\\n More\n[Strings]\nMaker=\"DNL\"\nModel=\"KBX 576\"\n";
    kbxfuzz::writeSeed(folder, "driver.inf", kbxfuzz::Bytes(inf.begin(), inf.end()));
    std::string wide = "\xFF\xFE";
    for (char c : std::string("[Strings]\nA=\"x\"\n[S]\nk=%A%,%%,%B%\n")) {
        wide += c;
        wide += '\0';
    }
    kbxfuzz::writeSeed(folder, "wide.inf", kbxfuzz::Bytes(wide.begin(), wide.end()));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    setup::InfFile file;
    if (setup::InfFile::parse(bytes, file) != ERROR_SUCCESS)
        return 0;
    const auto* manufacturer = file.section(u"Manufacturer");
    if (!manufacturer)
        return 0;
    std::size_t total = 0;
    for (const setup::InfLine& line : *manufacturer) {
        for (std::size_t n = 0; const std::u16string* f = line.field(n); ++n) {
            total += f->size();
            const auto* named = file.section(*f);
            if (named)
                require(file.section(platform::foldCase(*f)) == named,
                        "a section is found by its name in any case");
        }
    }
    require(total <= size + setup::InfFile::kMaxSubstitutedSize, "the substitutions stay within their limit");
    return 0;
}
