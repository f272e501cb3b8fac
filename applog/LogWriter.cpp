#include "LogWriter.h"

#include "platform/clipboard/Clipboard.h"
#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kbx6log {
namespace {

constexpr const char16_t* kLogFolder = u"C:\\DNL\\Kabrix Didovav\\Logs";
constexpr const char16_t* kProductFolder = u"C:\\DNL\\Kabrix Didovav";
constexpr const char16_t* kMakerFolder = u"C:\\DNL";

constexpr std::array<const char*, kCategoryCount> kFileNames = {
    "APP.log", "DRV.log", "MON.log", "COM.log", "DOC.log", "XLS.log", "MDB.log", "WAB.log", "CTS.log"};
constexpr std::array<const char16_t*, kCategoryCount> kNames = {u"APP", u"DRV", u"MON", u"COM", u"DOC",
                                                                u"XLS", u"MDB", u"WAB", u"CTS"};

void appendNumber(std::u16string& out, long value, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*ld", width, value);
    for (const char* p = buf; *p; ++p)
        out.push_back(char16_t(*p));
}

// "%4d-%02d-%02d %02d:%02d:%02d.%03d " of the local time.
std::u16string timeStamp(const platform::LocalTime& t) {
    std::u16string s;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%4d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    for (const char* p = buf; *p; ++p)
        s.push_back(char16_t(*p));
    return s;
}

void appendText(std::u16string& out, const char16_t* text) {
    if (text)
        out.append(text);
}

void cut(std::u16string& line) {
    if (line.size() > kMaxLineChars)
        line.resize(kMaxLineChars);
}

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool makeFolder(const fs::path& p, mode_t mode) {
    return ::mkdir(p.c_str(), mode) == 0 || isFolder(p);
}

// Writes all of a buffer; false on any failure.
bool writeAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

std::vector<unsigned char> utf16le(std::u16string_view text) {
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return bytes;
}

// A name for a file inside the log folder: no separators, no "." or "..".
bool isPlainName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    return name.find_first_of(u"\\/:") == std::u16string_view::npos &&
           name.find(u'\0') == std::u16string_view::npos;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Closes and reports whether the close succeeded.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

LogWriter& LogWriter::instance() {
    static LogWriter writer;
    return writer;
}

void LogWriter::attach() {
    ready_ = false;
    folder_.clear();
    // The folders of the log: maker, product, Logs. Logs is private to its user: the copies it holds can
    // carry personal data.
    const fs::path logs = platform::toNativePath(kLogFolder);
    if (!logs.empty() && !isFolder(logs)) {
        const fs::path product = platform::toNativePath(kProductFolder);
        if (!isFolder(product)) {
            const fs::path maker = platform::toNativePath(kMakerFolder);
            if (!isFolder(maker)) {
                if (!platform::createFolders(maker.parent_path()) || !makeFolder(maker, 0755))
                    return;
            }
            makeFolder(product, 0755);
        }
        if (!makeFolder(logs, 0700))
            return;
    }
    if (logs.empty())
        return;
    folder_ = logs;
    for (int i = 0; i < kCategoryCount; ++i)
        files_[size_t(i)] = folder_ / kFileNames[size_t(i)];
    for (Group& g : groups_) {
        std::lock_guard lock(g.gate);
        g.text.clear();
        g.text.reserve(kTextBufferUnits);
        g.hasBuffers = true;
        g.count = 0;
        g.endTick = 0;
    }
    ready_ = true;
}

void LogWriter::detach() {
    for (size_t i = 0; i < groups_.size(); ++i) {
        Group& g = groups_[i];
        std::lock_guard lock(g.gate);
        if (ready_ && g.count > 0)
            appendToFile(files_[i], g.text); // the group's own file: APP, DRV, MON or COM
        g.text.clear();
        g.text.shrink_to_fit();
        g.hasBuffers = false;
        g.count = 0;
        g.endTick = 0;
    }
    ready_ = false;
}

bool LogWriter::techOn() {
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key) !=
        ERROR_SUCCESS)
        return false;
    std::uint8_t raw[4] = {};
    DWORD size = sizeof raw;
    if (key.queryValueInto(u"Tech", nullptr, raw, &size) != ERROR_SUCCESS)
        return false;
    const std::uint32_t value = std::uint32_t(raw[0]) | (std::uint32_t(raw[1]) << 8) |
                                (std::uint32_t(raw[2]) << 16) | (std::uint32_t(raw[3]) << 24);
    return value == 1;
}

LogWriter::Group& LogWriter::groupOf(int category) {
    switch (category) {
    case 2:
        return groups_[1];
    case 3:
        return groups_[2];
    case 4:
        return groups_[3];
    default:
        return groups_[0];
    }
}

fs::path LogWriter::filePath(int category) const {
    return files_[size_t(category - 1)];
}

std::int32_t LogWriter::logLine(int category, LineKind kind, const char16_t* text, std::int32_t flushNow) {
    if (category < 1 || category > kCategoryCount)
        return 0;
    Group& g = groupOf(category);
    std::lock_guard lock(g.gate);
    const std::uint64_t startTick = platform::tickCount64();
    if (!ready_ || !g.hasBuffers)
        return 0;
    std::u16string line = timeStamp(platform::localTime());
    line += u' ';
    line += u'[';
    line += kNames[size_t(category - 1)];
    line += kind == LineKind::Info ? u":INFO] " : u":DBG] ";
    appendText(line, text);
    line += u"\r\n";
    cut(line);
    return appendAndFlush(g, category, line, startTick, flushNow);
}

