#include "KernelObjects.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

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
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace kernel_detail {
namespace {

enum class Kind : std::uint32_t { Mutex = 1, Event = 2, Mapping = 3 };

constexpr std::uint32_t kMagic = 0x4F58424B; // "KBXO"
constexpr std::uint32_t kLayoutVersion = 1;
constexpr std::size_t kMaxName = 260;
constexpr std::size_t kMaxHolders = 64;
// A mapping's data starts here, page aligned.
constexpr std::size_t kHeaderBytes = 8192;
// How often a waiter looks whether the owner of a busy mutex has died (robust mutexes tell a locker, not a
// sleeper).
constexpr long kOwnerPollMs = 10;
const char* const kObjectFolder = "/dev/shm";

struct Holder {
    std::int32_t pid;
    std::uint32_t count;
    std::uint64_t startTime;
};

// The state of one object, at the start of its file. Only this layer reads it; the file's permissions keep
// other users out.
struct SharedObject {
    std::atomic<std::uint32_t> magic;
    std::uint32_t version;
    std::uint32_t kind;
    std::uint32_t deleted;
    std::uint64_t dataSize;
    std::uint32_t nameLength;
    char16_t name[kMaxName + 8]; // a bare name gets its two-character namespace in front
    pthread_mutex_t lock;        // holders and deleted
    std::atomic<std::uint32_t> seq;
    pthread_mutex_t
        owner; // mutexes: locked by the owning thread, so the system marks it when that thread ends
    std::atomic<std::int32_t> ownerPid;
    std::atomic<std::int32_t> ownerTid;
    std::uint32_t recursion;
    std::atomic<std::uint32_t> abandonedPending;
    std::uint32_t manualReset;
    std::atomic<std::uint32_t> signalled;
    Holder holders[kMaxHolders];
};
static_assert(sizeof(SharedObject) <= kHeaderBytes);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

} // namespace

class ObjectMap {
public:
    ObjectMap() = default;
    ObjectMap(const ObjectMap&) = delete;
    ObjectMap& operator=(const ObjectMap&) = delete;
    ~ObjectMap();

    SharedObject* obj = nullptr;
    void* base = nullptr;
    std::size_t length = 0;
    std::string path; // empty: unnamed
    pid_t pid = 0;
    // A machine-wide order of objects, for taking several at once.
    std::uint64_t keyDev = 0;
    std::uint64_t keyIno = 0;
    // Owner and permission bits of the object's file (the creating process for unnamed objects).
    uid_t ownerUid = 0;
    unsigned mode = 0;
};

namespace {

// ---- processes ----

// State letter and start time (clock ticks since boot) of a process; false when it does not exist.
bool readProcStat(pid_t pid, char& state, std::uint64_t& startTime) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    if (!p)
        return false;
    ++p;
    // Fields after the command: 3 state, 4 ppid, ..., 22 start time.
    int field = 2;
    const char* tok = p;
    while (*tok && field < 22) {
        while (*tok == ' ')
            ++tok;
        ++field;
        if (field == 3)
            state = *tok;
        if (field == 22)
            break;
        while (*tok && *tok != ' ')
            ++tok;
    }
    if (field != 22)
        return false;
    startTime = std::strtoull(tok, nullptr, 10);
    return true;
}

std::uint64_t selfStartTime() {
    static std::atomic<pid_t> cachedPid{0};
    static std::atomic<std::uint64_t> cached{0};
    pid_t me = ::getpid();
    if (cachedPid.load() != me) {
        char state = 0;
        std::uint64_t st = 0;
        readProcStat(me, state, st);
        cached.store(st);
        cachedPid.store(me);
    }
    return cached.load();
}

bool holderAlive(const Holder& h) {
    if (h.pid == ::getpid())
        return h.startTime == selfStartTime();
    char state = 0;
    std::uint64_t st = 0;
    if (!readProcStat(h.pid, state, st))
        return false;
    if (state == 'Z' || state == 'X' || state == 'x')
        return false;
    return st == h.startTime;
}

// Drops holders that ended without closing; returns the live count.
std::size_t pruneHolders(SharedObject* o) {
    std::size_t live = 0;
    for (auto& h : o->holders) {
        if (h.count == 0)
            continue;
        if (holderAlive(h))
            ++live;
        else
            h = Holder{};
    }
    return live;
}

bool addSelfHolder(SharedObject* o) {
    const pid_t me = ::getpid();
    const std::uint64_t st = selfStartTime();
    for (auto& h : o->holders) {
        if (h.count && h.pid == me && h.startTime == st) {
            ++h.count;
            return true;
        }
    }
    for (auto& h : o->holders) {
        if (h.count == 0) {
            h = Holder{me, 1, st};
            return true;
        }
    }
    return false;
}

void removeSelfHolder(SharedObject* o) {
    const pid_t me = ::getpid();
    for (auto& h : o->holders) {
        if (h.count && h.pid == me) {
            if (--h.count == 0)
                h = Holder{};
            return;
        }
    }
}

void lockInternal(SharedObject* o) {
    if (pthread_mutex_lock(&o->lock) == EOWNERDEAD)
        pthread_mutex_consistent(&o->lock);
}

void unlockInternal(SharedObject* o) {
    pthread_mutex_unlock(&o->lock);
}

// ---- futexes ----

void bump(SharedObject* o) {
    o->seq.fetch_add(1, std::memory_order_acq_rel);
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&o->seq), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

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

// Sleeps until one of the words changes from its snapshot or the absolute monotonic time passes.
void sleepOnWords(const std::vector<SharedObject*>& objs, const std::vector<std::uint32_t>& snaps,
                  const timespec& until) {
    static std::atomic<bool> noWaitv{false};
    if (objs.size() > 1 && !noWaitv.load()) {
        futex_waitv w[kMaximumWaitObjects]{};
        for (std::size_t i = 0; i < objs.size(); ++i) {
            w[i].val = snaps[i];
            w[i].uaddr = reinterpret_cast<std::uintptr_t>(&objs[i]->seq);
            w[i].flags = FUTEX_32;
        }
        long rc = ::syscall(SYS_futex_waitv, w, objs.size(), 0, &until, CLOCK_MONOTONIC);
        if (rc >= 0 || errno != ENOSYS)
            return;
        noWaitv.store(true);
    }
    timespec now = monotonicNow();
    if (!before(now, until))
        return;
    long ms = long(until.tv_sec - now.tv_sec) * 1000 + (until.tv_nsec - now.tv_nsec) / 1000000L;
    if (objs.size() > 1)
        ms = std::min(ms, 5L); // without vector waits, look at every object often
    timespec rel{ms / 1000, (ms % 1000) * 1000000L};
    if (ms <= 0)
        rel = {0, 200000};
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&objs[0]->seq), FUTEX_WAIT, snaps[0], &rel, nullptr,
              0);
}

