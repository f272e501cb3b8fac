#include "Job.h"

#define KBX_LOG_SOURCE ".\\Job.cpp"
#include "CommLib/LogCall.h"
#include "CommLib/Printer.h"
#include "CommLib/System/SysInfo.h"
#include "CommLib/WideFormat.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr DWORD kUtilityGuidMaxBytes = 128;
constexpr DWORD kKeepAll = 18181; // 90 days or more: about 91 days

// Days from 1601-01-01 to a civil date (proleptic Gregorian).
std::int64_t daysFrom1601(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t fromEpoch = era * 146097 + doe - 719468; // days since 1970-01-01
    return fromEpoch + 134774;                                  // 1601-01-01 to 1970-01-01
}

DWORD high(std::uint64_t fileTime) {
    return DWORD(fileTime >> 32);
}

// A folder's last write as the local-time FILETIME its name's clock uses.
std::uint64_t lastWrite(const struct stat& st) {
    std::tm tm{};
    const std::time_t t = st.st_mtim.tv_sec;
    localtime_r(&t, &tm);
    platform::LocalTime local;
    local.year = tm.tm_year + 1900;
    local.month = tm.tm_mon + 1;
    local.day = tm.tm_mday;
    local.hour = tm.tm_hour;
    local.minute = tm.tm_min;
    local.second = tm.tm_sec;
    local.millisecond = int(st.st_mtim.tv_nsec / 1000000);
    return LocalFileTime(local);
}

// The names this monitor gives day folders: eight digits.
bool isDayFolderName(const char* name) {
    int n = 0;
    for (; name[n]; ++n)
        if (name[n] < '0' || name[n] > '9')
            return false;
    return n == 8;
}

// Removes name (a folder) below parent with all it holds, through descriptors so that no link is followed.
bool removeTree(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (e->d_name[0] != '.')
                removeTree(::dirfd(dir), e->d_name);
        } else {
            ::unlinkat(::dirfd(dir), e->d_name, 0);
        }
    }
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

std::u16string textOf(const std::vector<std::uint8_t>& data) {
    std::u16string s;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (!c)
            break;
        s += c;
    }
    return s;
}

bool isFolder(const std::u16string& windowsPath) {
    std::error_code ec;
    const fs::path p = platform::nativePathOfText(windowsPath);
    return !p.empty() && fs::is_directory(p, ec);
}

// Gives user access to a file or folder the writer owns, beside what its mode gives, as
// "setfacl -m u:USER:PERMS" does: an entry for the user in its access control list. A writer that is not root
// cannot give the file away (CUPS runs its back-end, and this monitor in it, as CUPS's own user).
bool grantUser(int fd, uid_t user, std::uint16_t perms) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        return false;
    const auto bits = [&](int shift) { return std::uint16_t((st.st_mode >> shift) & 7); };
    constexpr std::uint32_t none = std::uint32_t(ACL_UNDEFINED_ID);
    const struct {
        std::uint16_t tag, perm;
        std::uint32_t id;
    } entries[] = {{ACL_USER_OBJ, bits(6), none},
                   {ACL_USER, perms, std::uint32_t(user)},
                   {ACL_GROUP_OBJ, bits(3), none},
                   {ACL_MASK, std::uint16_t(bits(3) | perms), none},
                   {ACL_OTHER, bits(0), none}};
    std::vector<std::uint8_t> value;
    const auto put = [&value](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value.push_back(std::uint8_t(v >> (8 * i)));
    };
    put(POSIX_ACL_XATTR_VERSION, 4);
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return ::fsetxattr(fd, "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

// A capture folder the user chose outside the mapped folders keeps its Linux path text.
char16_t separatorOf(const std::u16string& folder) {
    return !folder.empty() && folder.front() == u'/' ? u'/' : u'\\';
}

} // namespace

std::uint64_t LocalFileTime(const platform::LocalTime& t) {
    const std::int64_t days = daysFrom1601(t.year, t.month, t.day);
    const std::int64_t ms =
        ((days * 24 + t.hour) * 60 + t.minute) * 60000 + std::int64_t(t.second) * 1000 + t.millisecond;
    return ms < 0 ? 0 : std::uint64_t(ms) * 10000;
}

