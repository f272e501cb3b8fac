#include "KnownFolders.h"

#include "InstalledFolders.h"

#include "platform/codepage/CodePage.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

// The user's account entry, looked up once per process and user id: each lookup reads the user database,
// and paths are asked for many times per operation when USER or HOME are unset.
struct Account {
    bool found = false;
    std::string name;
    std::string home;
};

Account account() {
    static std::mutex guard;
    static std::optional<std::pair<uid_t, Account>> cached;
    const uid_t uid = getuid();
    const std::lock_guard lock(guard);
    if (!cached || cached->first != uid) {
        Account entry;
        std::vector<char> buffer(16384);
        passwd pw{};
        passwd* result = nullptr;
        while (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &result) == ERANGE &&
               buffer.size() < (1u << 20))
            buffer.resize(buffer.size() * 2);
        if (result) {
            entry.found = true;
            entry.name = result->pw_name ? result->pw_name : "";
            entry.home = result->pw_dir ? result->pw_dir : "";
        }
        cached.emplace(uid, std::move(entry));
    }
    return cached->second;
}

std::string homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const Account entry = account(); entry.found)
        return entry.home;
    // No home at all: the system's name for none, where nothing can be written (not the shared /tmp).
    return "/nonexistent";
}

std::u16string userName() {
    std::string name = envOr("USER", "");
    if (name.empty())
        name = account().name;
    if (name.empty())
        name = "user";
    return utf8ToUtf16(name);
}

// An XDG user folder ("PICTURES" -> XDG_PICTURES_DIR): from the environment, else from the user's
// user-dirs.dirs (lines such as XDG_PICTURES_DIR="$HOME/Pictures"), else fallback under the home folder.
fs::path userFolder(const std::string& which, const char* fallback) {
    const std::string var = "XDG_" + which + "_DIR";
    const std::string home = homeFolder();
    if (const char* v = std::getenv(var.c_str()); v && *v)
        return v;
    std::ifstream dirs(fs::path(envOr("XDG_CONFIG_HOME", home + "/.config")) / "user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        if (line.rfind(var + "=\"", 0) != 0 || line.size() < var.size() + 3 || line.back() != '"')
            continue;
        std::string value = line.substr(var.size() + 2, line.size() - var.size() - 3);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/' && value != home && value != home + "/")
            return value; // a folder equal to home means the folder is not used
    }
    return fs::path(home) / fallback;
}

// The drive that names the Linux file system's root: every absolute path outside the mapped folders has a
// Windows text on it, so that files from any folder are stored, remembered and found again as themselves.
constexpr char16_t kRootDrive = u'Z';

// Base of drive paths without KBX_ROOT.
fs::path driveBase() {
    return fs::path(envOr("XDG_DATA_HOME", homeFolder() + "/.local/share")) / "kabrix";
}

char16_t upper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i] == u'/' ? u'\\' : upper(text[i]);
        char16_t b = prefix[i] == u'/' ? u'\\' : upper(prefix[i]);
        if (a != b)
            return false;
    }
    return text.size() == prefix.size() || text[prefix.size()] == u'\\' || text[prefix.size()] == u'/';
}

// Appends the backslash- or slash-separated parts of a Windows path to base; "." parts are dropped, ".."
// stays (the caller's containment checks see it).
fs::path appendParts(fs::path base, std::u16string_view rest) {
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find_first_of(u"\\/", i);
        if (j == std::u16string_view::npos)
            j = rest.size();
        std::u16string_view part = rest.substr(i, j - i);
        if (!part.empty() && part != u".")
            base /= fs::path(utf16ToUtf8(part));
        i = j + 1;
    }
    return base;
}

// A folder of the user's own that nobody else may enter: made 0700 when missing, narrowed to 0700 when it is
// the user's, refused when it is a link, no folder, or another user's.
bool privateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// The user's temp folder: a predictable name in the shared temp folder, used only once it is checked as the
// user's private folder; when another user took the name first, one below the user's cache folder.
fs::path userTempFolder() {
    const fs::path shared = fs::path(envOr("TMPDIR", "/tmp")) / ("kabrix-" + std::to_string(::geteuid()));
    if (privateFolder(shared))
        return shared;
    const fs::path cache = fs::path(envOr("XDG_CACHE_HOME", homeFolder() + "/.cache")) / "kabrix";
    std::error_code ec;
    fs::create_directories(cache.parent_path(), ec);
    const fs::path own = cache / "Temp";
    if (privateFolder(cache) && privateFolder(own))
        return own;
    // Neither can be had (the home folder is not writable): the folder that could not be made, where every
    // write fails, never the other user's folder in the shared temp folder.
    return own;
}

