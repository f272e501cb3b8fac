#include "CmdDatabase.h"

#define KBX_LOG_SOURCE ".\\CmdDatabase.cpp"
#include "CltLog.h"

#include "platform/codepage/CodePage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr DWORD kBadMark = 11;
constexpr DWORD kNothingUsable = 13;
constexpr DWORD kBadSize = 24;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool ignorable(unsigned char c) {
    return (c < 0x20 && c != '\n') || c >= 0x80 || c == 0x7F;
}

DWORD loadFile(const char16_t* path, std::vector<BYTE>& out) {
    const std::string p = platform::utf16ToUtf8(path);
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const DWORD e = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
        KBX_KLOG(LOG_ERROR, u"CreateFile [%s] [err:%d]", path, int(e));
        return e;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size >= (off_t(1) << 32)) {
        ::close(fd);
        KBX_KLOG(LOG_ERROR, u"GetFileSize [%s] [err:%d]", path, int(kBadSize));
        return kBadSize;
    }
    out.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            KBX_KLOG(LOG_ERROR, u"ReadFile [%s] [err:%d]", path,
                     int(n == 0 ? ERROR_READ_FAULT : ERROR_READ_FAULT));
            return ERROR_READ_FAULT;
        }
        got += std::size_t(n);
    }
    ::close(fd);
    return 0;
}

} // namespace

DWORD CCmdDatabase::DecodeText(const std::vector<BYTE>& file, std::string& text) {
    text.clear();
    const std::size_t n = file.size();
    if (n >= 2 && ((file[0] == 0xFF && file[1] == 0xFE) || (file[0] == 0xFE && file[1] == 0xFF))) {
        const bool little = file[0] == 0xFF;
        for (std::size_t i = 2; i + 1 < n; i += 2) {
            const BYTE lo = little ? file[i] : file[i + 1];
            const BYTE hi = little ? file[i + 1] : file[i];
            if (hi == 0)
                text.push_back(char(lo));
        }
        return 0;
    }
    if (n >= 2 && file[0] == 0xEF && file[1] == 0xBB) {
        KBX_KLOG(LOG_ERROR, u"Bad file type [0xEF, 0x%02x]", file[1]);
        return kBadMark;
    }
    if (n >= 2 && (file[0] == 0xFF || file[0] == 0xFE)) {
        KBX_KLOG(LOG_ERROR,
                 file[0] == 0xFF ? u"Bad file type [0xFF, 0x%02x]" : u"Bad file type [0xFE, 0x%02x]",
                 file[1]);
        return kBadMark;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const BYTE b = file[i];
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (lead && i + 1 < n) {
            const BYTE t = file[i + 1];
            if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) {
                ++i; // a double-byte character of the Japanese code page
                continue;
            }
        }
        text.push_back(char(b));
    }
    return 0;
}

DWORD CCmdDatabase::SetupDatabase(const char16_t* path) {
    std::vector<BYTE> file;
    if (const DWORD e = loadFile(path ? path : u"", file))
        return e;
    std::string text;
    if (const DWORD e = DecodeText(file, text))
        return e;
    return CreateTblCmdDataA(text) ? 0 : kNothingUsable;
}

BOOL CCmdDatabase::ConvertCharToByte(char high, char low, BYTE* out) {
    const int h = hexDigit(high);
    const int l = hexDigit(low);
    if (h < 0 || l < 0)
        return FALSE;
    *out = BYTE(h << 4 | l);
    return TRUE;
}

