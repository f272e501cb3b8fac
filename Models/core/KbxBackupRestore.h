#pragma once
// Backup and restore of what the design application keeps in the user's settings folder. A backup file
// (.kxbk) is a zip archive of one folder Contents holding any selection of five parts; its comment is
// "KXBK." and the parts byte, so that a restore can offer only what is inside.
//
//   Contents\Template\*.kx              0x01 templates
//   Contents\Database\*.kxdb            0x02 databases and field lists
//   Contents\Database\KXCReturnAddress.kxra   0x04 return address
//   Contents\Default\KXCApplPref.kxdf, Contents\Default\KXCObjectPref.kxdf   0x08 preferences
//   Contents\PaperType\*.kxd            0x10 label types

#include <cstdint>
#include <string>
#include <string_view>

namespace BackupParts {
inline constexpr std::uint32_t kTemplates = 0x01;
inline constexpr std::uint32_t kDatabases = 0x02;
inline constexpr std::uint32_t kReturnAddress = 0x04;
inline constexpr std::uint32_t kPreferences = 0x08;
inline constexpr std::uint32_t kLabelTypes = 0x10;
inline constexpr std::uint32_t kAll = 0x1F;
} // namespace BackupParts

// Results are the model's codes (KbxModelResult.h): 0 success; 0x1000 backup: the work folder could not be
// made (the backup goes on); 0x1002 backup: packing failed, restore: unpacking failed or the backup is too
// large; 0x1006 restore: no backup file, restoreItem: the copy failed; 0x1007 the target exists and
// overwriting is off; 0x1100 no path, or (restore) not ending in ".kxbk"; 0x1300 restore: no work folder, or
// restoring a file failed; 0x1302 restore: the user's Template folder is full (99 entries) or the backup's
// Database folder holds more than 98 entries.

// Limits of what a restore unpacks (a backup file may come from anywhere).
inline constexpr std::uint64_t kMaxBackupEntries = 20000;
inline constexpr std::uint64_t kMaxBackupUnpackedBytes = std::uint64_t(2) << 30;

// Writes the selected parts of the settings folder into target (Windows path text). The settings manager
// first saves what it holds of the return addresses and preferences. The backup replaces an existing file
// only when it is complete (and only with overwrite set); a folder in the way is never removed.
std::uint32_t createBackupFile(const char16_t* target, std::uint32_t parts, const std::uint8_t& overwrite);

// Restores the selected parts of a backup file into the settings folder. Only regular files of the expected
// names are taken from the backup; each target is replaced in one step. When the restore stops part-way
// (0x1300, 0x1302) what was restored stays, and the settings manager reloads the parts it reached, so that
// it never writes its older state over them.
std::uint32_t readRestoreFile(const char16_t* backup, std::uint32_t parts, const std::uint8_t& overwrite);

// The parts byte of a backup file; 0 when it is no backup file or cannot be read.
std::uint8_t getBackupParts(const char16_t* backup);

// Copies one regular file of an unpacked backup over its target: 0, 0x1007 (the target exists and overwrite
// is off) or 0x1006 (the source is no regular file, or the copy failed; the target keeps what it had).
std::uint32_t restoreItem(std::u16string_view source, std::u16string_view target,
                          const std::uint8_t& overwrite);

// Makes the settings manager, when there is one, read the restored parts again.
void reloadRestoredParts(std::uint32_t parts);

// Paths below root\Contents of an unpacked or staged backup.
std::u16string backupTemplateFolder(std::u16string_view root);
std::u16string backupDatabaseFolder(std::u16string_view root);
std::u16string backupPaperTypeFolder(std::u16string_view root);
std::u16string backupReturnAddressFile(std::u16string_view root);
std::u16string backupAppPrefFile(std::u16string_view root);
std::u16string backupObjectPrefFile(std::u16string_view root);
