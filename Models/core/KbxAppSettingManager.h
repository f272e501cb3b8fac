#pragma once
// AppSettingManager: the process-wide owner of what the label design application keeps per user between runs:
// the user data folders and their first filling from the delivered data, the label-type, frame and clip-art
// lists, the template lists, the default databases, the return addresses, the recent lists, the settings
// blocks and the default property records of every object kind. Made on first use; its files are written
// when it is destroyed at application exit.

#include "Models/Common/ReplaceWideString.h"
#include "Models/core/Application/KbxNavigationToolbar.h"
#include "Models/core/Application/KbxRecent.h"
#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/KbxTemplateList.h"
#include "Models/core/Label/KbxLabelModelServices.h"
#include "Models/core/Label/KbxProperty.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KBXLabelType;

// The user's application settings (only some are stored; see the preference file).
struct AppUserSettings {
    OwnedWideString text;
    std::int16_t printDensity = 0; // not stored
    std::int16_t printMargin = 0;
    std::int16_t printPages = 1;               // not stored
    std::int32_t manufacturingCountry = 65535; // 65535: not chosen
    std::int16_t paperFeedCut = 0;             // not stored
    std::int16_t zoomLevel = 100;
    std::int32_t value = 1;
    std::vector<KBXNavigationToolbar> navigation;
    std::uint8_t shrinkWarningMessage = 0;
    std::uint8_t shrinkWarningSound = 0;
    std::uint8_t reservedFlag = 0;
    std::uint8_t postnet5Warning = 0;
    std::uint8_t allowPostnet5 = 0;
};

// The second block of application settings.
struct AppFactorySettings {
    OwnedWideString text;
    std::int16_t valueA = 0;
    std::int32_t valueB = 65535;
    std::int16_t valueC = 100;
    std::int32_t valueD = 1;
    std::vector<KBXNavigationToolbar> navigation;
    std::array<std::uint8_t, 5> flags{};
    std::uint8_t websiteMessage = 0; // the user asked not to be offered the web site again
    std::uint8_t flag7 = 0;
    std::int32_t displayUnit = 1; // 0 by language, 1 millimetres, 2 inches
};

// The default property records of the eight kinds.
struct ObjectDefaults {
    std::unique_ptr<TextProperty> text;
    std::unique_ptr<PictureProperty> picture;
    std::unique_ptr<IllustProperty> illust;
    std::unique_ptr<BarcodeProperty> barcode;
    std::unique_ptr<DecoProperty> deco;
    std::unique_ptr<DateTimeProperty> dateTime;
    std::unique_ptr<AddressProperty> address;
    std::unique_ptr<LabelProperty> label;

    // Every record new, with the built-in defaults of its kind (null where memory runs out).
    void resetToBuiltIn();
};

class AppSettingManager {
public:
    // Launch states.
    static constexpr std::int32_t kFirstLaunch = 0;
    static constexpr std::int32_t kNewVersion = 1;
    static constexpr std::int32_t kSameVersion = 2;

    // The instance, made (with the whole start-up) when there is none; null when memory runs out, and while
    // the start-up itself runs (nothing made during it takes defaults that are still being read).
    static AppSettingManager* GetInstance();
    static AppSettingManager* getInstance() { return GetInstance(); }
    // The instance when it exists; never makes one.
    static AppSettingManager* existingInstance();
    // A program with settings of its own (the label rendering service): the instance gets the built-in
    // defaults only, then fill completes it; nothing is read from the design application's folders, and
    // nothing is saved when it is destroyed. False when an instance exists or memory runs out.
    using OwnFill = void (*)(AppSettingManager& settings);
    static bool CreateOwnInstance(OwnFill fill);
    // At application exit: writes the files and frees the instance.
    static void DestroyInstance();
    // What new labels and objects copy: this manager's user defaults.
    const UserDefaultPropertySource* userDefaultSource() const { return &defaultsSource_; }

    AppSettingManager(const AppSettingManager&) = delete;
    AppSettingManager& operator=(const AppSettingManager&) = delete;

