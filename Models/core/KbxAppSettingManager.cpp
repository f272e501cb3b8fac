/*
 * Keeps the program's settings in one process-wide object that is filled at start-up and written
 * back when it is destroyed. The constructor first works out whether this is a first launch, a new
 * version or the same one, copies delivered files into the user's folders by that state, and then
 * loads lists, databases and six settings files from there. Those six files share one save path
 * and one load path, and each caller passes a function that handles only the body after the head.
 * Later steps read what earlier ones put on disk, so the order in the constructor matters.
 */
#include "Models/core/KbxAppSettingManager.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/Common/SerializerFields.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/TempFile.h"
#include "Models/Common/win/UniqueFd.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kLog = u"File Path = ";
// Read and then written by checkLaunchVersion, so both accesses must use the same key and value
// name.
constexpr std::u16string_view kPrevVersionKey = u"Software\\DNL\\KabrixDidovavPrevVersion";
constexpr std::u16string_view kPrevVersionValue = u"PrevLaunchVersion";
constexpr std::uint32_t kLogObjectRecord = 0x20003020;
constexpr std::uint32_t kLogAddLabelType = 0x20003500;

// The one instance, and whether its start-up is running (process-wide, user-interface thread only).
AppSettingManager* g_instance = nullptr;
// While this is set, GetInstance returns the still empty g_instance instead of building a second
// manager, which stops start-up code that asks for user defaults from recursing into the
// constructor.
bool g_constructing = false;

// Labels and objects made anywhere in the program take their defaults from the manager, made on first use.
const UserDefaultPropertySource* settingsManagerDefaults() {
    // Gives null while the manager is still starting or could not be allocated, so the provider's
    // users have to cope without user defaults.
    AppSettingManager* manager = AppSettingManager::GetInstance();
    return manager ? manager->userDefaultSource() : nullptr;
}
// Exists for its initializer alone: the comma expression installs the provider during static
// initialization, before main runs, and then yields true.
[[maybe_unused]] const bool g_providerInstalled =
    (kbxmodel::setUserDefaultsProvider(&settingsManagerDefaults), true);

std::u16string pathText(std::u16string_view path) {
    return kLog + std::u16string(path);
}

std::u16string settingsFolder() {
    std::u16string folder;
    getAppDataFolder(folder);
    return folder;
}

std::u16string documentsFolder() {
    std::u16string folder;
    getDocumentsFolder(folder);
    return folder;
}

// True only when the first occurrence of the extension is also the end of the name, compared with
// exact case. For ".kxd", "a.kxdc" fails because 1 + 4 is not 6, and "a.kxd.kxd" fails because 1 +
// 4 is not 9.
bool endsWithFirst(std::u16string_view name, std::u16string_view extension) {
    const std::size_t at = name.find(extension);
    return at != std::u16string_view::npos && at + extension.size() == name.size();
}

// --- The six files: a 16-byte head, then Serializer data.

struct SettingsFile {
    // Relative to the settings folder. The restore record holds null here because its caller
    // passes a full path.
    const char16_t* relativePath;
    // Written into the head after magic and version; loading reads past it without comparing.
    std::uint32_t kind;
    std::uint32_t number; // N of the log codes 0x200030N3 and 0x200030NA
    const char16_t* loadStart;
    const char16_t* loadOpen;
    // Null for the two preference files and the restore record, so loadSettingsFile tests it
    // before logging.
    const char16_t* loadDone; // null: none
    const char16_t* loadEnd;
    const char16_t* loadError;
    const char16_t* saveStart;
    const char16_t* saveDelete;
    const char16_t* saveOpen;
    const char16_t* saveEnd;
    const char16_t* saveError;

    // The number fills the second hex digit from the right: 2 gives 0x20003023 here and 0x2000302A
    // for deleting. It has to stay below 16, or the shift would reach into the next digit.
    std::uint32_t openCode() const { return 0x20003003 | (number << 4); }
    std::uint32_t deleteCode() const { return 0x2000300A | (number << 4); }
};

const SettingsFile kAppPref{u"Default\\KXCApplPref.kxdf",
                            48,
                            1,
                            u"Load App Setting File:Start",
                            u"Load App Setting File:Open File:OK",
                            nullptr,
                            u"Load App Setting File:End",
                            u"[3023] Failed to Load App Settings Info",
                            u"Save App Setting File:Start",
                            u"Save App Setting File:Check Exist and Delete File before Save:OK",
                            u"Save App Setting File:Open File:OK",
                            u"Save App Setting File:End",
                            u"[3024] Failed to Save App Settings Info"};
const SettingsFile kObjectPref{u"Default\\KXCObjectPref.kxdf",
                               49,
                               2,
                               u"Load Default-Property:Start",
                               u"Load Default-Property:Open File:OK",
                               nullptr,
                               u"Load Default-Property:End",
                               u"[3025] Failed to Load Object Default Settings",
                               u"Save Default-Property:Start",
                               u"Save Default-Property:Check Exist and Delete File before Save:OK",
                               u"Save Default-Property:Open File:OK",
                               u"Save Default-Property:End",
                               u"[3026] Failed to Save Object Default Settings"};
const SettingsFile kReturnAddressFile{u"Database\\KXCReturnAddress.kxra",
                                      20,
                                      3,
                                      u"Load Return-Address:Start",
                                      u"Load Return-Address Info:Open File:OK",
                                      u"Load Return-Address Info:Load Return-Address File:OK",
                                      u"Load Return-Address:End",
                                      u"[3016] Failed to Load Address Data",
                                      u"Save Return-Address:Start",
                                      u"Save Return-Address Info:Check Exist and Delete File before Save:OK",
                                      u"Save Return-Address Info:File\u3092Open:OK",
                                      u"Save Return-Address:End",
                                      u"[3017] Failed to Save Address Data"};
const SettingsFile kRecentLabelFile{u"Recent\\KXCRecentLabel.kxps",
                                    32,
                                    4,
                                    u"Load Recent Label:Start",
                                    u"Load Recent Label Info:Open File:OK",
                                    u"Load Recent Label Info:Load File:OK",
                                    u"Load Recent Label:End",
                                    u"[3018] Failed to Load Label Usage Info",
                                    u"Save Recent Label:Start",
                                    u"Save Recent Label Info:Check Exist and Delete File before Save:OK",
                                    u"Save Recent Label Info:Open File:OK",
                                    u"Save Recent Label:End",
                                    u"[3019] Failed to Save Label Usage Info"};
const SettingsFile kRecentFormatFile{u"Recent\\KXCRecentFormat.kxps",
                                     33,
                                     5,
                                     u"Load Recent Template:Start",
                                     u"Load Recent Template Info:Open File:OK",
                                     u"Load Recent Template Info:Load File:OK",
                                     u"Load Recent Template:End",
                                     u"[3020] Failed to Load Template Usage Info",
                                     u"Save Recent Template:Start",
                                     u"Save Recent Template Info:Check Exist and Delete File before Save:OK",
                                     u"Save Recent Template Info:Open File:OK",
                                     u"Save Recent Template:End",
                                     u"[3021] Failed to Save Template Usage Info"};