std::u16string JobDayFolder(const std::u16string& folder, const platform::LocalTime& start) {
    std::u16string out;
    FormatWide(out, u"%s%c%04d%02d%02d", folder.c_str(), separatorOf(folder), start.year, start.month,
               start.day);
    return out;
}

std::u16string JobCaptureFile(const std::u16string& folder, const platform::LocalTime& start) {
    std::u16string out;
    const char16_t separator = separatorOf(folder);
    FormatWide(out, u"%s%c%04d%02d%02d%c%02d%02d_%02d(%03d).prn", folder.c_str(), separator, start.year,
               start.month, start.day, separator, start.hour, start.minute, start.second, start.millisecond);
    return out;
}

void PurgeJobFolders(std::uint64_t now, const std::u16string& folder, DWORD validDays) {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    const DWORD keep = validDays == 0 ? 0 : validDays < 90 ? (validDays + 1) * kPurgeInterval : kKeepAll;
    const DWORD limit = high(now) - keep;
    const fs::path root = platform::nativePathOfText(folder);
    if (root.empty())
        return;
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> old;
    while (const dirent* e = ::readdir(dir)) {
        if (!isDayFolderName(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            high(lastWrite(st)) < limit)
            old.emplace_back(e->d_name);
    }
    for (const std::string& name : old)
        removeTree(::dirfd(dir), name.c_str());
    ::closedir(dir);
}

BOOL DeleteJobFolder(const std::u16string& folder) {
    const fs::path path = platform::nativePathOfText(folder);
    if (path.empty() || !path.has_filename())
        return FALSE;
    const int parent = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return FALSE;
    const bool removed = removeTree(parent, path.filename().c_str());
    ::close(parent);
    return removed ? TRUE : FALSE;
}

CJob& JobCapture() {
    static CJob job;
    return job;
}

BOOL CJob::MakeSettings(const platform::PrinterHandle& printer, const platform::LocalTime& start,
                        std::u16string& folder, std::u16string& file) {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    folder.clear();
    file.clear();
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    const DWORD e = platform::getPrinterData(printer, kJobFilePath, type, data);
    if (e == ERROR_SUCCESS && !data.empty()) {
        std::u16string path = textOf(data);
        if (!isFolder(path) && !CreateFolderPath(path.c_str()))
            KBX_CLOG(LOG_ERROR, u"Can't access the output job folder. [%s]", path.c_str());
        else
            folder = std::move(path);
    } else if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) {
        KBX_CLOG(LOG_ERROR, u"Fail to read job path from registry.");
    }

    // A key that cannot be named answers 0 without reading: the process's stamp stays.
    DWORD stamp = stamp_;
    DWORD size = sizeof stamp;
    stamp_ = GetJobReg(printer, kChkJobFileTime, &stamp, &size) == ERROR_SUCCESS && size == sizeof stamp
                 ? stamp
                 : 0;

    validDays_ = 1;
    if (platform::getPrinterData(printer, kJobValidDays, type, data) == ERROR_SUCCESS && data.size() == 4)
        validDays_ = DWORD(data[0] | data[1] << 8 | data[2] << 16 | DWORD(data[3]) << 24);

    if (platform::getPrinterData(printer, kJobSettingFlags, type, data) != ERROR_SUCCESS) {
        KBX_CLOG(LOG_DEBUG, u"No job log lv data on registry.");
        return FALSE;
    }
    if (data.size() != 4) {
        KBX_CLOG(LOG_ERROR, u"Invalid job log lv data on registry.");
        return FALSE;
    }
    if ((data[0] | data[1] | data[2] | data[3]) == 0 || folder.empty())
        return FALSE;

    const std::u16string day = JobDayFolder(folder, start);
    const fs::path dayPath = platform::nativePathOfText(day);
    struct stat st {};
    if (::lstat(dayPath.c_str(), &st) != 0) {
        if (!CreateFolderPath(day.c_str())) {
            KBX_CLOG(LOG_ERROR, u"Fail to create the output job folder. [%s]", day.c_str());
            return FALSE;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        // A link or file planted under the day's name: the job goes out without its copy.
        KBX_CLOG(LOG_ERROR, u"Fail to create the output job folder. [%s]", day.c_str());
        return FALSE;
    }
    if (::lstat(dayPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return FALSE;
    file = JobCaptureFile(folder, start);
    return TRUE;
}

BOOL CJob::OutputJobFile(const std::u16string& file, const BYTE* data, DWORD length, uid_t owner) {
    const fs::path path = platform::nativePathOfText(file);
    if (path.empty() || !path.has_filename() || !data)
        return FALSE;
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool created = false;
    int fd = -1;
    if (dir >= 0) {
        fd = ::openat(dir, path.filename().c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST)
            fd = ::openat(dir, path.filename().c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    }
    // The job's user reads the capture: root gives the file to the user; another writer grants the user
    // access to the file, and to the day folder it made the reading of its list (deleting stays the purge's:
    // other users' captures of the day are there too).
    if (created && owner != uid_t(-1) && owner != ::geteuid()) {
        const bool given = ::geteuid() == 0 ? ::fchown(fd, owner, gid_t(-1)) == 0 : grantUser(fd, owner, 4);
        if (!given)
            KBX_CLOG(LOG_WARNING, u"The output job file is not the job's user's. [%s]", file.c_str());
        struct stat folder {};
        if (::fstat(dir, &folder) == 0 && folder.st_uid == ::geteuid())
            grantUser(dir, owner, 5);
    }
    if (dir >= 0)
        ::close(dir);
    // Only a regular file of the job's user or of the writer itself takes the bytes, never a planted one.
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
                    (st.st_uid != ::geteuid() && (owner == uid_t(-1) || st.st_uid != owner)))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        KBX_CLOG(LOG_ERROR, u"Fail to open the output job file. [%s]", file.c_str());
        return FALSE;
    }
    DWORD done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            KBX_CLOG(LOG_ERROR, u"Fail to write to output job file. [%s]", file.c_str());
            ::close(fd);
            return FALSE;
        }
        done += DWORD(n);
    }
    ::close(fd);
    return TRUE;
}

