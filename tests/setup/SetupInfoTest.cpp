// Setup information files as the setup program reads them: versions, models, hardware ids, interface masks,
// the language monitor, the maker's test, and the search of the package folders.

#include "SetupInfo.h"
#include "InfFile.h"
#include "platform/win32/Win32Error.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string driverInf(const std::string& version, const std::string& property, const std::string& strings,
                      const std::string& maker = "DNL") {
    return "[Version]\nSignature=\"$Windows NT$\"\nDriverVer=12/01/2026," + version + "\n[Manufacturer]\n" +
           maker +
           "=DNL\n[DNL]\n\"DNL A\" = A_SECTION, USB\\VID_FF5A&PID_5760\n\"DNL B\" = B_SECTION\n"
           "[A_SECTION]\nAddProperty=A_PROPS\n[B_SECTION]\nDriverFile=x\n[A_PROPS]\n" +
           property + "\n[Strings]\n" + strings + "\n";
}

TEST(SetupInformation, VersionsModelsInterfacesAndMonitor) {
    kbxtest::TempRoot root;
    constexpr const char* kAll =
        "{A83CE721-9F11-4b4e-B97C-E2C5B13BE324},2,18,,\"Bluetooth,TCP,Serial,Network\"";
    struct Case {
        const char* version;
        const char* property;
        const char* strings;
        DWORD packed;
        DWORD maskA;
        const char16_t* monitor;
        const char16_t* dll;
    } const cases[] = {
        // The worked versions: two digits a part; a three-digit middle part leaves the version unread.
        {"3.0.1.5", kAll, "LanguageMonitor=\"KbxVqLm,libKbxVqLm.so\"", 0x03000105, 15, u"KbxVqLm",
         u"libKbxVqLm.so"},
        {"3.0.1.100", kAll, "", 0x0300010A, 15, u"", u""},
        {"3.100.1.5", kAll, "", 0, 15, u"", u""},
        // A bare comma joins two words; a blank after it stays part of the second word.
        {"1.0.0.0", "{A83CE721-9F11-4b4e-B97C-E2C5B13BE324},2,18,,\"Bluetooth,Serial\"", "", 0x01000000, 5,
         u"", u""},
        {"1.0.0.0", "{A83CE721-9F11-4b4e-B97C-E2C5B13BE324},2,18,,\"Bluetooth, Serial\"", "", 0x01000000, 1,
         u"", u""},
        {"1.0.0.0", "{A83CE721-9F11-4b4e-B97C-E2C5B13BE324},2,18,,\"USB\"", "", 0x01000000, 0, u"", u""},
        // Another property id is no interface property: the model keeps every kind.
        {"1.0.0.0", "{A83CE721-9F11-4b4e-B97C-E2C5B13BE324},3,18,,\"Serial\"", "", 0x01000000, 0xFFFFFFFF,
         u"", u""},
        // Without quotes the comma splits the value: the monitor has no module.
        {"1.0.0.0", kAll, "LANG_MON=KbxVqLm,libKbxVqLm.so", 0x01000000, 15, u"KbxVqLm", u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const fs::path file = root.path() / ("case" + std::to_string(i)) / "d.inf";
        write(file, driverInf(c.version, c.property, c.strings));
        setup::InfInfo info;
        ASSERT_TRUE(setup::SetInfInfo(info, file)) << "row " << i;
        EXPECT_EQ(info.version, c.packed) << "row " << i;
        ASSERT_EQ(info.models, (std::vector<std::u16string>{u"DNL A", u"DNL B"})) << "row " << i;
        EXPECT_EQ(info.interfaceMasks[0], c.maskA) << "row " << i;
        EXPECT_EQ(info.interfaceMasks[1], 0xFFFFFFFFu) << "row " << i; // no property at all
        // The model without a hardware id is listed, but has no hardware-id entry.
        EXPECT_EQ(info.modelHardwareIds, (std::vector<std::u16string>{u"DNL A\tUSB\\VID_FF5A&PID_5760"}))
            << "row " << i;
        EXPECT_EQ(info.languageMonitor, c.monitor) << "row " << i;
        EXPECT_EQ(info.monitorDll, c.dll) << "row " << i;
    }
}

TEST(SetupInformation, ParserSyntaxAndEncodings) {
    // Comments, continuation lines, quotes with "" inside, %name% and %%, sections and keys without case, and
    // the same file as UTF-16LE.
    const std::string text = "; comment\n[version]\nDriverVer = 01/01/2026, \\\n 2.3.4.5 ; trailing\n"
                             "[MANUFACTURER]\n%Maker%=DNL\n[dnl]\n\"%Maker% 100%% \"\"Q\"\"\" = s\n"
                             "[strings]\nmaker = \"DNL\"\n";
    std::u16string wide = u"\uFEFF";
    for (char c : text)
        wide += char16_t(c);
    std::string utf16;
    for (char16_t c : wide) {
        utf16 += char(c & 0xFF);
        utf16 += char(c >> 8);
    }
    for (const std::string& bytes : {text, utf16}) {
        setup::InfFile file;
        ASSERT_EQ(setup::InfFile::parse(bytes, file), ERROR_SUCCESS);
        const auto* version = file.section(u"VERSION");
        ASSERT_TRUE(version && version->size() == 1);
        ASSERT_NE((*version)[0].field(2), nullptr);
        EXPECT_EQ(*(*version)[0].field(2), u"2.3.4.5");
        const auto* models = file.section(u"DNL");
        ASSERT_TRUE(models && models->size() == 1);
        EXPECT_EQ((*models)[0].key, u"DNL 100% \"Q\"");
        EXPECT_EQ(*file.section(u"Manufacturer")->front().field(0), u"DNL");
    }
    setup::InfFile file;
    EXPECT_EQ(setup::InfFile::parse(std::string("[a]\nk=v\0x", 9), file), ERROR_INVALID_DATA);
}

// Hostile files within the size limit: references to one long string, which made gigabytes of a 4 MiB file,
// end with an error; a file of many sections and many strings, aimed at look-ups that scan every name
// before, reads in time linear in its size.
TEST(SetupInformation, HostileFilesWithinTheSizeLimit) {
    std::string amplified = "[Strings]\nbig=\"" + std::string(std::size_t(1) << 20, 'x') + "\"\n[a]\nk=";
    while (amplified.size() + 6 < setup::InfFile::kMaxFileSize)
        amplified += "%big%,";
    amplified += "\n";
    setup::InfFile file;
    EXPECT_EQ(setup::InfFile::parse(amplified, file), ERROR_INVALID_DATA);
    EXPECT_EQ(file.section(u"Strings"), nullptr) << "nothing is kept of a refused file";

    // Within the limit a substitution that adds much is read whole.
    const std::string fair =
        "[Strings]\nbig=\"" + std::string(std::size_t(1) << 20, 'y') + "\"\n[a]\nk=%big%,%big%\n";
    ASSERT_EQ(setup::InfFile::parse(fair, file), ERROR_SUCCESS);
    ASSERT_NE(file.section(u"A"), nullptr);
    EXPECT_EQ(file.section(u"A")->front().field(2)->size(), std::size_t(1) << 20);

    constexpr int kNames = 110000;
    std::string many;
    for (int i = 0; i < kNames; ++i)
        many += "[S" + std::to_string(i) + "]\nk=%n" + std::to_string(i) + "%\n";
    many += "[Strings]\n";
    for (int i = 0; i < kNames; ++i)
        many += "n" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    ASSERT_LT(many.size(), setup::InfFile::kMaxFileSize);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(setup::InfFile::parse(many, file), ERROR_SUCCESS);
    const auto* last = file.section(u"s109999");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last->front().field(1), u"v109999");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "a guard against a hang";
}

