#include "KernelObjects.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace kernel_detail {
namespace {

enum class Kind : std::uint32_t { Mutex = 1, Event = 2, Mapping = 3 };

constexpr std::uint32_t kMagic = 0x4F58424B; // "KBXO"
constexpr std::uint32_t kLayoutVersion = 2;
constexpr std::size_t kMaxName = 260;
// A mapping's data starts here, page aligned; the first page holds the header and the live words.
constexpr std::size_t kHeaderBytes = 8192;
constexpr std::size_t kWordPage = 4096;
// Live words of the first page. In an object other users may write they are read and written with
// pread/pwrite only and never through a pointer, so a file shrunk or scribbled by them gives wrong values,
// not a fault.
constexpr off_t kSeqWord = 1024;      // changed whenever waiters should look again (the futex word)
constexpr off_t kSignalWord = 1028;   // event: signalled
constexpr off_t kOwnerPidWord = 1032; // mutex: process and thread that took it, zero once released
constexpr off_t kOwnerTidWord = 1036;
constexpr off_t kSleepersWord = 1040; // private objects: threads about to sleep on the futex word
// Bytes of the file taken with open file description locks. The kernel keeps these: no process can forge
// or corrupt them, and they go when the process holding them ends.
constexpr off_t kHolderByte = 0; // read-locked by every handle; write-locked by whoever removes the file
constexpr off_t kOwnerByte = 1;  // write-locked by the mutex's owner
constexpr off_t kTakeByte = 2;   // write-locked while an auto-reset event others may write is taken
// A name may be held by files that are no object of ours: one nobody may remove, or one another user put
// there. The object then lives in the next free slot (the name's file with ".1", ".2" ...).
constexpr int kSlots = 64;
// Sleep limit while a mutex is busy (its owner may end without waking anyone) or an object lies in a file
// other users may write (their writes may drop a wake-up).
constexpr long kPollMs = 10;
// A probe waits this many times 1 ms for a file being removed or linked by another process.
constexpr int kProbeTries = 20;
const char* const kObjectFolder = "/dev/shm";

struct StoredHeader {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t kind;
    std::uint32_t manualReset;
    std::uint64_t dataSize;
    std::uint32_t nameLength;
    char16_t name[kMaxName + 8]; // a bare name gets its two-character namespace in front
};
static_assert(sizeof(StoredHeader) <= std::size_t(kSeqWord));

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// What one process knows of an object, shared by all its handles to it: which of its threads owns the
// mutex, and the open file description it takes the ownership and take locks with (those locks do not keep
// the threads of one process apart, this record does).
struct LocalState {
    std::mutex lock;
    pid_t pid = 0;
    pid_t ownerTid = 0;
    std::uint32_t recursion = 0;
    UniqueFd lockFd;
};

} // namespace

class ObjectMap {
public:
    ObjectMap() = default;
    ObjectMap(const ObjectMap&) = delete;
    ObjectMap& operator=(const ObjectMap&) = delete;
    ~ObjectMap();

    std::uint32_t load(off_t word) const;
    void store(off_t word, std::uint32_t value) const;
    void storeOwner(std::uint32_t pid, std::uint32_t tid) const;
    std::uint32_t* address(off_t word) const { return reinterpret_cast<std::uint32_t*>(base + word); }
    // Tells waiters to look again.
    void bump() const;

    UniqueFd fd; // holds the read lock on kHolderByte of a named object
    std::uint8_t* base = nullptr;
    std::size_t length = 0;
    // Private to this user: only its own processes can write the file, so the words are used in place.
    bool trusted = false;
    Kind kind = Kind::Mutex;
    bool manualReset = false;
    std::uint64_t dataSize = 0;
    std::string path; // empty: unnamed
    pid_t pid = 0;
    // A machine-wide identity of the object, for taking several at once.
    std::uint64_t keyDev = 0;
    std::uint64_t keyIno = 0;
    std::shared_ptr<LocalState> local;
};

namespace {

// The process id, asked of the system once per process (a fork forgets it).
std::atomic<pid_t> g_pid{0};

pid_t selfPid() {
    pid_t pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        static std::once_flag atFork;
        std::call_once(atFork, [] { pthread_atfork(nullptr, nullptr, [] { g_pid.store(0); }); });
        pid = ::getpid();
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

int lockByte(int fd, short type, off_t byte) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

bool samePath(const std::string& path, std::uint64_t dev, std::uint64_t ino) {
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == dev && now.st_ino == ino;
}

void pauseMs(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&ts, nullptr);
}

std::shared_ptr<LocalState> localStateFor(std::uint64_t dev, std::uint64_t ino, int fd) {
    static std::mutex registryLock;
    static std::map<std::pair<std::uint64_t, std::uint64_t>, std::weak_ptr<LocalState>> registry;
    std::lock_guard guard(registryLock);
    const pid_t me = selfPid();
    auto& entry = registry[{dev, ino}];
    if (auto s = entry.lock(); s && s->pid == me)
        return s;
    auto s = std::make_shared<LocalState>();
    s->pid = me;
    s->lockFd = UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!s->lockFd)
        return nullptr;
    entry = s;
    std::erase_if(registry, [](const auto& e) { return e.second.expired(); });
    return s;
}

} // namespace

std::uint32_t ObjectMap::load(off_t word) const {
    if (trusted)
        return std::atomic_ref<std::uint32_t>(*address(word)).load();
    std::uint32_t value = 0;
    if (::pread(fd.get(), &value, sizeof value, word) != ssize_t(sizeof value))
        return 0;
    return value;
}

void ObjectMap::store(off_t word, std::uint32_t value) const {
    if (trusted) {
        std::atomic_ref<std::uint32_t>(*address(word)).store(value);
        return;
    }
    // A failed write leaves a value others may change anyway; waits still end by their time-outs.
    [[maybe_unused]] ssize_t n = ::pwrite(fd.get(), &value, sizeof value, word);
}