// ---- mutex ownership of this thread ----

pid_t selfTid() {
    thread_local pid_t tid = 0;
    thread_local pid_t tidPid = 0;
    if (tidPid != ::getpid()) {
        tid = ::gettid();
        tidPid = ::getpid();
    }
    return tid;
}

bool ownedByMe(const SharedObject* o) {
    return o->ownerTid.load() == selfTid() && o->ownerPid.load() == ::getpid();
}

struct ThreadOwnership {
    std::vector<std::shared_ptr<ObjectMap>> owned;
    // A thread that ends while owning mutexes abandons them, as on Windows.
    ~ThreadOwnership() {
        for (auto& m : owned) {
            if (m->pid != ::getpid())
                continue; // inherited by a forked child: the parent's thread still owns it
            SharedObject* o = m->obj;
            if (!ownedByMe(o))
                continue;
            o->ownerTid.store(0);
            o->ownerPid.store(0);
            o->recursion = 0;
            o->abandonedPending.store(1);
            pthread_mutex_unlock(&o->owner);
            bump(o);
        }
        owned.clear();
    }
};
thread_local ThreadOwnership t_ownership;

void takeOwnership(const std::shared_ptr<ObjectMap>& m) {
    SharedObject* o = m->obj;
    o->ownerPid.store(::getpid());
    o->ownerTid.store(selfTid());
    o->recursion = 1;
    t_ownership.owned.push_back(m);
}