const SettingsFile kRecentTypeFile{u"Recent\\KXCRecentType.kxps",
                                   34,
                                   6,
                                   u"Load Recent Label Type:Start",
                                   u"Load Recent Label Type Info:Open File:OK",
                                   u"Load Recent Label Type Info:Load File:OK",
                                   u"Load Recent Label Type:End",
                                   u"[3022] Failed to Load Label Type Usage Info",
                                   u"Save Recent Label Type:Start",
                                   u"Save RecentLabel Type Info:Check Exist and Delete File before Save:OK",
                                   u"Save RecentLabel Type Info:Open File:OK",
                                   u"Save Recent Label Type:End",
                                   u"[3027] Failed to Save Order of Label Object"};

using Content = std::function<std::uint32_t(Serializer&)>;

// The array type accepts exactly four letters plus the terminator, so a tag of another length does
// not compile. The terminator is not written.
std::uint32_t writeTag(Serializer& writer, const char (&tag)[5]) {
    return writer.writeBlob(tag, 4, false);
}

// Moves the reader past a tag without comparing it, so a wrong tag is not reported here.
std::uint32_t skipTag(Serializer& reader) {
    std::uint8_t tag[4] = {};
    return reader.readRaw(tag, 4);
}

// Magic, version, kind and reserved take four bytes each, together the 16 that loadSettingsFile
// reads as the head. A change of this size has to be made in both places.
std::uint32_t writeHead(Serializer& writer, std::uint32_t kind) {
    static const std::uint8_t magic[4] = {'K', 'X', 'C', '0'};
    static const std::uint8_t version[4] = {0x01, 0x00, 0x00, 0x01};
    const std::uint32_t reserved = 0;
    std::uint32_t result = writer.writeBlob(magic, 4, false);
    if (result == kbx::kResultOk)
        result = writer.writeBlob(version, 4, false);
    if (result == kbx::kResultOk)
        result = writeFields(writer, kind, reserved);
    return result;
}

// The file is built beside its target and renamed over it only when every byte was written, so a failed
// save leaves the previous file as it was.
std::uint32_t saveSettingsFile(const SettingsFile& file, const Content& content) {
    // Runs in the order clear the way, create the temporary file, write head and body, commit.
    // Each failure is logged with the file's own message and returned, and only the commit touches
    // an existing settings file.
    kbxlog::debug(file.saveStart);
    const std::u16string path = kbxpaths::join(settingsFolder(), file.relativePath);
    const fs::path native = platform::toNativePath(path);
    // A file cannot be renamed over a folder, so a folder standing at the target path has to go
    // before the commit.
    if (kbxpaths::isFolder(path) && !deleteFolder(path)) {
        KBX_LOG_ERR(file.saveError, pathText(path), file.deleteCode());
        KBX_LOG_SYSERR(file.saveError, GetLastError());
        return kbx::kResultDeleteFailed;
    }
    kbxlog::debug(file.saveDelete);
    TempFile temp;
    // The tests run left to right: an empty native path stops before any folder is made, and the
    // parent folder must exist before a temporary file can be created beside the target.
    if (native.empty() || !platform::createFolders(native.parent_path(), 0700) || !temp.create(native)) {
        // No system call ran for an empty path, so the error that the next log lines report is set
        // by hand.
        if (native.empty())
            SetLastError(ERROR_PATH_NOT_FOUND);
        KBX_LOG_ERR(file.saveError, pathText(path), file.openCode());
        KBX_LOG_SYSERR(file.saveError, GetLastError());
        return kbx::kResultWriteFailed;
    }
    kbxlog::debug(file.saveOpen);
    std::uint32_t result = kbx::kResultOk;
    {
        // The writer lives only in this block, so whatever its destructor does to the descriptor
        // is finished before temp.commit renames the file.
        auto writer = Serializer::fileWriter(temp.fd());
        result = writeHead(writer, file.kind);
        if (result == kbx::kResultOk)
            result = content(writer);
    }
    // Commit is tried only after a complete write. On a failed body the temporary file goes out of
    // scope uncommitted.
    if (result == kbx::kResultOk && !temp.commit(0600))
        result = kbx::kResultWriteFailed;
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(file.saveError, pathText(path), kbx::kLogWriteFailed);
        return result;
    }
    kbxlog::debug(file.saveEnd);
    return kbx::kResultOk;
}

// A file that does not read completely is moved aside (name + ".damaged") so that the next save does not
// destroy what may still be recovered from it.
void setAside(std::u16string_view path, const char16_t* message) {
    const fs::path native = platform::toNativePath(path);
    fs::path aside = native;
    aside += ".damaged";
    // rename replaces an existing target, so an earlier ".damaged" file is overwritten and only
    // the latest one is kept.
    if (::rename(native.c_str(), aside.c_str()) == 0) {
        KBX_LOG_ERR(message, pathText(std::u16string(path) + u".damaged"), kbx::kLogReadFailed);
    } else {
        // errno is translated right after the failed rename, before another call can change it.
        platform::setLastErrorFromErrno();
        KBX_LOG_SYSERR(message, GetLastError());
    }
}

// Opens the file, skips the head and hands the rest to content. A file that cannot be opened gives
// kResultFileMissing and is left where it is; only a failure while reading head or body counts as
// damage.
std::uint32_t loadSettingsFile(const SettingsFile& file, const std::u16string& path,
                               bool moveAsideWhenDamaged, const Content& content) {
    kbxlog::debug(file.loadStart);
    const fs::path native = platform::toNativePath(path);
    UniqueFd fd(native.empty() ? -1 : ::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // Opening a folder for reading succeeds on POSIX systems, so the file type is checked as well.
    // That case has no errno of its own and gets ERROR_FILE_NOT_FOUND.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (!fd)
            platform::setLastErrorFromErrno();
        else
            SetLastError(ERROR_FILE_NOT_FOUND);
        KBX_LOG_ERR(file.loadError, pathText(path), file.openCode());
        KBX_LOG_SYSERR(file.loadError, GetLastError());
        return kbx::kResultFileMissing;
    }
    kbxlog::debug(file.loadOpen);
    std::uint32_t result = kbx::kResultOk;
    {
        auto reader = Serializer::fileReader(fd.get());
        std::uint8_t head[16] = {};
        // The head is read and not checked.
        result = reader.readRaw(head, sizeof head);
        if (result == kbx::kResultOk)
            result = content(reader);
    }
    // The reader's block has ended, so nothing uses the descriptor any more when it is closed, and
    // the file is closed before it may be renamed.
    fd.reset();
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(file.loadError, pathText(path), kbx::kLogReadFailed);
        // The restore load passes false, so a file picked by the user keeps its name even when it
        // cannot be read.
        if (moveAsideWhenDamaged)
            setAside(path, file.loadError);
        return result;
    }
    if (file.loadDone)
        kbxlog::debug(file.loadDone);
    kbxlog::debug(file.loadEnd);
    return kbx::kResultOk;
}

