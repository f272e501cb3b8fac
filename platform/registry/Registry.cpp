#include "Registry.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileLock.h"
#include "platform/file/UniqueFd.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Hex.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

// ---- names
// --------------------------------------------------------------------------------------------------

std::u16string fold(std::u16string_view s) {
    return foldCase(s);
}

// "\A\\B\" -> "A\B" (empty parts collapse); false for a name longer than Windows allows.
bool normaliseKeyPath(std::u16string_view in, std::u16string& out) {
    out.clear();
    size_t i = 0;
    while (i < in.size()) {
        size_t j = in.find(u'\\', i);
        if (j == std::u16string_view::npos)
            j = in.size();
        auto part = in.substr(i, j - i);
        if (!part.empty()) {
            if (part.size() > 255)
                return false;
            if (!out.empty())
                out += u'\\';
            out += part;
        }
        i = j + 1;
    }
    return out.size() <= 32767;
}

// ---- the hive file
// ------------------------------------------------------------------------------------------

struct Key {
    std::u16string path; // as spelt
    std::vector<RegistryValue> values;
};

using KeyMap = std::map<std::u16string, Key>; // folded path -> key; "" is the hive's root

std::string escape(std::u16string_view s) {
    std::string u = utf16ToUtf8(s);
    std::string r;
    for (unsigned char c : u) {
        if (c <= 0x20 || c == '%' || c == 0x7F) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            r += buf;
        } else {
            r += char(c);
        }
    }
    return r.empty() ? std::string("%") : r; // a lone "%" stands for the empty name
}

bool unescape(const std::string& s, std::u16string& out) {
    if (s == "%") {
        out.clear();
        return true;
    }
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size())
                return false;
            const int hi = hexDigitValue(static_cast<unsigned char>(s[i + 1]));
            const int lo = hexDigitValue(static_cast<unsigned char>(s[i + 2]));
            if (hi < 0 || lo < 0)
                return false;
            r += char(hi * 16 + lo);
            i += 2;
        } else {
            r += s[i];
        }
    }
    out = utf8ToUtf16(r);
    return true;
}

// A hive file starts with the magic line and, since writers count their writes, a stamp line:
//   KBXREG 1
//   G <16 hex digits: the file's identity, drawn when the file was first made> <write count>
// A reader that holds a hive with the same stamp holds what the file holds: writers bump the count under the
// lock at every write, and the file is replaced whole, so the stamp and the content always go together.
// Files without a stamp (older writers) are told apart by their inode, size and time.
constexpr std::string_view kMagic = "KBXREG 1";
constexpr std::size_t kStampRoom = 64; // the magic and stamp lines fit in this many bytes

struct Stamp {
    std::uint64_t identity = 0;
    std::uint64_t count = 0;
    bool valid() const { return identity != 0; }
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// The stamp of a hive's first bytes (invalid when there is none).
Stamp parseStamp(std::string_view head) {
    Stamp s;
    if (head.substr(0, kMagic.size()) != kMagic || head.size() < kMagic.size() + 1 ||
        head[kMagic.size()] != '\n')
        return s;
    head.remove_prefix(kMagic.size() + 1);
    const auto end = head.find('\n');
    if (end == std::string_view::npos)
        return s;
    const std::string line(head.substr(0, end));
    unsigned long long identity = 0, count = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "G %16llx %llu%n", &identity, &count, &used) == 2 &&
        std::size_t(used) == line.size()) {
        s.identity = identity;
        s.count = count;
    }
    return s;
}

bool parseHive(const std::string& text, KeyMap& keys) {
    keys.clear();
    keys[u""] = Key{};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic)
        return false;
    Key* current = &keys[u""];
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "K") {
            std::string p;
            ls >> p;
            std::u16string path;
            if (!unescape(p, path))
                return false;
            Key& k = keys[fold(path)];
            k.path = path;
            current = &k;
        } else if (tag == "V") {
            std::string n, hex;
            DWORD type = 0;
            ls >> n >> type >> hex;
            RegistryValue v;
            if (!ls || !unescape(n, v.name) || !(hex == "-" || fromHex(std::string_view(hex), v.data)))
                return false;
            v.type = type;
            current->values.push_back(std::move(v));
        } else if (tag != "G") {
            return false;
        }
    }
    return true;
}

