#include "SysInfo.h"

#define KBX_LOG_SOURCE ".\\SysInfo"
#include "CommLib/LogCall.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"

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
    return text.size() >= suffix.size() &&
           platform::equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace

void ResetDriverFolderCache() {
    std::lock_guard lock(driverFolderMutex);
    driverFolder().clear();
}

platform::Module LoadDriverModule(const char16_t* moduleFileName) {
    KBX_CLOG_IN();
    platform::Module module;
    std::u16string folder;
    {
        std::lock_guard lock(driverFolderMutex);
        std::u16string& known = driverFolder();
        if (known.empty() && platform::getPrinterDriverDirectory(known) != ERROR_SUCCESS)
            known.clear();
        folder = known;
    }
    const std::u16string_view name = moduleFileName ? moduleFileName : u"";
    const bool plainName = !name.empty() && name.find_first_of(u"\\/") == std::u16string_view::npos &&
                           name != u"." && name != u"..";
    if (!folder.empty() && plainName) {
        std::u16string fileName(name);
        if (endsWithNoCase(name, u".dll"))
            fileName = platform::utf8ToUtf16(
                platform::moduleFileName(platform::utf16ToUtf8(name.substr(0, name.size() - 4))));
        const fs::path path = platform::toNativePath(folder + u"\\3\\" + fileName);
        if (!path.empty())
            module = platform::Module::load(path);
        // A driver folder of a private root (or of another spooler) where no driver was installed still
        // reaches the modules the suite itself delivers; an installed copy goes first.
        const fs::path suite = platform::suiteDriverFolder();
        if (!module.isLoaded() && !suite.empty()) {
            std::error_code ec;
            const fs::path delivered = suite / "3" / fs::path(platform::utf16ToUtf8(fileName));
            if (delivered != path && fs::is_regular_file(delivered, ec))
                module = platform::Module::load(delivered);
        }
    } else if (!plainName) {
        SetLastError(ERROR_INVALID_PARAMETER);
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
    const fs::path folder = (folderPath && *folderPath) ? platform::nativePathOfText(folderPath) : fs::path();
    if (!folderPath || !*folderPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else if (!folder.empty()) {
        bool ok = true;
        if (!isFolder(folder)) {
            fs::path level;
            for (const fs::path& part : folder) {
                level /= part;
                if (!isFolder(level) && ::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) {
                    platform::setLastErrorFromErrno();
                    ok = false;
                    break;
                }
            }
        }
        if (ok && isFolder(folder)) {
            CreateFolderForAllUsers(folderPath);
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
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
    const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < n; ++i) {
        const group* g = ::getgrgid(groups[static_cast<std::size_t>(i)]);
        if (g && g->gr_name &&
            (std::strcmp(g->gr_name, "sudo") == 0 || std::strcmp(g->gr_name, "wheel") == 0 ||
             std::strcmp(g->gr_name, "admin") == 0))
            return TRUE;
    }
    return FALSE;
}

namespace {

// Reads bytes [offset, offset + size) of a file; empty when they are not all there.
std::vector<char> readRange(std::ifstream& in, std::uint64_t fileSize, std::uint64_t offset,
                            std::uint64_t size) {
    if (offset > fileSize || size > fileSize - offset || size > (64u << 20))
        return {};
    std::vector<char> b(static_cast<std::size_t>(size));
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(b.data(), static_cast<std::streamsize>(size)))
        return {};
    return b;
}

template <class T> T le(const std::vector<char>& b, std::size_t at) {
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(b[at + i])) << (8 * i));
    return v;
}

// The ".kbx_version" section of a 64-bit little-endian ELF file, every offset checked against the file.
std::optional<KbxFileVersionRecord> readVersionSection(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uint64_t fileSize = fs::file_size(file, ec);
    if (!in || ec)
        return std::nullopt;
    const std::vector<char> eh = readRange(in, fileSize, 0, 64);
    if (eh.size() != 64 ||
        std::memcmp(eh.data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        eh[4] != 2 || eh[5] != 1)
        return std::nullopt;
    const auto shoff = le<std::uint64_t>(eh, 0x28);
    const auto shentsize = le<std::uint16_t>(eh, 0x3A);
    const auto shnum = le<std::uint16_t>(eh, 0x3C);
    const auto shstrndx = le<std::uint16_t>(eh, 0x3E);
    if (shentsize < 64 || shstrndx >= shnum)
        return std::nullopt;
    const std::vector<char> sh = readRange(in, fileSize, shoff, std::uint64_t{shentsize} * shnum);
    if (sh.empty())
        return std::nullopt;
    auto section = [&](std::size_t i, std::uint64_t& offset, std::uint64_t& size, std::uint32_t& name) {
        const std::size_t at = i * shentsize;
        name = le<std::uint32_t>(sh, at);
        offset = le<std::uint64_t>(sh, at + 0x18);
        size = le<std::uint64_t>(sh, at + 0x20);
    };
    std::uint64_t strOff = 0, strSize = 0;
    std::uint32_t unused = 0;
    section(shstrndx, strOff, strSize, unused);
    const std::vector<char> names = readRange(in, fileSize, strOff, strSize);
    constexpr std::string_view kName = ".kbx_version";
    for (std::size_t i = 0; i < shnum; ++i) {
        std::uint64_t off = 0, size = 0;
        std::uint32_t name = 0;
        section(i, off, size, name);
        if (name >= names.size() || names.size() - name <= kName.size() ||
            std::string_view(names.data() + name, kName.size()) != kName || names[name + kName.size()] != 0)
            continue;
        const std::vector<char> data = readRange(in, fileSize, off, sizeof(KbxFileVersionRecord));
        if (data.size() != sizeof(KbxFileVersionRecord) || std::memcmp(data.data(), "KBXV", 4) != 0)
            return std::nullopt;
        KbxFileVersionRecord r{};
        std::memcpy(r.magic, data.data(), 4);
        for (std::size_t p = 0; p < 4; ++p)
            r.parts[p] = le<std::uint16_t>(data, 4 + 2 * p);
        return r;
    }
    return std::nullopt;
}

} // namespace

DWORD GetFileVersion(const char16_t* filePath) {
    KBX_CLOG_IN();
    DWORD v = 0;
    fs::path file;
    if (filePath && *filePath) {
        const std::u16string_view text(filePath);
        // Programs pass their own Linux path as often as Windows text.
        file = platform::nativePathOfText(text);
    }
    const auto record = file.empty() ? std::nullopt : readVersionSection(file);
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

void logRegistryError(int which, DWORD e) {
    if (e < 0x10000)
        KBX_CLOG(LOG_ERROR, u"RegQueryValueEx %d (system error:%d)", which, static_cast<int>(e));
    else
        KBX_CLOG(LOG_ERROR, u"RegQueryValueEx %d (system error:0x%08x)", which, e);
}

bool parseNumber(const std::string& s, DWORD& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end != s.data();
}

} // namespace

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
    _GetVersionEx(&v);
    // 5.2 is the 64-bit edition of XP (and Server 2003), which the system confirms is at least 5.1.
    return v.dwMajorVersion == 5 && (v.dwMinorVersion == 1 || v.dwMinorVersion == 2);
}

BOOL Is64BitWindows() {
    utsname u{};
    if (::uname(&u) != 0)
        return FALSE;
    const std::string_view machine(u.machine);
    return machine == "x86_64" || machine == "ia64" || machine == "aarch64";
}