// The usual form for the program's own files: the path comes from the settings folder, and a
// damaged file is moved aside.
std::uint32_t loadSettingsFile(const SettingsFile& file, const Content& content) {
    return loadSettingsFile(file, kbxpaths::join(settingsFolder(), file.relativePath), true, content);
}

// Stores a 32-bit count and then the records, the layout that readList and readNavigation expect.
// Writing stops at the first record that fails.
template <typename R> std::uint32_t writeList(Serializer& writer, const std::vector<R>& list) {
    // Checked before the cast, which would otherwise cut the count and make it disagree with the
    // records that follow.
    if (list.size() > std::numeric_limits<std::uint32_t>::max())
        return kbx::kResultNoMemory;
    const auto count = static_cast<std::uint32_t>(list.size());
    std::uint32_t result = writer.write(count);
    for (std::size_t i = 0; result == kbx::kResultOk && i < list.size(); ++i)
        result = list[i].serialize(writer);
    return result;
}

// All records or none: the list is replaced only when every record was read.
template <typename R>
std::uint32_t readList(Serializer& reader, std::vector<R>& list, std::uint64_t minSize) {
    std::uint32_t count = 0;
    std::uint32_t result = reader.read(count);
    // The count comes from the file, so it is held against the remaining bytes before any record
    // is read. The product is formed in 64 bits: 4,294,967,295 records of 20 bytes give
    // 85,899,345,900 instead of a wrapped small number.
    if (result == kbx::kResultOk)
        result = reader.requireAvailable(std::uint64_t{count} * minSize);
    std::vector<R> loaded;
    for (std::uint32_t i = 0; result == kbx::kResultOk && i < count; ++i) {
        R record;
        // Each record is read into a fresh object, so no field of the previous one can carry over.
        result = record.loadSerializeData(reader);
        if (result == kbx::kResultOk)
            loaded.push_back(record);
    }
    if (result == kbx::kResultOk)
        list = std::move(loaded);
    return result;
}

std::uint32_t writeNavigation(Serializer& writer, const std::vector<KBXNavigationToolbar>& list) {
    return writeList(writer, list);
}

// Records up to the first that fails are kept: the stream cannot be followed past a broken record.
std::uint32_t readNavigation(Serializer& reader, std::vector<KBXNavigationToolbar>& list) {
    // Cleared before the count is read, so unlike readList the old entries are gone even when the
    // very first read fails.
    list.clear();
    std::uint32_t count = 0;
    std::uint32_t result = reader.read(count);
    if (result == kbx::kResultOk)
        result = reader.requireAvailable(std::uint64_t{count} * KBXNavigationToolbar::kMinStoredSize);
    for (std::uint32_t i = 0; result == kbx::kResultOk && i < count; ++i) {
        auto record = KBXNavigationToolbar::create(reader);
        // A record that cannot be built ends the whole settings read through this result;
        // readAppSettings then leaves the later fields alone.
        if (!record)
            return kbx::kResultBadFile;
        list.push_back(*record);
    }
    return result;
}

// The stream holds no field names, so the order here is the file format. A field added or moved
// has to get the same place in readAppSettings, or all values after it are read wrongly.
std::uint32_t writeAppSettings(Serializer& writer, const AppFactorySettings& f, const AppUserSettings& u) {
    std::uint32_t result = writeTag(writer, "fact");
    if (result == kbx::kResultOk)
        result = writeFields(writer, f.text, f.valueA, f.valueB, f.valueC, f.valueD);
    if (result == kbx::kResultOk)
        result = writeNavigation(writer, f.navigation);
    if (result == kbx::kResultOk)
        result = writeFields(writer, f.flags[0], f.flags[1], f.flags[2], f.flags[3], f.flags[4],
                             f.websiteMessage, f.flag7, f.displayUnit);
    if (result == kbx::kResultOk)
        result = writeTag(writer, "user");
    if (result == kbx::kResultOk)
        result = writeFields(writer, u.text, u.printMargin, u.manufacturingCountry, u.zoomLevel, u.value);
    if (result == kbx::kResultOk)
        result = writeNavigation(writer, u.navigation);
    if (result == kbx::kResultOk)
        result = writeFields(writer, u.shrinkWarningMessage, u.shrinkWarningSound, u.reservedFlag,
                             u.postnet5Warning, u.allowPostnet5);
    return result;
}

// Reads in file order up to the first failure; what was read before it is set, the rest keeps its value.
std::uint32_t readAppSettings(Serializer& reader, AppFactorySettings& f, AppUserSettings& u) {
    // The arguments are changed directly while reading. A caller that wants all or nothing has to
    // pass temporaries and check the result, as loadAppSettingForRestore does.
    std::uint32_t result = skipTag(reader);
    if (result == kbx::kResultOk)
        result = readFields(reader, f.text, f.valueA, f.valueB, f.valueC, f.valueD);
    if (result == kbx::kResultOk)
        result = readNavigation(reader, f.navigation);
    if (result == kbx::kResultOk)
        result = readFields(reader, f.flags[0], f.flags[1], f.flags[2], f.flags[3], f.flags[4],
                            f.websiteMessage, f.flag7, f.displayUnit);
    if (result == kbx::kResultOk)
        result = skipTag(reader);
    if (result == kbx::kResultOk)
        result = readFields(reader, u.text, u.printMargin, u.manufacturingCountry, u.zoomLevel, u.value);
    if (result == kbx::kResultOk)
        result = readNavigation(reader, u.navigation);
    if (result == kbx::kResultOk)
        result = readFields(reader, u.shrinkWarningMessage, u.shrinkWarningSound, u.reservedFlag,
                            u.postnet5Warning, u.allowPostnet5);
    return result;
}

// --- The default property records.

struct RecordLog {
    // The two names differ because the log texts for factory and user records are worded
    // differently; they do not reach the file.
    const char16_t* factoryName;
    const char16_t* userName;
};
// Indexed with the position that forEachRecord passes, so the rows have to follow the order of its
// step calls.
constexpr RecordLog kRecordLog[8] = {
    {u"Label Property", u"Label Property"},
    {u"Text Object", u"Text Object Property"},
    {u"Picture Object", u"Picture Object Property"},
    {u"Barcode Object", u"Barcode Object Property"},
    {u"Drawing Object", u"Drawing Object Property"},
    {u"Frame Object", u"Frame Object Property"},
    {u"Date-Time Object", u"Date-Time Object Property"},
    {u"Return-Address Object", u"Return-Address Object Property"},
};

// The records in their stored order: label, text, picture, barcode, drawing, frame, date-time, address.
template <typename D, typename F> std::uint32_t forEachRecord(D& defaults, F&& apply) {
    // Writing and reading both go through this function, which keeps their record order the same.
    // Reordering the step calls changes the file format as well as the log names.
    std::uint32_t result = kbx::kResultOk;
    int index = 0;
    auto step = [&](auto& record) {
        // After a failure the remaining steps do nothing but count, so the first error is the one
        // returned.
        if (result == kbx::kResultOk)
            result = apply(record, index);
        ++index;
    };
    step(defaults.label);
    step(defaults.text);
    step(defaults.picture);
    step(defaults.barcode);
    step(defaults.illust);
    step(defaults.deco);
    step(defaults.dateTime);
    step(defaults.address);
    return result;
}