void giveUpOwnership(const std::shared_ptr<ObjectMap>& m) {
    SharedObject* o = m->obj;
    o->ownerTid.store(0);
    o->ownerPid.store(0);
    o->recursion = 0;
    pthread_mutex_unlock(&o->owner);
    bump(o);
    // The mutex may be released through another handle of the same object than it was taken with.
    auto& v = t_ownership.owned;
    auto it = std::find_if(v.begin(), v.end(), [&](const std::shared_ptr<ObjectMap>& held) {
        return held->keyDev == m->keyDev && held->keyIno == m->keyIno;
    });
    if (it != v.end())
        v.erase(it);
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
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (foldChar(text[i]) != foldChar(prefix[i]))
            return false;
    return true;
}

// The folded name ("G\NAME" or "L\NAME") and the file that holds the object.
DWORD resolveName(std::u16string_view name, std::u16string& folded, std::string& path) {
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
    folded = global ? u"G\\" : u"L\\";
    for (char16_t c : rest)
        folded.push_back(foldChar(c));
    std::filesystem::path root = kbxRoot();
    if (root.empty())
        root = knownFolderPath(KnownFolder::ProgramData);
    char file[160];
    const std::string space = global ? std::string("g") : "u" + std::to_string(::geteuid());
    std::snprintf(file, sizeof file, "%s/kbx-%016llx-%s-%016llx", kObjectFolder,
                  static_cast<unsigned long long>(fnv1a(root.string())), space.c_str(),
                  static_cast<unsigned long long>(fnv1a(utf16ToUtf8(folded))));
    path = file;
    return ERROR_SUCCESS;
}

struct CreateParams {
    Kind kind;
    bool initialOwner = false;
    bool manualReset = false;
    bool initialState = false;
    std::uint64_t size = 0;
    unsigned mode = kObjectOwnerOnly;
};

void initMutex(pthread_mutex_t* m) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(m, &a);
    pthread_mutexattr_destroy(&a);
}

void initObject(void* base, const CreateParams& p, std::u16string_view folded, bool named) {
    auto* o = new (base) SharedObject();
    o->version = kLayoutVersion;
    o->kind = static_cast<std::uint32_t>(p.kind);
    o->dataSize = p.size;
    o->nameLength = std::uint32_t(folded.size());
    std::copy(folded.begin(), folded.end(), o->name);
    initMutex(&o->lock);
    initMutex(&o->owner);
    o->manualReset = p.manualReset ? 1 : 0;
    o->signalled.store(p.initialState ? 1 : 0);
    if (named)
        o->holders[0] = Holder{::getpid(), 1, selfStartTime()};
    o->magic.store(kMagic, std::memory_order_release);
}

DWORD createUnnamed(const CreateParams& p, std::shared_ptr<ObjectMap>& out) {
    const std::size_t length = kHeaderBytes + std::size_t(p.size);
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return ERROR_NOT_ENOUGH_MEMORY;
    initObject(base, p, u"", false);
    auto m = std::make_shared<ObjectMap>();
    m->base = base;
    m->length = length;
    m->obj = static_cast<SharedObject*>(base);
    m->pid = ::getpid();
    m->keyIno = reinterpret_cast<std::uintptr_t>(base);
    m->ownerUid = ::geteuid();
    m->mode = kObjectOwnerOnly;
    if (p.kind == Kind::Mutex && p.initialOwner) {
        pthread_mutex_lock(&m->obj->owner);
        takeOwnership(m);
    }
    out = std::move(m);
    return ERROR_SUCCESS;
}