std::string formatHive(const KeyMap& keys, const Stamp& stamp) {
    std::string out(kMagic);
    char line[48];
    std::snprintf(line, sizeof line, "\nG %016" PRIx64 " %" PRIu64 "\n", stamp.identity, stamp.count);
    out += line;
    for (const auto& [folded, key] : keys) {
        if (!folded.empty()) {
            out += "K ";
            out += escape(key.path);
            out += '\n';
        } else if (key.values.empty()) {
            continue;
        }
        for (const auto& v : key.values) {
            out += "V ";
            out += escape(v.name);
            out += ' ';
            out += std::to_string(v.type);
            out += ' ';
            out += v.data.empty() ? std::string("-") : toHex(v.data);
            out += '\n';
        }
    }
    return out;
}

DWORD ioFailure(int err) {
    if (err == ENOSPC || err == EDQUOT)
        return ERROR_DISK_FULL;
    return (err == EACCES || err == EPERM || err == EROFS) ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
}

// The shared folder is everyone's to create a file in, and only the owner's to replace or delete it.
bool createSharedFolder(const fs::path& folder) {
    if (!createFolders(folder.parent_path(), 0755))
        return false;
    if (::mkdir(folder.c_str(), 0755) == 0)
        return ::chmod(folder.c_str(), 01777) == 0;
    struct stat st {};
    if (errno != EEXIST || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        errno = errno == EEXIST ? ENOTDIR : errno;
        return false;
    }
    return true;
}

// "<uid>.hive" (as older versions named it) or "<uid>.<16 hex digits>.hive".
bool isSharedUserFileName(const std::string& name, unsigned uid) {
    const std::string head = std::to_string(uid) + ".";
    if (name.compare(0, head.size(), head) != 0 || name.size() < head.size() + 4 ||
        name.compare(name.size() - 4, 4, "hive") != 0)
        return false;
    const std::string middle = name.substr(head.size(), name.size() - head.size() - 4);
    if (middle.empty())
        return true;
    return middle.size() == 17 && middle.back() == '.' &&
           std::all_of(middle.begin(), middle.end() - 1,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The regular files of the shared folder that uid owns under uid's names, newest first.
std::vector<fs::path> sharedUserFiles(const fs::path& folder, unsigned uid) {
    std::vector<std::pair<timespec, fs::path>> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (!isSharedUserFileName(it->path().filename().string(), uid) ||
            ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != uid)
            continue;
        found.emplace_back(st.st_mtim, it->path());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first.tv_sec != b.first.tv_sec)
            return a.first.tv_sec > b.first.tv_sec;
        return a.first.tv_nsec != b.first.tv_nsec ? a.first.tv_nsec > b.first.tv_nsec : a.second < b.second;
    });
    std::vector<fs::path> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

fs::path findSharedUserFile(const fs::path& folder, unsigned uid) {
    auto files = sharedUserFiles(folder, uid);
    return files.empty() ? fs::path() : files.front();
}

// After a save: files of the user's own that an interrupted earlier save left beside the one now in use.
void removeOtherSharedUserFiles(const fs::path& folder, const fs::path& kept) {
    for (const auto& f : sharedUserFiles(folder, unsigned(::geteuid())))
        if (f != kept)
            ::unlink(f.c_str());
}

std::atomic<long long> sharedOwner{-1}; // -1: the process's own user

unsigned sharedOwnerUid() {
    const long long uid = sharedOwner.load();
    return uid < 0 ? unsigned(::geteuid()) : unsigned(uid);
}

class Hive {
public:
    Hive(const char* fileName, KnownFolder folder, mode_t mode)
        : fileName_(fileName), folder_(folder), mode_(mode) {}
    // The shared per-user file of the user sharedOwnerUid() names.
    struct SharedPerUser {};
    explicit Hive(SharedPerUser) : folder_(KnownFolder::ProgramData), mode_(0644), shared_(true) {}

    // Runs f on the hive as it is now.
    template <class F> DWORD read(F&& f) {
        std::lock_guard lock(mutex_);
        DWORD rc = refresh();
        if (rc != ERROR_SUCCESS)
            return rc;
        return f(static_cast<const KeyMap&>(keys_));
    }

