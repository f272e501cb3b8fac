// libFuzzer target over the settings files of the label design application: the preference files, the three
// recent lists, the return addresses and a restore file. The first input byte picks the file, the rest is
// its content. Checked besides the sanitizers' own findings:
// - what loads saves, and the saved file loads and saves as the same bytes;
// - a list file that does not load leaves the list as it was (all records or none);
// - a restore file that does not load changes no setting.

#include "FuzzSupport.h"

#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "platform/paths/KnownFolders.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using kbxfuzz::Bytes;
using kbxfuzz::require;
using Manager = AppSettingManager;

struct SettingsFile {
    const char16_t* relativePath;
    std::uint32_t (Manager::*load)();
    std::uint32_t (Manager::*save)();
    bool allOrNone;
};

const SettingsFile kFiles[] = {
    {u"Default\\KXCApplPref.kxdf", &Manager::loadAppSetting, &Manager::saveAppSetting, false},
    {u"Default\\KXCObjectPref.kxdf", &Manager::loadObjectPref, &Manager::saveObjectPref, false},
    {u"Database\\KXCReturnAddress.kxra", &Manager::loadReturnAddress, &Manager::saveReturnAddress, true},
    {u"Recent\\KXCRecentLabel.kxps", &Manager::loadRecentLabel, &Manager::saveRecentLabel, true},
    {u"Recent\\KXCRecentFormat.kxps", &Manager::loadRecentTemplate, &Manager::saveRecentTemplate, true},
    {u"Recent\\KXCRecentType.kxps", &Manager::loadRecentLabelType, &Manager::saveRecentLabelType, true},
};
constexpr std::size_t kRestore = std::size(kFiles);
constexpr char16_t kRestorePath[] = u"C:\\fuzz\\restore.kxdf";

fs::path fileOf(const SettingsFile& file) {
    std::u16string folder;
    require(getAppDataFolder(folder), "no settings folder");
    return platform::toNativePath(folder + u'\\' + file.relativePath);
}

Bytes saved(Manager& manager, const SettingsFile& file) {
    require((manager.*file.save)() == 0, "a settings file does not save");
    return kbxfuzz::readFile(fileOf(file));
}

Manager& manager() {
    Manager* m = Manager::GetInstance();
    require(m != nullptr, "no settings manager");
    return *m;
}

void writeSeeds(const fs::path& folder) {
    Manager& m = manager();
    ReturnAddress address;
    address.name.assign(u"Home");
    address.text.setText(u"1 Main Street\r\nSpringfield \u00e9");
    m.returnAddresses = {address, ReturnAddress()};
    RecentLabel recent;
    recent.setKey(u"C:\\Labels\\a.kx");
    recent.setText(1, u"a.kx");
    const std::uint8_t thumbnail[6] = {1, 2, 3, 4, 5, 6};
    recent.setData(thumbnail, 6, 3, 2, 1);
    m.recentLabels = {recent};
    m.recentTemplates = {RecentFormat()};
    m.recentLabelTypes = {RecentType()};
    KBXNavigationToolbar navigation;
    navigation.name.assign(u"Labels");
    m.userSettings.navigation = {navigation};
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        Bytes bytes = saved(m, kFiles[i]);
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(i));
        kbxfuzz::writeSeed(folder, "file-" + std::to_string(i), bytes);
    }
    Bytes restore = saved(m, kFiles[0]);
    restore.insert(restore.begin(), static_cast<std::uint8_t>(kRestore));
    kbxfuzz::writeSeed(folder, "restore", restore);
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds, [] { manager(); })

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Manager& m = manager();
    const std::size_t pick = data[0] % (std::size(kFiles) + 1);
    if (pick == kRestore) {
        const Bytes before = saved(m, kFiles[0]);
        kbxfuzz::writeFile(platform::toNativePath(kRestorePath), data + 1, size - 1);
        if (m.loadAppSettingForRestore(kRestorePath) != 0)
            require(saved(m, kFiles[0]) == before, "a restore file that does not load changed a setting");
        return 0;
    }
    const SettingsFile& file = kFiles[pick];
    const Bytes before = file.allOrNone ? saved(m, file) : Bytes();
    kbxfuzz::writeFile(fileOf(file), data + 1, size - 1);
    if ((m.*file.load)() != 0) {
        if (file.allOrNone)
            require(saved(m, file) == before, "a list file that does not load changed the list");
        return 0;
    }
    const Bytes first = saved(m, file);
    require((m.*file.load)() == 0, "a saved settings file does not load");
    require(saved(m, file) == first, "a saved settings file loads as another");
    return 0;
}
