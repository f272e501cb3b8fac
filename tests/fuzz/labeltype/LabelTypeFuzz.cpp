// libFuzzer target over label-type packages (".kxd"): the first input byte picks what the rest is:
// 0 LabelData.bin, 1 LabelName.txt (the second byte picks the language), 2 the whole package. Checked besides
// the sanitizers' own findings:
// - a record that does not load leaves the current data as it was;
// - a package that does not load, and every package once closed, leaves nothing in the work folder.

#include "FuzzSupport.h"
#include "ModelSupport.h"

#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelTypeList.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::native;
using kbxfuzz::require;
using kbxfuzz::workFolderEntries;

// Member inputs use this fixed folder as the type's work folder, so no package has to be unpacked
// before a loader can run.
constexpr char16_t kMemberFolder[] = u"C:\\fuzz\\type";
constexpr char16_t kPackageName[] = u"12345.kxd";
constexpr char16_t kPackageCopy[] = u"C:\\fuzz\\12345.kxd";

fs::path settingsFolder() {
    std::u16string folder;
    require(getAppDataFolder(folder), "no settings folder");
    return native(folder);
}

void fuzzMember(const Bytes& content, const char16_t* member, std::uint8_t language) {
    KBXLabelType type;
    type.workFolder = kMemberFolder;
    kbxfuzz::writeFile(native(kMemberFolder) / "KXD_Contents" / platform::utf16ToUtf8(member), content);
    // The string_view makes this compare characters; two plain pointers would compare addresses.
    if (member == std::u16string_view(u"LabelName.txt")) {
        if (type.loadLabelName(language) == 0)
            require(type.displayTextMm.get() && type.displayTextInch.get(), "names without display texts");
        return;
    }
    // Recognisable values, set before the copy is taken, so a failed load that clears or half
    // fills the record shows up as a difference.
    type.currentData.number = 77;
    type.currentData.devices.resize(1);
    const LabelTypeData before = type.currentData;
    if (type.loadLabelData(member) != 0)
        require(type.currentData == before, "a record that does not load changed the current data");
    else
        require(type.currentData.devices.size() == type.currentData.deviceCount, "devices miscounted");
}

// The same bytes go to two places: the settings folder, where loadKXDFile is given only the
// package name, and a full path for checkLabelTypePackage. Listings are compared with the first
// one rather than with an empty folder, so entries that were already there do not count.
void fuzzPackage(const Bytes& content) {
    const std::vector<fs::path> before = workFolderEntries();
    kbxfuzz::writeFile(settingsFolder() / "PaperType" / platform::utf16ToUtf8(kPackageName), content);
    kbxfuzz::writeFile(native(kPackageCopy), content);
    checkLabelTypePackage(kPackageCopy);
    require(workFolderEntries() == before, "a package check left files in the work folder");
    {
        // The block ends the object's life before the last listing, so that listing also covers
        // what its destructor does.
        KBXLabelType type;
        if (type.loadKXDFile(kPackageName) == 0)
            require(type.dataEntries.size() == 2, "a package loaded without its two records");
        // Runs after a failed load too, so closing must cope with a type that did not load.
        type.closeKXDFile();
    }
    require(workFolderEntries() == before, "a package left files in the work folder");
}

void writeSeeds(const fs::path& folder) {
    // The manager is asked for first; && keeps findLabelType from running without it.
    require(AppSettingManager::GetInstance() && findLabelType(40001),
            "the delivered label types are missing");
    const fs::path contents = native(findLabelType(40001)->workFolder) / "KXD_Contents";
    const auto seed = [&](const char* name, std::uint8_t pick, Bytes bytes) {
        bytes.insert(bytes.begin(), pick);
        kbxfuzz::writeSeed(folder, name, bytes);
    };
    seed("label-data", 0, kbxfuzz::readFile(contents / "LabelData.bin"));
    Bytes names = kbxfuzz::readFile(contents / "LabelName.txt");
    // With the pick in front the seed starts 1, 2: the target takes 1 % 3 as the names case and 2
    // % 13 as the language.
    names.insert(names.begin(), 2); // the language
    seed("label-name", 1, names);
    seed("package", 2, kbxfuzz::readFile(settingsFolder() / "PaperType" / "40001.kxd"));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds,
                    [] { require(AppSettingManager::GetInstance() != nullptr, "no settings manager"); })

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // A one-byte input leaves this empty, which cases 0 and 2 pass on as an empty file.
    const Bytes rest(data + 1, data + size);
    switch (data[0] % 3) {
    case 0:
        fuzzMember(rest, u"LabelData.bin", 0);
        break;
    case 1:
        // The language byte must exist before it is read. The remainder keeps it in 0 to 12, so 15
        // picks language 2.
        if (!rest.empty())
            fuzzMember(Bytes(rest.begin() + 1, rest.end()), u"LabelName.txt", rest[0] % 13);
        break;
    default:
        fuzzPackage(rest);
        break;
    }
    return 0;
}