    // Runs f on the hive under the writers' lock; when f succeeds and says it changed something, the hive
    // file is replaced atomically.
    template <class F> DWORD write(F&& f) {
        std::lock_guard lock(mutex_);
        const fs::path folder = this->folder();
        if (shared_ && sharedOwnerUid() != unsigned(::geteuid()))
            return ERROR_ACCESS_DENIED; // another user's settings are read, never written
        if (!(shared_ ? createSharedFolder(folder) : createFolders(folder, 0755)))
            return ioFailure(errno);
        // The lock of a shared file lies in the user's private folder: in the shared one anyone could hold
        // it.
        const fs::path lockFolder = shared_ ? knownFolderPath(KnownFolder::Registry) : folder;
        if (shared_ && !createFolders(lockFolder, 0755))
            return ioFailure(errno);
        const FileLock writers(lockFolder / (shared_ ? std::string(kSharedLockName) : fileName_ + ".lock"),
                               0600);
        if (!writers.locked())
            return writers.error() == FileLock::kTimedOut ? ERROR_LOCK_VIOLATION : ioFailure(writers.error());
        if (shared_) {
            sharedFile_ = findSharedUserFile(folder, sharedOwnerUid());
            sharedFileUid_ = sharedOwnerUid();
        }
        DWORD rc = refresh();
        if (rc != ERROR_SUCCESS)
            return rc;
        bool changed = false;
        rc = f(keys_, changed);
        if (changed)
            cacheValid_ = false; // keys_ now holds what may never reach the file
        if (rc != ERROR_SUCCESS || !changed)
            return rc;
        return store();
    }

private:
    static constexpr const char* kSharedLockName = "UserSettings.lock";

    fs::path folder() const { return shared_ ? sharedUserKeysFolder() : knownFolderPath(folder_); }
    // A shared file's name carries a random part, so that nobody can take the user's name first: the user's
    // file is the one the user owns (the one found when it exists, else a new name).
    fs::path file() {
        if (!shared_)
            return folder() / fileName_;
        const unsigned uid = sharedOwnerUid();
        if (sharedFile_.empty() || sharedFileUid_ != uid) {
            sharedFile_ = findSharedUserFile(folder(), uid);
            sharedFileUid_ = uid;
        }
        return sharedFile_;
    }
    fs::path newSharedFile() const {
        std::random_device random;
        char part[17];
        std::snprintf(part, sizeof part, "%08x%08x", unsigned(random()), unsigned(random()));
        return folder() / (std::to_string(sharedOwnerUid()) + "." + part + ".hive");
    }

    // A shared file counts only when it is a plain file of the user it is named after: anyone may plant
    // one in the folder.
    bool foreign(int fd) const {
        struct stat st {};
        return ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != sharedOwnerUid();
    }