bool isPrivate(const ObjectMap& m) {
    return m.ownerUid == ::geteuid() && (m.mode & 077) == 0;
}

enum class Attach { Done, Retry, Gone, Failed };

Attach attachExisting(int fd, const std::string& path, Kind kind, std::u16string_view folded,
                      std::shared_ptr<ObjectMap>& out, DWORD& error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = win32FromErrno(errno);
        return Attach::Failed;
    }
    if (st.st_size < off_t(kHeaderBytes)) {
        error = ERROR_INVALID_HANDLE;
        return Attach::Failed;
    }
    const std::size_t length = std::size_t(st.st_size);
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        error = win32FromErrno(errno);
        return Attach::Failed;
    }
    auto* o = static_cast<SharedObject*>(base);
    const bool sameName = o->nameLength == folded.size() &&
                          std::equal(folded.begin(), folded.end(), static_cast<const char16_t*>(o->name));
    if (o->magic.load(std::memory_order_acquire) != kMagic || o->version != kLayoutVersion || !sameName ||
        o->dataSize > length - kHeaderBytes) {
        ::munmap(base, length);
        error = ERROR_INVALID_HANDLE;
        return Attach::Failed;
    }
    if (o->kind != static_cast<std::uint32_t>(kind)) {
        ::munmap(base, length);
        error = ERROR_INVALID_HANDLE;
        return Attach::Failed;
    }
    lockInternal(o);
    if (o->deleted) {
        unlockInternal(o);
        ::munmap(base, length);
        return Attach::Retry;
    }
    if (pruneHolders(o) == 0) {
        // Every holder ended without closing: the object is gone, as it would be on Windows.
        o->deleted = 1;
        ::unlink(path.c_str());
        unlockInternal(o);
        ::munmap(base, length);
        return Attach::Gone;
    }
    if (!addSelfHolder(o)) {
        unlockInternal(o);
        ::munmap(base, length);
        error = ERROR_TOO_MANY_OPEN_FILES;
        return Attach::Failed;
    }
    unlockInternal(o);
    auto m = std::make_shared<ObjectMap>();
    m->base = base;
    m->length = length;
    m->obj = o;
    m->path = path;
    m->pid = ::getpid();
    m->keyDev = st.st_dev;
    m->keyIno = st.st_ino;
    m->ownerUid = st.st_uid;
    m->mode = unsigned(st.st_mode & 0777);
    out = std::move(m);
    return Attach::Done;
}

enum class Create { Done, Exists, Failed };

Create createNamed(const std::string& path, const CreateParams& p, std::u16string_view folded,
                   std::shared_ptr<ObjectMap>& out, DWORD& error) {
    static std::atomic<unsigned> counter{0};
    char tmp[200];
    std::snprintf(tmp, sizeof tmp, "%s/kbx-tmp-%d-%u-%lx", kObjectFolder, int(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned long>(monotonicNow().tv_nsec));
    int fd = ::open(tmp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, p.mode & 0777);
    if (fd < 0) {
        error = win32FromErrno(errno);
        return Create::Failed;
    }
    const std::size_t length = kHeaderBytes + std::size_t(p.size);
    struct stat st {};
    if (::fchmod(fd, p.mode & 0777) != 0 || ::ftruncate(fd, off_t(length)) != 0 || ::fstat(fd, &st) != 0) {
        error = win32FromErrno(errno);
        ::close(fd);
        ::unlink(tmp);
        return Create::Failed;
    }
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) {
        error = win32FromErrno(errno);
        ::unlink(tmp);
        return Create::Failed;
    }
    initObject(base, p, folded, true);
    auto* o = static_cast<SharedObject*>(base);
    const bool owned = p.kind == Kind::Mutex && p.initialOwner;
    if (owned)
        pthread_mutex_lock(&o->owner);
    // The object appears under its name only once it is complete.
    if (::link(tmp, path.c_str()) != 0) {
        const int err = errno;
        if (owned)
            pthread_mutex_unlock(&o->owner);
        ::munmap(base, length);
        ::unlink(tmp);
        if (err == EEXIST)
            return Create::Exists;
        error = win32FromErrno(err);
        return Create::Failed;
    }
    ::unlink(tmp);
    auto m = std::make_shared<ObjectMap>();
    m->base = base;
    m->length = length;
    m->obj = o;
    m->path = path;
    m->pid = ::getpid();
    m->keyDev = st.st_dev;
    m->keyIno = st.st_ino;
    m->ownerUid = st.st_uid;
    m->mode = unsigned(st.st_mode & 0777);
    if (owned)
        takeOwnership(m);
    out = std::move(m);
    return Create::Done;
}