std::uint32_t writeDefaults(Serializer& writer, const ObjectDefaults& defaults, bool user) {
    return forEachRecord(defaults, [&](const auto& record, int index) {
        // A record is null when its allocation in resetToBuiltIn failed. The error stops the save
        // before its commit, so the file on disk keeps its earlier contents.
        if (!record)
            return kbx::kResultNoMemory;
        const std::uint32_t result = record->serialize(writer);
        if (result != kbx::kResultOk) {
            KBX_LOG_ERR(kObjectPref.saveError, u"", kLogObjectRecord);
            return result;
        }
        kbxlog::debug(std::u16string(user ? u"Save Default-Property:Set User Settings Value of "
                                          : u"Save Default-Property:Set Default Settings Value of ") +
                      (user ? kRecordLog[index].userName : kRecordLog[index].factoryName) + u":OK");
        return kbx::kResultOk;
    });
}

std::uint32_t readDefaults(Serializer& reader, ObjectDefaults& defaults, bool user) {
    return forEachRecord(defaults, [&](auto& record, int index) {
        kbxlog::debug(std::u16string(user ? u"Load Default-Property:Get User Settings Value of "
                                          : u"Load Default-Property:Get Default Settings Value of ") +
                      (user ? kRecordLog[index].userName : kRecordLog[index].factoryName));
        // record is a reference to a smart pointer: the reference is stripped to reach the
        // pointer's element type, whose static deserialize builds the object.
        auto loaded = std::remove_reference_t<decltype(record)>::element_type::deserialize(reader);
        if (!loaded)
            return kbx::kResultBadFile;
        // Replaced one at a time, so after a failure the earlier records are already new.
        // loadObjectPref therefore reads into local sets.
        record = std::move(loaded);
        return kbx::kResultOk;
    });
}

// --- Launch and first-start copies.

bool samePath(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent also recognises one file reached by two paths, for example through a link. With
    // an error code it returns false instead of throwing, so a destination that does not exist
    // counts as different.
    return a == b || fs::equivalent(a, b, ec);
}

// Whole seconds, and 0 when the file cannot be examined, which makes such a file look older than
// any file with a later time.
std::int64_t modifiedSeconds(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
}

// OnlyMissing leaves existing files untouched, while ReplaceOlder also overwrites a file whose
// time is earlier than the delivered one's.
enum class CopyRule { Skip, OnlyMissing, ReplaceOlder };

// Chooses by top-level folder name and launch state. "Template" is copied on a new version but
// skipped on the same version, so a template the user deleted stays deleted until the version
// changes. "PaperType" is brought up to date at every start.
CopyRule settingsCopyRule(std::u16string_view entry, std::int32_t state) {
    if (state == AppSettingManager::kFirstLaunch)
        return CopyRule::ReplaceOlder;
    if (entry == u"PaperType")
        return CopyRule::ReplaceOlder;
    if (entry == u"Clipart" || entry == u"Decoration" || entry == u"Template")
        return state == AppSettingManager::kNewVersion ? CopyRule::ReplaceOlder : CopyRule::Skip;
    // With an unchanged version only missing database files are put back, so this folder is
    // refilled at every start, unlike "Template".
    if (entry == u"Database")
        return state == AppSettingManager::kNewVersion ? CopyRule::ReplaceOlder : CopyRule::OnlyMissing;
    // These hold the user's own preferences and usage lists, so after the first launch a delivered
    // file does not replace an existing one.
    if (entry == u"Default" || entry == u"Recent")
        return CopyRule::OnlyMissing;
    // An entry with another name is copied on the first launch only.
    return CopyRule::Skip;
}

// Decides the rule once for each direct entry of the source; copyDefaultTree then applies it to
// everything below that entry. An empty source means that no delivered folder was found, and
// nothing happens.
void copyDeliveredFolder(const fs::path& source, const std::u16string& destination, std::int32_t state,
                         bool settings) {
    const fs::path target = platform::toNativePath(destination);
    if (source.empty() || target.empty())
        return;
    std::error_code ec;
    // The error-code forms keep a missing or unreadable source from throwing; the loop simply
    // ends.
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const std::u16string name = it->path().filename().u16string();
        CopyRule rule = CopyRule::Skip;
        // Documents follow the state alone: everything on the first launch, missing files on a new
        // version, and nothing on the same version.
        if (settings)
            rule = settingsCopyRule(name, state);
        else if (state == AppSettingManager::kFirstLaunch)
            rule = CopyRule::ReplaceOlder;
        else if (state == AppSettingManager::kNewVersion)
            rule = CopyRule::OnlyMissing;
        if (rule != CopyRule::Skip)
            copyDefaultTree(it->path(), target / it->path().filename(), rule == CopyRule::OnlyMissing);
    }
}

} // namespace

// --- Free functions.

void copyDefaultTree(const fs::path& source, const fs::path& destination, bool onlyMissing) {
    // Copies a file or, by calling itself, a folder tree. Files that exist only in the destination
    // stay, since nothing is removed here.
    std::error_code ec;
    const fs::file_status status = fs::status(source, ec);
    // status follows links, so a linked source is copied as what it points to. The samePath test
    // keeps a tree from being copied onto itself.
    if (ec || !fs::exists(status) || samePath(source, destination))
        return;
    if (fs::is_regular_file(status)) {
        // symlink_status looks at the link itself, so even a link with a missing target counts as
        // present and is kept under onlyMissing.
        const bool present = fs::exists(fs::symlink_status(destination, ec));
        // Equal times count as up to date: a destination at second 1000 stays for a source at 1000
        // or 900 and is replaced for one at 1001.
        if (onlyMissing ? present : (present && modifiedSeconds(destination) >= modifiedSeconds(source)))
            return;
        kbxpaths::replaceFileWith(source, destination, true);
        return;
    }
    // Sockets, pipes and devices are neither file nor folder and are left out.
    if (!fs::is_directory(status))
        return;
    // If the folder cannot be made, only this branch is given up; the caller's loop goes on with
    // its next entry.
    if (!fs::is_directory(destination, ec) && !platform::createFolders(destination, 0700))
        return;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        copyDefaultTree(it->path(), destination / it->path().filename(), onlyMissing);
}

// A path that cannot be turned into a native one comes back empty, and then nothing is copied.
void copyDefaultTree(const std::u16string& source, const std::u16string& destination, bool onlyMissing) {
    const fs::path from = platform::toNativePath(source);
    const fs::path to = platform::toNativePath(destination);
    if (!from.empty() && !to.empty())
        copyDefaultTree(from, to, onlyMissing);
}

// --- ObjectDefaults.

