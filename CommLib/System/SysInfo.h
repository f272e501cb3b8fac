#pragma once
// Finding and loading the driver's sibling modules, folders every user may write to, and what the system
// says about itself (administrator, versions).

#include "platform/module/FileVersionRecord.h"
#include "platform/module/Module.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <string>

// Loads a sibling module from the subfolder "3" of the printer-driver folder, by absolute path. A Windows
// module name ("KbxVqUtlPrn.dll") is the library file of that name ("libKbxVqUtlPrn.so"); other names are
// used as they are. Names with a path separator are refused. A module missing there is taken from the suite's
// own driver folder (platform::suiteDriverFolder). An empty module when it cannot be loaded.
platform::Module LoadDriverModule(const char16_t* moduleFileName);
// Where LoadDriverModule looks for a module: whether the spooler names a driver folder, the module's Windows
// path text in its subfolder "3", and whether a copy exists there or (see above) in the suite's own folder.
struct DriverModuleFile {
    bool folderKnown = false;
    std::u16string path;
    bool exists = false;
};
DriverModuleFile FindDriverModule(const char16_t* moduleFileName);
// The driver folder is asked of the spooler once per process; this forgets it (tests, driver updates).
void ResetDriverFolderCache();
// Whether a module missing from the printer-driver folder is taken from the suite's own (on by default); off,
// a test plays a machine whose driver install lacks a module.
void UseSuiteDriverModules(bool use);

// Creates a folder (Windows path text) when missing and lets every local user list, read, create, write,
// rename and delete in it, each only their own files (mode 1777). True when the folder exists and its
// access was set.
BOOL CreateFolderForAllUsers(const char16_t* folderPath);
// Creates every missing level of a folder path with the mode the umask gives, or 0755 in a place the whole
// machine shares (ProgramData, the Windows folders). The last level, when this call made it there, gets the
// access of CreateFolderForAllUsers; a user's own folders (documents, pictures, application data) never do,
// and no folder that existed changes its mode. 1 when the whole path exists at the end; 0 (last error 87 for
// a null or empty path) otherwise.
BOOL CreateFolderPath(const char16_t* folderPath);

// True when the process runs as root or its user belongs to an administrators' group ("sudo", "wheel",
// "admin"), whether or not the process is elevated.
BOOL IsUserAdmin();

// A module's version: major << 24 | minor << 16 | build << 8 | private part (combined with OR), or 0 when
// the file carries no version record. Programs and modules get theirs from kbx_version_record().
DWORD GetFileVersion(const char16_t* filePath);

// The 276-byte Windows version information record; _GetVersionEx sets major, minor and build.
struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char16_t szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFOW) == 276);

// The Windows version the system reports in its registry ("SOFTWARE\Microsoft\Windows NT\CurrentVersion"),
// zero when the key is missing. False when a value of the key cannot be read or understood.
BOOL _GetVersionEx(OSVERSIONINFOW* version);
BOOL IsWindowsXP();
// True on a 64-bit machine (x86-64, IA-64, AArch64), also for a 32-bit process on one.
BOOL Is64BitWindows();
