#pragma once
// The registry: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER keys with typed values, kept as one file per hive
// under the registry folder of the known-folder layer. Key and value names are case-insensitive and keep the
// spelling they were created with. Writers take a lock file and replace the hive file atomically, so several
// processes can use the registry at once; readers see either the old or the new hive, never a half-written
// one.

#include "platform/win32/Win32Error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

enum class RegistryHive { LocalMachine, CurrentUser };

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

struct RegistryValue {
    std::u16string name; // empty: the key's default value
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> data;
};

// An open key. It names a key; every call reads the hive as it is now (a key deleted by someone else gives
// ERROR_KEY_DELETED).
class RegistryKey {
public:
    RegistryKey() = default;

    // Opens an existing key (ERROR_FILE_NOT_FOUND when it is missing). An empty sub-key opens the hive's
    // root.
    static DWORD open(RegistryHive hive, std::u16string_view subKey, RegistryKey& out);
    // Opens a key, creating it and its parents when missing.
    static DWORD create(RegistryHive hive, std::u16string_view subKey, RegistryKey& out,
                        bool* created = nullptr);
    // Deletes a key with all its sub-keys and values (ERROR_FILE_NOT_FOUND when it is missing).
    static DWORD deleteTree(RegistryHive hive, std::u16string_view subKey);
    // As deleteTree, then deletes the keys above it that only it kept (one with values or other sub-keys
    // stays).
    static DWORD deleteTreeAndEmptyParents(RegistryHive hive, std::u16string_view subKey);

    bool isOpen() const { return open_; }
    void close() { open_ = false; }
    RegistryHive hive() const { return hive_; }
    // The key's path below its hive, backslash-separated, as spelt when it was created.
    const std::u16string& path() const { return path_; }

    DWORD openSubKey(std::u16string_view name, RegistryKey& out) const;
    DWORD createSubKey(std::u16string_view name, RegistryKey& out, bool* created = nullptr) const;

    // Raw value (ERROR_FILE_NOT_FOUND when missing).
    DWORD queryValue(std::u16string_view name, DWORD* type, std::vector<std::uint8_t>* data) const;
    // As RegQueryValueEx into a buffer of *size bytes: copies the value when it fits, sets *size to the
    // value's length, and copies nothing but returns ERROR_MORE_DATA when the buffer is too small. The
    // value's type plays no part.
    DWORD queryValueInto(std::u16string_view name, DWORD* type, void* buffer, DWORD* size) const;
    // A REG_DWORD (or any value of exactly 4 bytes).
    DWORD queryDword(std::u16string_view name, DWORD& value) const;
    DWORD queryQword(std::u16string_view name, std::uint64_t& value) const;
    // REG_SZ or REG_EXPAND_SZ text without its terminator (ERROR_INVALID_DATA for other types).
    DWORD queryString(std::u16string_view name, std::u16string& value) const;
    DWORD queryMultiString(std::u16string_view name, std::vector<std::u16string>& value) const;

    DWORD setValue(std::u16string_view name, DWORD type, const void* data, std::size_t size);
    DWORD setDword(std::u16string_view name, DWORD value);
    DWORD setQword(std::u16string_view name, std::uint64_t value);
    // Stored as UTF-16LE with its terminating zero, as Windows stores strings.
    DWORD setString(std::u16string_view name, std::u16string_view value, DWORD type = REG_SZ);
    DWORD setMultiString(std::u16string_view name, const std::vector<std::u16string>& values);
    DWORD deleteValue(std::u16string_view name);
    // Makes the key's values exactly these, in one write: when the write fails the key keeps all its old
    // values.
    DWORD replaceValues(const std::vector<RegistryValue>& values);

    DWORD enumValues(std::vector<RegistryValue>& out) const;
    DWORD enumSubKeys(std::vector<std::u16string>& out) const;

private:
    RegistryKey(RegistryHive hive, std::u16string path) : hive_(hive), path_(std::move(path)), open_(true) {}
    RegistryHive hive_ = RegistryHive::LocalMachine;
    std::u16string path_;
    bool open_ = false;
};

// What other processes read on a user's behalf stays out of the user's private hive: the printing
// preferences ("Printers\DevModePerUser") and a driver's per-user values ("Software\DNL\<driver>\<{GUID}>"),
// with everything below them, are kept in one file per user in a shared folder of ProgramData (sticky and
// writable by all), each file readable by all and written only by its owner. The other keys of
// HKEY_CURRENT_USER see them as their sub-keys.
bool isSharedUserKey(std::u16string_view subKey);
// The user those keys are read for: a process working for another user (a print filter for a job's user)
// names that user; their file is then read only when that user owns it, and writing them is refused.
// Without a call, or with the process's own user, they are the process's own.
void setSharedUserKeysOwner(unsigned uid);
// The folder of the per-user files, and its making (by whoever may write ProgramData, as an install does).
std::filesystem::path sharedUserKeysFolder();
// The file of uid's keys in that folder, as readers choose it: a regular file uid owns, under a name of uid's
// with a random part (so that nobody can take the name first); empty when uid has none.
std::filesystem::path sharedUserKeysFile(unsigned uid);
DWORD createSharedUserKeysFolder();

// Splits "HKLM\A\B" / "HKEY_CURRENT_USER\A\B" into hive and sub-key. ERROR_INVALID_PARAMETER for other roots.
DWORD parseRegistryPath(std::u16string_view fullPath, RegistryHive& hive, std::u16string& subKey);
// A key or value name folded for comparison (names are compared without case).
std::u16string registryFold(std::u16string_view name);
// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
std::u16string registryHiveName(RegistryHive hive);

// Decoding helpers for stored values.
std::u16string registryDataToString(const std::vector<std::uint8_t>& data);
std::vector<std::u16string> registryDataToMultiString(const std::vector<std::uint8_t>& data);

} // namespace platform
#pragma GCC visibility pop