void ObjectDefaults::resetToBuiltIn() {
    // With nothrow a failed allocation leaves that one pointer null, which writeDefaults and
    // userDefaultProperty pass on. Each reset frees the previous record, so pointers obtained
    // earlier from userDefaultProperty no longer hold.
    text.reset(new (std::nothrow) TextProperty());
    picture.reset(new (std::nothrow) PictureProperty());
    illust.reset(new (std::nothrow) IllustProperty());
    barcode.reset(new (std::nothrow) BarcodeProperty());
    deco.reset(new (std::nothrow) DecoProperty());
    dateTime.reset(new (std::nothrow) DateTimeProperty());
    address.reset(new (std::nothrow) AddressProperty());
    label.reset(new (std::nothrow) LabelProperty());
}

// --- The singleton.

const CommonProperty* AppSettingManager::DefaultsSource::userDefaultProperty(std::int32_t kind) const {
    // Kinds 1 to 7 match the stored record positions behind the label, which has no kind here. The
    // returned pointer is owned by the defaults and may be null for a known kind too.
    switch (kind) {
    case 1:
        return defaults_.text.get();
    case 2:
        return defaults_.picture.get();
    case 3:
        return defaults_.barcode.get();
    case 4:
        return defaults_.illust.get();
    case 5:
        return defaults_.deco.get();
    case 6:
        return defaults_.dateTime.get();
    case 7:
        return defaults_.address.get();
    default:
        return nullptr;
    }
}

AppSettingManager* AppSettingManager::GetInstance() {
    // g_instance is assigned only after the constructor returns, so calls made from inside it get
    // null. After a failed allocation the flag is cleared again, and the next call makes a new
    // attempt.
    if (!g_instance && !g_constructing) {
        g_constructing = true;
        g_instance = new (std::nothrow) AppSettingManager();
        g_constructing = false;
        if (!g_instance)
            KBX_LOG_ERR(u"[1005] Failed to Allocate Memory", u"", kbx::kLogAllocFailed);
    }
    return g_instance;
}

// Unlike GetInstance this does not start the manager, so asking has no effect on files or
// registry.
AppSettingManager* AppSettingManager::existingInstance() {
    return g_instance;
}

// Builds an instance that neither loads nor saves the user's files, and fills it through the
// callback. It returns false without calling fill when a manager exists or is being built, so it
// has to run before the first GetInstance.
bool AppSettingManager::CreateOwnInstance(OwnFill fill) {
    if (g_instance || g_constructing)
        return false;
    g_constructing = true;
    g_instance = new (std::nothrow) AppSettingManager(OwnBuild{});
    // g_instance is already set here, so a GetInstance call made inside fill returns the instance
    // being filled.
    if (g_instance && fill)
        fill(*g_instance);
    g_constructing = false;
    if (!g_instance)
        KBX_LOG_ERR(u"[1005] Failed to Allocate Memory", u"", kbx::kLogAllocFailed);
    return g_instance != nullptr;
}

void AppSettingManager::DestroyInstance() {
    // The destructor runs while g_instance is still set, so a GetInstance call during the closing
    // saves does not build a new manager. Without an instance, delete on null does nothing.
    delete g_instance;
    g_instance = nullptr;
}

// Sets built-in defaults only. ownBuild_ makes the destructor skip the six saves, so the user's
// files are not overwritten with these values.
AppSettingManager::AppSettingManager(OwnBuild) : ownBuild_(true) {
    userDefaults.resetToBuiltIn();
    factoryDefaults.resetToBuiltIn();
}

AppSettingManager::AppSettingManager() {
    // Done first so that the default records exist even if the preference file is missing or
    // cannot be read.
    userDefaults.resetToBuiltIn();
    factoryDefaults.resetToBuiltIn();
    // Has to precede the copies: a first launch is recognised by the missing settings folder, and
    // copyDefaultSettings creates that folder.
    checkLaunchVersion();
    kbxlog::debug(u"Constructor App Setting Manager:Start");
    // The lists, databases and settings files below are read from the user's folders, so the
    // delivered files have to be in place before them.
    copyDefaultSettings();
    copyDefaultDocuments();
    createUserFolders();
    loadFrameList();
    loadClipArtList();
    loadAddressDatabase();
    loadGeneralDatabase();
    // The results of these loads are not used: a missing file leaves its list or settings at their
    // initial values, and start-up continues.
    loadReturnAddress();
    loadRecentLabel();
    loadRecentTemplate();
    loadRecentLabelType();
    loadAppSetting();
    loadObjectPref();
    // The two template lists start empty and are filled by renewTemplateList and renewFieldList
    // when those are called.
    templateList.clear();
    fieldListTemplateList.clear();
    languageIndex = getSystemLanguageIndex();
    loadLabelTypeFiles();
    kbxlog::debug(u"Constructor App Setting Manager:End");
}

AppSettingManager::~AppSettingManager() {
    kbxlog::debug(u"De-constructor App Setting Manager:Start");
    // The saves come first because the members they write are reset further down. Each one stands
    // alone, so a failed save does not stop the next.
    if (!ownBuild_) {
        saveReturnAddress();
        saveRecentLabel();
        saveRecentTemplate();
        saveRecentLabelType();
        saveAppSetting();
        saveObjectPref();
    }
    kbxlog::debug(u"Close Label Type File and Destroy List:Start");
    // The entries are shared pointers and may outlive the list elsewhere, so their files are
    // closed here instead of being left to the last owner.
    for (auto& labelType : labelTypeList)
        if (labelType)
            labelType->closeKXDFile();
    labelTypeList.clear();
    kbxlog::debug(u"Close Label Type File and Destroy List:End");
    clearFrameList();
    clearClipArtList();
    userSettings = AppUserSettings();
    factorySettings = AppFactorySettings();
    userDefaults = ObjectDefaults();
    factoryDefaults = ObjectDefaults();
    addressDatabase.reset();
    generalDatabase.reset();
    // The work folder is shared with the user's other programs: only what this process made goes, and the
    // folder itself only when nothing else is left in it (a program about to use it makes it again).
    std::u16string work;
    if (getTempWorkFolder(work)) {
        kbxpaths::removeFoldersMadeIn(work);
        const fs::path native = platform::toNativePath(work);
        // rmdir refuses a folder that still has entries. That failure is expected and ignored, and
        // it is what keeps other programs' files.
        if (!native.empty())
            ::rmdir(native.c_str());
    }
    kbxlog::debug(u"De-constructor App Setting Manager:End");
}

std::int32_t AppSettingManager::effectiveDisplayUnit() const {
    // 0 means that the language decides: index 1 gives 2, any other index gives 1. An explicit
    // value of 2 stays 2, and every other stored value, such as 3, counts as 1.
    if (factorySettings.displayUnit == 0)
        return languageIndex == 1 ? 2 : 1;
    return factorySettings.displayUnit == 2 ? 2 : 1;
}

// --- Launch check and delivered data.

