/*
 * Finds and loads driver modules, creates shared folders, and answers questions about the user,
 * file versions and the system. Finding and loading a module go through one path builder, so both
 * look in the same two places in the same order. That builder uses a driver folder text cached for
 * the process behind a mutex, and a switch that can turn the suite's own folder off. Folder and
 * version functions keep no state between calls; the Windows version comes from registry values,
 * and the XP test is built on that reading.
 */
#include "SysInfo.h"

#define KBX_LOG_SOURCE ".\\SysInfo"
#include "CommLib/LogCall.h"

#include "platform/codepage/CodePage.h"
#include "platform/module/VersionSection.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// ---- driver modules -------------------------------------------------------------------------------------

namespace {

std::mutex driverFolderMutex;
// Windows path text of the printer-driver folder, once read. Made on first use: a library's start-up code
// reaches it before the library's other globals are constructed.
std::u16string& driverFolder() {
    static std::u16string folder;
    return folder;
}

bool endsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
    // The length test comes first because the subtraction would wrap around for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() &&
           platform::equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Read and written without the folder mutex, hence atomic.
std::atomic<bool> suiteModules{true};

} // namespace

void UseSuiteDriverModules(bool use) {
    suiteModules = use;
}

void ResetDriverFolderCache() {
    std::lock_guard lock(driverFolderMutex);
    // An empty text stands for "not known yet", so the next lookup asks the spooler again.
    driverFolder().clear();
}

