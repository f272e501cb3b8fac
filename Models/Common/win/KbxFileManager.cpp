#include "Models/Common/win/KbxFileManager.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/win/TempFile.h"
#include "Models/Common/win/UniqueFd.h"
#include "Models/Common/win/VersionInfoBlock.h"
#include "Models/Common/win/ZipEntryName.h"
#include "Models/Common/win/ZipReader.h"
#include "Models/Common/win/ZipWriter.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/uuid/Uuid.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#ifndef KBX_PROJECT_VERSION
#define KBX_PROJECT_VERSION ""
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kLogCodeNoMemory = 0x20001011;
constexpr std::uint32_t kLogCodePackFailed = 0x20003107;
constexpr std::uint32_t kLogCodeExtractFailed = 0x20003106;
constexpr std::size_t kExtractChunk = 4096;
constexpr std::size_t kCopyChunk = 64 * 1024;
// What one archive may unpack into, far above any label, package or backup the programs make.
constexpr std::uint64_t kMaxUnpackedTotal = std::uint64_t{1} << 30;
// Deflate makes at most about 1032 bytes of one; an entry announcing more than this of its data is a lie.
// Small entries are not held to it.
constexpr std::uint64_t kMaxEntryRatio = 1100;
constexpr std::uint64_t kRatioFreeSize = 64 * 1024;
// Far beyond what a label, label type, backup or decoration package of ours holds.
constexpr std::uint64_t kMaxArchiveMembers = 10000;
constexpr std::size_t kMaxArchiveDepth = 32;

fs::path native(std::u16string_view windowsPath) {
    return platform::toNativePath(windowsPath);
}

// A native path for a file call; an unmappable path is a failure with ERROR_PATH_NOT_FOUND.
bool nativeOrFail(std::u16string_view windowsPath, fs::path& out) {
    out = native(windowsPath);
    if (out.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

std::u16string join(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'\\')
        path += u'\\';
    path += name;
    return path;
}

std::u16string filePathExtra(std::u16string_view path) {
    return u"File Path = " + std::u16string(path);
}

bool isRealFolder(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool existsNoFollow(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

char16_t foldCase(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool lessNoCase(const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = foldCase(a[i]), y = foldCase(b[i]);
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// The entry names of a folder (native), sorted; false when it cannot be listed.
bool listFolder(const fs::path& folder, std::vector<std::string>& names) {
    names.clear();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        errno = ec.value();
        platform::setLastErrorFromErrno();
        return false;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        names.push_back(it->path().filename().string());
    }
    if (ec) {
        errno = ec.value();
        platform::setLastErrorFromErrno();
        return false;
    }
    std::vector<std::pair<std::u16string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names)
        keyed.emplace_back(platform::utf8ToUtf16(name), std::move(name));
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return lessNoCase(a.first, b.first); });
    names.clear();
    for (auto& [key, name] : keyed)
        names.push_back(std::move(name));
    return true;
}

bool deleteTree(const fs::path& folder) {
    std::vector<std::string> names;
    if (!listFolder(folder, names))
        return false;
    for (const std::string& name : names) {
        const fs::path child = folder / name;
        if (isRealFolder(child)) {
            if (!deleteTree(child))
                return false;
        } else if (::unlink(child.c_str()) != 0) {
            platform::setLastErrorFromErrno();
            return false;
        }
    }
    if (::rmdir(folder.c_str()) != 0) {
        platform::setLastErrorFromErrno();
        return false;
    }
    return true;
}

// Removes a file, a link or a whole folder tree.
bool removeAny(const fs::path& p) {
    if (isRealFolder(p))
        return deleteTree(p);
    if (::unlink(p.c_str()) != 0) {
        platform::setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        size -= std::size_t(w);
    }
    return true;
}

// Copies a file over target (a file, or nothing yet) through a temporary file beside it; keeps the source's
// mode bits and modification time, as the system's file copy does.
bool copyFileReplacing(const fs::path& source, const fs::path& target) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0) {
        platform::setLastErrorFromErrno();
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyChunk]);
    if (!buffer) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    TempFile out;
    if (!out.create(target))
        return false;
    for (;;) {
        const ssize_t r = ::read(in.get(), buffer.get(), kCopyChunk);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (r > 0 && !writeAll(out.fd(), buffer.get(), std::size_t(r)))) {
            platform::setLastErrorFromErrno();
            return false;
        }
        if (r == 0)
            break;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.fd(), times) != 0) {
        platform::setLastErrorFromErrno();
        return false;
    }
    return out.commit(st.st_mode & 07777);
}