void AppSettingManager::checkLaunchVersion() {
    const std::u16string version = getProductVersion();
    // The missing folder alone makes a first launch, even if the registry still holds a version
    // from an earlier installation.
    if (!kbxpaths::isFolder(settingsFolder())) {
        launchState = kFirstLaunch;
    } else {
        std::u16string previous;
        platform::RegistryKey key;
        if (platform::RegistryKey::open(platform::RegistryHive::CurrentUser, kPrevVersionKey, key) ==
            ERROR_SUCCESS) {
            // 1024 units, the last always zero, so a value without a terminator still ends.
            char16_t buffer[1024] = {};
            DWORD type = 0;
            // In bytes: 2048 minus 2 leaves 2046, which is 1023 units, and the last unit keeps its
            // zero.
            DWORD size = sizeof buffer - sizeof(char16_t);
            if (key.queryValueInto(kPrevVersionValue, &type, buffer, &size) == ERROR_SUCCESS)
                previous = buffer;
            key.close();
        }
        // Only equality is tested, so going back to an older version also counts as new. A missing
        // key, a failed query or an empty value ends up as kNewVersion as well.
        launchState = previous.empty() ? kNewVersion : (previous == version ? kSameVersion : kNewVersion);
    }
    // Without a version of its own the program leaves the recorded one as it is.
    if (version.empty())
        return;
    platform::RegistryKey key;
    // Written after the comparison, which needs the old value. The size passed leaves out a
    // terminator: "1.2.3" is handed over as 10 bytes, and the zero unit in the read buffer above
    // allows for that.
    if (platform::RegistryKey::create(platform::RegistryHive::CurrentUser, kPrevVersionKey, key) ==
        ERROR_SUCCESS)
        key.setValue(kPrevVersionValue, platform::REG_SZ, version.data(), version.size() * sizeof(char16_t));
}

// An existing common data folder takes precedence over the data installed with the program.
fs::path AppSettingManager::deliveredSettingsFolder() {
    std::u16string common;
    if (getCommonDataFolder(common) && kbxpaths::isFolder(common))
        return platform::toNativePath(common);
    const fs::path installed = platform::deliveredDataFolder();
    // The empty path is passed on as it is, because appending a name to it would give a path
    // relative to the current directory. copyDeliveredFolder takes an empty source as nothing to
    // copy.
    return installed.empty() ? fs::path() : installed / "Kabrix Didovav";
}

// The same choice as for the settings, with the common documents folder first and the installed
// data second.
fs::path AppSettingManager::deliveredDocumentsFolder() {
    std::u16string common;
    if (getCommonDocumentsFolder(common) && kbxpaths::isFolder(common))
        return platform::toNativePath(common);
    const fs::path installed = platform::deliveredDataFolder();
    return installed.empty() ? fs::path() : installed / "Documents" / "Kabrix Didovav";
}

void AppSettingManager::copyDefaultSettings() {
    kbxlog::debug(u"Check Existing Setting File and Copy:Start");
    const std::u16string settings = settingsFolder();
    const fs::path native = platform::toNativePath(settings);
    // The settings folder is created even when there is nothing to copy, so the next start no
    // longer counts as a first launch. 0700 keeps it to the user alone.
    if (!native.empty() && platform::createFolders(native, 0700))
        copyDeliveredFolder(deliveredSettingsFolder(), settings, launchState, true);
    kbxlog::debug(u"Check Existing Setting File and Copy:End");
}

void AppSettingManager::copyDefaultDocuments() {
    kbxlog::debug(u"Check Existence of Documents File and Copy:Start");
    const std::u16string documents = documentsFolder();
    const fs::path native = platform::toNativePath(documents);
    // The last argument selects the rule for documents, which ignores entry names.
    if (!native.empty() && platform::createFolders(native, 0700))
        copyDeliveredFolder(deliveredDocumentsFolder(), documents, launchState, false);
    kbxlog::debug(u"Check Existence of Documents File and Copy:End");
}

void AppSettingManager::createUserFolders() {
    kbxlog::debug(u"Check Existing User Folder and Create:Start");
    const std::u16string documents = documentsFolder();
    // The empty text stands for the documents folder itself, and parents are listed before their
    // subfolders. This runs at every start, so a folder the user removed is made again.
    static const char16_t* const kFolders[] = {
        u"",
        u"Labels",
        u"Database",
        u"Labels\\Sample Labels",
        u"Labels\\My Labels",
        u"Labels\\My Labels\\Business Contacts",
        u"Labels\\My Labels\\Personal Contacts",
        u"Labels\\My Labels\\ID Tags",
    };
    if (!documents.empty())
        for (const char16_t* folder : kFolders) {
            // The empty entry uses the documents path directly instead of joining an empty name to
            // it.
            const fs::path native =
                platform::toNativePath(*folder ? kbxpaths::join(documents, folder) : documents);
            if (!native.empty())
                platform::createFolders(native, 0700);
        }
    kbxlog::debug(u"Check Existing User Folder and Create:End");
}

// --- Frame, clip-art and label-type lists.

void AppSettingManager::clearFrameList() {
    kbxlog::debug(u"Clear Frame List:Start");
    frameList.clear();
    kbxlog::debug(u"Clear Frame List:End");
}

void AppSettingManager::loadFrameList() {
    kbxlog::debug(u"Load Frame List:Start");
    clearFrameList();
    // The list keeps bare file names without the folder, the form that DecorationPackage::pathOf
    // takes and joins to the same "Decoration" folder.
    for (const auto& name : findFiles(kbxpaths::join(settingsFolder(), u"Decoration")))
        if (endsWithFirst(name, u".kxdc"))
            frameList.emplace_back(name);
    kbxlog::debug(u"Load Frame List:End");
}

void AppSettingManager::clearClipArtList() {
    kbxlog::debug(u"Clear Clip Art List:Start");
    clipArtList.clear();
    kbxlog::debug(u"Clear Clip Art List:End");
}

void AppSettingManager::loadClipArtList() {
    kbxlog::debug(u"Load Clip Art List:Start");
    clearClipArtList();
    // Both spellings need their own test, since "a.jpeg" does not contain ".jpg". The case has to
    // match, so "a.JPG" is left out.
    for (const auto& name : findFiles(kbxpaths::join(settingsFolder(), u"Clipart")))
        if (endsWithFirst(name, u".jpg") || endsWithFirst(name, u".jpeg"))
            clipArtList.emplace_back(name);
    kbxlog::debug(u"Load Clip Art List:End");
}

void AppSettingManager::loadLabelTypeFiles() {
    kbxlog::debug(u"Load Label Type File and Read List:Start");
    labelTypeList.clear();
    for (const auto& name : findFiles(kbxpaths::join(settingsFolder(), u"PaperType"))) {
        if (!endsWithFirst(name, u".kxd"))
            continue;
        const std::uint32_t id = labelTypeIdOfFileName(name);
        // A name whose number is not of five digits is passed over without a log entry. Together
        // with the 16-bit limit below, ids from 10000 to 65535 are taken: 9999 is skipped
        // silently, while 70000 is logged.
        if (id < 10000 || id > 99999)
            continue;
        // A label stores its label-type id in 16 bits: a larger id would name another label type.
        if (id > 0xFFFF) {
            KBX_LOG_ERR(u"[3008] Failed to Read Label Info", u"Label Type ID = " + name, 0x20003509);
            continue;
        }
        auto labelType = std::make_shared<KBXLabelType>();
        // Only the file name is passed, not the folder. A package that does not load gets no list
        // entry, and the loop goes on.
        if (labelType->loadKXDFile(name.c_str()) == kbx::kResultOk)
            insertLabelType(labelTypeList, std::move(labelType));
    }
    kbxlog::debug(u"Load Label Type File and Read List:End");
}

