#include "Logfile.h"

#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Folders and files of the log are not writable by other users, but for the SDK's folder: the service and
// every user's SDK clients write their logs there, so it is open to all with the sticky bit (each user's
// files stay their own; writers open with O_NOFOLLOW and root moves planted files aside).
constexpr unsigned kFolderMode = 0755;
constexpr unsigned kSharedFolderMode = 01777;
constexpr mode_t kFileMode = 0600;

bool sharedLogFolder(const fs::path& folder) {
    return folder.filename() == "SDK";
}

// The shared folder's mode whatever the umask, when it is ours to set.
bool openShared(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & 07777) != kSharedFolderMode && st.st_uid == ::geteuid())
        ::chmod(folder.c_str(), kSharedFolderMode);
    return true;
}

// A folder name taken from a module pair or a setter: one plain path component.
bool safeFolderName(std::u16string_view name) {
    if (name.empty() || name.size() > 64 || name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
            c == u'<' || c == u'>' || c == u'|')
            return false;
    return true;
}

// The folder part of a module, when the pair has a tag and a folder of 1 to 16 characters.
bool pairFolder(const LogModule& module, std::u16string& folder) {
    if (!module.tag || !module.tag[0] || !module.folder)
        return false;
    const std::size_t n = strnlen(module.folder, 17);
    if (n < 1 || n > 16)
        return false;
    auto wide = platform::toUtf16(platform::CP_ACP, std::string_view(module.folder, n));
    if (!wide || !safeFolderName(*wide))
        return false;
    folder = *wide;
    return true;
}

std::uint64_t fileTimeFromUnix(std::int64_t seconds, long nanos) {
    return std::uint64_t(seconds + 11644473600LL) * 10000000ULL + std::uint64_t(nanos / 100);
}

// Moves whatever another user put at a log file's name out of the way, under a name of its own, so that
// nothing of theirs is overwritten or removed.
bool moveAside(const fs::path& file) {
    for (int n = 0; n < 16; ++n) {
        std::string aside = file.string();
        aside += ".planted";
        if (n > 0) {
            aside += '.';
            aside += std::to_string(n);
        }
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0)
            continue;
        if (::rename(file.c_str(), aside.c_str()) == 0)
            return true;
        if (errno != EEXIST && errno != ENOTEMPTY && errno != EISDIR && errno != ENOTDIR)
            return false;
    }
    return false;
}

} // namespace

int OpenLogFile(const fs::path& file, bool replace) {
    // No O_TRUNC: a planted file must be looked at before anything is done to it.
    int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | (replace ? 0 : O_APPEND);
    const bool root = ::geteuid() == 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(file.c_str(), flags, kFileMode);
        if (fd < 0) {
            const int err = errno;
            // A link, a pipe, a socket or a folder that another user put at the name (which the open refuses
            // in its own ways): root puts it aside as it does their files.
            struct stat in {};
            if (root && attempt == 0 && err != ENOENT && ::lstat(file.c_str(), &in) == 0 &&
                in.st_uid != ::geteuid() && moveAside(file)) {
                flags |= O_EXCL;
                continue;
            }
            errno = err;
            platform::setLastErrorFromErrno();
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            platform::setLastErrorFromErrno();
            ::close(fd);
            return -1;
        }
        const bool ours = S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
        if (ours) {
            if (((st.st_mode & 0077) != 0 && ::fchmod(fd, kFileMode) != 0) ||
                (replace && ::ftruncate(fd, 0) != 0)) {
                platform::setLastErrorFromErrno();
                ::close(fd);
                return -1;
            }
            return fd;
        }
        ::close(fd);
        // Only root moves an entry aside; anyone else leaves another user's file alone and writes nothing.
        const bool planted = S_ISREG(st.st_mode) || st.st_uid != ::geteuid();
        if (!root || attempt > 0 || !planted || !moveAside(file))
            break;
        flags |= O_EXCL;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
}

bool LockLogFile(int fd, std::uint64_t waitMs) {
    // Bounded all the same, so that a stopped process of the user costs lines, not the writer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (unsigned pause = 1;; pause = std::min(pause * 2, 16u)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        ::usleep(pause * 1000);
    }
}

CLogfile::CLogfile() {
    fs::path dnl = platform::knownFolderPath(platform::KnownFolder::ProgramData) / "DNL";
    if (!platform::createFolders(dnl, kFolderMode))
        return;
    fs::path logs = dnl / "Logs";
    std::error_code ec;
    if (!fs::is_directory(logs, ec) && !platform::createFolders(logs, kFolderMode))
        platform::createFolders(logs, kFolderMode);
    if (fs::is_directory(logs, ec))
        m_logRoot = logs;
}

fs::path CLogfile::ModuleFolder() const {
    std::lock_guard lock(m_csFolder);
    return m_moduleFolder;
}