// Known folders that have a Windows text, longest text first so that Temp wins over LocalAppData.
constexpr std::array kMapped = {
    KnownFolder::Temp,         KnownFolder::RoamingAppData, KnownFolder::LocalAppData,
    KnownFolder::Documents,    KnownFolder::Pictures,       KnownFolder::Desktop,
    KnownFolder::ProgramData,  KnownFolder::PrinterDrivers, KnownFolder::System,
    KnownFolder::ProgramFiles, KnownFolder::Windows};

// Whether p (normal) lies in base; rest is the part below it.
bool under(const fs::path& base, const fs::path& p, fs::path& rest) {
    const fs::path b = base.lexically_normal();
    auto [bi, pi] = std::mismatch(b.begin(), b.end(), p.begin(), p.end());
    // A trailing empty element (from a trailing slash) does not count.
    if (bi != b.end() && !(std::next(bi) == b.end() && bi->empty()))
        return false;
    rest.clear();
    for (; pi != p.end(); ++pi)
        if (!pi->empty())
            rest /= *pi;
    return true;
}

std::u16string joinParts(std::u16string head, const fs::path& rest) {
    for (const auto& part : rest) {
        head += u'\\';
        head += utf8ToUtf16(part.string());
    }
    return head;
}

} // namespace

fs::path kbxRoot() {
    const char* v = std::getenv("KBX_ROOT");
    return (v && *v) ? fs::path(v) : fs::path();
}

fs::path knownFolderPath(KnownFolder folder) {
    const fs::path root = kbxRoot();
    if (!root.empty()) {
        switch (folder) {
        case KnownFolder::Temp:
            return root / "Temp";
        case KnownFolder::RoamingAppData:
            return root / "AppData" / "Roaming";
        case KnownFolder::LocalAppData:
            return root / "AppData" / "Local";
        case KnownFolder::Documents:
            return root / "Documents";
        case KnownFolder::Pictures:
            return root / "Pictures";
        case KnownFolder::Desktop:
            return root / "Desktop";
        case KnownFolder::ProgramData:
            return root / "ProgramData";
        case KnownFolder::ProgramFiles:
            return root / "C" / "Program Files";
        case KnownFolder::Windows:
            return root / "C" / "Windows";
        case KnownFolder::System:
            return root / "C" / "Windows" / "System32";
        case KnownFolder::PrinterDrivers:
            return root / "C" / "Windows" / "System32" / "spool" / "drivers" / "x64";
        case KnownFolder::Registry:
        case KnownFolder::MachineRegistry:
            return root / "Registry";
        }
        return {};
    }
    const std::string home = homeFolder();
    const fs::path data = driveBase();
    switch (folder) {
    case KnownFolder::Temp:
        return userTempFolder();
    case KnownFolder::RoamingAppData:
        return fs::path(envOr("XDG_CONFIG_HOME", home + "/.config"));
    case KnownFolder::LocalAppData:
        return fs::path(envOr("XDG_DATA_HOME", home + "/.local/share"));
    case KnownFolder::Documents:
        return userFolder("DOCUMENTS", "Documents");
    case KnownFolder::Pictures:
        return userFolder("PICTURES", "Pictures");
    case KnownFolder::Desktop:
        return userFolder("DESKTOP", "Desktop");
    case KnownFolder::ProgramData:
        return fs::path(kMachineDataFolder) / "ProgramData";
    case KnownFolder::ProgramFiles:
        return data / "C" / "Program Files";
    case KnownFolder::Windows:
        return data / "C" / "Windows";
    case KnownFolder::System:
        return data / "C" / "Windows" / "System32";
    case KnownFolder::PrinterDrivers:
        return suiteDriverFolder();
    case KnownFolder::Registry:
        return fs::path(envOr("XDG_CONFIG_HOME", home + "/.config")) / "kabrix" / "Registry";
    case KnownFolder::MachineRegistry:
        return fs::path(kMachineDataFolder) / "Registry";
    }
    return {};
}

