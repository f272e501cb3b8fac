#pragma once
// Where the Windows folders the system names live on Linux, and the one conversion between Windows path text
// (as stored in the system's data) and Linux paths.
//
// With KBX_ROOT set, everything lives under that root:
//   C:\A\B          -> $KBX_ROOT/C/A/B          (any drive letter the same way)
//   temp            -> $KBX_ROOT/Temp
//   roaming appdata -> $KBX_ROOT/AppData/Roaming
//   local appdata   -> $KBX_ROOT/AppData/Local
//   documents       -> $KBX_ROOT/Documents
//   ProgramData     -> $KBX_ROOT/ProgramData
//   registry        -> $KBX_ROOT/Registry
// Without it, the user's XDG folders are used (see README).
//
// Each known folder also has a Windows text (for example "C:\ProgramData"), so that paths the system builds
// from known folders and stores as text convert back to the same Linux folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

enum class KnownFolder {
    Temp,           // the user's temporary folder
    RoamingAppData, // CSIDL_APPDATA
    LocalAppData,   // CSIDL_LOCAL_APPDATA
    Documents,      // CSIDL_PERSONAL
    ProgramData,    // CSIDL_COMMON_APPDATA
    ProgramFiles,   // "C:\Program Files"
    Windows,        // "C:\Windows"
    System,         // "C:\Windows\System32"
    Registry,       // where the registry layer keeps its hives (no Windows text)
};

// The root that KBX_ROOT names, or an empty path when it is not set.
std::filesystem::path kbxRoot();

// The Linux folder of a known folder (not created).
std::filesystem::path knownFolderPath(KnownFolder folder);

// The Windows text of a known folder, without a trailing backslash ("C:\ProgramData"). Empty for Registry.
std::u16string knownFolderWindowsPath(KnownFolder folder);

// Windows path text to a Linux path. Drive paths and the known folders' texts map as above; a relative path
// keeps its parts. Returns an empty path for what cannot be mapped (UNC, device names, empty text).
std::filesystem::path toNativePath(std::u16string_view windowsPath);

// A Linux path under one of the mapped folders back to Windows text; empty when it lies outside them.
std::u16string toWindowsPath(const std::filesystem::path& nativePath);

// Creates a folder and its parents with the given mode (on the folders this call creates). True when the
// folder exists afterwards.
bool createFolders(const std::filesystem::path& folder, unsigned mode = 0755);

} // namespace platform