std::int32_t LogWriter::errorLine(int category, const char16_t* message, const char16_t* extra,
                                  const char* sourceFile, std::int32_t lineNumber, std::uint32_t code,
                                  std::int32_t rawCode, std::int32_t fatal, std::int32_t flushNow) {
    if (category < 1 || category > kCategoryCount)
        return 0;
    Group& g = groupOf(category);
    std::lock_guard lock(g.gate);
    const std::uint64_t startTick = platform::tickCount64();
    if (!ready_ || !g.hasBuffers)
        return 0;
    std::u16string source;
    if (sourceFile) {
        const std::string_view bytes(sourceFile, ::strnlen(sourceFile, 259));
        source = platform::toUtf16(platform::CP_OEMCP, bytes).value_or(std::u16string());
        if (source.size() > 259)
            source.resize(259);
    }
    std::u16string line = timeStamp(platform::localTime());
    line += u" [";
    line += kNames[size_t(category - 1)];
    line += u':';
    line += fatal ? u"FATAL] " : u"ERR] ";
    appendText(line, message);
    if (rawCode || code) {
        const std::uint32_t shown = rawCode ? code : (std::int32_t(code) < 0 ? code : (code | 0x20000000u));
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08x", shown);
        line += u" [0x";
        for (const char* p = buf; *p; ++p)
            line.push_back(char16_t(*p));
        line += u':';
        appendText(line, extra);
        line += u']';
    }
    line += u" {";
    line += source;
    line += u':';
    appendNumber(line, lineNumber, 1);
    line += u"}\r\n";
    cut(line);
    return appendAndFlush(g, category, line, startTick, flushNow);
}

std::int32_t LogWriter::appendAndFlush(Group& g, int category, std::u16string_view line,
                                       std::uint64_t startTick, std::int32_t flushNow) {
    g.text.append(line);
    g.count += std::int32_t(line.size());
    std::int32_t result = 0;
    const bool due = startTick != g.endTick || g.count > kFlushThreshold || flushNow == 1;
    if (due && g.count > 0) {
        bool opened = false;
        if (appendToFile(filePath(category), g.text, &opened)) {
            result = 1;
            g.text.clear();
            g.count = 0;
        } else if (opened || g.count > kFlushThreshold) {
            // A write that failed after the open may have left part of the text: retrying would repeat it.
            // A file that stays unavailable: drop rather than grow past the buffer.
            g.text.clear();
            g.count = 0;
        }
    }
    g.endTick = platform::tickCount64();
    return result;
}

// Open (creating when missing), append, flush to disk, close. A file lock keeps the byte order mark and each
// append whole when several processes write the same file; an empty file gets the byte order mark first.
bool LogWriter::appendToFile(const fs::path& file, std::u16string_view text, bool* opened) {
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd.ok())
        return false;
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    if (opened)
        *opened = true;
    struct stat st {};
    bool ok = ::fstat(fd.get(), &st) == 0;
    if (ok && st.st_size == 0) {
        static const unsigned char bom[2] = {0xFF, 0xFE};
        ok = writeAll(fd.get(), bom, 2);
    }
    if (ok) {
        const auto bytes = utf16le(text);
        ok = writeAll(fd.get(), bytes.data(), bytes.size());
    }
    ::fdatasync(fd.get());
    ::flock(fd.get(), LOCK_UN);
    return fd.close() && ok;
}

bool LogWriter::copyIntoFolder(const char16_t* sourceWindowsPath, std::u16string_view name) {
    if (!sourceWindowsPath || !isPlainName(name))
        return false;
    const fs::path source = platform::toNativePath(sourceWindowsPath);
    if (source.empty())
        return false;
    const fs::path target = folder_ / platform::utf16ToUtf8(name);
    std::string tempName = ".";
    tempName += platform::utf16ToUtf8(name);
    tempName += ".part";
    const fs::path temp = folder_ / tempName;
    std::error_code ec;
    // The copy replaces the previous one only when it is whole.
    if (!fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temp, ec);
        return false;
    }
    fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::int32_t LogWriter::dumpClipboard() {
    if (!techOn() || !ready_)
        return 0;
    const auto text = platform::clipboardText();
    if (!text)
        return 0;
    const std::u16string copy(text->c_str()); // up to its terminating zero
    const fs::path file = folder_ / "Clip.txt";
    ::unlink(file.c_str());
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd.ok())
        return 1;
    static const unsigned char bom[2] = {0xFF, 0xFE};
    writeAll(fd.get(), bom, 2);
    const auto stamp = utf16le(timeStamp(platform::localTime()) + u"\r\n");
    writeAll(fd.get(), stamp.data(), stamp.size());
    const auto bytes = utf16le(copy);
    const bool ok = writeAll(fd.get(), bytes.data(), bytes.size());
    ::fdatasync(fd.get());
    return fd.close() && ok ? 1 : 0;
}

std::int32_t LogWriter::dumpData(const char16_t* fileName, const void* data, std::uint32_t byteCount,
                                 std::int32_t replace) {
    if (!ready_ || !fileName || !isPlainName(fileName) || (byteCount > 0 && !data))
        return 0;
    const fs::path file = folder_ / platform::utf16ToUtf8(fileName);
    if (replace)
        ::unlink(file.c_str());
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd.ok())
        return 0;
    const bool ok = writeAll(fd.get(), data, byteCount);
    ::fdatasync(fd.get());
    return fd.close() && ok ? 1 : 0;
}

} // namespace kbx6log