    DWORD refresh() {
        fs::path path = file();
        // One status call answers for a file that has not changed since it was read whole (a read per log
        // line, say, would otherwise open the file each time).
        if (cacheValid_ && seen_.valid && path == cachedPath_) {
            struct stat st {};
            const int rc = shared_ ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
            if (seen_.missing ? rc != 0 && errno == ENOENT : rc == 0 && seen_.same(st))
                return ERROR_SUCCESS;
        }
        seen_ = Seen{};
        UniqueFd fd;
        for (int pass = 0; pass < 2 && !path.empty(); ++pass) {
            fd = UniqueFd(
                ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (shared_ ? O_NOFOLLOW | O_NONBLOCK : 0)));
            if (fd && shared_ && foreign(fd.get())) {
                fd = UniqueFd();
                errno = ENOENT;
            }
            if (fd || !shared_ || pass > 0)
                break;
            // The file once found is gone or changed hands: look again.
            sharedFile_.clear();
            path = file();
        }
        if (path.empty())
            errno = ENOENT;
        if (!fd) {
            if (shared_ && errno == ELOOP)
                errno = ENOENT;
            if (errno != ENOENT) {
                const int err = errno;
                reportUnreadableMachinePlace(path, err);
                return ioFailure(err);
            }
            keys_.clear();
            keys_[u""] = Key{};
            cachedPath_ = path;
            cacheValid_ = true;
            stamp_ = Stamp{};
            fileId_ = FileId{};
            // A shared file once gone is looked for again by name (file()), never taken as still gone.
            seen_.missing = !shared_ && !path.empty();
            seen_.valid = seen_.missing;
            return ERROR_SUCCESS;
        }
        char head[kStampRoom];
        ssize_t got;
        while ((got = ::pread(fd.get(), head, sizeof head, 0)) < 0 && errno == EINTR) {
        }
        if (got < 0)
            return ERROR_REGISTRY_IO_FAILED;
        const Stamp stamp = parseStamp(std::string_view(head, std::size_t(got)));
        const bool samePlace = cacheValid_ && cachedPath_ == path;
        if (samePlace && stamp.valid() && stamp == stamp_) {
            seen_.take(fd.get());
            return ERROR_SUCCESS;
        }
        FileId id;
        if (!stamp.valid()) {
            if (!id.read(fd.get()))
                return ERROR_REGISTRY_IO_FAILED;
            if (samePlace && !stamp_.valid() && id.settledEqual(fileId_))
                return ERROR_SUCCESS;
        }
        std::string text;
        if (!readAll(fd.get(), text))
            return ERROR_REGISTRY_IO_FAILED;
        if (!parseHive(text, keys_)) {
            cacheValid_ = false; // keys_ holds part of a damaged file
            return ERROR_REGISTRY_CORRUPT;
        }
        cachedPath_ = path;
        stamp_ = stamp;
        fileId_ = id;
        cacheValid_ = true;
        seen_.take(fd.get());
        return ERROR_SUCCESS;
    }

    DWORD store() {
        Stamp next = stamp_;
        if (!next.valid()) {
            std::random_device random;
            while (next.identity == 0)
                next.identity = (std::uint64_t(random()) << 32) | random();
            next.count = 0;
        }
        ++next.count;
        fs::path target = file();
        if (target.empty())
            target = newSharedFile();
        if (!saveWholeFile(target, formatHive(keys_, next), mode_)) {
            cacheValid_ = false;
            const DWORD e = ioFailure(errno);
            SetLastError(e);
            return e;
        }
        if (shared_) {
            sharedFile_ = target;
            removeOtherSharedUserFiles(folder(), target);
        }
        // keys_ is now what the file holds.
        stamp_ = next;
        fileId_ = FileId{};
        seen_ = Seen{}; // just written: read again until it has settled
        cachedPath_ = target;
        cacheValid_ = true;
        return ERROR_SUCCESS;
    }

    // How a file without a stamp is recognised: a file changed within the time stamp's granularity of its
    // reading can be replaced again with the same stamp and size (and a reused inode), so such a file counts
    // as the same only once its time is safely in the past.
    struct FileId {
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        bool racy = true;

        bool read(int fd) {
            struct stat st {};
            if (::fstat(fd, &st) != 0)
                return false;
            ino = st.st_ino;
            size = st.st_size;
            mtime = st.st_mtim;
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            racy = now.tv_sec - st.st_mtim.tv_sec < 2;
            return true;
        }
        bool settledEqual(const FileId& cached) const {
            return !cached.racy && ino == cached.ino && size == cached.size &&
                   mtime.tv_sec == cached.mtime.tv_sec && mtime.tv_nsec == cached.mtime.tv_nsec;
        }
    };

    // The file as it was when its text was last read whole: the same file, unchanged, when its device,
    // inode, size and both times are equal. Taken only when both times lie two seconds in the past at the
    // read, so that a later change, which sets them to its own time, always shows (a new file that reuses
    // the inode included); a file changed more recently is read again until it has settled.
    struct Seen {
        bool valid = false;
        bool missing = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        timespec ctime{};

        void take(int fd) {
            *this = Seen{};
            struct stat st {};
            timespec now{};
            if (::fstat(fd, &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0 ||
                now.tv_sec - st.st_mtim.tv_sec < 2 || now.tv_sec - st.st_ctim.tv_sec < 2)
                return;
            valid = true;
            dev = st.st_dev;
            ino = st.st_ino;
            size = st.st_size;
            mtime = st.st_mtim;
            ctime = st.st_ctim;
        }
        bool same(const struct stat& st) const {
            return st.st_dev == dev && st.st_ino == ino && st.st_size == size &&
                   st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec &&
                   st.st_ctim.tv_sec == ctime.tv_sec && st.st_ctim.tv_nsec == ctime.tv_nsec;
        }
    };

    std::string fileName_;
    KnownFolder folder_;
    mode_t mode_;
    bool shared_ = false;
    fs::path sharedFile_; // the shared file last found, of sharedFileUid_
    unsigned sharedFileUid_ = 0;
    std::mutex mutex_;
    KeyMap keys_;
    bool cacheValid_ = false;
    fs::path cachedPath_;
    Stamp stamp_;
    FileId fileId_;
    Seen seen_;
};

