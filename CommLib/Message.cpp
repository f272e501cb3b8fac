#include "Message.h"

#include "Logfile.h"

#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kSlowAccessMs = 10000;

char levelLetter(DWORD flags) {
    if (flags & LOG_INFO)
        return 'I';
    if (flags & LOG_DEBUG)
        return 'D';
    if (flags & LOG_TRACE)
        return 'T';
    if (flags & LOG_ERROR)
        return 'E';
    if (flags & LOG_WARNING)
        return 'W';
    if (flags & LOG_VERBOSE)
        return 'V';
    return '-';
}

std::string moduleColumn(const LogModule& module, const char* storedTag) {
    if (module.tag)
        return std::string(module.tag, strnlen(module.tag, 31));
    if (storedTag[0])
        return storedTag;
    return "UNDEF  ";
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

std::string systemInformationBlock() {
    const std::string underline = "_______________System Infomation____________________\r\n";
    std::string block;
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                    key) == ERROR_SUCCESS) {
        auto value = [&](const char16_t* name) {
            std::u16string text;
            key.queryString(name, text);
            std::string ansi = platform::fromUtf16(platform::CP_ACP, text).value_or(std::string());
            if (ansi.size() > 127)
                ansi.resize(127);
            return ansi;
        };
        block += underline;
        block += value(u"ProductName") + "\t";
        block += value(u"BuildLabEx") + "\r\n";
    }
    utsname u{};
    std::string machine;
    if (::uname(&u) == 0)
        machine = u.machine;
    if (machine == "x86_64")
        block += "AMD64 Architecture";
    else if (machine == "ia64")
        block += "IA64 Architecture";
    else if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686")
        block += "I386 Architecture";
    const bool wow64 = sizeof(void*) == 4 && machine == "x86_64";
    block += wow64 ? " Wow64 process\r\n" : "64bit process\r\n";
    block += underline;
    return block;
}

} // namespace

CMessage::CMessage() {
    platform::createEvent(u"", false, true, m_hGate);
}

std::string CMessage::FileHeader() {
    std::string header = "DNL Thermal Printer Log\r\n\r\n";
    header += systemInformationBlock();
    header += "\r\n\r\n\r\n[MM/dd HH:mm(ss.ms )]\t[Process info      ] \t[Lv]\t[Module ] \tMessage\r\n";
    header += std::string(133, '-');
    header += "\r\n";
    return header;
}

std::optional<std::string> CMessage::TemplateMessage(std::string_view text, DWORD flags, DWORD processId,
                                                     DWORD threadId, LogModule module, const char* function,
                                                     int line) const {
    const std::size_t room = std::max<std::size_t>(text.size() + 128, 1024);
    const SYSTEMTIME& t = stLineTime;
    const std::string mod = moduleColumn(module, szModuleTag);
    const std::string body(text);
    std::string out(room, '\0');
    int n;
    if (processId == 0 && threadId == 0 && (!function || !function[0])) {
        n = std::snprintf(out.data(), room,
                          "[%02d/%02d %02d:%02d(%02d.%03d)]\t[********(********)]\t[%c] \t[%s] \t%s\r\n",
                          t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                          levelLetter(flags), mod.c_str(), body.c_str());
    } else {
        n = std::snprintf(
            out.data(), room, "[%02d/%02d %02d:%02d(%02d.%03d)]\t[%08x(%08x)]\t[%c] \t[%s] \t%s(%d) \t%s\r\n",
            t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, processId, threadId,
            levelLetter(flags), mod.c_str(), function ? function : "", line, body.c_str());
    }
    if (n < 0 || std::size_t(n) >= room)
        return std::nullopt;
    out.resize(std::size_t(n));
    return out;
}

std::string CMessage::FormatHexDump(DWORD dumpFlag, LogModule module, const char* function, int line,
                                    DWORD processId, DWORD threadId, const char16_t* title, const BYTE* data,
                                    LONG length) const {
    if (length <= 0 || !data)
        return {};
    const DWORD shown = std::min<DWORD>(DWORD(length), MaxDumpSize);
    const char* kind = dumpFlag == LOG_DUMP_READ ? "READ" : dumpFlag == LOG_DUMP_SEND ? "SEND" : "";
    const std::string mod = moduleColumn(module, szModuleTag);
    std::string ansiTitle =
        title ? platform::fromUtf16(platform::CP_ACP, title).value_or(std::string()) : std::string();
    if (ansiTitle.size() > 1023)
        ansiTitle.resize(1023);
    const char* columns = "Addr : +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F";
    const SYSTEMTIME& t = stLineTime;
    std::string out(ansiTitle.size() + 512, '\0');
    int n;
    if (processId == 0 && threadId == 0 && (!function || !function[0])) {
        n = std::snprintf(
            out.data(), out.size(),
            "[%02d/%02d %02d:%02d(%02d.%03d)]\t[********(********)]\t[DUMP] \t[%s] \t[%dbyte] %s\r\n%s\r\n",
            t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, mod.c_str(), int(length),
            ansiTitle.c_str(), columns);
    } else {
        n = std::snprintf(
            out.data(), out.size(),
            "[%02d/%02d %02d:%02d(%02d.%03d)]\t[%08x(%08x)]\t[%s] \t[%s] \t%s(%d) [%dbyte] %s\r\n%s\r\n",
            t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, processId, threadId, kind,
            mod.c_str(), function ? function : "", line, int(length), ansiTitle.c_str(), columns);
    }
    out.resize(n > 0 ? std::min(std::size_t(n), out.size() - 1) : 0);
    char cell[16];
    for (DWORD row = 0; row < shown; row += 16) {
        std::snprintf(cell, sizeof cell, "%04X :", unsigned(row));
        out += cell;
        for (DWORD i = row; i < shown && i < row + 16; ++i) {
            std::snprintf(cell, sizeof cell, " %02X", data[i]);
            out += cell;
        }
        out += "\r\n";
    }
    if (shown < DWORD(length)) {
        char more[96];
        std::snprintf(more, sizeof more, "       ... %02X (%d byte data continues yet)\r\n", data[length - 1],
                      int(DWORD(length) - shown));
        out += more;
    }
    out += "\r\n";
    return out;
}