void CLogfile::SetLogModule(LogModule module) {
    std::u16string folder;
    const bool pairOk = pairFolder(module, folder);
    std::u16string settingsName;
    {
        std::lock_guard lock(csSettings);
        settingsName = szModuleFolder;
    }
    if (!safeFolderName(settingsName))
        settingsName.clear();
    std::lock_guard lock(m_csFolder);
    if (m_logRoot.empty())
        return;
    switch (m_nModuleState) {
    case kModuleNone:
        if (pairOk) {
            m_moduleFolder = m_logRoot / platform::utf16ToUtf8(folder);
            std::lock_guard settings(csSettings);
            std::fill(std::begin(szModuleFolder), std::end(szModuleFolder), u'\0');
            std::copy(folder.begin(), folder.end(), szModuleFolder);
            const std::size_t tagLength = strnlen(module.tag, sizeof szModuleTag - 1);
            std::memset(szModuleTag, 0, sizeof szModuleTag);
            std::memcpy(szModuleTag, module.tag, tagLength);
            m_nModuleState = kModuleFromPair;
        } else if (!settingsName.empty()) {
            m_moduleFolder = m_logRoot / platform::utf16ToUtf8(settingsName);
            m_nModuleState = kModuleFromSettings;
        } else {
            m_moduleFolder = m_logRoot / "Undefined";
            m_nModuleState = kModuleUndefined;
        }
        break;
    case kModuleUndefined:
        if (!settingsName.empty()) {
            m_moduleFolder = m_logRoot / platform::utf16ToUtf8(settingsName);
            m_nModuleState = kModuleFromSettings;
        }
        [[fallthrough]];
    case kModuleFromSettings:
        if (pairOk) {
            m_moduleFolder = m_logRoot / platform::utf16ToUtf8(folder);
            m_nModuleState = kModuleFromPair;
        }
        break;
    default:
        break;
    }
}

BOOL CLogfile::CreateLogFolder(LogModule module) {
    std::error_code ec;
    if (m_logRoot.empty() || !fs::is_directory(m_logRoot, ec)) {
        OutputAssertLog(0, ".\\Logfile", "CLogfile::CreateLogFolder", __LINE__, int(ERROR_PATH_NOT_FOUND));
        return 0;
    }
    SetLogModule(module);
    std::lock_guard lock(m_csFolder);
    if (m_moduleFolder.empty())
        return 0;
    const bool shared = sharedLogFolder(m_moduleFolder);
    if (fs::is_directory(m_moduleFolder, ec))
        return !shared || openShared(m_moduleFolder) ? 1 : 0;
    // The folder stays chosen when it cannot be made, so the next line tries again.
    if (!platform::createFolders(m_moduleFolder, shared ? kSharedFolderMode : kFolderMode))
        return 0;
    return !shared || openShared(m_moduleFolder) ? 1 : 0;
}

fs::path CLogfile::DailyLogPath(const SYSTEMTIME& t) const {
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d.log", t.wYear, t.wMonth, t.wDay);
    return ModuleFolder() / name;
}

fs::path CLogfile::RolledLogPath(const SYSTEMTIME& t) const {
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d(%03d).log", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return ModuleFolder() / name;
}

fs::path CLogfile::BinaryDumpPath(const SYSTEMTIME& t) const {
    char name[48];
    std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%03d.bin", t.wYear, t.wMonth, t.wDay, t.wSecond,
                  t.wMilliseconds);
    return ModuleFolder() / name;
}

void CLogfile::PurgeOldLogs() {
    DWORD lifeDays;
    {
        std::lock_guard lock(csSettings);
        lifeDays = LogLifeDays;
    }
    fs::path folder;
    platform::LocalTime now;
    {
        std::lock_guard lock(m_csFolder);
        // Before a folder is chosen there is nothing to purge; the day's purge waits for the folder.
        if (m_moduleFolder.empty())
            return;
        now = platform::localTime();
        if (lifeDays != m_dwLastPurgeLifeDays) {
            m_stLastPurge = SYSTEMTIME{};
            m_dwLastPurgeLifeDays = lifeDays;
        }
        if (m_stLastPurge.wYear == now.year && m_stLastPurge.wMonth == now.month &&
            m_stLastPurge.wDay == now.day)
            return;
        m_stLastPurge = now.toSystemTime();
        folder = m_moduleFolder;
    }
    // The local clock value taken as it stands, without a time-zone change.
    std::tm tm{};
    tm.tm_year = now.year - 1900;
    tm.tm_mon = now.month - 1;
    tm.tm_mday = now.day;
    tm.tm_hour = now.hour;
    tm.tm_min = now.minute;
    tm.tm_sec = now.second;
    const std::uint32_t nowHigh =
        std::uint32_t(fileTimeFromUnix(timegm(&tm), now.millisecond * 1000000L) >> 32);
    const std::uint32_t k = lifeDays == 0 ? 0 : lifeDays >= 90 ? 18181 : (lifeDays + 1) * 202;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 6 || name.compare(0, 2, "20") != 0 || name.compare(name.size() - 4, 4, ".log") != 0)
            continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const std::uint32_t high =
            std::uint32_t(fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) >> 32);
        if (!(std::uint32_t(high + k) < nowHigh))
            continue;
        int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        char head[27] = {};
        const ssize_t n = ::read(fd, head, sizeof head);
        ::close(fd);
        if (n >= 4 && std::memcmp(head, "DNL ", 4) == 0)
            fs::remove(entry.path(), ec);
    }
}