namespace {

std::u16string userProfileWindowsPath() {
    return u"C:\\Users\\" + userName();
}

// The Windows text of a known folder, the user's profile folder given (one user lookup for a whole path).
std::u16string windowsPathIn(KnownFolder folder, const std::u16string& profile) {
    switch (folder) {
    case KnownFolder::Temp:
        return profile + u"\\AppData\\Local\\Temp";
    case KnownFolder::RoamingAppData:
        return profile + u"\\AppData\\Roaming";
    case KnownFolder::LocalAppData:
        return profile + u"\\AppData\\Local";
    case KnownFolder::Documents:
        return profile + u"\\Documents";
    case KnownFolder::Pictures:
        return profile + u"\\Pictures";
    case KnownFolder::Desktop:
        return profile + u"\\Desktop";
    case KnownFolder::ProgramData:
        return u"C:\\ProgramData";
    case KnownFolder::ProgramFiles:
        return u"C:\\Program Files";
    case KnownFolder::Windows:
        return u"C:\\Windows";
    case KnownFolder::System:
        return u"C:\\Windows\\System32";
    case KnownFolder::PrinterDrivers:
        return u"C:\\Windows\\System32\\spool\\drivers\\x64";
    case KnownFolder::Registry:
    case KnownFolder::MachineRegistry:
        return {};
    }
    return {};
}

} // namespace

std::u16string knownFolderWindowsPath(KnownFolder folder) {
    return windowsPathIn(folder, userProfileWindowsPath());
}

fs::path toNativePath(std::u16string_view w) {
    if (w.empty())
        return {};
    // UNC and device paths (\\server\share, \\?\, \\.\) have no Linux counterpart.
    if (w.size() >= 2 && (w[0] == u'\\' || w[0] == u'/') && (w[1] == u'\\' || w[1] == u'/'))
        return {};
    const std::u16string profile = userProfileWindowsPath();
    for (KnownFolder k : kMapped) {
        const std::u16string prefix = windowsPathIn(k, profile);
        if (startsWithNoCase(w, prefix))
            return appendParts(knownFolderPath(k), w.substr(prefix.size()));
    }
    if (w.size() >= 2 && w[1] == u':') {
        char16_t d = upper(w[0]);
        if (d < u'A' || d > u'Z')
            return {};
        if (d == kRootDrive)
            return appendParts(fs::path("/"), w.substr(2));
        const fs::path root = kbxRoot();
        fs::path base = (root.empty() ? driveBase() : root) / std::string(1, char(d));
        return appendParts(base, w.substr(2));
    }
    if (w[0] == u'\\' || w[0] == u'/') // rooted on the current drive: take C
        return appendParts((kbxRoot().empty() ? driveBase() : kbxRoot()) / "C", w);
    return appendParts(fs::path(), w);
}

namespace {

// The Windows text of a path under a mapped folder or a drive folder; empty elsewhere.
std::u16string mappedWindowsPath(const fs::path& p) {
    fs::path rest;
    for (KnownFolder k : kMapped) {
        if (under(knownFolderPath(k), p, rest))
            return joinParts(knownFolderWindowsPath(k), rest);
    }
    const fs::path root = kbxRoot();
    const fs::path base = root.empty() ? driveBase() : root;
    if (under(base, p, rest) && !rest.empty()) {
        const std::string drive = rest.begin()->string();
        // A folder named after the root drive is no drive: its files keep the root drive's text.
        if (drive.size() == 1 && drive[0] >= 'A' && drive[0] <= 'Z' && drive[0] != char(kRootDrive)) {
            fs::path tail;
            for (auto it = std::next(rest.begin()); it != rest.end(); ++it)
                tail /= *it;
            std::u16string head = utf8ToUtf16(drive) + u":";
            if (tail.empty())
                return head + u"\\";
            return joinParts(head, tail);
        }
    }
    return {};
}

} // namespace

std::u16string toWindowsPath(const fs::path& nativePath) {
    if (!nativePath.is_absolute())
        return {};
    const fs::path p = nativePath.lexically_normal();
    if (std::u16string mapped = mappedWindowsPath(p); !mapped.empty())
        return mapped;
    fs::path rest;
    under(fs::path("/"), p, rest);
    const std::u16string drive = std::u16string(1, kRootDrive) + u":";
    return rest.empty() ? drive + u"\\" : joinParts(drive, rest);
}

