#include "SectionFile.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileLock.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <cerrno>
#include <sstream>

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
    if (!readFile(file, text))
        return errno == ENOENT ? ERROR_SUCCESS : win32FromErrno(errno);
    std::string_view rest = text;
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

DWORD SectionFile::update(const fs::path& file, const std::function<DWORD(SectionFile&)>& change,
                          Durability durability) {
    if (!createFolders(file.parent_path()))
        return ERROR_PATH_NOT_FOUND;
    const FileLock lock(file.string() + ".lock");
    if (!lock.locked())
        return win32FromErrno(lock.error());
    SectionFile content;
    if (const DWORD e = load(file, content); e != ERROR_SUCCESS)
        return e;
    if (const DWORD e = change(content); e != ERROR_SUCCESS)
        return e;
    if (!saveWholeFile(file, content.text(), 0644, durability == Durability::Flushed))
        return win32FromErrno(errno);
    return ERROR_SUCCESS;
}

} // namespace platform