TEST(SetupInformation, TheMakersFileAndTheFolderSearch) {
    kbxtest::TempRoot root;
    const fs::path program = root.path() / "program";
    setup::SetSetupProgramFolder(program);
    const std::string all = "{A83CE721-9F11-4b4e-B97C-E2C5B13BE324},2,18,,\"TCP\"";
    // Deeper than the search goes, in an excluded folder, another maker's: none is found.
    write(program / "a" / "b" / "c" / "d" / "e" / "deep.inf", driverInf("1.0.0.0", all, ""));
    write(program / "amd64" / "arch.inf", driverInf("1.0.0.0", all, ""));
    write(program / "b" / "lower.inf", driverInf("1.0.0.0", all, "", "dnl"));
    EXPECT_EQ(setup::GetInfPath({}, 0), fs::path());
    // Four levels below the program folder it is found, and the full company name counts as the maker's.
    write(program / "a" / "b" / "c" / "d" / "found.inf", driverInf("1.0.0.0", all, "", "DORNEL INC"));
    EXPECT_EQ(setup::GetInfPath({}, 0), program / "a" / "b" / "c" / "d" / "found.inf");
    // A folder holding a setup information file is searched for its files only.
    write(program / "top.inf", "[Version]\nSignature=x\n");
    EXPECT_EQ(setup::GetInfPath({}, 0), fs::path());
    fs::remove(program / "top.inf");

    // The maker's test of the system copies: initials exactly, or the company name beginning with "D".
    struct Case {
        const char* maker;
        bool makers;
    } const cases[] = {
        {"DNL", true}, {"dnl", false}, {"DORNEL INC.", true}, {"Dornel Inc", true}, {"Other", false}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const fs::path file = setup::SystemInfFolder() / "oem9.inf";
        write(file, driverInf("1.0.0.0", all, "", cases[i].maker));
        EXPECT_EQ(setup::bCompInfFileName("oem9.inf", u"DNL A"), cases[i].makers) << "row " << i;
        EXPECT_FALSE(setup::bCompInfFileName("oem9.inf", u"DNL C")) << "row " << i;
    }
    setup::SetSetupProgramFolder({});
}

} // namespace