void ObjectMap::storeOwner(std::uint32_t ownerPid, std::uint32_t ownerTid) const {
    if (trusted) {
        store(kOwnerTidWord, ownerTid);
        store(kOwnerPidWord, ownerPid);
        return;
    }
    const std::uint32_t record[2] = {ownerPid, ownerTid};
    [[maybe_unused]] ssize_t n = ::pwrite(fd.get(), record, sizeof record, kOwnerPidWord);
}

void ObjectMap::bump() const {
    if (trusted) {
        // A sleeper counts itself before it compares the word, so a zero count means nobody to wake.
        std::atomic_ref<std::uint32_t>(*address(kSeqWord)).fetch_add(1);
        if (std::atomic_ref<std::uint32_t>(*address(kSleepersWord)).load() == 0)
            return;
    } else {
        store(kSeqWord, load(kSeqWord) + 1);
    }
    ::syscall(SYS_futex, address(kSeqWord), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

ObjectMap::~ObjectMap() {
    if (fd && !path.empty() && pid == selfPid()) {
        // The last handle of all processes takes the holder byte for writing, and removes the file.
        if (lockByte(fd.get(), F_WRLCK, kHolderByte) == 0 && samePath(path, keyDev, keyIno))
            ::unlink(path.c_str());
        // The local record may keep this file description open after this handle.
        lockByte(fd.get(), F_UNLCK, kHolderByte);
    }
    if (base)
        ::munmap(base, length);
}

namespace {

// ---- time ----

timespec monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

timespec addMs(timespec t, long ms) {
    t.tv_sec += ms / 1000;
    t.tv_nsec += (ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

timespec until(const timespec& from, const timespec& to) {
    timespec d{to.tv_sec - from.tv_sec, to.tv_nsec - from.tv_nsec};
    if (d.tv_nsec < 0) {
        d.tv_sec -= 1;
        d.tv_nsec += 1000000000L;
    }
    return d;
}

void countSleeper(const std::vector<std::shared_ptr<ObjectMap>>& maps, int delta) {
    for (const auto& m : maps)
        if (m->trusted)
            std::atomic_ref<std::uint32_t>(*m->address(kSleepersWord)).fetch_add(std::uint32_t(delta));
}

// Sleeps until one of the words changes from its snapshot or the absolute monotonic time passes.
void sleepOnWordsCounted(const std::vector<std::shared_ptr<ObjectMap>>& maps,
                         const std::vector<std::uint32_t>& snaps, const timespec& deadline) {
    static std::atomic<bool> noWaitv{false};
    const std::size_t n = maps.size();
    if (n > 1 && !noWaitv.load()) {
        futex_waitv w[kMaximumWaitObjects]{};
        for (std::size_t i = 0; i < n; ++i) {
            w[i].val = snaps[i];
            w[i].uaddr = reinterpret_cast<std::uintptr_t>(maps[i]->address(kSeqWord));
            w[i].flags = FUTEX_32;
        }
        if (::syscall(SYS_futex_waitv, w, n, 0, &deadline, CLOCK_MONOTONIC) >= 0 || errno == EAGAIN ||
            errno == ETIMEDOUT || errno == EINTR)
            return;
        if (errno == ENOSYS)
            noWaitv.store(true);
    }
    const timespec now = monotonicNow();
    if (!before(now, deadline))
        return;
    timespec rel = until(now, deadline);
    if (n > 1 && (rel.tv_sec > 0 || rel.tv_nsec > 5000000L))
        rel = {0, 5000000L}; // without vector waits, look at every object often
    if (::syscall(SYS_futex, maps[0]->address(kSeqWord), FUTEX_WAIT, snaps[0], &rel, nullptr, 0) != 0 &&
        errno == EFAULT) {
        // The file was cut short under the word by a user who may write it.
        if (rel.tv_sec > 0 || rel.tv_nsec > kPollMs * 1000000L)
            rel = {0, kPollMs * 1000000L};
        ::nanosleep(&rel, nullptr);
    }
}

void sleepOnWords(const std::vector<std::shared_ptr<ObjectMap>>& maps,
                  const std::vector<std::uint32_t>& snaps, const timespec& deadline) {
    countSleeper(maps, 1);
    sleepOnWordsCounted(maps, snaps, deadline);
    countSleeper(maps, -1);
}

// ---- mutex ownership of this thread ----

pid_t selfTid() {
    thread_local pid_t tid = 0;
    thread_local pid_t tidPid = 0;
    if (tidPid != selfPid()) {
        tid = ::gettid();
        tidPid = selfPid();
    }
    return tid;
}

// Lets go of a mutex the calling thread owns, under its local lock. A release clears the owner record; an
// abandonment leaves it, so that the next owner hears of it.
void letGo(const ObjectMap& m, bool abandon) {
    LocalState& l = *m.local;
    if (!abandon)
        m.storeOwner(0, 0);
    l.ownerTid = 0;
    l.recursion = 0;
    lockByte(l.lockFd.get(), F_UNLCK, kOwnerByte);
    m.bump();
}

struct ThreadOwnership {
    std::vector<std::shared_ptr<ObjectMap>> owned;
    // A thread that ends while owning mutexes abandons them, as on Windows.
    ~ThreadOwnership() {
        const auto held = std::move(owned);
        owned.clear();
        for (const auto& m : held) {
            if (m->pid != selfPid())
                continue; // inherited by a forked child: the parent's thread still owns it
            std::lock_guard guard(m->local->lock);
            if (m->local->ownerTid == selfTid() && m->local->pid == selfPid())
                letGo(*m, true);
        }
    }
};
thread_local ThreadOwnership t_ownership;

// The mutex may be released through another handle of the same object than it was taken with.
void forgetOwned(const ObjectMap& m) {
    auto& v = t_ownership.owned;
    auto it = std::find_if(v.begin(), v.end(), [&](const std::shared_ptr<ObjectMap>& held) {
        return held->keyDev == m.keyDev && held->keyIno == m.keyIno;
    });
    if (it != v.end()) {
        const auto keep = *it; // the handle may be the last one; let it go after the erase
        v.erase(it);
    }
}

// Records the calling thread as the owner once it holds the ownership lock; true when the previous owner
// ended without releasing.
bool recordOwner(const ObjectMap& m) {
    const bool abandoned = m.load(kOwnerPidWord) != 0;
    m.storeOwner(std::uint32_t(selfPid()), std::uint32_t(selfTid()));
    m.local->ownerTid = selfTid();
    m.local->recursion = 1;
    return abandoned;
}

// ---- names ----

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

char16_t foldChar(char16_t c) {
    return platform::foldCase(c);
}

struct ResolvedName {
    std::u16string folded; // "G\NAME" or "L\NAME"
    std::string file;      // the file of the first slot in the shared folder
    std::string base;      // its name without the folder
    std::string space;     // the root's hash, or "m" for the machine
    bool local = false;
};

// Files are named from the root when KBX_ROOT is set (programs of one root meet, parallel tests never do),
// else from the machine: "Global\" names are then one object for every user, as a service and the users'
// programs need. "Local\" names are the user's own.
DWORD resolveName(std::u16string_view name, ResolvedName& out) {
    if (name.size() > kMaxName)
        return ERROR_FILENAME_EXCED_RANGE;
    bool global = false;
    std::u16string_view rest = name;
    if (startsWithNoCase(name, u"Global\\")) {
        global = true;
        rest = name.substr(7);
    } else if (startsWithNoCase(name, u"Local\\")) {
        rest = name.substr(6);
    }
    if (rest.empty())
        return ERROR_INVALID_NAME;
    out.folded = global ? u"G\\" : u"L\\";
    for (char16_t c : rest)
        out.folded.push_back(foldChar(c));
    out.local = !global;
    const std::filesystem::path root = kbxRoot();
    char space[24] = "m";
    if (!root.empty())
        std::snprintf(space, sizeof space, "%016llx", static_cast<unsigned long long>(fnv1a(root.string())));
    char who[24] = "g";
    if (!global)
        std::snprintf(who, sizeof who, "u%u", unsigned(::geteuid()));
    char base[120];
    std::snprintf(base, sizeof base, "kbx-%s-%s-%016llx", space, who,
                  static_cast<unsigned long long>(fnv1a(utf16ToUtf8(out.folded))));
    out.base = base;
    out.space = space;
    out.file = std::string(kObjectFolder) + "/" + base;
    return ERROR_SUCCESS;
}

// ---- folders ----

// A folder of the calling user's that gives others othersMode: made when missing, its mode set, refused
// when it is a link, no folder, or another user's.
bool checkedFolder(const std::string& folder, unsigned othersMode) {
    const unsigned mode = 0700 | othersMode;
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 07777) == mode || ::chmod(folder.c_str(), mode) == 0;
}

// The calling user's own folder of objects (Local\ names and private objects): nobody else can put a file
// there, so nothing of another user's lies in its names. In the shared memory folder when that name is the
// user's; else (another user took it first) below the user's cache folder; empty when neither can be had.
// Under a test root the folders of objects live below it, and go with it.
std::string foldersBase() {
    const std::filesystem::path root = kbxRoot();
    if (root.empty())
        return kObjectFolder;
    // Open to every user with the sticky bit, as /dev/shm is.
    const std::string base = (root / "Objects").string();
    if (::mkdir(base.c_str(), 01777) == 0)
        ::chmod(base.c_str(), 01777);
    return base;
}

std::string privateFolder(const std::string& space) {
    const uid_t me = ::geteuid();
    std::string folder = foldersBase() + "/kbx-" + space + "-u" + std::to_string(me) + ".d";
    if (checkedFolder(folder, 0))
        return folder;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base = cache && cache[0] == '/' ? cache
                       : home && home[0] == '/' ? std::string(home) + "/.cache"
                                                : "";
    if (base.empty())
        return {};
    ::mkdir(base.c_str(), 0700);
    const std::string kabrix = base + "/kabrix";
    folder = kabrix + "/Objects-" + space;
    if (checkedFolder(kabrix, 0) && checkedFolder(folder, 0))
        return folder;
    return {};
}

// Root's folder of "Global\" objects: only root writes it, so none of its names can be planted; every user
// may look into it and open what its objects' modes allow. Empty when it cannot be had.
std::string serviceFolder(const std::string& space, bool create) {
    const std::string folder = foldersBase() + "/kbx-" + space + "-root.d";
    if (create) {
        if (checkedFolder(folder, 055))
            return folder;
        // Another user took the name first: root moves it aside, untouched, and makes its own.
        static std::atomic<unsigned> moved{0};
        const std::string aside =
            folder + ".planted-" + std::to_string(selfPid()) + "-" + std::to_string(moved.fetch_add(1));
        return ::rename(folder.c_str(), aside.c_str()) == 0 && checkedFolder(folder, 055) ? folder
                                                                                          : std::string();
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
        (st.st_mode & 022) != 0)
        return {};
    return folder;
}

struct Place {
    std::string file;    // the file of the first slot
    bool create = false; // a new object goes here
};

// Where a name's object may be, in the order looked at, and where a new one goes. Root's "Global\" objects
// live in root's folder; other users look there first. A user's private and "Local\" objects live in the
// user's own folder; only shared "Global\" objects of other users live in the shared folder.
std::vector<Place> placesOf(const ResolvedName& n, bool create, bool wantPrivate) {
    std::vector<Place> places;
    const bool root = ::geteuid() == 0;
    if (!n.local) {
        if (const std::string svc = serviceFolder(n.space, root); !svc.empty()) {
            places.push_back({svc + "/" + n.base, root});
            if (root)
                return places;
        }
    }
    const std::string own = privateFolder(n.space);
    if (!own.empty())
        places.push_back({own + "/" + n.base, n.local || wantPrivate});
    // Nothing of the user's own lies in the shared folder, and a private object is never another user's:
    // without a folder of the user's own there is no place for one (never the shared folder, where others
    // could plant files under its names).
    if (n.local || (create && wantPrivate))
        return places;
    // The shared folder: other users' shared objects, and this user's shared "Global\" ones.
    places.push_back({n.file, !(n.local || wantPrivate)});
    return places;
}

std::string slotPath(const std::string& file, int slot) {
    if (slot == 0)
        return file;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%d", slot);
    std::string path = file;
    path += suffix;
    return path;
}

// ---- object files ----

struct CreateParams {
    Kind kind;
    bool initialOwner = false;
    bool manualReset = false;
    bool initialState = false;
    std::uint64_t size = 0;
    unsigned mode = kObjectOwnerOnly;
};

bool writeNewObject(int fd, const CreateParams& p, std::u16string_view folded) {
    if (::ftruncate(fd, off_t(kHeaderBytes + p.size)) != 0)
        return false;
    StoredHeader h{};
    h.magic = kMagic;
    h.version = kLayoutVersion;
    h.kind = static_cast<std::uint32_t>(p.kind);
    h.manualReset = p.manualReset ? 1 : 0;
    h.dataSize = p.size;
    h.nameLength = std::uint32_t(folded.size());
    std::copy(folded.begin(), folded.end(), h.name);
    const std::uint32_t signalled = p.initialState ? 1 : 0;
    return ::pwrite(fd, &h, sizeof h, 0) == ssize_t(sizeof h) &&
           ::pwrite(fd, &signalled, sizeof signalled, kSignalWord) == ssize_t(sizeof signalled);
}

bool validHeader(const StoredHeader& h, std::u16string_view folded, off_t fileSize) {
    if (h.magic != kMagic || h.version != kLayoutVersion || h.kind < 1 || h.kind > 3)
        return false;
    if (h.nameLength != folded.size() || !std::equal(folded.begin(), folded.end(), h.name))
        return false;
    return fileSize >= off_t(kHeaderBytes) && h.dataSize <= std::uint64_t(fileSize) - kHeaderBytes;
}

// Maps the words (and a mapping's data) and joins the process's record of the object.
DWORD finishMap(ObjectMap& m) {
    const bool data = m.kind == Kind::Mapping;
    m.length = data ? kHeaderBytes + std::size_t(m.dataSize) : kWordPage;
    // The words of an object others may write are never touched through the mapping: it only gives the
    // futex its address.
    const int prot = m.trusted || data ? PROT_READ | PROT_WRITE : PROT_READ;
    void* base = ::mmap(nullptr, m.length, prot, MAP_SHARED, m.fd.get(), 0);
    if (base == MAP_FAILED)
        return errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : win32FromErrno(errno);
    m.base = static_cast<std::uint8_t*>(base);
    m.local = localStateFor(m.keyDev, m.keyIno, m.fd.get());
    return m.local ? ERROR_SUCCESS : ERROR_TOO_MANY_OPEN_FILES;
}

enum class SlotState { Free, Live, Foreign, Unusable };

struct Found {
    UniqueFd fd;
    struct stat st {};
    StoredHeader header{};
    bool trusted = false;
};

// Looks at one slot of a name without waiting on anything another user holds: the file is checked (owner,
// type, links, header) before any lock, and only with locks that fail instead of waiting. A live object
// comes back with its holder read lock taken; a file nobody holds any more is removed when allowed.
SlotState probeSlot(const std::string& path, std::u16string_view folded, bool localName, uid_t me,
                    Found& out) {
    // Another user's file gets few waits: that user could otherwise make every slot cost the full wait.
    int tries = kProbeTries;
    for (int attempt = 0; attempt < tries; ++attempt) {
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd) {
            if (errno == ENOENT)
                return SlotState::Free;
            return (errno == EACCES || errno == EPERM) && !localName ? SlotState::Foreign
                                                                     : SlotState::Unusable;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return SlotState::Unusable;
        const bool mine = st.st_uid == me;
        const bool privateFile = (st.st_mode & 077) == 0;
        if (!mine)
            tries = std::min(tries, 3);
        // Another user's file: in the user's own namespace it was put there; elsewhere it is that user's
        // object, used only when it is open to everyone.
        if (!mine && (localName || privateFile || (st.st_mode & 066) != 066))
            return localName ? SlotState::Unusable : SlotState::Foreign;
        if (privateFile && st.st_nlink != 1) {
            pauseMs(1); // a second link: planted, or a creation that is linking its file
            continue;
        }
        StoredHeader h{};
        if (::pread(fd.get(), &h, sizeof h, 0) != ssize_t(sizeof h) || !validHeader(h, folded, st.st_size))
            return SlotState::Unusable;
        if (lockByte(fd.get(), F_RDLCK, kHolderByte) != 0) {
            pauseMs(1); // its last holder is removing it
            continue;
        }
        if (!samePath(path, st.st_dev, st.st_ino))
            continue;
        if (lockByte(fd.get(), F_WRLCK, kHolderByte) == 0) {
            // Nobody else holds it: the object is gone, its holders ended without closing.
            if (::unlink(path.c_str()) == 0)
                continue;
            return SlotState::Unusable;
        }
        out.fd = std::move(fd);
        out.st = st;
        out.header = h;
        out.trusted = mine && privateFile;
        return SlotState::Live;
    }
    return SlotState::Unusable;
}

DWORD attachFound(Found& f, const std::string& path, std::shared_ptr<ObjectMap>& out) {
    auto m = std::make_shared<ObjectMap>();
    m->kind = static_cast<Kind>(f.header.kind);
    m->manualReset = f.header.manualReset != 0;
    m->dataSize = f.header.dataSize;
    m->trusted = f.trusted;
    m->path = path;
    m->pid = selfPid();
    m->keyDev = f.st.st_dev;
    m->keyIno = f.st.st_ino;
    m->fd = std::move(f.fd);
    if (DWORD r = finishMap(*m); r != ERROR_SUCCESS)
        return r;
    out = std::move(m);
    return ERROR_SUCCESS;
}

std::atomic<bool> g_noUnnamedFiles{false};

// A file for a new object, not yet under any name: an unnamed file where the system offers them, else a
// temporary name of this process (removed by the sweep should it end before).
UniqueFd newObjectFile(const std::string& folder, unsigned mode, std::string& tempPath) {
    tempPath.clear();
    if (!g_noUnnamedFiles.load()) {
        UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (fd)
            return fd;
        if (errno == EOPNOTSUPP || errno == EISDIR)
            g_noUnnamedFiles.store(true);
    }
    static std::atomic<unsigned> counter{0};
    char tmp[PATH_MAX];
    std::snprintf(tmp, sizeof tmp, "%s/kbx-tmp-%d-%u-%lx", folder.c_str(), int(selfPid()),
                  counter.fetch_add(1), static_cast<unsigned long>(monotonicNow().tv_nsec));
    tempPath = tmp;
    return UniqueFd(::open(tmp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

int linkNewFile(int fd, const std::string& tempPath, const std::string& path) {
    if (!tempPath.empty())
        return ::link(tempPath.c_str(), path.c_str()) == 0 ? 0 : errno;
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int err = errno;
    if (err == EEXIST)
        return err;
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno == EEXIST ? EEXIST : err;
}

enum class Made { Done, Taken, Failed };

// Builds a whole object in a file of its own, then puts it under its name: nobody sees it half made.
Made createAt(const std::string& path, const CreateParams& p, std::u16string_view folded,
              std::shared_ptr<ObjectMap>& out, DWORD& error) {
    const unsigned mode = p.mode & 0777;
    std::string tempPath;
    UniqueFd fd = newObjectFile(path.substr(0, path.rfind('/')), mode, tempPath);
    if (!fd) {
        error = win32FromErrno(errno);
        return Made::Failed;
    }
    struct stat st {};
    if (::fchmod(fd.get(), mode) != 0 || !writeNewObject(fd.get(), p, folded) ||
        lockByte(fd.get(), F_RDLCK, kHolderByte) != 0 || ::fstat(fd.get(), &st) != 0) {
        error = win32FromErrno(errno);
        if (!tempPath.empty())
            ::unlink(tempPath.c_str());
        return Made::Failed;
    }
    auto m = std::make_shared<ObjectMap>();
    m->kind = p.kind;
    m->manualReset = p.manualReset;
    m->dataSize = p.size;
    m->trusted = (mode & 077) == 0;
    m->pid = selfPid();
    m->keyDev = st.st_dev;
    m->keyIno = st.st_ino;
    m->fd = std::move(fd);
    if (DWORD r = finishMap(*m); r != ERROR_SUCCESS) {
        error = r;
        if (!tempPath.empty())
            ::unlink(tempPath.c_str());
        return Made::Failed;
    }
    const bool owned = p.kind == Kind::Mutex && p.initialOwner;
    std::unique_lock guard(m->local->lock);
    if (owned) {
        if (lockByte(m->local->lockFd.get(), F_WRLCK, kOwnerByte) != 0) {
            error = ERROR_INVALID_HANDLE;
            return Made::Failed;
        }
        recordOwner(*m);
    }
    int err = linkNewFile(m->fd.get(), tempPath, path);
    if (err != 0 && err != EEXIST && tempPath.empty()) {
        // Unnamed files cannot be linked here (no /proc): use temporary names from now on.
        g_noUnnamedFiles.store(true);
        error = ERROR_RETRY;
    }
    if (!tempPath.empty())
        ::unlink(tempPath.c_str());
    if (err != 0) {
        if (owned) {
            m->local->ownerTid = 0;
            m->local->recursion = 0;
            lockByte(m->local->lockFd.get(), F_UNLCK, kOwnerByte);
        }
        if (err == EEXIST || error == ERROR_RETRY)
            return Made::Taken;
        error = win32FromErrno(err);
        return Made::Failed;
    }
    m->path = path;
    guard.unlock();
    if (owned)
        t_ownership.owned.push_back(m);
    out = std::move(m);
    return Made::Done;
}

DWORD createUnnamed(const CreateParams& p, std::shared_ptr<ObjectMap>& out) {
    UniqueFd fd(::memfd_create("kbx-object", MFD_CLOEXEC));
    struct stat st {};
    if (!fd || !writeNewObject(fd.get(), p, u"") || ::fstat(fd.get(), &st) != 0)
        return errno == ENOMEM || errno == ENOSPC ? ERROR_NOT_ENOUGH_MEMORY : win32FromErrno(errno);
    auto m = std::make_shared<ObjectMap>();
    m->kind = p.kind;
    m->manualReset = p.manualReset;
    m->dataSize = p.size;
    m->trusted = true;
    m->pid = selfPid();
    m->keyDev = st.st_dev;
    m->keyIno = st.st_ino;
    m->fd = std::move(fd);
    if (DWORD r = finishMap(*m); r != ERROR_SUCCESS)
        return r;
    if (p.kind == Kind::Mutex && p.initialOwner) {
        std::lock_guard guard(m->local->lock);
        lockByte(m->local->lockFd.get(), F_WRLCK, kOwnerByte);
        recordOwner(*m);
    }
    if (p.kind == Kind::Mutex && p.initialOwner)
        t_ownership.owned.push_back(m);
    out = std::move(m);
    return ERROR_SUCCESS;
}

// Objects whose every holder ended without closing (killed processes) are gone; this user's files of them
// are removed once per process, at its first creation of a named object.
void sweepFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const uid_t me = ::geteuid();
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind("kbx-", 0) != 0)
            continue;
        std::string path = folder;
        path += '/';
        path += name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
            continue;
        int tmpPid = 0;
        if (std::sscanf(name.c_str(), "kbx-tmp-%d-", &tmpPid) == 1) {
            if (tmpPid > 0 && ::kill(tmpPid, 0) != 0 && errno == ESRCH)
                ::unlink(path.c_str());
            continue;
        }
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        StoredHeader h{};
        if (!fd || ::pread(fd.get(), &h, sizeof h, 0) != ssize_t(sizeof h) || h.magic != kMagic ||
            h.version != kLayoutVersion)
            continue;
        if (lockByte(fd.get(), F_WRLCK, kHolderByte) == 0 && samePath(path, st.st_dev, st.st_ino))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// The sweep is housekeeping: a name in use meets its own stale slots in probeSlot, so the creation does not
// wait for it (a folder full of other users' files costs a start tens of milliseconds). It runs on a thread
// of its own that takes no signals, else in the caller when no thread can be had.
void sweepBeside(std::vector<std::string> folders) {
    const auto sweep = [](const std::vector<std::string>& list) {
        for (const std::string& folder : list)
            sweepFolder(folder);
    };
    sigset_t all, saved;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    bool started = false;
    try {
        std::thread([sweep, folders] { sweep(folders); }).detach();
        started = true;
    } catch (const std::system_error&) {
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (!started)
        sweep(folders);
}

DWORD openOrCreate(std::u16string_view name, bool create, const CreateParams& p,
                   std::shared_ptr<ObjectMap>& out) {
    out.reset();
    if (name.empty()) {
        if (!create)
            return ERROR_INVALID_PARAMETER;
        return createUnnamed(p, out);
    }
    ResolvedName n;
    if (DWORD r = resolveName(name, n); r != ERROR_SUCCESS)
        return r;
    if (create) {
        static std::once_flag swept;
        std::call_once(swept, [&] {
            std::vector<std::string> folders{kObjectFolder};
            for (const Place& place : placesOf(n, false, false))
                if (const auto slash = place.file.rfind('/');
                    place.file != n.file && slash != std::string::npos)
                    folders.push_back(place.file.substr(0, slash));
            sweepBeside(std::move(folders));
        });
    }
    const bool wantPrivate = (p.mode & 077) == 0;
    const uid_t me = ::geteuid();
    const std::vector<Place> places = placesOf(n, create, wantPrivate);
    for (int round = 0; round < 8; ++round) {
        bool denied = false;
        int firstFree = -1;
        const Place* home = nullptr;
        for (const Place& place : places) {
            // Every slot is looked at: one may have emptied after the object went into a later one.
            std::optional<Found> own, shared;
            int ownSlot = -1, sharedSlot = -1, placeFree = -1;
            for (int s = 0; s < kSlots; ++s) {
                Found f;
                switch (probeSlot(slotPath(place.file, s), n.folded, n.local, me, f)) {
                case SlotState::Free:
                    if (placeFree < 0)
                        placeFree = s;
                    break;
                case SlotState::Foreign:
                    denied = true;
                    break;
                case SlotState::Unusable:
                    break;
                case SlotState::Live:
                    if (f.trusted && !own) {
                        own = std::move(f);
                        ownSlot = s;
                    } else if (!f.trusted && !shared) {
                        shared = std::move(f);
                        sharedSlot = s;
                    }
                    break;
                }
            }
            if (place.create) {
                home = &place;
                firstFree = placeFree;
            }
            // The user's own private object first; a private object is never another user's.
            int slot = -1;
            Found* chosen = nullptr;
            if (own && (!create || wantPrivate || !shared)) {
                chosen = &*own;
                slot = ownSlot;
            } else if (shared && (!create || !wantPrivate)) {
                chosen = &*shared;
                slot = sharedSlot;
            }
            if (chosen) {
                if (chosen->header.kind != static_cast<std::uint32_t>(p.kind))
                    return ERROR_INVALID_HANDLE;
                if (DWORD r = attachFound(*chosen, slotPath(place.file, slot), out); r != ERROR_SUCCESS)
                    return r;
                return create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
            }
        }
        if (!create)
            return denied ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        // A private or "Local\" object needs a folder of the user's own (in the shared memory folder, else
        // below the user's cache folder): none could be had.
        if (!home && (n.local || wantPrivate))
            return ERROR_CANNOT_MAKE;
        if (!home || firstFree < 0)
            return denied ? ERROR_ACCESS_DENIED : ERROR_BUSY;
        DWORD error = ERROR_SUCCESS;
        switch (createAt(slotPath(home->file, firstFree), p, n.folded, out, error)) {
        case Made::Done:
            return ERROR_SUCCESS;
        case Made::Failed:
            return error;
        case Made::Taken:
            break;
        }
    }
    return ERROR_BUSY;
}

} // namespace
} // namespace kernel_detail

using kernel_detail::Kind;
using kernel_detail::ObjectMap;

struct KernelAccess {
    static std::shared_ptr<ObjectMap>& of(KernelHandle& h) { return h.object_; }
    static const std::shared_ptr<ObjectMap>& of(const KernelHandle& h) { return h.object_; }
    static void setView(MappedView& v, std::shared_ptr<ObjectMap> m, std::uint8_t* data, std::size_t size) {
        v.object_ = std::move(m);
        v.data_ = data;
        v.size_ = size;
    }
};

namespace {

DWORD finish(DWORD result) {
    SetLastError(result);
    return result;
}

DWORD makeObject(std::u16string_view name, bool create, const kernel_detail::CreateParams& p,
                 KernelHandle& out) {
    std::shared_ptr<ObjectMap> made;
    const DWORD result = kernel_detail::openOrCreate(name, create, p, made);
    out.close();
    if (result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS)
        KernelAccess::of(out) = std::move(made);
    return finish(result);
}

ObjectMap* objectOf(const KernelHandle& h, Kind kind) {
    const auto& m = KernelAccess::of(h);
    return m && m->kind == kind ? m.get() : nullptr;
}

} // namespace

DWORD createMutex(std::u16string_view name, bool initialOwner, KernelHandle& out, unsigned mode) {
    kernel_detail::CreateParams p{Kind::Mutex};
    p.initialOwner = initialOwner;
    p.mode = mode;
    return makeObject(name, true, p, out);
}

DWORD openMutex(std::u16string_view name, KernelHandle& out) {
    return makeObject(name, false, kernel_detail::CreateParams{Kind::Mutex}, out);
}

DWORD releaseMutex(const KernelHandle& mutex) {
    ObjectMap* m = objectOf(mutex, Kind::Mutex);
    if (!m)
        return finish(ERROR_INVALID_HANDLE);
    {
        std::lock_guard guard(m->local->lock);
        if (m->local->ownerTid != kernel_detail::selfTid() || m->local->pid != kernel_detail::selfPid())
            return finish(ERROR_NOT_OWNER);
        if (--m->local->recursion > 0)
            return finish(ERROR_SUCCESS);
        kernel_detail::letGo(*m, false);
    }
    kernel_detail::forgetOwned(*m);
    return finish(ERROR_SUCCESS);
}

DWORD createEvent(std::u16string_view name, bool manualReset, bool initialState, KernelHandle& out,
                  unsigned mode) {
    kernel_detail::CreateParams p{Kind::Event};
    p.manualReset = manualReset;
    p.initialState = initialState;
    p.mode = mode;
    return makeObject(name, true, p, out);
}

DWORD openEvent(std::u16string_view name, KernelHandle& out) {
    return makeObject(name, false, kernel_detail::CreateParams{Kind::Event}, out);
}

DWORD setEvent(const KernelHandle& event) {
    ObjectMap* m = objectOf(event, Kind::Event);
    if (!m)
        return finish(ERROR_INVALID_HANDLE);
    m->store(kernel_detail::kSignalWord, 1);
    m->bump();
    return finish(ERROR_SUCCESS);
}

DWORD resetEvent(const KernelHandle& event) {
    ObjectMap* m = objectOf(event, Kind::Event);
    if (!m)
        return finish(ERROR_INVALID_HANDLE);
    m->store(kernel_detail::kSignalWord, 0);
    return finish(ERROR_SUCCESS);
}

DWORD createFileMapping(std::u16string_view name, std::uint64_t size, KernelHandle& out, unsigned mode) {
    if (size == 0 || size > (std::uint64_t(1) << 40))
        return finish(ERROR_INVALID_PARAMETER);
    kernel_detail::CreateParams p{Kind::Mapping};
    p.size = size;
    p.mode = mode;
    return makeObject(name, true, p, out);
}

DWORD openFileMapping(std::u16string_view name, KernelHandle& out) {
    return makeObject(name, false, kernel_detail::CreateParams{Kind::Mapping}, out);
}

DWORD mapViewOfFile(const KernelHandle& mapping, std::size_t size, MappedView& out) {
    out.unmap();
    ObjectMap* m = objectOf(mapping, Kind::Mapping);
    if (!m)
        return finish(ERROR_INVALID_HANDLE);
    if (size > m->dataSize)
        return finish(ERROR_INVALID_PARAMETER);
    KernelAccess::setView(out, KernelAccess::of(mapping), m->base + kernel_detail::kHeaderBytes,
                          size ? size : std::size_t(m->dataSize));
    return finish(ERROR_SUCCESS);
}

bool isPrivateObject(const KernelHandle& handle) {
    const auto& m = KernelAccess::of(handle);
    return m && m->trusted;
}

DWORD shareObject(const KernelHandle& handle, UniqueFd& out) {
    out.reset();
    const auto& m = KernelAccess::of(handle);
    if (!m)
        return finish(ERROR_INVALID_HANDLE);
    // A file opened anew, not a copy of this process's descriptor: the receiver's lock bytes then keep it
    // apart from this process as from any other holder.
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", m->fd.get());
    out.reset(::open(proc, O_RDWR | O_CLOEXEC));
    if (!out)
        out.reset(::fcntl(m->fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!out)
        return finish(win32FromErrno(errno));
    // The receiver may write, or cut short, the file from now on.
    m->trusted = false;
    return finish(ERROR_SUCCESS);
}

DWORD adoptEvent(UniqueFd file, KernelHandle& out) {
    out.close();
    struct stat st {};
    kernel_detail::StoredHeader h{};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::pread(file.get(), &h, sizeof h, 0) != ssize_t(sizeof h) || h.magic != kernel_detail::kMagic ||
        h.version != kernel_detail::kLayoutVersion || h.kind != static_cast<std::uint32_t>(Kind::Event) ||
        st.st_size < off_t(kernel_detail::kHeaderBytes))
        return finish(ERROR_INVALID_HANDLE);
    // The descriptor's read lock on the holder byte keeps the file from being taken for a dead object's.
    if (kernel_detail::lockByte(file.get(), F_RDLCK, kernel_detail::kHolderByte) != 0)
        return finish(ERROR_INVALID_HANDLE);
    auto m = std::make_shared<ObjectMap>();
    m->kind = Kind::Event;
    m->manualReset = h.manualReset != 0;
    // A file of root's or of this user's came from a writer that is no hostile user: its words are used in
    // place and waits sleep until woken (the sharer wakes on every change).
    m->trusted = st.st_uid == 0 || st.st_uid == ::geteuid();
    m->pid = kernel_detail::selfPid();
    m->keyDev = st.st_dev;
    m->keyIno = st.st_ino;
    m->fd = kernel_detail::UniqueFd(file.release());
    if (const DWORD r = kernel_detail::finishMap(*m); r != ERROR_SUCCESS)
        return finish(r);
    KernelAccess::of(out) = std::move(m);
    return finish(ERROR_SUCCESS);
}

std::uint64_t mappingSize(const KernelHandle& mapping) {
    ObjectMap* m = objectOf(mapping, Kind::Mapping);
    return m ? m->dataSize : 0;
}

std::string objectFilePath(const KernelHandle& handle) {
    const auto& m = KernelAccess::of(handle);
    return m ? m->path : std::string();
}

namespace {

enum class Took { None, Recursed, Fresh, Abandoned, Event };

// Tries to take one object without waiting. busy is set when another owner or taker holds it.
Took tryTake(const std::shared_ptr<ObjectMap>& m, bool& busy, bool& failed) {
    using namespace kernel_detail;
    if (m->kind == Kind::Event) {
        if (m->manualReset)
            return m->load(kSignalWord) ? Took::Event : Took::None;
        if (m->trusted) {
            std::uint32_t one = 1;
            return std::atomic_ref<std::uint32_t>(*m->address(kSignalWord)).compare_exchange_strong(one, 0)
                       ? Took::Event
                       : Took::None;
        }
        LocalState& l = *m->local;
        std::lock_guard guard(l.lock);
        if (lockByte(l.lockFd.get(), F_WRLCK, kTakeByte) != 0) {
            busy = true;
            return Took::None;
        }
        const bool set = m->load(kSignalWord) != 0;
        if (set)
            m->store(kSignalWord, 0);
        lockByte(l.lockFd.get(), F_UNLCK, kTakeByte);
        return set ? Took::Event : Took::None;
    }
    LocalState& l = *m->local;
    std::lock_guard guard(l.lock);
    const pid_t me = selfTid();
    if (l.ownerTid == me && l.pid == selfPid()) {
        ++l.recursion;
        return Took::Recursed;
    }
    if (l.ownerTid != 0) {
        busy = true;
        return Took::None;
    }
    const int rc = lockByte(l.lockFd.get(), F_WRLCK, kOwnerByte);
    if (rc == EAGAIN || rc == EACCES) {
        busy = true;
        return Took::None;
    }
    if (rc != 0) {
        failed = true;
        return Took::None;
    }
    const bool abandoned = recordOwner(*m);
    t_ownership.owned.push_back(m);
    return abandoned ? Took::Abandoned : Took::Fresh;
}

// Gives back what tryTake took, keeping the news of an abandonment for the next taker.
void giveBack(const std::shared_ptr<ObjectMap>& m, Took took) {
    using namespace kernel_detail;
    switch (took) {
    case Took::Event:
        if (!m->manualReset) {
            m->store(kSignalWord, 1);
            m->bump();
        }
        break;
    case Took::Recursed: {
        std::lock_guard guard(m->local->lock);
        --m->local->recursion;
        break;
    }
    case Took::Abandoned:
    case Took::Fresh: {
        {
            std::lock_guard guard(m->local->lock);
            letGo(*m, took == Took::Abandoned);
        }
        forgetOwned(*m);
        break;
    }
    case Took::None:
        break;
    }
}

} // namespace

DWORD waitForMultipleObjects(std::span<const KernelHandle* const> handles, bool waitAll, DWORD timeoutMs) {
    const std::size_t n = handles.size();
    if (n == 0 || n > kMaximumWaitObjects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<ObjectMap>> maps(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!handles[i] || !KernelAccess::of(*handles[i]) ||
            KernelAccess::of(*handles[i])->kind == Kind::Mapping) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        maps[i] = KernelAccess::of(*handles[i]);
    }
    if (waitAll) {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (maps[i]->keyDev == maps[j]->keyDev && maps[i]->keyIno == maps[j]->keyIno) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
    }
    bool othersWrite = false;
    for (const auto& m : maps)
        othersWrite = othersWrite || !m->trusted;

    const timespec deadline =
        kernel_detail::addMs(kernel_detail::monotonicNow(), timeoutMs == INFINITE ? 0 : long(timeoutMs));
    std::vector<std::uint32_t> snaps(n);
    std::vector<Took> took(n);
    for (;;) {
        for (std::size_t i = 0; i < n; ++i)
            snaps[i] = maps[i]->load(kernel_detail::kSeqWord);
        bool busy = false;
        bool failed = false;
        if (!waitAll) {
            for (std::size_t i = 0; i < n; ++i) {
                Took t = tryTake(maps[i], busy, failed);
                if (failed)
                    break;
                if (t == Took::Abandoned)
                    return WAIT_ABANDONED_0 + DWORD(i);
                if (t != Took::None)
                    return WAIT_OBJECT_0 + DWORD(i);
            }
        } else {
            bool all = true;
            for (std::size_t i = 0; i < n && all && !failed; ++i) {
                took[i] = tryTake(maps[i], busy, failed);
                all = took[i] != Took::None;
            }
            if (all && !failed) {
                for (std::size_t i = 0; i < n; ++i)
                    if (took[i] == Took::Abandoned)
                        return WAIT_ABANDONED_0 + DWORD(i);
                return WAIT_OBJECT_0;
            }
            for (std::size_t i = 0; i < n; ++i) {
                giveBack(maps[i], took[i]);
                took[i] = Took::None;
            }
        }
        if (failed) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        const timespec now = kernel_detail::monotonicNow();
        if (timeoutMs != INFINITE && !kernel_detail::before(now, deadline))
            return WAIT_TIMEOUT;
        timespec until = timeoutMs == INFINITE ? kernel_detail::addMs(now, 3600 * 1000L) : deadline;
        if (busy || othersWrite) {
            const timespec poll = kernel_detail::addMs(now, kernel_detail::kPollMs);
            if (kernel_detail::before(poll, until))
                until = poll;
        }
        kernel_detail::sleepOnWords(maps, snaps, until);
    }
}

DWORD waitForSingleObject(const KernelHandle& handle, DWORD timeoutMs) {
    const KernelHandle* one[1] = {&handle};
    return waitForMultipleObjects(one, false, timeoutMs);
}

} // namespace platform