fs::path nativePathOfText(std::u16string_view text) {
    if (!text.empty() && text.front() == u'/')
        return fs::path(utf16ToUtf8(text)).lexically_normal();
    return toNativePath(text);
}

std::u16string pathTextOf(const fs::path& nativePath) {
    if (std::u16string windows = mappedWindowsPath(nativePath.lexically_normal()); !windows.empty())
        return windows;
    if (!nativePath.is_absolute())
        return {};
    return utf8ToUtf16(nativePath.lexically_normal().string());
}

namespace {

// Whether p lies in (or is) base, both taken as they are written.
bool within(const fs::path& p, const fs::path& base) {
    fs::path rest;
    return !base.empty() && under(base, p.lexically_normal(), rest);
}

// The machine's state: what the service and CUPS's back-end (root) write and every user reads.
std::vector<fs::path> machineStateFolders() {
    const fs::path root = kbxRoot();
    if (root.empty())
        return {fs::path(kMachineDataFolder)};
    return {root / "ProgramData", root / "Registry", root / "Spooler"};
}

// A folder of the machine's state made by an earlier writer with fewer rights for the others than its
// writers give it now (an older version, or a writer under cupsd's umask 077): its owner gives them back,
// so that every user reads what root wrote. Nothing is ever taken away.
void mendMachineFolder(const fs::path& folder, unsigned wanted) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    const mode_t missing = mode_t(wanted & 0755 & ~st.st_mode);
    if (missing != 0)
        ::chmod(folder.c_str(), (st.st_mode & 07777) | missing);
}

} // namespace

bool isMachinePlace(const fs::path& folder) {
    for (const fs::path& state : machineStateFolders())
        if (within(folder, state))
            return true;
    bool shared = false;
    for (const KnownFolder place : {KnownFolder::ProgramData, KnownFolder::Windows, KnownFolder::System,
                                    KnownFolder::PrinterDrivers, KnownFolder::ProgramFiles})
        shared = shared || within(folder, knownFolderPath(place));
    // Without a test root the Windows folders are a user's (under the user's data folder).
    for (const KnownFolder own : {KnownFolder::Documents, KnownFolder::Pictures, KnownFolder::Desktop,
                                  KnownFolder::LocalAppData, KnownFolder::RoamingAppData})
        shared = shared && !within(folder, knownFolderPath(own));
    return shared;
}

void reportUnreadableMachinePlace(const fs::path& place, int err) {
    if ((err != EACCES && err != EPERM) || !isMachinePlace(place))
        return;
    static std::once_flag told;
    std::call_once(told, [&] {
        const std::vector<fs::path> state = machineStateFolders();
        const fs::path base = kbxRoot().empty() ? state.front() : kbxRoot();
        std::fprintf(stderr,
                     "the machine's printer settings cannot be read: %s: %s (the folders of %s are to be "
                     "readable by every user: an administrator runs \"chmod -R a+rX %s\")\n",
                     place.c_str(), std::strerror(err), base.c_str(), base.c_str());
    });
}

bool createFolders(const fs::path& folder, unsigned mode) {
    if (folder.empty())
        return false;
    const bool machine = isMachinePlace(folder);
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        if (machine)
            for (const fs::path& state : machineStateFolders())
                if (within(folder, state)) {
                    // The folder and each level above it up to the state folder's own.
                    fs::path level = folder.lexically_normal();
                    for (unsigned wanted = mode; within(level, state) && level.has_relative_path();
                         level = level.parent_path(), wanted = 0755)
                        mendMachineFolder(level, wanted);
                }
        return true;
    }
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !createFolders(parent, 0755))
        return false;
    if (::mkdir(folder.c_str(), mode) == 0) {
        // mkdir's mode is narrowed by the umask; the machine's folders have their mode whoever makes them.
        if (machine && ::chmod(folder.c_str(), mode) != 0)
            return false;
        return true;
    }
    if (errno != EEXIST)
        return false;
    if (fs::is_directory(folder, ec))
        return true;
    errno = ENOTDIR;
    return false;
}

} // namespace platform