namespace {

// The installed copy of a driver module and the suite's own; either path may be empty.
struct DriverModulePaths {
    bool folderKnown = false;
    bool plainName = false;
    std::u16string windowsPath; // the installed copy's, as the driver folder names it
    fs::path installed;
    fs::path delivered;
};

// Works out both candidate paths without testing whether either file exists. When the folder is
// unknown or the name is not plain, all paths stay empty and the two flags tell the caller which
// condition failed.
DriverModulePaths driverModulePaths(const char16_t* moduleFileName) {
    DriverModulePaths paths;
    std::u16string folder;
    {
        std::lock_guard lock(driverFolderMutex);
        std::u16string& known = driverFolder();
        // Only a successful answer is kept. After a failure the text is cleared, so the next call
        // asks again instead of remembering the failure.
        if (known.empty() && platform::getPrinterDriverDirectory(known) != ERROR_SUCCESS)
            known.clear();
        // The copy lets the rest of the function run without the lock, unaffected by a reset in
        // another thread.
        folder = known;
    }
    paths.folderKnown = !folder.empty();
    const std::u16string_view name = moduleFileName ? moduleFileName : u"";
    // Separators, "." and ".." are refused so that the name cannot lead out of subfolder "3".
    paths.plainName = !name.empty() && name.find_first_of(u"\\/") == std::u16string_view::npos &&
                      name != u"." && name != u"..";
    if (!paths.folderKnown || !paths.plainName)
        return paths;
    // Only the file name on disk is translated: "KbxVqUtlPrn.dll" loses its last 4 characters and
    // becomes "libKbxVqUtlPrn.so", while windowsPath keeps the name the caller gave.
    std::u16string fileName(name);
    if (endsWithNoCase(name, u".dll"))
        fileName = platform::utf8ToUtf16(
            platform::moduleFileName(platform::utf16ToUtf8(name.substr(0, name.size() - 4))));
    paths.windowsPath = folder + u"\\3\\" + std::u16string(name);
    paths.installed = platform::toNativePath(folder + u"\\3\\" + fileName);
    // A driver folder of a private root (or of another spooler) where no driver was installed still
    // reaches the modules the suite itself delivers; an installed copy goes first.
    const fs::path suite = platform::suiteDriverFolder();
    if (!suite.empty() && suiteModules) {
        const fs::path delivered = suite / "3" / fs::path(platform::utf16ToUtf8(fileName));
        // If both folders are the same place, the second path stays empty and the same file is not
        // tried twice.
        if (delivered != paths.installed)
            paths.delivered = delivered;
    }
    return paths;
}

bool isFile(const fs::path& p) {
    // The error_code overload turns an unreadable path into "no" instead of an exception.
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

} // namespace

DriverModuleFile FindDriverModule(const char16_t* moduleFileName) {
    const DriverModulePaths paths = driverModulePaths(moduleFileName);
    return {paths.folderKnown, paths.windowsPath, isFile(paths.installed) || isFile(paths.delivered)};
}

platform::Module LoadDriverModule(const char16_t* moduleFileName) {
    KBX_CLOG_IN();
    platform::Module module;
    const DriverModulePaths paths = driverModulePaths(moduleFileName);
    if (!paths.plainName) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else if (paths.folderKnown) {
        // The installed copy is tried without an existence test. A copy that is there but fails to
        // load also falls through to the suite's own.
        if (!paths.installed.empty())
            module = platform::Module::load(paths.installed);
        if (!module.isLoaded() && isFile(paths.delivered))
            module = platform::Module::load(paths.delivered);
    }
    KBX_CLOG_OUT(module.isLoaded());
    return module;
}

// ---- folders --------------------------------------------------------------------------------------------

namespace {

// Every local user may list, read, create, write, rename and delete in the folder; the sticky bit keeps
// the renaming and deleting to each user's own files.
constexpr mode_t kAllUsersMode = S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX;

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool grantAllUsers(const fs::path& folder) {
    // The comma expression records errno as the last error and then yields false. chmod is used
    // because, unlike the mode given to mkdir, its mode is not reduced by the umask.
    return ::chmod(folder.c_str(), kAllUsersMode) == 0 || (platform::setLastErrorFromErrno(), false);
}

} // namespace

BOOL CreateFolderForAllUsers(const char16_t* folderPath) {
    KBX_CLOG_IN();
    BOOL r = FALSE;
    const fs::path folder = folderPath ? platform::nativePathOfText(folderPath) : fs::path();
    if (folder.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else if (isFolder(folder) || ::mkdir(folder.c_str(), 0755) == 0) {
        r = grantAllUsers(folder);
    } else {
        platform::setLastErrorFromErrno();
    }
    KBX_CLOG_OUT(r);
    return r;
}

BOOL CreateFolderPath(const char16_t* folderPath) {
    KBX_CLOG_IN();
    BOOL r = FALSE;
    // A null or empty argument and a text that yields no native path are separate failures, with
    // ERROR_INVALID_PARAMETER for the first and ERROR_PATH_NOT_FOUND for the second.
    const fs::path folder = (folderPath && *folderPath) ? platform::nativePathOfText(folderPath) : fs::path();
    if (!folderPath || !*folderPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else if (!folder.empty()) {
        // A user's levels are made with the mode the umask gives, the machine's with 0755 whatever it is; a
        // folder that exists keeps its mode, whoever made it.
        bool ok = true;
        bool madeLast = false;
        if (!isFolder(folder)) {
            fs::path level;
            // Builds the path up one component at a time, so parents exist before their children:
            // for "/a/b" it visits "/", "/a" and "/a/b".
            for (const fs::path& part : folder) {
                level /= part;
                if (isFolder(level))
                    continue;
                if (::mkdir(level.c_str(), 0777) == 0) {
                    madeLast = level == folder;
                    if (platform::isMachinePlace(level))
                        ::chmod(level.c_str(), 0755);
                } else if (errno != EEXIST) {
                    platform::setLastErrorFromErrno();
                    ok = false;
                    break;
                }
            }
        }
        // The folder is looked at again because EEXIST above is also what a plain file of that
        // name gives.
        if (ok && isFolder(folder)) {
            if (madeLast && platform::isMachinePlace(folder))
                grantAllUsers(folder);
            r = TRUE;
        }
    } else {
        SetLastError(ERROR_PATH_NOT_FOUND);
    }
    KBX_CLOG_OUT(r);
    return r;
}

// ---- user and file version ------------------------------------------------------------------------------

BOOL IsUserAdmin() {
    if (::geteuid() == 0)
        return TRUE;
    // The first call only asks for the number of groups. The extra element keeps the buffer from
    // being empty, because a size of 0 would make the second call count again instead of filling
    // it.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
    // A failure gives -1, the loop does not run, and the answer is FALSE.
    const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < n; ++i) {
        // The result may be overwritten by the next getgrgid call, so the name is compared at once
        // and not kept.
        const group* g = ::getgrgid(groups[static_cast<std::size_t>(i)]);
        if (g && g->gr_name &&
            (std::strcmp(g->gr_name, "sudo") == 0 || std::strcmp(g->gr_name, "wheel") == 0 ||
             std::strcmp(g->gr_name, "admin") == 0))
            return TRUE;
    }
    return FALSE;
}

DWORD GetFileVersion(const char16_t* filePath) {
    KBX_CLOG_IN();
    DWORD v = 0;
    fs::path file;
    if (filePath && *filePath) {
        const std::u16string_view text(filePath);
        // Programs pass their own Linux path as often as Windows text.
        file = platform::nativePathOfText(text);
    }
    const auto record = file.empty() ? std::nullopt : platform::readFileVersionSection(file);
    if (!record) {
        KBX_CLOG(LOG_ERROR, u"GetFileVersionInfoSize returns 0.");
    } else {
        v = (static_cast<DWORD>(record->parts[0]) << 24) | (static_cast<DWORD>(record->parts[1]) << 16) |
            (static_cast<DWORD>(record->parts[2]) << 8) | record->parts[3];
    }
    KBX_CLOG_OUT(v);
    return v;
}

// ---- Windows version ------------------------------------------------------------------------------------

namespace {

// The number names the value that failed: 1 for CurrentVersion, 2 for the minor number, 3 for the
// build. Codes below 0x10000 are logged in decimal, larger ones in hexadecimal.
void logRegistryError(int which, DWORD e) {
    if (e < 0x10000)
        KBX_CLOG(LOG_ERROR, u"RegQueryValueEx %d (system error:%d)", which, static_cast<int>(e));
    else
        KBX_CLOG(LOG_ERROR, u"RegQueryValueEx %d (system error:0x%08x)", which, e);
}

// Reads the leading digits and ignores what follows, so "1.7601" gives 1. Text that does not start
// with a digit, or a number too large for a DWORD, is refused.
bool parseNumber(const std::string& s, DWORD& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end != s.data();
}

} // namespace

// A failed value does not end the reading: the result turns FALSE, but the remaining fields are
// still filled in. The structure is cleared first, so a field that could not be read is zero.
BOOL _GetVersionEx(OSVERSIONINFOW* version) {
    KBX_CLOG_IN();
    if (!version) {
        KBX_CLOG_OUT(FALSE);
        return FALSE;
    }
    *version = OSVERSIONINFOW{};
    BOOL r = TRUE;
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                    key) == ERROR_SUCCESS) {
        DWORD major = 0;
        // The numeric values are preferred because Windows 10 and later keep "6.3" in the
        // CurrentVersion text; the text is used only when the major number cannot be read.
        if (key.queryDword(u"CurrentMajorVersionNumber", major) == ERROR_SUCCESS) {
            version->dwMajorVersion = major;
            DWORD minor = 0;
            if (const DWORD e = key.queryDword(u"CurrentMinorVersionNumber", minor); e != ERROR_SUCCESS) {
                logRegistryError(2, e);
                r = FALSE;
            } else {
                version->dwMinorVersion = minor;
            }
        } else {
            std::u16string text;
            if (key.queryString(u"CurrentVersion", text) == ERROR_SUCCESS && text.size() * 2 <= 128) {
                const std::string s = platform::utf16ToUtf8(text);
                // "6.1" splits at the first dot into major 6 and minor 1; a text without a dot is
                // invalid data.
                const auto dot = s.find('.');
                DWORD ma = 0, mi = 0;
                if (dot == std::string::npos || !parseNumber(s.substr(0, dot), ma) ||
                    !parseNumber(s.substr(dot + 1), mi)) {
                    logRegistryError(1, ERROR_INVALID_DATA);
                    r = FALSE;
                } else {
                    version->dwMajorVersion = ma;
                    version->dwMinorVersion = mi;
                }
            }
        }
        std::u16string build;
        DWORD number = 0;
        if (const DWORD e = key.queryString(u"CurrentBuildNumber", build); e != ERROR_SUCCESS) {
            logRegistryError(3, e);
            r = FALSE;
        } else if (!parseNumber(platform::utf16ToUtf8(build), number)) {
            KBX_CLOG(LOG_ERROR, u"");
            r = FALSE;
        } else {
            version->dwBuildNumber = number;
        }
    }
    KBX_CLOG_OUT(r);
    return r;
}

BOOL IsWindowsXP() {
    OSVERSIONINFOW v;
    // The result can be ignored: an unreadable major version leaves 0, which does not match 5.
    _GetVersionEx(&v);
    // 5.2 is the 64-bit edition of XP (and Server 2003), which the system confirms is at least 5.1.
    return v.dwMajorVersion == 5 && (v.dwMinorVersion == 1 || v.dwMinorVersion == 2);
}

BOOL Is64BitWindows() {
    utsname u{};
    if (::uname(&u) != 0)
        return FALSE;
    // Judged by the machine name uname reports, not by the pointer size of this process.
    const std::string_view machine(u.machine);
    return machine == "x86_64" || machine == "ia64" || machine == "aarch64";
}