// Objects whose every holder ended without closing (killed processes) are gone; their files are removed
// once per process, at its first creation of a named object. Files of other users and objects in use are
// left alone.
void sweepStaleObjects() {
    DIR* dir = ::opendir(kObjectFolder);
    if (!dir)
        return;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind("kbx-", 0) != 0)
            continue;
        const std::string path = std::string(kObjectFolder) + "/" + name;
        int tmpPid = 0;
        if (std::sscanf(name.c_str(), "kbx-tmp-%d-", &tmpPid) == 1) {
            if (tmpPid > 0 && ::kill(tmpPid, 0) != 0 && errno == ESRCH)
                ::unlink(path.c_str());
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st {};
        void* base = MAP_FAILED;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= off_t(kHeaderBytes))
            base = ::mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (base == MAP_FAILED)
            continue;
        auto* o = static_cast<SharedObject*>(base);
        if (o->magic.load(std::memory_order_acquire) == kMagic && o->version == kLayoutVersion) {
            int rc = pthread_mutex_trylock(&o->lock);
            if (rc == EOWNERDEAD) {
                pthread_mutex_consistent(&o->lock);
                rc = 0;
            }
            if (rc == 0) {
                if (!o->deleted && pruneHolders(o) == 0) {
                    o->deleted = 1;
                    ::unlink(path.c_str());
                }
                pthread_mutex_unlock(&o->lock);
            }
        }
        ::munmap(base, kHeaderBytes);
    }
    ::closedir(dir);
}

DWORD openOrCreate(std::u16string_view name, bool create, const CreateParams& p,
                   std::shared_ptr<ObjectMap>& out) {
    out.reset();
    if (name.empty()) {
        if (!create)
            return ERROR_INVALID_PARAMETER;
        return createUnnamed(p, out);
    }
    std::u16string folded;
    std::string path;
    if (DWORD r = resolveName(name, folded, path); r != ERROR_SUCCESS)
        return r;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            DWORD error = ERROR_SUCCESS;
            Attach a = attachExisting(fd, path, p.kind, folded, out, error);
            ::close(fd);
            if (a == Attach::Done) {
                if (create && (p.mode & 077) == 0 && !isPrivate(*out)) {
                    // A private object must be this user's own, not one another user made first under its
                    // name.
                    out.reset();
                    return ERROR_ACCESS_DENIED;
                }
                return create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
            }
            if (a == Attach::Failed)
                return error;
            if (a == Attach::Gone && !create)
                return ERROR_FILE_NOT_FOUND;
            continue;
        }
        if (errno != ENOENT)
            return win32FromErrno(errno);
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        static std::once_flag swept;
        std::call_once(swept, sweepStaleObjects);
        DWORD error = ERROR_SUCCESS;
        Create c = createNamed(path, p, folded, out, error);
        if (c == Create::Done)
            return ERROR_SUCCESS;
        if (c == Create::Failed)
            return error;
    }
    return ERROR_BUSY;
}

} // namespace

ObjectMap::~ObjectMap() {
    if (!obj)
        return;
    if (!path.empty() && pid == ::getpid()) {
        lockInternal(obj);
        removeSelfHolder(obj);
        if (pruneHolders(obj) == 0 && !obj->deleted) {
            obj->deleted = 1;
            ::unlink(path.c_str());
        }
        unlockInternal(obj);
    }
    ::munmap(base, length);
}

} // namespace kernel_detail

