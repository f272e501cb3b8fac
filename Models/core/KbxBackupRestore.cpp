/*
 * Packs chosen parts of the user's settings folder into one archive and puts them back from it.
 * Both directions go through a temporary folder with the same Contents layout, which the path
 * functions define once for staging and for reading. A backup first has the settings manager save
 * the return addresses and preferences it holds, then copies the chosen entries and packs them. A
 * restore checks the limits, unpacks, runs one Restore step per chosen part and stops at the first
 * that fails. Afterwards reloadRestoredParts brings the manager in line with the files.
 */
#include "Models/core/KbxBackupRestore.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/Common/KbxSerializer.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxArchiveLimits.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <cstring>
#include <sys/stat.h>

namespace {

constexpr char16_t kBackupFailed[] = u"[3012] Failed to Create Backup File ";
constexpr char16_t kRestoreFailed[] = u"[3011] Failed to Read Restore File";

constexpr char kCommentTag[] = "KXBK.";
constexpr std::uint32_t kCommentTagSize = 5;
// Five tag characters, one parts byte and a closing zero: 5 + 1 + 1 = 7. Writer and reader share
// this size, so a change to the tag has to change both constants.
constexpr std::uint32_t kCommentBufferSize = 7;
// A restore never lets the user's Template folder grow beyond 99 entries, nor takes databases from a backup
// whose Database folder holds more.
constexpr std::size_t kMostEntries = 98;

constexpr std::u16string_view kTemplate = u"Template";
constexpr std::u16string_view kDatabase = u"Database";
constexpr std::u16string_view kPaperType = u"PaperType";
constexpr std::u16string_view kDefault = u"Default";
constexpr std::u16string_view kReturnAddressFile = u"KXCReturnAddress.kxra";
constexpr std::u16string_view kAppPrefFile = u"KXCApplPref.kxdf";
constexpr std::u16string_view kObjectPrefFile = u"KXCObjectPref.kxdf";

std::u16string filePath(std::u16string_view path) {
    return u"File Path = " + std::u16string(path);
}

std::u16string join(std::u16string_view a, std::u16string_view b) {
    return kbxpaths::join(a, b);
}

std::u16string contents(std::u16string_view root, std::u16string_view below) {
    return join(join(root, u"Contents"), below);
}

// The name's first occurrence of the extension stands at its end (case-sensitive).
bool endsWithFirst(std::u16string_view name, std::u16string_view extension) {
    // Looking for the first occurrence keeps the kinds apart: in "a.kxdb" the text ".kx" is found
    // at 1, and 1 + 3 is not 6, so a database is not taken for a template. A name such as
    // "a.kx.kx" is refused too, because the first match ends at 4 and not at 7.
    const std::size_t at = name.find(extension);
    return at != std::u16string_view::npos && at + extension.size() == name.size();
}

// Not following links: what a backup holds is taken only as regular files.
bool isRegularFile(std::u16string_view path) {
    const auto native = platform::toNativePath(path);
    struct stat st {};
    return !native.empty() && ::lstat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool makeFolder(std::u16string_view path) {
    const auto native = platform::toNativePath(path);
    return !native.empty() && platform::createFolders(native);
}

// Copies the named entries of a settings folder into a backup folder; an entry that cannot be copied is
// skipped.
template <typename Select> void copyPart(std::u16string_view from, std::u16string_view to, Select select) {
    // The folder is made even when no entry is selected, so a chosen part can be present in the
    // backup as an empty folder.
    makeFolder(to);
    for (const std::u16string& name : findFiles(from)) {
        if (!select(name))
            continue;
        const std::u16string source = join(from, name);
        const std::u16string target = join(to, name);
        if (kbxpaths::isFolder(source))
            copyFolder(source, target);
        else
            kbxpaths::replaceFileWith(platform::toNativePath(source), platform::toNativePath(target), true);
    }
}

// The name is tested before the file system is asked, and the whole list is built before the
// caller copies anything.
template <typename Select>
std::vector<std::u16string> regularFiles(std::u16string_view folder, Select select) {
    std::vector<std::u16string> names;
    for (std::u16string& name : findFiles(folder))
        if (select(name) && isRegularFile(join(folder, name)))
            names.push_back(std::move(name));
    return names;
}

// State of one restore. readRestoreFile fills root, settings and overwrite before the first step
// runs. Each step returns 0 or the code that ends the whole restore, and sets its bit in restored
// only after a copy has succeeded, so the bits stay right when a later file fails.
struct Restore {
    std::u16string root;     // the unpacked backup
    std::u16string settings; // the user's settings folder
    std::uint8_t overwrite = 0;
    std::uint32_t restored = 0; // the parts of which something reached the settings folder

    std::uint32_t templates() {
        const std::u16string source = backupTemplateFolder(root), target = join(settings, kTemplate);
        makeFolder(target);
        // Starts from all entries findFiles reports in the user's folder, whatever their names.
        // With 97 there and three new templates in the backup, the first two are copied at counts
        // 97 and 98; the third meets 99 and ends the restore with the limit code.
        std::size_t count = findFiles(target).size();
        for (const std::u16string& name :
             regularFiles(source, [](auto& n) { return endsWithFirst(n, u".kx"); })) {
            // Tested before each copy, so at 99 entries a template that would merely replace one
            // of the same name is refused as well.
            if (count > kMostEntries) {
                KBX_LOG_ERR(kRestoreFailed, u"", 0x20001032);
                return kbx::kResultRestoreLimit;
            }
            const std::u16string to = join(target, name);
            // Has to be asked before the copy, since afterwards the target exists in either case.
            // A replaced file leaves the count as it is.
            const bool existed = kbxpaths::isFile(to);
            if (restoreItem(join(source, name), to, overwrite) != 0)
                return kbx::kResultRestoreFailed;
            restored |= BackupParts::kTemplates;
            if (!existed)
                ++count;
        }
        return 0;
    }

    std::uint32_t databases() {
        const std::u16string source = backupDatabaseFolder(root), target = join(settings, kDatabase);
        makeFolder(target);
        // Here the backup's own folder is counted, not the user's, and entries of other kinds
        // count too. The number is fixed before the loop, so a folder over the limit gives up at
        // its first database with nothing copied.
        const std::size_t sourceEntries = findFiles(source).size();
        for (const std::u16string& name :
             regularFiles(source, [](auto& n) { return endsWithFirst(n, u".kxdb"); })) {
            if (sourceEntries > kMostEntries) {
                KBX_LOG_ERR(kRestoreFailed, u"", 0x20001033);
                return kbx::kResultRestoreLimit;
            }
            if (restoreItem(join(source, name), join(target, name), overwrite) != 0)
                return kbx::kResultRestoreFailed;
            restored |= BackupParts::kDatabases;
        }
        return 0;
    }

    std::uint32_t returnAddress() {
        makeFolder(join(settings, kDatabase));
        // Passes 1 for overwrite whatever the user chose, because there is a single return address
        // file and restoring it means replacing it. A backup without that file makes this step
        // fail, whereas the steps that work through a list simply find nothing to copy.
        if (restoreItem(backupReturnAddressFile(root), join(join(settings, kDatabase), kReturnAddressFile),
                        1) != 0)
            return kbx::kResultRestoreFailed;
        restored |= BackupParts::kReturnAddress;
        return 0;
    }

    std::uint32_t preferences() {
        const std::u16string target = join(settings, kDefault);
        makeFolder(target);
        // The application preferences are taken over only in part, by the settings manager, which saves
        // them at once.
        if (AppSettingManager* manager = AppSettingManager::existingInstance()) {
            manager->loadAppSettingForRestore(backupAppPrefFile(root));
            manager->saveAppSetting();
        }
        // The object preferences are replaced as a whole file, again regardless of the overwrite
        // choice. The manager does not see them until reloadRestoredParts calls loadObjectPref.
        if (restoreItem(backupObjectPrefFile(root), join(target, kObjectPrefFile), 1) != 0)
            return kbx::kResultRestoreFailed;
        restored |= BackupParts::kPreferences;
        return 0;
    }

    std::uint32_t labelTypes() {
        const std::u16string source = backupPaperTypeFolder(root), target = join(settings, kPaperType);
        makeFolder(target);
        for (const std::u16string& name :
             regularFiles(source, [](auto& n) { return endsWithFirst(n, u".kxd"); })) {
            // With overwrite off, a label type that already exists ends the restore here with the
            // general restore code; the ones copied before it stay.
            if (restoreItem(join(source, name), join(target, name), overwrite) != 0)
                return kbx::kResultRestoreFailed;
            restored |= BackupParts::kLabelTypes;
        }
        return 0;
    }
};

} // namespace

std::u16string backupTemplateFolder(std::u16string_view root) {
    return contents(root, kTemplate);
}
std::u16string backupDatabaseFolder(std::u16string_view root) {
    return contents(root, kDatabase);
}
std::u16string backupPaperTypeFolder(std::u16string_view root) {
    return contents(root, kPaperType);
}
// The return address file lives in the Database folder beside the databases, so two parts share
// one folder and are told apart by file name alone.
std::u16string backupReturnAddressFile(std::u16string_view root) {
    return join(contents(root, kDatabase), kReturnAddressFile);
}
std::u16string backupAppPrefFile(std::u16string_view root) {
    return join(contents(root, kDefault), kAppPrefFile);
}
std::u16string backupObjectPrefFile(std::u16string_view root) {
    return join(contents(root, kDefault), kObjectPrefFile);
}

std::uint32_t createBackupFile(const char16_t* target, std::uint32_t parts, const std::uint8_t& overwrite) {
    if (target == nullptr || *target == 0) {
        KBX_LOG_ERR(kBackupFailed, u"", 0x20001040);
        return kbx::kResultBadArgument;
    }
    const std::u16string backup(target);
    // Asked before any staging work, so a refused overwrite costs nothing and leaves the existing
    // backup alone.
    if (kbxpaths::isFile(backup) && !overwrite) {
        KBX_LOG_ERR(kBackupFailed, filePath(backup), 0x20003602);
        return kbx::kResultTargetExists;
    }
    std::uint32_t result = 0;
    std::u16string work, root;
    if (!getTempWorkFolder(work)) {
        // This code is kept even if the backup then succeeds, so a caller can receive a nonzero
        // result although the archive was written. A later packing failure replaces it.
        result = kbx::kResultFailure;
        KBX_LOG_ERR(kBackupFailed, u"", 0x20001036);
        // The backup goes on, staged in the temporary folder itself.
        work = platform::knownFolderWindowsPath(platform::KnownFolder::Temp);
    }
    // The order matters: createUniqueFolder fills root, which the Contents folder is then made in.
    // If any of the three fails, the copying is skipped and the packing test below reports the
    // failure.
    const bool staged =
        !work.empty() && kbxpaths::createUniqueFolder(work, root) && makeFolder(join(root, u"Contents"));
    const kbxpaths::ScopedFolder staging(root);
    std::u16string settings;
    getAppDataFolder(settings);
    AppSettingManager* manager = AppSettingManager::existingInstance();
    if (staged) {
        if (parts & BackupParts::kTemplates)
            copyPart(join(settings, kTemplate), backupTemplateFolder(root),
                     [](auto& n) { return endsWithFirst(n, u".kx"); });
        if (parts & BackupParts::kDatabases)
            copyPart(join(settings, kDatabase), backupDatabaseFolder(root),
                     [](auto& n) { return endsWithFirst(n, u".kxdb"); });
        // The manager may hold newer return addresses than the file on disk, so it saves before
        // the copy. Without a manager the file is taken as it stands.
        if (parts & BackupParts::kReturnAddress) {
            if (manager)
                manager->saveReturnAddress();
            copyPart(join(settings, kDatabase), backupDatabaseFolder(root),
                     [](auto& n) { return n == kReturnAddressFile; });
        }
        // Both preference files are written out first for the same reason, then picked by their
        // exact names, so other entries of the Default folder stay out of the backup.
        if (parts & BackupParts::kPreferences) {
            if (manager) {
                manager->saveAppSetting();
                manager->saveObjectPref();
            }
            copyPart(join(settings, kDefault), contents(root, kDefault),
                     [](auto& n) { return n == kAppPrefFile || n == kObjectPrefFile; });
        }
        if (parts & BackupParts::kLabelTypes)
            copyPart(join(settings, kPaperType), backupPaperTypeFolder(root),
                     [](auto& n) { return endsWithFirst(n, u".kxd"); });
    }
    // An existing backup is replaced only by the finished archive (the packer renames it over the target).
    char comment[kCommentBufferSize] = {};
    // The buffer starts as zeros and tag and parts fill six of its seven bytes, so the last zero
    // ends the string made from it below. All five parts give "KXBK." followed by the byte 0x1F.
    auto writer = Serializer::memoryWriter(comment, kCommentBufferSize);
    const std::int8_t partsByte = static_cast<std::int8_t>(parts & 0xFF);
    writer.writeBlob(kCommentTag, kCommentTagSize, false);
    writer.write(partsByte);
    if (!staged || !packFolder(join(root, u"Contents"), backup, std::string(comment))) {
        // Read before the log calls, which could change it.
        const DWORD error = GetLastError();
        KBX_LOG_ERR(kBackupFailed, filePath(backup), 0x20003607);
        KBX_LOG_SYSERR(kBackupFailed, error);
        result = kbx::kResultBadFile;
    }
    return result;
}

std::uint8_t getBackupParts(const char16_t* backup) {
    if (backup == nullptr)
        return 0;
    // The result of reading the comment is not tested. If nothing is written into the buffer it
    // stays zero, the tag comparison fails and 0 is returned.
    char comment[kCommentBufferSize] = {};
    readArchiveComment(backup, comment, kCommentBufferSize);
    auto reader = Serializer::memoryReader(comment, kCommentBufferSize);
    char tag[kCommentTagSize] = {};
    std::int8_t parts = 0;
    if (reader.readRaw(tag, kCommentTagSize) != 0 || std::memcmp(tag, kCommentTag, kCommentTagSize) != 0 ||
        reader.read(parts) != 0)
        return 0;
    // The byte was stored signed; the cast back keeps a value with the top bit set from turning
    // negative.
    return static_cast<std::uint8_t>(parts);
}

std::uint32_t restoreItem(std::u16string_view source, std::u16string_view target,
                          const std::uint8_t& overwrite) {
    if (kbxpaths::isFile(target) && !overwrite) {
        KBX_LOG_ERR(kRestoreFailed, filePath(target), 0x20003002);
        return kbx::kResultTargetExists;
    }
    // The target is replaced in one step, so a failed copy leaves it as it was.
    if (!isRegularFile(source) || !kbxpaths::replaceFileWith(source, target)) {
        // lstat reports through errno and not through the last error, so a source that is no
        // regular file gets its own code here. After a failed replacement, the last error is left
        // as that call set it.
        if (!isRegularFile(source))
            SetLastError(ERROR_FILE_NOT_FOUND);
        const DWORD error = GetLastError();
        KBX_LOG_ERR(kRestoreFailed, filePath(target), 0x2000300b);
        KBX_LOG_SYSERR(kRestoreFailed, error);
        return kbx::kResultFileMissing;
    }
    return 0;
}

std::uint32_t readRestoreFile(const char16_t* backup, std::uint32_t parts, const std::uint8_t& overwrite) {
    if (backup == nullptr) {
        KBX_LOG_ERR(kRestoreFailed, u"", 0x20001040);
        return kbx::kResultBadArgument;
    }
    const std::u16string path(backup);
    // The extension must match in lower case and at its first occurrence, so "a.KXBK" and
    // "a.kxbk.kxbk" are both refused as bad arguments before the file is looked for.
    if (!endsWithFirst(path, u".kxbk")) {
        KBX_LOG_ERR(kRestoreFailed, filePath(path), 0x20001040);
        return kbx::kResultBadArgument;
    }
    if (!kbxpaths::isFile(path)) {
        KBX_LOG_ERR(kRestoreFailed, filePath(path), 0x20003601);
        return kbx::kResultFileMissing;
    }
    Restore restore;
    std::u16string work;
    // Unlike a backup, a restore has no fallback folder and ends here.
    if (!getTempWorkFolder(work) || !kbxpaths::createUniqueFolder(work, restore.root)) {
        const DWORD error = GetLastError();
        KBX_LOG_ERR(kRestoreFailed, u"", 0x20001034);
        KBX_LOG_SYSERR(kRestoreFailed, error);
        return kbx::kResultRestoreFailed;
    }
    const kbxpaths::ScopedFolder unpacked(restore.root);
    // The archive file itself has no size limit. One entry may use the whole unpacked allowance of
    // 2 GiB, but all entries together may not exceed it.
    const ArchiveLimits limits{0, kMaxBackupEntries, kMaxBackupUnpackedBytes, kMaxBackupUnpackedBytes};
    // The limits come first because extractArchive writes to the disk; nothing in the settings
    // folder has been touched when either of them fails.
    if (!archiveWithinLimits(path, limits) || !extractArchive(path, restore.root)) {
        KBX_LOG_ERR(kRestoreFailed, filePath(path), 0x20003606);
        return kbx::kResultBadFile;
    }
    getAppDataFolder(restore.settings);
    restore.overwrite = overwrite;
    using Step = std::uint32_t (Restore::*)();
    // Steps run in this order, whatever order the caller had in mind. The requested parts are not
    // compared with the archive's parts byte, so a caller that wants to offer just what is inside
    // asks getBackupParts first.
    static constexpr struct {
        std::uint32_t part;
        Step step;
    } kSteps[] = {
        {BackupParts::kTemplates, &Restore::templates},
        {BackupParts::kDatabases, &Restore::databases},
        {BackupParts::kReturnAddress, &Restore::returnAddress},
        {BackupParts::kPreferences, &Restore::preferences},
        {BackupParts::kLabelTypes, &Restore::labelTypes},
    };
    for (const auto& s : kSteps) {
        if (!(parts & s.part))
            continue;
        // If the templates succeed and the third database fails, restored is 0x01 | 0x02 = 0x03:
        // both parts are reloaded, and the steps after them do not run.
        if (const std::uint32_t result = (restore.*s.step)(); result != 0) {
            // What reached the settings folder stays; the manager takes it up, or it would write its older
            // state over it at exit.
            reloadRestoredParts(restore.restored);
            return result;
        }
    }
    // After full success the requested parts are passed, not the restored bits, so a part in which
    // no file was found is read again as well.
    reloadRestoredParts(parts);
    return 0;
}

void reloadRestoredParts(std::uint32_t parts) {
    AppSettingManager* manager = AppSettingManager::existingInstance();
    if (!manager)
        return;
    if (parts & BackupParts::kTemplates)
        manager->renewTemplateList();
    // The database step does not record which files it replaced, so both default databases are
    // loaded again.
    if (parts & BackupParts::kDatabases) {
        manager->loadGeneralDatabase();
        manager->loadAddressDatabase();
    }
    if (parts & BackupParts::kReturnAddress)
        manager->loadReturnAddress();
    if (parts & BackupParts::kPreferences) {
        // The preferences step has already merged the application settings into the manager and
        // saved them, so this reads back that merged file and not the one from the backup. The
        // object preferences are new to the manager at this point.
        manager->loadAppSetting();
        manager->loadObjectPref();
    }
    if (parts & BackupParts::kLabelTypes)
        manager->loadLabelTypeFiles();
}