void CMessage::AddTraceEntry(DWORD processId, DWORD threadId, const char* function, int line) {
    const platform::LocalTime t = platform::localTime();
    std::lock_guard lock(m_csRing);
    auto& entry = m_ring[m_ringIndex % kTraceEntries];
    const int n = std::snprintf(entry.data(), kTraceEntrySize,
                                "$$$ [%02d:%02d(%02d.%03d)] [%08x(%08x)] %s(%d)\r\n", t.hour, t.minute,
                                t.second, t.millisecond, processId, threadId, function ? function : "", line);
    if (n < 0 || std::size_t(n) >= kTraceEntrySize) {
        entry[kTraceEntrySize - 3] = '\r';
        entry[kTraceEntrySize - 2] = '\n';
        entry[kTraceEntrySize - 1] = '\0';
    }
    ++m_ringIndex;
}

std::string CMessage::GetTraceRingText() {
    std::string text;
    std::lock_guard lock(m_csRing);
    for (std::size_t k = kTraceEntries; k > 0; --k) {
        auto& entry = m_ring[std::uint8_t(m_ringIndex - k) % kTraceEntries];
        if (entry[0]) {
            text += entry.data();
            entry.fill('\0');
        }
    }
    return text;
}

void CMessage::WaitGate(DWORD timeoutMs) {
    if (!m_hGate.valid())
        return;
    const DWORD r = platform::waitForSingleObject(m_hGate, timeoutMs);
    if (r != WAIT_OBJECT_0 && r != WAIT_TIMEOUT)
        OutputAssertLog(0, ".\\Message", "CMessage::WaitGate", __LINE__, int(GetLastError()));
}

void CMessage::SetGate() {
    if (m_hGate.valid())
        platform::setEvent(m_hGate);
}

bool CMessage::LogFile::open(const std::filesystem::path& file) {
    close();
    const std::uint64_t start = platform::tickCount64();
    for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
        const int fd = OpenLogFile(file, false);
        if (fd < 0)
            return false;
        // Once a wait was in vain the next lines do not wait, until the lock is had again; their text goes
        // to the pending buffer.
        if (!LockLogFile(fd, owner_.m_lockTimedOut ? 0 : kLogLockWaitMs)) {
            ::close(fd);
            owner_.m_lockTimedOut = true;
            return false;
        }
        owner_.m_lockTimedOut = false;
        // A writer that held the lock may have rolled the file over meanwhile: write to the current one.
        struct stat held {
        }, now{};
        if (::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino)
            fd_ = fd;
        else
            ::close(fd);
    }
    if (fd_ < 0)
        return false;
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size == 0) {
        const std::string header = FileHeader();
        writeAll(fd_, header.data(), header.size());
    }
    if (platform::tickCount64() - start > kSlowAccessMs)
        append("File access time is abnormal\r\n");
    {
        std::lock_guard lock(owner_.m_csPending);
        if (owner_.m_dwPendingLength) {
            if (!writeAll(fd_, owner_.m_pending, owner_.m_dwPendingLength)) {
                owner_.m_bFailed = 1;
                ++owner_.m_lostLines;
            }
            owner_.m_dwPendingLength = 0;
        }
        if (owner_.m_bFailed) {
            static const char lost[] = "<=== Log output here failed\r\n";
            writeAll(fd_, lost, sizeof lost - 1);
            owner_.m_bFailed = 0;
        }
    }
    return true;
}

void CMessage::LogFile::append(std::string_view text) {
    if (text.empty())
        return;
    if (fd_ < 0) {
        std::lock_guard lock(owner_.m_csPending);
        if (text.size() + 1 <= kPendingSize - owner_.m_dwPendingLength) {
            owner_.m_pending[owner_.m_dwPendingLength++] = '*';
            std::memcpy(owner_.m_pending + owner_.m_dwPendingLength, text.data(), text.size());
            owner_.m_dwPendingLength += DWORD(text.size());
        } else {
            owner_.m_bFailed = 1;
            ++owner_.m_lostLines;
        }
        return;
    }
    if (!writeAll(fd_, text.data(), text.size())) {
        std::lock_guard lock(owner_.m_csPending);
        owner_.m_bFailed = 1;
        ++owner_.m_lostLines;
    }
}

std::uint64_t CMessage::LogFile::size() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

std::uint64_t CMessage::LogFile::close() {
    const std::uint64_t bytes = size();
    if (fd_ >= 0)
        ::close(fd_); // and with it the lock
    fd_ = -1;
    return bytes;
}