using kernel_detail::Kind;
using kernel_detail::ObjectMap;
using kernel_detail::SharedObject;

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

DWORD finishCreate(DWORD result, std::shared_ptr<ObjectMap>& made, KernelHandle& out) {
    out.close();
    if (result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS)
        KernelAccess::of(out) = std::move(made);
    return finish(result);
}

DWORD makeObject(std::u16string_view name, bool create, const kernel_detail::CreateParams& p,
                 KernelHandle& out) {
    std::shared_ptr<ObjectMap> m;
    return finishCreate(kernel_detail::openOrCreate(name, create, p, m), m, out);
}

SharedObject* objectOf(const KernelHandle& h, Kind kind) {
    const auto& m = KernelAccess::of(h);
    if (!m || m->obj->kind != static_cast<std::uint32_t>(kind))
        return nullptr;
    return m->obj;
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
    SharedObject* o = objectOf(mutex, Kind::Mutex);
    if (!o)
        return finish(ERROR_INVALID_HANDLE);
    if (!kernel_detail::ownedByMe(o))
        return finish(ERROR_NOT_OWNER);
    if (--o->recursion > 0)
        return finish(ERROR_SUCCESS);
    kernel_detail::giveUpOwnership(KernelAccess::of(mutex));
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
    SharedObject* o = objectOf(event, Kind::Event);
    if (!o)
        return finish(ERROR_INVALID_HANDLE);
    o->signalled.store(1);
    kernel_detail::bump(o);
    return finish(ERROR_SUCCESS);
}

DWORD resetEvent(const KernelHandle& event) {
    SharedObject* o = objectOf(event, Kind::Event);
    if (!o)
        return finish(ERROR_INVALID_HANDLE);
    o->signalled.store(0);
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
    SharedObject* o = objectOf(mapping, Kind::Mapping);
    if (!o)
        return finish(ERROR_INVALID_HANDLE);
    if (size > o->dataSize)
        return finish(ERROR_INVALID_PARAMETER);
    const auto& m = KernelAccess::of(mapping);
    KernelAccess::setView(out, m, static_cast<std::uint8_t*>(m->base) + kernel_detail::kHeaderBytes,
                          size ? size : std::size_t(o->dataSize));
    return finish(ERROR_SUCCESS);
}

bool isPrivateObject(const KernelHandle& handle) {
    const auto& m = KernelAccess::of(handle);
    return m && kernel_detail::isPrivate(*m);
}

std::uint64_t mappingSize(const KernelHandle& mapping) {
    SharedObject* o = objectOf(mapping, Kind::Mapping);
    return o ? o->dataSize : 0;
}

namespace {

using kernel_detail::ownedByMe;

enum class Took { None, Recursed, Fresh, Abandoned, Event };

// Ownership after a lock call that did not report busy: None when the lock failed.
Took afterLock(const std::shared_ptr<ObjectMap>& m, int rc) {
    SharedObject* o = m->obj;
    bool abandoned = false;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&o->owner);
        abandoned = true;
    } else if (rc != 0) {
        return Took::None;
    }
    if (o->abandonedPending.exchange(0))
        abandoned = true;
    kernel_detail::takeOwnership(m);
    return abandoned ? Took::Abandoned : Took::Fresh;
}

// Tries to take one object without waiting. busyMutex is set when a mutex is held by someone else.
Took tryTake(const std::shared_ptr<ObjectMap>& m, bool& busyMutex, bool& failed) {
    SharedObject* o = m->obj;
    if (o->kind == static_cast<std::uint32_t>(Kind::Event)) {
        if (o->manualReset)
            return o->signalled.load() ? Took::Event : Took::None;
        std::uint32_t one = 1;
        return o->signalled.compare_exchange_strong(one, 0) ? Took::Event : Took::None;
    }
    if (ownedByMe(o)) {
        ++o->recursion;
        return Took::Recursed;
    }
    int rc = pthread_mutex_trylock(&o->owner);
    if (rc == EBUSY) {
        busyMutex = true;
        return Took::None;
    }
    Took t = afterLock(m, rc);
    failed = t == Took::None;
    return t;
}