Hive& hiveOf(RegistryHive h) {
    // The machine hive is readable by every user (as HKLM is) and kept where the whole machine shares it; the
    // user's own hive only by that user.
    // Never destroyed: a library's teardown at the process's exit (its log reads its settings here) runs
    // after the exit has destroyed the static objects.
    static Hive* machine = new Hive("HKLM.hive", KnownFolder::MachineRegistry, 0644);
    static Hive* user = new Hive("HKCU.hive", KnownFolder::Registry, 0600);
    return h == RegistryHive::LocalMachine ? *machine : *user;
}

Hive& sharedUserHive() {
    static Hive* shared = new Hive(Hive::SharedPerUser{});
    return *shared;
}

bool isGuidText(std::u16string_view s) {
    if (s.size() != 38 || s.front() != u'{' || s.back() != u'}')
        return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? s[i] != u'-' : (s[i] > 0x7F || hexDigitValue(static_cast<unsigned char>(s[i])) < 0))
            return false;
    }
    return true;
}

DWORD deleteTreeIn(Hive& hive, const std::u16string& path) {
    return hive.write([&](KeyMap& keys, bool& changed) -> DWORD {
        const std::u16string f = fold(path);
        if (!keys.count(f))
            return ERROR_FILE_NOT_FOUND;
        const std::u16string prefix = f + u"\\";
        for (auto it = keys.begin(); it != keys.end();) {
            if (it->first == f || it->first.compare(0, prefix.size(), prefix) == 0)
                it = keys.erase(it);
            else
                ++it;
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

DWORD subKeysIn(Hive& hive, const std::u16string& path, std::vector<std::u16string>& out) {
    return hive.read([&](const KeyMap& keys) -> DWORD {
        const std::u16string f = fold(path);
        if (!keys.count(f))
            return ERROR_KEY_DELETED;
        const std::u16string prefix = f.empty() ? f : f + u"\\";
        for (auto it = keys.lower_bound(prefix); it != keys.end(); ++it) {
            if (it->first.compare(0, prefix.size(), prefix) != 0)
                break;
            if (it->first.size() == prefix.size())
                continue;
            if (it->first.find(u'\\', prefix.size()) != std::u16string::npos)
                continue;
            out.push_back(
                it->second.path.substr(it->second.path.size() - (it->first.size() - prefix.size())));
        }
        return ERROR_SUCCESS;
    });
}

// The hive that keeps the key of that (normalised) path.
Hive& hiveOf(RegistryHive h, std::u16string_view path) {
    return h == RegistryHive::CurrentUser && isSharedUserKey(path) ? sharedUserHive() : hiveOf(h);
}

const RegistryValue* findValue(const Key& k, std::u16string_view name) {
    for (const auto& v : k.values)
        if (equalsNoCase(v.name, name))
            return &v;
    return nullptr;
}

std::u16string joinPath(std::u16string_view a, std::u16string_view b) {
    if (a.empty())
        return std::u16string(b);
    if (b.empty())
        return std::u16string(a);
    return std::u16string(a) + u"\\" + std::u16string(b);
}

std::vector<std::uint8_t> stringData(std::u16string_view s) {
    std::vector<std::uint8_t> d = utf16leBytes(s);
    d.push_back(0);
    d.push_back(0);
    return d;
}

} // namespace

// ---- keys
// ---------------------------------------------------------------------------------------------------

DWORD RegistryKey::open(RegistryHive hive, std::u16string_view subKey, RegistryKey& out) {
    out = RegistryKey();
    std::u16string path;
    if (!normaliseKeyPath(subKey, path))
        return ERROR_INVALID_PARAMETER;
    std::u16string spelt;
    DWORD rc = hiveOf(hive, path).read([&](const KeyMap& keys) -> DWORD {
        auto it = keys.find(fold(path));
        if (it == keys.end())
            return ERROR_FILE_NOT_FOUND;
        spelt = it->second.path;
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS)
        out = RegistryKey(hive, spelt);
    return rc;
}

DWORD RegistryKey::create(RegistryHive hive, std::u16string_view subKey, RegistryKey& out, bool* created) {
    out = RegistryKey();
    if (created)
        *created = false;
    std::u16string path;
    if (!normaliseKeyPath(subKey, path))
        return ERROR_INVALID_PARAMETER;
    std::u16string spelt;
    DWORD rc = hiveOf(hive, path).write([&](KeyMap& keys, bool& changed) -> DWORD {
        // Create every missing ancestor, keeping existing spellings.
        std::u16string sofar;
        size_t i = 0;
        while (i < path.size()) {
            size_t j = path.find(u'\\', i);
            if (j == std::u16string::npos)
                j = path.size();
            std::u16string candidate = joinPath(sofar, std::u16string_view(path).substr(i, j - i));
            auto it = keys.find(fold(candidate));
            if (it == keys.end()) {
                keys[fold(candidate)] = Key{candidate, {}};
                changed = true;
                if (created && j == path.size())
                    *created = true;
                sofar = candidate;
            } else {
                sofar = it->second.path;
            }
            i = j + 1;
        }
        spelt = sofar;
        return ERROR_SUCCESS;
    });
    // A shared key's ancestors are the private hive's too, so that they can be opened and listed there.
    if (rc == ERROR_SUCCESS && hive == RegistryHive::CurrentUser && isSharedUserKey(path)) {
        std::u16string ancestor = path;
        while (isSharedUserKey(ancestor) && ancestor.rfind(u'\\') != std::u16string::npos)
            ancestor.resize(ancestor.rfind(u'\\'));
        RegistryKey parent;
        if (!isSharedUserKey(ancestor))
            rc = create(hive, ancestor, parent);
    }
    if (rc == ERROR_SUCCESS)
        out = RegistryKey(hive, spelt);
    return rc;
}

DWORD RegistryKey::deleteTreeAndEmptyParents(RegistryHive hive, std::u16string_view subKey) {
    const DWORD e = deleteTree(hive, subKey);
    if (e != ERROR_SUCCESS)
        return e;
    std::u16string key(subKey);
    for (std::size_t cut = key.rfind(u'\\'); cut != std::u16string::npos && cut > 0; cut = key.rfind(u'\\')) {
        key.resize(cut);
        RegistryKey parent;
        std::vector<std::u16string> subKeys;
        std::vector<RegistryValue> values;
        if (open(hive, key, parent) != ERROR_SUCCESS || parent.enumSubKeys(subKeys) != ERROR_SUCCESS ||
            parent.enumValues(values) != ERROR_SUCCESS || !subKeys.empty() || !values.empty())
            break;
        deleteTree(hive, key);
    }
    return ERROR_SUCCESS;
}

DWORD RegistryKey::deleteTree(RegistryHive hive, std::u16string_view subKey) {
    std::u16string path;
    if (!normaliseKeyPath(subKey, path))
        return ERROR_INVALID_PARAMETER;
    if (path.empty())
        return ERROR_ACCESS_DENIED; // the hive's root stays
    if (hive == RegistryHive::CurrentUser && !isSharedUserKey(path)) {
        // Shared keys below it go with it.
        const DWORD shared = deleteTreeIn(sharedUserHive(), path);
        const DWORD own = deleteTreeIn(hiveOf(hive), path);
        return own == ERROR_FILE_NOT_FOUND ? shared : own;
    }
    return deleteTreeIn(hiveOf(hive, path), path);
}

DWORD RegistryKey::openSubKey(std::u16string_view name, RegistryKey& out) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return open(hive_, joinPath(path_, name), out);
}

DWORD RegistryKey::createSubKey(std::u16string_view name, RegistryKey& out, bool* created) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return create(hive_, joinPath(path_, name), out, created);
}

// ---- values
// -------------------------------------------------------------------------------------------------

DWORD RegistryKey::queryValue(std::u16string_view name, DWORD* type, std::vector<std::uint8_t>* data) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return hiveOf(hive_, path_).read([&](const KeyMap& keys) -> DWORD {
        auto it = keys.find(fold(path_));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        const RegistryValue* v = findValue(it->second, name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = v->type;
        if (data)
            *data = v->data;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::queryValueInto(std::u16string_view name, DWORD* type, void* buffer, DWORD* size) const {
    std::vector<std::uint8_t> data;
    DWORD rc = queryValue(name, type, &data);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!size)
        return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD room = *size;
    *size = DWORD(data.size());
    if (!buffer)
        return ERROR_SUCCESS;
    if (room < data.size())
        return ERROR_MORE_DATA;
    if (!data.empty())
        std::memcpy(buffer, data.data(), data.size());
    return ERROR_SUCCESS;
}

DWORD RegistryKey::queryDword(std::u16string_view name, DWORD& value) const {
    std::vector<std::uint8_t> d;
    DWORD type = 0;
    DWORD rc = queryValue(name, &type, &d);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (d.size() != 4)
        return ERROR_INVALID_DATA;
    value = getU32(d, 0);
    return ERROR_SUCCESS;
}

DWORD RegistryKey::queryQword(std::u16string_view name, std::uint64_t& value) const {
    std::vector<std::uint8_t> d;
    DWORD rc = queryValue(name, nullptr, &d);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (d.size() != 8)
        return ERROR_INVALID_DATA;
    value = getU64(d, 0);
    return ERROR_SUCCESS;
}

DWORD RegistryKey::queryString(std::u16string_view name, std::u16string& value) const {
    std::vector<std::uint8_t> d;
    DWORD type = 0;
    DWORD rc = queryValue(name, &type, &d);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    value = registryDataToString(d);
    return ERROR_SUCCESS;
}

DWORD RegistryKey::queryMultiString(std::u16string_view name, std::vector<std::u16string>& value) const {
    std::vector<std::uint8_t> d;
    DWORD type = 0;
    DWORD rc = queryValue(name, &type, &d);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_MULTI_SZ)
        return ERROR_INVALID_DATA;
    value = registryDataToMultiString(d);
    return ERROR_SUCCESS;
}

DWORD RegistryKey::setValue(std::u16string_view name, DWORD type, const void* data, std::size_t size) {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    if (name.size() > 16383 || (size > 0 && !data))
        return ERROR_INVALID_PARAMETER;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return hiveOf(hive_, path_).write([&](KeyMap& keys, bool& changed) -> DWORD {
        auto it = keys.find(fold(path_));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        auto& values = it->second.values;
        auto v = std::find_if(values.begin(), values.end(),
                              [&](const RegistryValue& x) { return equalsNoCase(x.name, name); });
        // A value written as it stands leaves the file as it is: programs write their settings back at every
        // start and end, mostly unchanged.
        if (v != values.end() && v->type == type && v->data.size() == size &&
            std::equal(bytes, bytes + size, v->data.begin()))
            return ERROR_SUCCESS;
        if (v == values.end())
            v = values.insert(values.end(), RegistryValue{std::u16string(name), type, {}});
        v->type = type;
        v->data.assign(bytes, bytes + size);
        changed = true;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::setDword(std::u16string_view name, DWORD value) {
    std::uint8_t d[4];
    putU32(d, 0, value);
    return setValue(name, REG_DWORD, d, 4);
}

DWORD RegistryKey::setQword(std::u16string_view name, std::uint64_t value) {
    std::uint8_t d[8];
    putU64(d, 0, value);
    return setValue(name, REG_QWORD, d, 8);
}

DWORD RegistryKey::setString(std::u16string_view name, std::u16string_view value, DWORD type) {
    auto d = stringData(value);
    return setValue(name, type, d.data(), d.size());
}

DWORD RegistryKey::setMultiString(std::u16string_view name, const std::vector<std::u16string>& values) {
    std::vector<std::uint8_t> d;
    for (const auto& s : values) {
        auto part = stringData(s);
        d.insert(d.end(), part.begin(), part.end());
    }
    d.push_back(0);
    d.push_back(0);
    return setValue(name, REG_MULTI_SZ, d.data(), d.size());
}

DWORD RegistryKey::deleteValue(std::u16string_view name) {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return hiveOf(hive_, path_).write([&](KeyMap& keys, bool& changed) -> DWORD {
        auto it = keys.find(fold(path_));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        auto& values = it->second.values;
        auto v = std::find_if(values.begin(), values.end(),
                              [&](const RegistryValue& x) { return equalsNoCase(x.name, name); });
        if (v == values.end())
            return ERROR_FILE_NOT_FOUND;
        values.erase(v);
        changed = true;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::replaceValues(const std::vector<RegistryValue>& values) {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    for (const RegistryValue& v : values)
        if (v.name.size() > 16383)
            return ERROR_INVALID_PARAMETER;
    return hiveOf(hive_, path_).write([&](KeyMap& keys, bool& changed) -> DWORD {
        auto it = keys.find(fold(path_));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        it->second.values = values;
        changed = true;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::enumValues(std::vector<RegistryValue>& out) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    return hiveOf(hive_, path_).read([&](const KeyMap& keys) -> DWORD {
        auto it = keys.find(fold(path_));
        if (it == keys.end())
            return ERROR_KEY_DELETED;
        out = it->second.values;
        return ERROR_SUCCESS;
    });
}

DWORD RegistryKey::enumSubKeys(std::vector<std::u16string>& out) const {
    if (!open_)
        return ERROR_INVALID_HANDLE;
    out.clear();
    const DWORD rc = subKeysIn(hiveOf(hive_, path_), path_, out);
    if (rc != ERROR_SUCCESS || hive_ != RegistryHive::CurrentUser || isSharedUserKey(path_))
        return rc;
    std::vector<std::u16string> shared;
    if (subKeysIn(sharedUserHive(), path_, shared) == ERROR_SUCCESS)
        for (const auto& name : shared)
            if (std::none_of(out.begin(), out.end(), [&](const auto& n) { return fold(n) == fold(name); }))
                out.push_back(name);
    return ERROR_SUCCESS;
}

// ---- helpers
// ------------------------------------------------------------------------------------------------

bool isSharedUserKey(std::u16string_view subKey) {
    std::u16string path;
    if (!normaliseKeyPath(subKey, path))
        return false;
    std::vector<std::u16string> parts;
    for (std::size_t i = 0; i <= path.size();) {
        const std::size_t j = std::min(path.find(u'\\', i), path.size());
        parts.push_back(fold(std::u16string_view(path).substr(i, j - i)));
        i = j + 1;
    }
    if (parts.size() >= 2 && parts[0] == fold(u"Printers") && parts[1] == fold(u"DevModePerUser"))
        return true;
    return parts.size() >= 4 && parts[0] == fold(u"Software") && parts[1] == fold(u"DNL") &&
           isGuidText(parts[3]);
}

void setSharedUserKeysOwner(unsigned uid) {
    sharedOwner.store(uid);
}

fs::path sharedUserKeysFile(unsigned uid) {
    return findSharedUserFile(sharedUserKeysFolder(), uid);
}

fs::path sharedUserKeysFolder() {
    return knownFolderPath(KnownFolder::ProgramData) / "DNL" / "UserSettings";
}

DWORD createSharedUserKeysFolder() {
    return createSharedFolder(sharedUserKeysFolder()) ? ERROR_SUCCESS : ioFailure(errno);
}

DWORD parseRegistryPath(std::u16string_view full, RegistryHive& hive, std::u16string& subKey) {
    size_t cut = full.find(u'\\');
    std::u16string root = fold(full.substr(0, cut));
    if (root == u"HKLM" || root == u"HKEY_LOCAL_MACHINE")
        hive = RegistryHive::LocalMachine;
    else if (root == u"HKCU" || root == u"HKEY_CURRENT_USER")
        hive = RegistryHive::CurrentUser;
    else
        return ERROR_INVALID_PARAMETER;
    subKey = cut == std::u16string_view::npos ? std::u16string() : std::u16string(full.substr(cut + 1));
    return ERROR_SUCCESS;
}

std::u16string registryFold(std::u16string_view name) {
    return fold(name);
}

std::u16string registryHiveName(RegistryHive hive) {
    return hive == RegistryHive::LocalMachine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_CURRENT_USER";
}

std::u16string registryDataToString(const std::vector<std::uint8_t>& d) {
    std::u16string s = utf16FromLe(d);
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

std::vector<std::u16string> registryDataToMultiString(const std::vector<std::uint8_t>& d) {
    std::vector<std::u16string> out;
    std::u16string cur;
    for (size_t i = 0; i + 1 < d.size(); i += 2) {
        const char16_t c = char16_t(getU16(d, i));
        if (c == 0) {
            if (cur.empty())
                break;
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

} // namespace platform