bool copyTree(const fs::path& source, const fs::path& destination) {
    if (::mkdir(destination.c_str(), 0755) != 0 && errno != EEXIST) {
        platform::setLastErrorFromErrno();
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(destination, ec)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    if (!fs::is_directory(source, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::vector<std::string> names;
    if (!listFolder(source, names))
        return false;
    for (const std::string& name : names) {
        const fs::path from = source / name;
        const fs::path to = destination / name;
        const bool ok = fs::is_directory(from, ec) ? copyTree(from, to) : copyFileReplacing(from, to);
        if (!ok)
            return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

// Puts a finished copy in place of target: a plain rename over a file; a folder (or a file meeting a folder)
// is first moved aside, and moved back when the rename fails, so target is never lost.
bool replaceWith(const fs::path& built, const fs::path& target) {
    if (!existsNoFollow(target) || (!isRealFolder(target) && !isRealFolder(built))) {
        if (::rename(built.c_str(), target.c_str()) != 0) {
            platform::setLastErrorFromErrno();
            return false;
        }
        return true;
    }
    std::string aside = TempFile::siblingTemplate(target, "kbxold");
    if (!::mkdtemp(aside.data())) {
        platform::setLastErrorFromErrno();
        return false;
    }
    const fs::path old = fs::path(aside) / "old";
    if (::rename(target.c_str(), old.c_str()) != 0) {
        platform::setLastErrorFromErrno();
        ::rmdir(aside.c_str());
        return false;
    }
    if (::rename(built.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::rename(old.c_str(), target.c_str());
        removeAny(aside);
        errno = err;
        platform::setLastErrorFromErrno();
        return false;
    }
    removeAny(aside);
    return true;
}

bool modificationTime(const fs::path& p, std::int64_t& seconds) {
    struct stat st {};
    if (p.empty() || ::stat(p.c_str(), &st) != 0)
        return false;
    seconds = st.st_mtim.tv_sec;
    return true;
}

// A known folder's Windows text followed by a name, provided it resolves to an absolute Linux folder.
bool knownFolderChild(platform::KnownFolder folder, std::u16string_view name, std::u16string& out) {
    const std::u16string base = platform::knownFolderWindowsPath(folder);
    if (base.empty())
        return false;
    const fs::path resolved = native(base);
    if (resolved.empty() || !resolved.is_absolute()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    out = join(base, name);
    return true;
}

bool commonFolder(std::u16string_view below, std::u16string& out) {
    std::u16string settings;
    if (!getAppDataFolder(settings))
        return false;
    if (settings.size() < 2 || settings[1] != u':') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const std::u16string path = settings.substr(0, 2) + std::u16string(below);
    const fs::path resolved = native(path);
    if (resolved.empty() || !resolved.is_absolute()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    out = path;
    return true;
}

// The parts of an entry name below the destination, or nothing for a name that is absolute, has a drive,
// holds a zero character or leaves the destination through "..".
std::optional<std::vector<std::u16string>> safeEntryParts(std::u16string_view name, bool folderEntry) {
    if (name.empty() || name[0] == u'\\' || name.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    if (name.size() >= 2 && name[1] == u':')
        return std::nullopt;
    std::vector<std::u16string> parts;
    std::size_t i = 0;
    while (i <= name.size()) {
        std::size_t j = name.find(u'\\', i);
        if (j == std::u16string_view::npos)
            j = name.size();
        const std::u16string_view part = name.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == u".")
            continue;
        if (part == u"..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    if (parts.empty() && !folderEntry)
        return std::nullopt;
    return parts;
}

// An entry name as a log line can carry it: control characters (a zero byte above all, which would end the
// line's text) written as \xNN.
std::u16string escapedForLog(std::u16string_view name) {
    std::u16string out;
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F) {
            static constexpr char16_t kHex[] = u"0123456789ABCDEF";
            out += u"\\x";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// The walk before anything is written: every entry's data must lie apart from every other's (overlapping
// entries unpack one block many times), no entry may announce more than deflate can make of its data, and
// all together no more than kMaxUnpackedTotal. minizip delivers at most the announced size of an entry, so
// the announced sizes bound what is written.
// Parts of an entry's name (its folders and itself).
std::size_t entryDepth(std::string_view name) {
    std::size_t depth = 0;
    bool inPart = false;
    for (char c : name) {
        const bool separator = c == '/' || c == '\\';
        if (!separator && !inPart)
            ++depth;
        inPart = !separator;
    }
    return depth;
}

bool archiveSizesAreSound(ZipReader& reader, std::u16string_view archive) {
    struct Range {
        std::uint64_t begin, end;
    };
    std::vector<Range> ranges;
    std::uint64_t total = 0;
    auto refuse = [&](const char16_t* why) {
        KBX_LOG_ERR(u"[3035] Failed to Open Label ", filePathExtra(archive) + u" (" + why + u")",
                    kLogCodeExtractFailed);
        SetLastError(ERROR_INVALID_DATA);
        return false;
    };
    std::uint64_t members = 0;
    for (int walk = reader.goToFirstEntry(); walk != UNZ_END_OF_LIST_OF_FILE; walk = reader.goToNextEntry()) {
        ZipReader::EntryInfo info;
        if (walk != UNZ_OK || !reader.currentEntryInfo(info))
            return true; // damage the walk itself reports
        if (++members > kMaxArchiveMembers)
            return refuse(u"more entries than any archive of ours holds");
        if (entryDepth(info.name) > kMaxArchiveDepth)
            return refuse(u"entry nested deeper than any archive of ours");
        if (info.uncompressedSize > kMaxEntryRatio * std::max<std::uint64_t>(info.compressedSize, 1) &&
            info.uncompressedSize > kRatioFreeSize)
            return refuse(u"entry larger than its data can hold");
        total += std::min(info.uncompressedSize, kMaxUnpackedTotal + 1);
        if (total > kMaxUnpackedTotal)
            return refuse(u"archive unpacks beyond the size limit");
        if (!reader.openCurrentEntry())
            return true;
        const std::uint64_t begin = reader.currentEntryDataOffset();
        reader.closeCurrentEntry();
        ranges.push_back({begin, begin + info.compressedSize});
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].begin < ranges[i - 1].end)
            return refuse(u"entries overlap");
    return true;
}

// The open entry's data in chunks to sink, then closed; false on a read error, a CRC mismatch, a length
// other than the central directory's, or a sink that refuses a chunk (it sets the last error then).
bool readEntryChunks(ZipReader& reader, std::uint64_t expectedSize,
                     const std::function<bool(const unsigned char*, std::size_t)>& sink) {
    unsigned char buffer[kExtractChunk];
    std::uint64_t total = 0;
    for (;;) {
        const int r = reader.readCurrentEntry(buffer, sizeof buffer);
        if (r < 0) {
            reader.closeCurrentEntry();
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        if (r == 0)
            break;
        if (!sink(buffer, std::size_t(r))) {
            reader.closeCurrentEntry();
            return false;
        }
        total += std::uint64_t(r);
    }
    // minizip checks the CRC-32 only when it delivered the announced length, so a short stream is caught
    // here.
    if (reader.closeCurrentEntry() != UNZ_OK || total != expectedSize) {
        SetLastError(ERROR_CRC);
        return false;
    }
    return true;
}

// Writes the open entry's data to target through a temporary file; false on a read error, a CRC mismatch, a
// length other than the central directory's or a write failure (target then keeps what it had).
bool extractEntryData(ZipReader& reader, const fs::path& target, std::uint64_t expectedSize) {
    TempFile out;
    if (!out.create(target, false)) {
        reader.closeCurrentEntry();
        return false;
    }
    const bool read = readEntryChunks(reader, expectedSize, [&](const unsigned char* bytes, std::size_t n) {
        if (writeAll(out.fd(), bytes, n))
            return true;
        platform::setLastErrorFromErrno();
        return false;
    });
    // Every extraction is a working copy in a temporary folder, the archive staying the lasting copy: a
    // flush per member only cost time.
    return read && out.commitUnflushed();
}

std::uint16_t languageIdOf(std::string locale) {
    for (char& c : locale)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::replace(locale.begin(), locale.end(), '-', '_');
    if (locale.empty() || locale == "c" || locale == "posix")
        return 1033;
    struct Entry {
        const char* name;
        std::uint16_t id;
    };
    // Territory entries first; a bare language takes the system's primary form of it.
    static constexpr Entry table[] = {
        {"en_us", 1033}, {"en_gb", 2057}, {"en_au", 3081}, {"en_ca", 4105},  {"en", 1033},
        {"ja", 1041},    {"de_at", 3079}, {"de_ch", 2055}, {"de", 1031},     {"fr_be", 2060},
        {"fr_ca", 3084}, {"fr_ch", 4108}, {"fr", 1036},    {"it_ch", 2064},  {"it", 1040},
        {"nl_be", 2067}, {"nl", 1043},    {"es_mx", 2058}, {"es_ar", 11274}, {"es_us", 21514},
        {"es", 3082},    {"pt_br", 1046}, {"pt", 2070},    {"zh_tw", 1028},  {"zh_hk", 3076},
        {"zh_sg", 4100}, {"zh", 2052},    {"pl", 1045},    {"ru", 1049},     {"ko", 1042},
        {"th", 1054},    {"cs", 1029},    {"hu", 1038},    {"tr", 1055},     {"el", 1032},
        {"he", 1037},    {"ar", 1025},    {"sv", 1053},    {"da", 1030},     {"fi", 1035},
        {"nb", 1044},    {"no", 1044},    {"uk", 1058},
    };
    const std::string language = locale.substr(0, locale.find('_'));
    for (const Entry& e : table)
        if (locale == e.name)
            return e.id;
    for (const Entry& e : table)
        if (language == e.name)
            return e.id;
    return 0;
}

} // namespace

BOOL deleteFolder(std::u16string_view folder) {
    fs::path p;
    if (!nativeOrFail(folder, p))
        return FALSE;
    // A link in place of the folder is removed as a link: the tree it points to is not ours to delete.
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (::unlink(p.c_str()) != 0) {
            platform::setLastErrorFromErrno();
            return FALSE;
        }
        return TRUE;
    }
    return deleteTree(p) ? TRUE : FALSE;
}

std::int64_t getFileSize(std::u16string_view file) {
    fs::path p;
    if (!nativeOrFail(file, p))
        return 0;
    UniqueFd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        platform::setLastErrorFromErrno();
        return 0;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        platform::setLastErrorFromErrno();
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0) {
        platform::setLastErrorFromErrno();
        return -1;
    }
    return std::int64_t(end);
}

bool copyFolder(std::u16string_view source, std::u16string_view destination) {
    fs::path from, to;
    if (!nativeOrFail(source, from) || !nativeOrFail(destination, to))
        return false;
    return copyTree(from, to);
}

bool copyIfNewer(std::u16string_view source, std::u16string_view destination) {
    if (source.empty() || (source.data() == destination.data() && source.size() == destination.size()))
        return false;
    const fs::path from = native(source);
    const fs::path to = destination.empty() ? fs::path() : native(destination);
    std::int64_t sourceTime = 0, destinationTime = 0;
    modificationTime(from, sourceTime);
    modificationTime(to, destinationTime);
    if (sourceTime <= destinationTime && destinationTime != 0)
        return true;
    if (from.empty() || to.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::error_code ec;
    const bool folder = fs::is_directory(from, ec);
    if (!folder && !isRealFolder(to))
        return copyFileReplacing(from, to);
    // The copy is made whole in a new folder beside the destination, then swapped in.
    std::string staged = TempFile::siblingTemplate(to, "kbxnew");
    if (!::mkdtemp(staged.data())) {
        platform::setLastErrorFromErrno();
        return false;
    }
    const fs::path built = folder ? fs::path(staged) : fs::path(staged) / "file";
    const bool ok = (folder ? ::chmod(staged.c_str(), 0755) == 0 && copyTree(from, built)
                            : copyFileReplacing(from, built)) &&
                    replaceWith(built, to);
    const DWORD error = GetLastError();
    if (!ok || !folder)
        removeAny(staged);
    SetLastError(ok ? ERROR_SUCCESS : error);
    return ok;
}

std::vector<std::u16string> findFiles(std::u16string_view folder) {
    std::vector<std::u16string> result;
    const fs::path p = native(folder);
    std::vector<std::string> names;
    if (p.empty() || !listFolder(p, names))
        return result;
    for (const std::string& name : names)
        result.push_back(platform::utf8ToUtf16(name));
    return result;
}

namespace {
std::u16string& tempWorkFolderName() {
    static std::u16string name = u"Kabrix Didovav";
    return name;
}
} // namespace

void setTempWorkFolderName(std::u16string_view name) {
    tempWorkFolderName().assign(name);
}

bool getTempWorkFolder(std::u16string& out) {
    std::u16string path;
    if (!knownFolderChild(platform::KnownFolder::Temp, tempWorkFolderName(), path))
        return false;
    out = path;
    const fs::path p = native(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    // Unpacked labels live here: the folder is the user's own, as the system's temporary folder is.
    if (!platform::createFolders(p, 0700)) {
        platform::setLastErrorFromErrno();
        return false;
    }
    return true;
}

namespace {
std::u16string& appDataFolderName() {
    static std::u16string name = u"DNL Kabrix Didovav";
    return name;
}
} // namespace

void setAppDataFolderName(std::u16string_view name) {
    appDataFolderName().assign(name);
}

bool getAppDataFolder(std::u16string& out) {
    return knownFolderChild(platform::KnownFolder::RoamingAppData, appDataFolderName(), out);
}

bool getDocumentsFolder(std::u16string& out) {
    return knownFolderChild(platform::KnownFolder::Documents, u"Kabrix Didovav", out);
}

bool getCommonDataFolder(std::u16string& out) {
    return commonFolder(u"\\ProgramData\\DNL\\Kabrix Didovav\\Kabrix Didovav", out);
}

bool getCommonDocumentsFolder(std::u16string& out) {
    return commonFolder(u"\\ProgramData\\DNL\\Kabrix Didovav\\Documents\\Kabrix Didovav", out);
}

std::u16string getLastPathComponent(std::u16string_view path) {
    std::u16string_view last;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find(u'\\', i);
        if (j == std::u16string_view::npos)
            j = path.size();
        if (j > i)
            last = path.substr(i, j - i);
        i = j + 1;
    }
    return std::u16string(last.empty() ? path : last);
}

bool packFolder(std::u16string_view folder, std::u16string_view archive, std::string_view comment) {
    const std::u16string title = getLastPathComponent(folder);
    fs::path target;
    if (title.empty() || title.find(u'\\') != std::u16string::npos || !nativeOrFail(archive, target)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    ZipWriter writer;
    if (!writer.create(target))
        return false;
    if (!compressFolder(folder, title, writer))
        return false; // the unfinished archive is discarded; an existing one stays
    return writer.commit(comment);
}

bool compressFolder(std::u16string_view source, std::u16string_view entryName, ZipWriter& archive) {
    fs::path p;
    if (!nativeOrFail(source, p))
        return false;
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
        for (const std::u16string& name : findFiles(source)) {
            const std::u16string child = entryName.empty() ? name : join(entryName, name);
            if (!compressFolder(join(source, name), child, archive))
                return false;
        }
        return true;
    }
    if (archive.addFile(entryName, p))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY) {
        KBX_LOG_ERR(u"[3006] Failed to Save Label", u"", kLogCodeNoMemory);
    } else {
        KBX_LOG_ERR(u"[3006] Failed to Save Label", filePathExtra(source), kLogCodePackFailed);
        KBX_LOG_SYSERR(u"[3006] Failed to Save Label", error);
    }
    SetLastError(error);
    return false;
}

bool extractArchive(std::u16string_view archive, std::u16string_view destination) {
    return extractArchiveEntries(archive, destination, nullptr);
}

namespace {

enum class EntryStep { Next, Failed, Stop };

// The walk that extraction to disk and into memory share: the archive checked whole before anything is
// taken, then every entry with a safe name handed to use (its safe name, backslash separated, its parts and
// whether it is a folder entry), which reads it. Refused names are logged and fail the result; the walk
// goes on past them.
template <class Use> bool walkSafeEntries(std::u16string_view archive, const fs::path& from, Use&& use) {
    ZipReader reader;
    if (!reader.open(from)) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    // Nothing is taken from an archive that could unpack into far more than it holds.
    if (!archiveSizesAreSound(reader, archive))
        return false;
    bool result = true;
    int walk = reader.goToFirstEntry();
    while (walk == UNZ_OK) {
        ZipReader::EntryInfo info;
        if (!reader.currentEntryInfo(info)) {
            result = false;
            break;
        }
        std::u16string name = decodeZipEntryName(info.name, (info.flags & kZipUtf8NameFlag) != 0);
        const bool folderEntry = !name.empty() && (name.back() == u'/' || name.back() == u'\\');
        std::replace(name.begin(), name.end(), u'/', u'\\');
        const auto parts = safeEntryParts(name, folderEntry);
        if (!parts) {
            KBX_LOG_ERR(u"[3035] Failed to Open Label ", u"Refused Archive Entry = " + escapedForLog(name),
                        kLogCodeExtractFailed);
            SetLastError(ERROR_INVALID_NAME);
            result = false;
            walk = reader.goToNextEntry();
            continue;
        }
        std::u16string joined;
        for (const std::u16string& part : *parts)
            joined = joined.empty() ? part : join(joined, part);
        const EntryStep step = use(reader, info, name, joined, *parts, folderEntry);
        if (step == EntryStep::Stop) {
            result = false;
            break;
        }
        if (step == EntryStep::Failed)
            result = false;
        walk = reader.goToNextEntry();
    }
    if (walk != UNZ_END_OF_LIST_OF_FILE && walk != UNZ_OK) {
        SetLastError(ERROR_INVALID_DATA);
        result = false;
    }
    return result;
}

// The open entry's data into out (dropped when out is null), checked as extractEntryData checks it.
bool readEntryData(ZipReader& reader, std::uint64_t expectedSize, std::vector<std::uint8_t>* out) {
    constexpr std::uint64_t kMaxReserved = 16u << 20;
    if (out)
        out->reserve(std::size_t(std::min(expectedSize, kMaxReserved)));
    return readEntryChunks(reader, expectedSize, [out](const unsigned char* bytes, std::size_t n) {
        if (out)
            out->insert(out->end(), bytes, bytes + n);
        return true;
    });
}

} // namespace

bool extractArchiveEntries(std::u16string_view archive, std::u16string_view destination,
                           const std::function<bool(std::u16string_view name)>& wanted) {
    fs::path from, to;
    if (!nativeOrFail(archive, from) || !nativeOrFail(destination, to))
        return false;
    return walkSafeEntries(
        archive, from,
        [&](ZipReader& reader, const ZipReader::EntryInfo& info, std::u16string_view name,
            std::u16string_view joined, const std::vector<std::u16string>& parts, bool folderEntry) {
            if (wanted && !wanted(joined))
                return EntryStep::Next;
            if (!reader.openCurrentEntry()) {
                SetLastError(ERROR_INVALID_DATA);
                return EntryStep::Stop;
            }
            fs::path target = to;
            for (const std::u16string& part : parts)
                target /= platform::utf16ToUtf8(part);
            EntryStep step = EntryStep::Next;
            const fs::path folder = folderEntry ? target : target.parent_path();
            if (!platform::createFolders(folder)) {
                platform::setLastErrorFromErrno();
                step = EntryStep::Failed;
            }
            if (folderEntry) {
                reader.closeCurrentEntry();
            } else if (!extractEntryData(reader, target, info.uncompressedSize)) {
                const DWORD error = GetLastError();
                KBX_LOG_ERR(u"[3035] Failed to Open Label ", u"Archive Entry = " + escapedForLog(name),
                            kLogCodeExtractFailed);
                SetLastError(error);
                step = EntryStep::Failed;
            }
            return step;
        });
}

bool readArchiveEntries(std::u16string_view archive,
                        const std::function<bool(std::u16string_view name)>& keep,
                        const ArchiveEntrySink& entry) {
    fs::path from;
    if (!nativeOrFail(archive, from))
        return false;
    std::vector<std::uint8_t> data;
    return walkSafeEntries(
        archive, from,
        [&](ZipReader& reader, const ZipReader::EntryInfo& info, std::u16string_view name,
            std::u16string_view joined, const std::vector<std::u16string>&, bool folderEntry) {
            if (!reader.openCurrentEntry()) {
                SetLastError(ERROR_INVALID_DATA);
                return EntryStep::Stop;
            }
            data.clear();
            if (folderEntry) {
                reader.closeCurrentEntry();
            } else if (!readEntryData(reader, info.uncompressedSize,
                                      keep && keep(joined) ? &data : nullptr)) {
                const DWORD error = GetLastError();
                KBX_LOG_ERR(u"[3035] Failed to Open Label ", u"Archive Entry = " + escapedForLog(name),
                            kLogCodeExtractFailed);
                SetLastError(error);
                return EntryStep::Failed;
            }
            if (entry)
                entry(joined, folderEntry, std::move(data));
            return EntryStep::Next;
        });
}

bool readArchiveComment(std::u16string_view archive, char* buffer, std::uint32_t size) {
    fs::path p;
    if (archive.empty() || !buffer || !nativeOrFail(archive, p))
        return false;
    ZipReader reader;
    if (!reader.open(p)) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    if (size == 0)
        return true;
    buffer[0] = 0;
    reader.readComment(buffer, size);
    return true;
}

int GetProductVersionString(std::u16string& out, std::span<const std::uint8_t> block, DWORD translation) {
    auto query = [&](unsigned language, unsigned codePage) {
        char key[64];
        std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\ProductVersion", language, codePage);
        return VersionInfoBlock::queryText(block, platform::utf8ToUtf16(key));
    };
    if (auto text = query(translation & 0xFFFF, translation >> 16)) {
        out = std::move(*text);
        return 1;
    }
    static constexpr unsigned codePages[] = {0,    932,  949,  950,  1200, 1250,
                                             1251, 1252, 1253, 1254, 1255, 1256};
    static constexpr unsigned extraLanguages[] = {0x0804, 0x0807, 0x0809, 0x080A, 0x080C, 0x0810,
                                                  0x0813, 0x0814, 0x0816, 0x081A, 0x0C0C, 0x100C};
    for (unsigned codePage : codePages) {
        for (unsigned language = 0x0401; language <= 0x0421; ++language) {
            if (auto text = query(language, codePage)) {
                out = std::move(*text);
                return 1;
            }
        }
        for (unsigned language : extraLanguages) {
            if (auto text = query(language, codePage)) {
                out = std::move(*text);
                return 1;
            }
        }
    }
    out.clear();
    return 0;
}

std::u16string getProductVersion() {
    // The program carries no version resource on this system: its block is made from the build's project
    // version, which KBX_PRODUCT_VERSION overrides (tests play the first start after an update with it).
    const char* over = std::getenv("KBX_PRODUCT_VERSION");
    const std::u16string version = platform::utf8ToUtf16(over ? over : KBX_PROJECT_VERSION);
    if (version.empty())
        return {};
    const std::vector<std::uint8_t> block =
        VersionInfoBlock::build({0x04B00409}, {{u"040904b0", {{u"ProductVersion", version}}}});
    const std::vector<std::uint32_t> translations = VersionInfoBlock::translations(block);
    if (translations.empty())
        return {};
    std::u16string text;
    if (!GetProductVersionString(text, block, translations.front()))
        return {};
    if (text.size() > 299)
        text.resize(299);
    return text;
}

std::uint16_t getSystemDefaultLanguageId() {
    for (const char* var : {"KBX_LANG", "LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return languageIdOf(v);
    }
    return languageIdOf("");
}

std::int32_t getSystemLanguageIndex() {
    switch (getSystemDefaultLanguageId()) {
    case 1033:
        return 1;
    case 1041:
        return 2;
    case 1031:
        return 3;
    case 1036:
        return 4;
    case 1040:
        return 5;
    case 1043:
        return 6;
    case 3082:
        return 7;
    case 2070:
        return 8;
    case 2052:
        return 9;
    case 1045:
        return 10;
    case 1049:
        return 11;
    default:
        return 0;
    }
}

GUID& createGuid(GUID& out) {
    out = GUID{};
    out = platform::createGuid();
    return out;
}

std::u16string guidToString(const GUID& id) {
    const auto b = platform::guidToBytes(id);
    char text[40];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return platform::utf8ToUtf16(text);
}