// Gives back what tryTake took, keeping the news of an abandonment for the next taker.
void giveBack(const std::shared_ptr<ObjectMap>& m, Took took) {
    SharedObject* o = m->obj;
    switch (took) {
    case Took::Event:
        if (!o->manualReset) {
            o->signalled.store(1);
            kernel_detail::bump(o);
        }
        break;
    case Took::Recursed:
        --o->recursion;
        break;
    case Took::Abandoned:
        o->abandonedPending.store(1);
        kernel_detail::giveUpOwnership(m);
        break;
    case Took::Fresh:
        kernel_detail::giveUpOwnership(m);
        break;
    case Took::None:
        break;
    }
}

DWORD waitSingleMutex(const std::shared_ptr<ObjectMap>& m, DWORD timeoutMs) {
    SharedObject* o = m->obj;
    if (ownedByMe(o)) {
        ++o->recursion;
        return WAIT_OBJECT_0;
    }
    int rc;
    if (timeoutMs == INFINITE) {
        rc = pthread_mutex_lock(&o->owner);
    } else if (timeoutMs == 0) {
        rc = pthread_mutex_trylock(&o->owner);
    } else {
        timespec until = kernel_detail::addMs(kernel_detail::monotonicNow(), long(timeoutMs));
        rc = pthread_mutex_clocklock(&o->owner, CLOCK_MONOTONIC, &until);
    }
    if (rc == EBUSY || rc == ETIMEDOUT)
        return WAIT_TIMEOUT;
    switch (afterLock(m, rc)) {
    case Took::Abandoned:
        return WAIT_ABANDONED_0;
    case Took::None:
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    default:
        return WAIT_OBJECT_0;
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
    std::vector<SharedObject*> objs(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!handles[i] || !KernelAccess::of(*handles[i]) ||
            KernelAccess::of(*handles[i])->obj->kind == static_cast<std::uint32_t>(Kind::Mapping)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        maps[i] = KernelAccess::of(*handles[i]);
        objs[i] = maps[i]->obj;
    }
    if (waitAll) {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (maps[i]->keyDev == maps[j]->keyDev && maps[i]->keyIno == maps[j]->keyIno) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
    }
    if (n == 1 && objs[0]->kind == static_cast<std::uint32_t>(Kind::Mutex))
        return waitSingleMutex(maps[0], timeoutMs);

    const timespec start = kernel_detail::monotonicNow();
    const timespec deadline = kernel_detail::addMs(start, timeoutMs == INFINITE ? 0 : long(timeoutMs));
    std::vector<std::uint32_t> snaps(n);
    std::vector<Took> took(n);
    for (;;) {
        for (std::size_t i = 0; i < n; ++i)
            snaps[i] = objs[i]->seq.load(std::memory_order_acquire);
        bool busyMutex = false;
        bool failed = false;
        if (!waitAll) {
            for (std::size_t i = 0; i < n; ++i) {
                Took t = tryTake(maps[i], busyMutex, failed);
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
                took[i] = tryTake(maps[i], busyMutex, failed);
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
        if (busyMutex) {
            const timespec poll = kernel_detail::addMs(now, kernel_detail::kOwnerPollMs);
            if (kernel_detail::before(poll, until))
                until = poll;
        }
        kernel_detail::sleepOnWords(objs, snaps, until);
    }
}

DWORD waitForSingleObject(const KernelHandle& handle, DWORD timeoutMs) {
    const KernelHandle* one[1] = {&handle};
    return waitForMultipleObjects(one, false, timeoutMs);
}

} // namespace platform