    std::vector<OwnedWideString> frameList;
    std::vector<OwnedWideString> clipArtList;
    std::vector<TemplateInfo> templateList;
    std::vector<TemplateInfo> fieldListTemplateList;
    // Null when the file is in neither folder or does not load.
    std::unique_ptr<DatabaseSet> addressDatabase;
    std::unique_ptr<DatabaseSet> generalDatabase;
    std::u16string addressDatabasePath; // the file found for each, empty when none
    std::u16string generalDatabasePath;
    std::vector<ReturnAddress> returnAddresses;
    std::vector<RecentLabel> recentLabels;
    std::vector<RecentFormat> recentTemplates;
    std::vector<RecentType> recentLabelTypes;
    AppUserSettings userSettings;
    AppFactorySettings factorySettings;
    ObjectDefaults userDefaults;
    ObjectDefaults factoryDefaults;
    std::vector<std::shared_ptr<KBXLabelType>> labelTypeList;
    std::int32_t languageIndex = 0;
    std::int32_t launchState = kSameVersion;

    // The unit the view shows: 1 millimetres or 2 inches (0 follows the language: inches for English).
    std::int32_t effectiveDisplayUnit() const;

    void loadLabelTypeFiles();
    // Installs a label-type package into the user's PaperType folder and the list. 0, or the failure's code
    // (0x1007 exists and overwrite is not 1; 0x1002 not a package or an id beyond 16 bits; 0x1006 copy).
    std::uint32_t addLabelType(const std::u16string& sourcePath, const std::uint8_t& overwrite);
    void loadFrameList();
    void clearFrameList();
    void loadClipArtList();
    void clearClipArtList();
    void renewTemplateList();
    void renewFieldList();

    // Each returns 0 or the failure's code (a missing file: 0x1006).
    std::uint32_t loadReturnAddress();
    std::uint32_t saveReturnAddress();
    std::uint32_t loadRecentLabel();
    std::uint32_t saveRecentLabel();
    std::uint32_t loadRecentTemplate();
    std::uint32_t saveRecentTemplate();
    std::uint32_t loadRecentLabelType();
    std::uint32_t saveRecentLabelType();
    std::uint32_t loadAppSetting();
    std::uint32_t saveAppSetting();
    // Takes over only the factory flags 1 to 5, the print margin and the five user flags, and only from a
    // file that reads completely.
    std::uint32_t loadAppSettingForRestore(const std::u16string& path);
    std::uint32_t loadObjectPref();
    std::uint32_t saveObjectPref();

    void loadAddressDatabase();
    void loadGeneralDatabase();

    // Folder of the delivered settings data: the common data folder when it exists, else the data delivered
    // with the programs (platform::deliveredDataFolder).
    static std::filesystem::path deliveredSettingsFolder();
    static std::filesystem::path deliveredDocumentsFolder();

private:
    // What new labels and objects copy from the user defaults, installed while the manager lives.
    class DefaultsSource : public UserDefaultPropertySource {
    public:
        explicit DefaultsSource(const ObjectDefaults& defaults) : defaults_(defaults) {}
        const CommonProperty* userDefaultProperty(std::int32_t kind) const override;
        const LabelProperty* userDefaultLabelProperty() const override { return defaults_.label.get(); }

    private:
        const ObjectDefaults& defaults_;
    };

    struct OwnBuild {};
    AppSettingManager();
    explicit AppSettingManager(OwnBuild);
    ~AppSettingManager();

    void checkLaunchVersion();
    void copyDefaultSettings();
    void copyDefaultDocuments();
    void createUserFolders();

    DefaultsSource defaultsSource_{userDefaults};
    bool ownBuild_ = false;
};

// Copies a delivered file or tree: only missing files, or replacing older ones (modification times in
// seconds; a copy keeps its source's time). Nothing when the source is missing or the paths are the same;
// a file that fails is skipped.
void copyDefaultTree(const std::u16string& source, const std::u16string& destination, bool onlyMissing);
void copyDefaultTree(const std::filesystem::path& source, const std::filesystem::path& destination,
                     bool onlyMissing);
