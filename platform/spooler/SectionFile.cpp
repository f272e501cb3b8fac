#include "SectionFile.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

char16_t lowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

class FileLock {
public:
    explicit FileLock(const fs::path& lockFile) {
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

DWORD writeWhole(const fs::path& file, const std::string& text) {
    const fs::path tmp = file.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return setLastErrorFromErrno();
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const DWORD e = setLastErrorFromErrno();
            ::close(fd);
            ::unlink(tmp.c_str());
            return e;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), file.c_str()) != 0) {
        const DWORD e = setLastErrorFromErrno();
        ::unlink(tmp.c_str());
        return e;
    }
    return ERROR_SUCCESS;
}

} // namespace

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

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
    std::error_code ec;
    if (!fs::exists(file, ec))
        return ERROR_SUCCESS;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return ERROR_ACCESS_DENIED;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view l = trim(line);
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
                                                utf8ToUtf16(trim(l.substr(eq + 1))));
    }
    return ERROR_SUCCESS;
}

std::string SectionFile::text() const {
    std::ostringstream s;
    for (const auto& section : sections) {
        s << '[' << utf16ToUtf8(section.name) << "]\n";
        for (const auto& [k, v] : section.values)
            s << utf16ToUtf8(k) << '=' << utf16ToUtf8(v) << '\n';
        s << '\n';
    }
    return s.str();
}

FileSection* SectionFile::find(std::u16string_view name) {
    for (auto& section : sections) {
        if (equalsNoCase(section.name, name))
            return &section;
    }
    return nullptr;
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

DWORD SectionFile::update(const fs::path& file, const std::function<DWORD(SectionFile&)>& change) {
    if (!createFolders(file.parent_path()))
        return ERROR_PATH_NOT_FOUND;
    FileLock lock(file.string() + ".lock");
    if (!lock.locked())
        return ERROR_ACCESS_DENIED;
    SectionFile content;
    if (const DWORD e = load(file, content); e != ERROR_SUCCESS)
        return e;
    if (const DWORD e = change(content); e != ERROR_SUCCESS)
        return e;
    return writeWhole(file, content.text());
}

} // namespace platform
