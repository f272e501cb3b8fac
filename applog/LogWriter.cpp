#include "LogWriter.h"

#include "platform/clipboard/Clipboard.h"
#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/file/UniqueFd.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/win32/ByteOrder.h"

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

// A name for a file inside the log folder: no separators, no "." or "..".
bool isPlainName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    return name.find_first_of(u"\\/:") == std::u16string_view::npos &&
           name.find(u'\0') == std::u16string_view::npos;
}

using platform::UniqueFd;
using platform::utf16leBytes;
using platform::writeAll;

} // namespace

LogWriter& LogWriter::instance() {
    static LogWriter writer;
    return writer;
}

void LogWriter::attach() {
    ready_ = false;
    folder_.clear();
    if (!Init_Log_Folder())
        return;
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

bool LogWriter::Init_Log_Folder() {
    // The folders of the log: maker, product, Logs. Logs is private to its user: the copies it holds can
    // carry personal data.
    const fs::path logs = platform::toNativePath(kLogFolder);
    if (!logs.empty() && !isFolder(logs)) {
        const fs::path product = platform::toNativePath(kProductFolder);
        if (!isFolder(product)) {
            const fs::path maker = platform::toNativePath(kMakerFolder);
            if (!isFolder(maker)) {
                if (!platform::createFolders(maker.parent_path()) || !makeFolder(maker, 0755))
                    return false;
            }
            makeFolder(product, 0755);
        }
        if (!makeFolder(logs, 0700))
            return false;
    }
    if (logs.empty())
        return false;
    folder_ = logs;
    for (int i = 0; i < kCategoryCount; ++i)
        files_[size_t(i)] = folder_ / kFileNames[size_t(i)];
    return true;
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

bool LogWriter::Read_Tech_Value() {
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key) !=
        ERROR_SUCCESS)
        return false;
    std::uint8_t raw[4] = {};
    DWORD size = sizeof raw;
    if (key.queryValueInto(u"Tech", nullptr, raw, &size) != ERROR_SUCCESS)
        return false;
    return platform::getU32(raw, 0) == 1;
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

std::int32_t LogWriter::Output_Log_Line(int category, LineKind kind, const char16_t* text,
                                        std::int32_t flushNow) {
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

std::int32_t LogWriter::Output_Err_Line(int category, const char16_t* message, const char16_t* extra,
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
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd)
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
        const auto bytes = utf16leBytes(text);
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
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return false;
    // The copy replaces the previous one only when it is whole; it stays private to its user.
    platform::AtomicFile copy;
    if (!copy.create(folder_ / platform::utf16ToUtf8(name)))
        return false;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(copy.fd(), chunk, std::size_t(n))))
            return false;
        if (n == 0)
            return copy.commit(0600);
    }
}

std::int32_t LogWriter::dumpClipboard() {
    if (!Read_Tech_Value() || !ready_)
        return 0;
    const auto text = platform::clipboardText();
    if (!text)
        return 0;
    const std::u16string copy(text->c_str()); // up to its terminating zero
    const fs::path file = folder_ / "Clip.txt";
    ::unlink(file.c_str());
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd)
        return 1;
    static const unsigned char bom[2] = {0xFF, 0xFE};
    writeAll(fd.get(), bom, 2);
    const auto stamp = utf16leBytes(timeStamp(platform::localTime()) + u"\r\n");
    writeAll(fd.get(), stamp.data(), stamp.size());
    const auto bytes = utf16leBytes(copy);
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
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd)
        return 0;
    const bool ok = writeAll(fd.get(), data, byteCount);
    ::fdatasync(fd.get());
    return fd.close() && ok ? 1 : 0;
}

} // namespace kbx6log