BOOL CCmdDatabase::CreateTblCmdDataA(const std::string& text) {
    if (text.empty()) {
        KBX_KLOG(LOG_ERROR, u"Create cmd table Bad buf length [cbBuf:0]");
        return FALSE;
    }
    const std::size_t n = text.size();
    bool anyToken = false;
    int line = 0;
    std::size_t start = 0;
    while (start < n) {
        ++line;
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = n;
        const std::size_t eq = text.find('=', start);
        if (eq == std::string::npos || eq >= end) {
            start = end + 1;
            continue;
        }
        std::string name = text.substr(start, eq - start);
        if (name.empty()) {
            KBX_KLOG(LOG_WARNING, u"No name command. [line:%d]", line);
            start = end + 1;
            continue;
        }
        if (name.size() > kMaxName) {
            KBX_KLOG(LOG_WARNING, u"Create cmd table Long name. [line:%d]", line);
            name.resize(kMaxName);
        }
        std::vector<BYTE> bytes;
        bool discard = false;
        std::size_t i = eq + 1;
        if (i < end && text[i] == ' ')
            ++i;
        bool afterSpace = false;
        for (;;) {
            while (i < end && ignorable(static_cast<unsigned char>(text[i]))) {
                KBX_KLOG(LOG_DEBUG, u"Ignored character on cmd table. [line:%d, data:0x%02x]", line,
                         static_cast<unsigned char>(text[i]));
                ++i;
            }
            if (i >= end || text[i] == '#' || text[i] == ' ') {
                if (afterSpace)
                    discard = true; // a space must be followed by a token
                break;
            }
            if (text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < end) {
                    const char c = text[i];
                    if (c == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    if (c == '\r' || c == '#') {
                        KBX_KLOG(LOG_WARNING, u"Bad cmd string. [line:%d, data:0x%02x]", line, int(c));
                        discard = true;
                        break;
                    }
                    bytes.push_back(BYTE(c));
                    ++i;
                }
                if (discard)
                    break;
                anyToken = true;
                if (!closed) {
                    KBX_KLOG(LOG_WARNING, u"Unclosed cmd string. [line:%d]", line);
                    break;
                }
            } else {
                const char hi = text[i];
                const char lo = i + 1 < end ? text[i + 1] : '\n';
                BYTE b = 0;
                if (!ConvertCharToByte(hi, lo, &b)) {
                    if (hexDigit(hi) < 0)
                        KBX_KLOG(LOG_ERROR, u"Bad cmd data. (low byte) [0x%02x]",
                                 static_cast<unsigned char>(hi));
                    else
                        KBX_KLOG(LOG_ERROR, u"Bad cmd data. (high byte) [0x%02x]",
                                 static_cast<unsigned char>(lo));
                    discard = true;
                    break;
                }
                bytes.push_back(b);
                anyToken = true;
                i += 2;
            }
            if (i < end && text[i] == ' ') {
                ++i;
                afterSpace = true;
                continue;
            }
            break; // any other character ends the command
        }
        if (!discard && !bytes.empty()) {
            if (bytes.size() > kMaxCommand) {
                KBX_KLOG(LOG_WARNING, u"Create cmd table Long cmd. [line:%d, len:%d]", line,
                         int(bytes.size()));
                bytes.resize(kMaxCommand);
            }
            if (!RegistCmdA(name, bytes.data(), DWORD(bytes.size())))
                return anyToken;
        }
        start = end + 1;
    }
    return TRUE;
}

BOOL CCmdDatabase::RegistCmdA(const std::string& name, const BYTE* bytes, DWORD length) {
    if (name.size() > kMaxName || name.empty()) {
        KBX_KLOG(LOG_ERROR, u"Bad name length. [%s]", platform::utf8ToUtf16(name).c_str());
        return FALSE;
    }
    if (find(name)) {
        KBX_KLOG(LOG_WARNING, u"Already exist cmd name. [%s]", platform::utf8ToUtf16(name).c_str());
        return TRUE;
    }
    entries_.push_back({name, std::vector<BYTE>(bytes, bytes + length)});
    KBX_KLOG(LOG_DEBUG, u"Register cmd. [%s:%d byte]", platform::utf8ToUtf16(name).c_str(), int(length));
    return TRUE;
}

const CCmdDatabase::Entry* CCmdDatabase::find(const std::string& name) const {
    for (const Entry& e : entries_)
        if (e.name == name)
            return &e;
    return nullptr;
}
