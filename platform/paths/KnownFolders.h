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
//   pictures        -> $KBX_ROOT/Pictures
//   desktop         -> $KBX_ROOT/Desktop
//   ProgramData     -> $KBX_ROOT/ProgramData
//   registry        -> $KBX_ROOT/Registry (both hives)
//   printer drivers -> $KBX_ROOT/C/Windows/System32/spool/drivers/x64
// The drive Z: is the Linux file system's root, with or without KBX_ROOT: Z:\srv\a.csv is /srv/a.csv, and
// every absolute path outside the folders above has its Windows text there.
// Without it, what Windows keeps for the whole machine is shared by every user, as there: ProgramData and the
// HKLM hive under /var/lib/kabrix (readable by all, written by root), the printer drivers under the install
// prefix's lib/kabrix/driver. What Windows keeps per user stays per user, in the user's XDG folders (see
// README); the temp folder is $TMPDIR/kabrix-<uid> once checked to be the user's private folder, else
// $XDG_CACHE_HOME/kabrix/Temp.
//
// Each known folder also has a Windows text (for example "C:\ProgramData"), so that paths the system builds
// from known folders and stores as text convert back to the same Linux folder.

#include <filesystem>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

enum class KnownFolder {
    Temp,            // the user's temporary folder (private: 0700, the user's, no link)
    RoamingAppData,  // CSIDL_APPDATA
    LocalAppData,    // CSIDL_LOCAL_APPDATA
    Documents,       // CSIDL_PERSONAL
    Pictures,        // CSIDL_MYPICTURES
    Desktop,         // CSIDL_DESKTOPDIRECTORY
    ProgramData,     // CSIDL_COMMON_APPDATA
    ProgramFiles,    // "C:\Program Files"
    Windows,         // "C:\Windows"
    System,          // "C:\Windows\System32"
    PrinterDrivers,  // the spooler's printer-driver folder, "C:\Windows\System32\spool\drivers\x64"
    Registry,        // where the registry layer keeps the user's hive (HKCU; no Windows text)
    MachineRegistry, // where it keeps the machine's hive (HKLM; no Windows text)
};

// The folder of what the whole machine shares, without KBX_ROOT.
inline constexpr const char* kMachineDataFolder = "/var/lib/kabrix";

// The root that KBX_ROOT names, or an empty path when it is not set.
std::filesystem::path kbxRoot();

// The Linux folder of a known folder (not created).
std::filesystem::path knownFolderPath(KnownFolder folder);

// The Windows text of a known folder, without a trailing backslash ("C:\ProgramData"). Empty for the registry
// folders.
std::u16string knownFolderWindowsPath(KnownFolder folder);

// Windows path text to a Linux path. Drive paths and the known folders' texts map as above, Z: to the root;
// a relative path keeps its parts. Returns an empty path for what cannot be mapped (UNC, device names, empty
// text).
std::filesystem::path toNativePath(std::u16string_view windowsPath);

// An absolute Linux path back to Windows text: a mapped folder's or a drive folder's text, else the path on
// the root drive (Z:\...). Empty for a relative path.
std::u16string toWindowsPath(const std::filesystem::path& nativePath);

// Path text that may name any folder of the machine, for places that show and take Linux paths as they
// stand: text beginning with "/" is a Linux path, taken as it is; any other text is Windows path text
// (toNativePath). The way back gives a mapped folder's Windows text, and the Linux path otherwise.
std::filesystem::path nativePathOfText(std::u16string_view text);
std::u16string pathTextOf(const std::filesystem::path& nativePath);

// Whether a folder lies in a place the whole machine shares (ProgramData, the machine's registry and spooler
// folders, the Windows, System, program and driver folders), as opposed to a user's own.
bool isMachinePlace(const std::filesystem::path& folder);

// Creates a folder and its parents with the given mode (parents 0755), on the folders this call creates. A
// user's folders get what the umask leaves of it; the machine's places get the mode itself, and an existing
// folder of the machine's state (under /var/lib/kabrix, or the test root's ProgramData, Registry and
// Spooler) that lacks read or search rights the mode gives is widened by its owner, it and the levels
// above it within that state. True when the folder exists afterwards; errno tells why otherwise.
bool createFolders(const std::filesystem::path& folder, unsigned mode = 0755);

// Says once per process on standard error (a CUPS program's job log, a tool's terminal) that a file or
// folder of the machine's places cannot be read for want of rights, and what an administrator does about it,
// so that the error code the caller goes on with is not all a user learns. Does nothing for other errors
// (err is an errno value) and for a user's own places.
void reportUnreadableMachinePlace(const std::filesystem::path& place, int err);

} // namespace platform
#pragma GCC visibility pop