void CJob::CheckPurge(const platform::PrinterHandle& printer, const std::u16string& folder) {
    const std::uint64_t now = LocalFileTime(platform::localTime());
    std::lock_guard guard(lock_);
    if (folder.empty() || DWORD(high(now) - stamp_) < kPurgeInterval)
        return;
    PurgeJobFolders(now, folder, validDays_);
    stamp_ = high(now);
    SetJobReg(printer, kChkJobFileTime, stamp_);
}

bool CJob::userKey(const platform::PrinterHandle& printer, std::u16string& key) {
    char16_t driver[260] = {};
    if (!Get_Driver_Name(&printer, driver, 260))
        return false;
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    if (platform::getPrinterData(printer, kUtilityGUID, type, data) != ERROR_SUCCESS)
        data.clear();
    if (data.size() > kUtilityGuidMaxBytes)
        data.resize(kUtilityGuidMaxBytes);
    const std::u16string guid = textOf(data);
    if (data.empty() || guid.empty()) {
        KBX_CLOG(LOG_ERROR, u"GetPrinterData [dwReturned:0]");
        return false;
    }
    FormatWide(key, u"SOFTWARE\\DNL\\%s\\%s", driver, guid.c_str());
    return true;
}

void CJob::SetJobReg(const platform::PrinterHandle& printer, const char16_t* valueName, DWORD value) {
    std::u16string key;
    if (!userKey(printer, key))
        return;
    platform::RegistryKey k;
    if (const DWORD e = platform::RegistryKey::create(platform::RegistryHive::CurrentUser, key, k);
        e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"RegCreateKeyEx [err:%d]", static_cast<int>(e));
        return;
    }
    if (const DWORD e = k.setDword(valueName, value); e != ERROR_SUCCESS)
        KBX_CLOG(LOG_ERROR, u"RegSetValueEx [err:%d]", static_cast<int>(e));
}

DWORD CJob::GetJobReg(const platform::PrinterHandle& printer, const char16_t* valueName, void* data,
                      DWORD* size) {
    std::u16string key;
    if (!userKey(printer, key))
        return ERROR_SUCCESS;
    platform::RegistryKey k;
    if (const DWORD e = platform::RegistryKey::open(platform::RegistryHive::CurrentUser, key, k);
        e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_WARNING, u"RegOpenKeyEx [err:%d]", static_cast<int>(e));
        return e;
    }
    DWORD type = 0;
    if (const DWORD e = k.queryValueInto(valueName, &type, data, size); e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_WARNING, u"RegQueryValueEx [err:%d]", static_cast<int>(e));
        return e;
    }
    return ERROR_SUCCESS;
}