// Checks the source package completely before touching the folder, then copies it under its own
// file name, loads it from there and updates the list. Existing targets are refused unless
// overwrite is exactly 1.
std::uint32_t AppSettingManager::addLabelType(const std::u16string& sourcePath,
                                              const std::uint8_t& overwrite) {
    constexpr const char16_t* kAddFailed = u"[3013] Failed to Add Label Type";
    kbxlog::debug(u"Add Label Type File:Start");
    const std::u16string fileName = getLastPathComponent(sourcePath);
    const std::u16string target = kbxpaths::join(kbxpaths::join(settingsFolder(), u"PaperType"), fileName);
    if (kbxpaths::isFile(target) && overwrite != 1) {
        KBX_LOG_ERR(kAddFailed, pathText(target), 0x20003502);
        return kbx::kResultTargetExists;
    }
    // The old package is replaced only after the new one passed its checks, in one rename.
    kbxlog::debug(u"Add Label Type File:Check Overwrite and Delete File:OK");
    if (!checkLabelTypePackage(sourcePath.c_str())) {
        KBX_LOG_ERR(kAddFailed, pathText(sourcePath), 0x20003509);
        return kbx::kResultBadFile;
    }
    // The id is taken from the file name. 70000, for example, would be cut to 4464 in 16 bits.
    if (labelTypeIdOfFileName(fileName) > 0xFFFF) {
        KBX_LOG_ERR(kAddFailed, u"Label Type ID does not fit in 16 bits: " + fileName, 0x20003509);
        return kbx::kResultBadFile;
    }
    kbxlog::debug(u"Add Label Type File:Check Adequacy of File:OK");
    const fs::path nativeTarget = platform::toNativePath(target);
    // The tests run in order, so the copy is tried only with a usable path and an existing folder.
    // Any failure among them is returned as kResultFileMissing.
    if (nativeTarget.empty() || !platform::createFolders(nativeTarget.parent_path(), 0700) ||
        !kbxpaths::replaceFileWith(sourcePath, target)) {
        KBX_LOG_ERR(kAddFailed, pathText(target), kLogAddLabelType);
        KBX_LOG_SYSERR(kAddFailed, GetLastError());
        return kbx::kResultFileMissing;
    }
    kbxlog::debug(u"Add Label Type File:Copy File:OK");
    auto labelType = std::make_shared<KBXLabelType>();
    const std::uint32_t loaded = labelType->loadKXDFile(fileName.c_str());
    kbxlog::debug(u"Add Label Type File:Load Label Info:OK");
    // When the copied package does not load, the list stays as it was and the load's error is the
    // return value.
    if (loaded == kbx::kResultOk) {
        // The package file it replaced is gone: its list entry goes too.
        const std::uint32_t id = labelType->labelTypeId;
        // Removes every entry with this id, so the insertion below leaves one. Holders of a shared
        // pointer to an old entry keep their object.
        std::erase_if(labelTypeList, [&](const auto& entry) { return entry && entry->labelTypeId == id; });
        insertLabelType(labelTypeList, std::move(labelType));
    }
    kbxlog::debug(u"Add Label Type File:End");
    return loaded;
}

// --- Template lists.

void AppSettingManager::renewTemplateList() {
    kbxlog::debug(u"Renew Template List:Start");
    templateList.clear();
    const std::u16string folder = kbxpaths::join(settingsFolder(), u"Template");
    for (const auto& name : findFiles(folder)) {
        // Only names whose first ".kx" is also their end get through, so "a.kxdb" and "a.kxdc" are
        // left out.
        if (!endsWithFirst(name, u".kx"))
            continue;
        TemplateInfo entry;
        // A template that cannot be read is left out of the list, unlike in renewFieldList, which
        // adds an entry for each matching file.
        if (entry.read(kbxpaths::join(folder, name), TemplateInfo::kLabelTemplate) == kbx::kResultOk)
            templateList.push_back(std::move(entry));
    }
    kbxlog::debug(u"Renew Template List: Create Template List:OK");
    sortTemplateList(templateList);
    kbxlog::debug(u"Renew Template List:End");
}

void AppSettingManager::renewFieldList() {
    kbxlog::debug(u"Renew Databese Field List:Start");
    fieldListTemplateList.clear();
    const std::u16string folder = kbxpaths::join(settingsFolder(), u"Database");
    for (const auto& name : findFiles(folder)) {
        // The extension may stand anywhere in the name here, so "a.kxdb.bak" is taken as well.
        if (name.find(u".kxdb") == std::u16string::npos)
            continue;
        TemplateInfo entry;
        // The result is not used: a file that cannot be read still gets an entry, with whatever
        // read left in it.
        entry.read(kbxpaths::join(folder, name), TemplateInfo::kFieldList);
        fieldListTemplateList.push_back(std::move(entry));
    }
    kbxlog::debug(u"Renew Databese Field List: Create Field List:OK");
    sortTemplateList(fieldListTemplateList);
    kbxlog::debug(u"Renew Databese Field List:End");
}

// --- Default databases.

namespace {

// A set that does not load is dropped: callers take a missing set for "no default database".
std::unique_ptr<DatabaseSet> loadDefaultDatabase(const char16_t* fileName, const char16_t* area,
                                                 const char16_t* error, std::uint32_t code,
                                                 std::u16string& foundPath) {
    // Cleared first, so after a failure to find the file the caller does not keep a path from an
    // earlier load.
    foundPath.clear();
    DatabaseManager* databases = DatabaseManager::GetInstance();
    if (!databases) {
        KBX_LOG_ERR(error, u"", 0x20001060);
        return nullptr;
    }
    const std::u16string relative = kbxpaths::join(u"Database", fileName);
    // The settings folder is looked at first, and the documents folder only when the file is not
    // there. The path named in the log is therefore the one under documents.
    std::u16string path = kbxpaths::join(settingsFolder(), relative);
    if (!kbxpaths::isFile(path))
        path = kbxpaths::join(documentsFolder(), relative);
    if (!kbxpaths::isFile(path)) {
        KBX_LOG_ERR(error, pathText(path), code);
        return nullptr;
    }
    kbxlog::debug(std::u16string(u"Load Database for ") + area + u":Check Existence of File:OK");
    // Set before the file is loaded, so a null set together with a path means that the file exists
    // but did not load.
    foundPath = path;
    std::unique_ptr<DatabaseSet> set;
    if (databases->newDatabaseSetInto(nullptr, &set) != kbx::kResultOk || !set)
        return nullptr;
    // Only a plain pointer is lent to the manager. The local owner frees a partly loaded set when
    // the error return below is taken.
    const std::uint32_t result = databases->loadDatabaseFile(path.c_str(), set.get());
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(error, pathText(path), code);
        return nullptr;
    }
    return set;
}

} // namespace

