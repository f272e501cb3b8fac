#include "SectionFile.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileLock.h"
#include "platform/file/UniqueFd.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <time.h>
#include <unordered_map>

namespace fs = std::filesystem;

namespace platform {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A value as read: between double quotes as it stands, otherwise without the blanks around it.
std::string_view unquote(std::string_view v) {
    v = trim(v);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.substr(1, v.size() - 2);
    return v;
}

std::string quoteIfNeeded(std::string v) {
    if (!v.empty() && (isBlank(v.front()) || isBlank(v.back()) || v.front() == '"'))
        return '"' + v + '"';
    return v;
}

void parse(std::string_view rest, SectionFile& out) {
    out.sections.clear();
    while (!rest.empty()) {
        const auto end = std::min(rest.find('\n'), rest.size());
        const std::string_view l = trim(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (l.empty() || l.front() == ';' || l.front() == '#')
            continue;
        if (l.front() == '[' && l.back() == ']' && l.size() >= 2) {
            out.sections.push_back({utf8ToUtf16(l.substr(1, l.size() - 2)), {}});
            continue;
        }
        const auto eq = l.find('=');
        if (eq == std::string_view::npos || out.sections.empty())
            continue;
        out.sections.back().values.emplace_back(utf8ToUtf16(trim(l.substr(0, eq))),
                                                utf8ToUtf16(unquote(l.substr(eq + 1))));
    }
}

// What tells one state of a file from another: files are replaced whole (a new inode), and a file changed in
// place gets a new modification time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;

    explicit FileIdentity(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), modified(st.st_mtim), size(st.st_size) {}
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && size == o.size;
    }
};

std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Whether a later change of a file read at now is sure to give it another modification time. File systems
// stamp times from the kernel's coarse clock (a tick of up to 10 ms; times in whole seconds on some), so a
// change within that much of the read might not.
bool settled(const timespec& modified, const timespec& now) {
    const std::int64_t margin = modified.tv_nsec == 0 ? 2'000'000'000 : 20'000'000;
    return nanoseconds(modified) + margin <= nanoseconds(now);
}

struct SharedCopy {
    FileIdentity identity;
    std::shared_ptr<const SectionFile> content;
};

// The process's parsed copies of settled files, by path; a few spooler files in practice.
constexpr std::size_t kMostSharedCopies = 64;
std::mutex sharedMutex;
std::unordered_map<std::string, SharedCopy> sharedCopies;

void forgetSharedCopy(const std::string& key) {
    const std::lock_guard lock(sharedMutex);
    sharedCopies.erase(key);
}

// Whether a save of the file should first sweep the stale temporary files of earlier saves that were killed:
// the first save of the file in the process does, later ones once a minute (a leftover becomes stale only a
// minute after its writer stopped, and then the next sweep takes it).
bool sweepDue(const std::string& key) {
    using Clock = std::chrono::steady_clock;
    static std::mutex mutex;
    static std::unordered_map<std::string, Clock::time_point> lastSweep;
    const auto now = Clock::now();
    const std::lock_guard lock(mutex);
    if (const auto it = lastSweep.find(key);
        it != lastSweep.end() && now - it->second < std::chrono::seconds(AtomicFile::kStaleAfterSeconds))
        return false;
    if (lastSweep.size() >= kMostSharedCopies)
        lastSweep.clear();
    lastSweep[key] = now;
    return true;
}

} // namespace

std::u16string FileSection::value(std::u16string_view key) const {
    for (const auto& [k, v] : values) {
        if (equalsNoCase(k, key))
            return v;
    }
    return {};
}

void FileSection::set(std::u16string_view key, std::u16string_view v) {
    for (auto& [k, old] : values) {
        if (equalsNoCase(k, key)) {
            old = v;
            return;
        }
    }
    values.emplace_back(std::u16string(key), std::u16string(v));
}

DWORD SectionFile::load(const fs::path& file, SectionFile& out) {
    out.sections.clear();
    std::string text;
    if (!readFile(file, text)) {
        const int err = errno;
        reportUnreadableMachinePlace(file, err);
        return err == ENOENT ? ERROR_SUCCESS : win32FromErrno(err);
    }
    parse(text, out);
    return ERROR_SUCCESS;
}

DWORD SectionFile::loadShared(const fs::path& file, std::shared_ptr<const SectionFile>& out) {
    static const auto empty = std::make_shared<const SectionFile>();
    out.reset();
    const std::string& key = file.native();
    struct stat st {};
    if (::stat(key.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            const int err = errno;
            reportUnreadableMachinePlace(file, err);
            return win32FromErrno(err);
        }
        forgetSharedCopy(key);
        out = empty;
        return ERROR_SUCCESS;
    }
    {
        const std::lock_guard lock(sharedMutex);
        if (const auto it = sharedCopies.find(key);
            it != sharedCopies.end() && it->second.identity == FileIdentity(st)) {
            out = it->second.content;
            return ERROR_SUCCESS;
        }
    }
    // The clock is read before the file, so that any change after the read is stamped at now or later.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const UniqueFd fd(::open(key.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!fd) {
        if (errno != ENOENT) {
            const int err = errno;
            reportUnreadableMachinePlace(file, err);
            return win32FromErrno(err);
        }
        forgetSharedCopy(key);
        out = empty;
        return ERROR_SUCCESS;
    }
    if (::fstat(fd.get(), &st) != 0 || !readAll(fd.get(), text))
        return win32FromErrno(errno);
    auto content = std::make_shared<SectionFile>();
    parse(text, *content);
    {
        const std::lock_guard lock(sharedMutex);
        if (S_ISREG(st.st_mode) && settled(st.st_mtim, now)) {
            if (sharedCopies.size() >= kMostSharedCopies)
                sharedCopies.clear();
            sharedCopies.insert_or_assign(key, SharedCopy{FileIdentity(st), content});
        } else {
            sharedCopies.erase(key);
        }
    }
    out = std::move(content);
    return ERROR_SUCCESS;
}

std::string SectionFile::text() const {
    std::ostringstream s;
    for (const auto& section : sections) {
        s << '[' << utf16ToUtf8(section.name) << "]\n";
        for (const auto& [k, v] : section.values)
            s << utf16ToUtf8(k) << '=' << quoteIfNeeded(utf16ToUtf8(v)) << '\n';
        s << '\n';
    }
    return s.str();
}

const FileSection* SectionFile::find(std::u16string_view name) const {
    for (const auto& section : sections) {
        if (equalsNoCase(section.name, name))
            return &section;
    }
    return nullptr;
}

FileSection* SectionFile::find(std::u16string_view name) {
    return const_cast<FileSection*>(std::as_const(*this).find(name));
}

FileSection& SectionFile::findOrAdd(std::u16string_view name) {
    if (FileSection* s = find(name))
        return *s;
    sections.push_back({std::u16string(name), {}});
    return sections.back();
}

bool SectionFile::remove(std::u16string_view name) {
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        if (equalsNoCase(it->name, name)) {
            sections.erase(it);
            return true;
        }
    }
    return false;
}

DWORD SectionFile::update(const fs::path& file, const std::function<DWORD(SectionFile&)>& change,
                          Durability durability) {
    const std::string lockFile = file.string() + ".lock";
    // The folder is made when the first file goes into it (and mended, when an earlier writer narrowed it).
    if (!createFolders(file.parent_path()))
        return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    FileLock lock(lockFile);
    if (!lock.locked())
        return lock.win32Error();
    // Read afresh under the lock: a shared copy may be a moment old.
    SectionFile content;
    if (const DWORD e = load(file, content); e != ERROR_SUCCESS)
        return e;
    if (const DWORD e = change(content); e != ERROR_SUCCESS)
        return e;
    AtomicFile saved;
    if (!saved.create(file, sweepDue(file.native())) || !writeAll(saved.fd(), content.text())) {
        const int err = errno;
        saved.discard();
        return win32FromErrno(err);
    }
    const bool committed =
        durability == Durability::Flushed ? saved.commit(0644) : saved.commitUnflushed(0644);
    const int err = errno;
    forgetSharedCopy(file.native());
    return committed ? ERROR_SUCCESS : win32FromErrno(err);
}

} // namespace platform