void AppSettingManager::loadAddressDatabase() {
    kbxlog::debug(u"Load Address Database:Start");
    addressDatabase = loadDefaultDatabase(u"KXCDefaultAddress.kxdb", u"Address",
                                          u"[3014] Failed to Load Contact Information Databese", 0x20003231,
                                          addressDatabasePath);
    kbxlog::debug(u"Load Address Database:End");
}

void AppSettingManager::loadGeneralDatabase() {
    kbxlog::debug(u"Load General Database:Start");
    generalDatabase =
        loadDefaultDatabase(u"KXCDefaultGeneral.kxdb", u"General", u"[3015] Failed to Load General Databese",
                            0x20003221, generalDatabasePath);
    kbxlog::debug(u"Load General Database:End");
}

// --- The six files.

std::uint32_t AppSettingManager::loadReturnAddress() {
    // The stored size of a default-built record serves as the least that one record can take, and
    // readList uses it to refuse an impossible count.
    const std::uint64_t minSize = ReturnAddress().storedSize();
    return loadSettingsFile(kReturnAddressFile,
                            [&](Serializer& reader) { return readList(reader, returnAddresses, minSize); });
}

std::uint32_t AppSettingManager::saveReturnAddress() {
    return saveSettingsFile(kReturnAddressFile,
                            [&](Serializer& writer) { return writeList(writer, returnAddresses); });
}

std::uint32_t AppSettingManager::loadRecentLabel() {
    // On failure readList leaves recentLabels unchanged, while loadSettingsFile moves the file
    // aside.
    return loadSettingsFile(kRecentLabelFile, [&](Serializer& reader) {
        return readList(reader, recentLabels, KBXRecentInfo::kMinStoredSize);
    });
}

std::uint32_t AppSettingManager::saveRecentLabel() {
    return saveSettingsFile(kRecentLabelFile,
                            [&](Serializer& writer) { return writeList(writer, recentLabels); });
}

std::uint32_t AppSettingManager::loadRecentTemplate() {
    return loadSettingsFile(kRecentFormatFile, [&](Serializer& reader) {
        return readList(reader, recentTemplates, KBXRecentInfo::kMinStoredSize);
    });
}

std::uint32_t AppSettingManager::saveRecentTemplate() {
    return saveSettingsFile(kRecentFormatFile,
                            [&](Serializer& writer) { return writeList(writer, recentTemplates); });
}

std::uint32_t AppSettingManager::loadRecentLabelType() {
    return loadSettingsFile(kRecentTypeFile, [&](Serializer& reader) {
        return readList(reader, recentLabelTypes, KBXRecentInfo::kMinStoredSize);
    });
}

std::uint32_t AppSettingManager::saveRecentLabelType() {
    return saveSettingsFile(kRecentTypeFile,
                            [&](Serializer& writer) { return writeList(writer, recentLabelTypes); });
}

std::uint32_t AppSettingManager::loadAppSetting() {
    return loadSettingsFile(kAppPref, [&](Serializer& reader) {
        // Starts from copies of the current settings and stores them back even after an error, so
        // everything read before the break is kept. A file that ends after the "fact" part gives
        // new factory settings and the old user settings, and the error is still returned.
        AppFactorySettings factory = factorySettings;
        AppUserSettings user = userSettings;
        const std::uint32_t result = readAppSettings(reader, factory, user);
        factorySettings = std::move(factory);
        userSettings = std::move(user);
        return result;
    });
}

std::uint32_t AppSettingManager::saveAppSetting() {
    return saveSettingsFile(kAppPref, [&](Serializer& writer) {
        return writeAppSettings(writer, factorySettings, userSettings);
    });
}

std::uint32_t AppSettingManager::loadAppSettingForRestore(const std::u16string& path) {
    // The save texts and the path are null because this record is used for loading only. Its
    // number 1 gives the same open code, 0x20003013, as the program's own settings file.
    constexpr SettingsFile kRestore{nullptr,
                                    48,
                                    1,
                                    u"Load App Setting File(Restore):Start",
                                    u"Load App SettingFile(Restore):Open File:OK",
                                    nullptr,
                                    u"Load App Setting File(Restore):End",
                                    u"[3011] Failed to Read Restore File",
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr};
    return loadSettingsFile(kRestore, path, false, [&](Serializer& reader) {
        // Starts from fresh objects, not from the current settings, because a restore takes over
        // all chosen values or none.
        AppFactorySettings factory;
        AppUserSettings user;
        const std::uint32_t result = readAppSettings(reader, factory, user);
        if (result != kbx::kResultOk)
            return result;
        // Only these values are restored. Texts, navigation entries, display unit and zoom level
        // stay as they are in the running program, although they were read from the file too.
        factorySettings.flags = factory.flags;
        userSettings.printMargin = user.printMargin;
        userSettings.shrinkWarningMessage = user.shrinkWarningMessage;
        userSettings.shrinkWarningSound = user.shrinkWarningSound;
        userSettings.reservedFlag = user.reservedFlag;
        userSettings.postnet5Warning = user.postnet5Warning;
        userSettings.allowPostnet5 = user.allowPostnet5;
        return kbx::kResultOk;
    });
}

std::uint32_t AppSettingManager::loadObjectPref() {
    const std::uint32_t result = loadSettingsFile(kObjectPref, [&](Serializer& reader) {
        // Both sets are filled locally and moved over together, so a file that breaks in the user
        // part does not leave new factory records beside old user records.
        ObjectDefaults factory, user;
        std::uint32_t r = skipTag(reader);
        if (r == kbx::kResultOk)
            r = readDefaults(reader, factory, false);
        if (r == kbx::kResultOk)
            r = skipTag(reader);
        if (r == kbx::kResultOk)
            r = readDefaults(reader, user, true);
        if (r == kbx::kResultOk) {
            factoryDefaults = std::move(factory);
            userDefaults = std::move(user);
        }
        return r;
    });
    // A missing file ends here too. Both sets then go back to the built-in records, whatever they
    // held before the call.
    if (result != kbx::kResultOk) {
        factoryDefaults.resetToBuiltIn();
        userDefaults.resetToBuiltIn();
        KBX_LOG_ERR(kObjectPref.loadError, u"", kLogObjectRecord);
    }
    return result;
}

std::uint32_t AppSettingManager::saveObjectPref() {
    // Tags and sets follow the order in which loadObjectPref reads them: factory first, then user.
    // Any error returned here keeps the new file from being committed.
    return saveSettingsFile(kObjectPref, [&](Serializer& writer) {
        std::uint32_t result = writeTag(writer, "fact");
        if (result == kbx::kResultOk)
            result = writeDefaults(writer, factoryDefaults, false);
        if (result == kbx::kResultOk)
            result = writeTag(writer, "user");
        if (result == kbx::kResultOk)
            result = writeDefaults(writer, userDefaults, true);
        return result;
    });
}
