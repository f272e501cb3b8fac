#include "Models/core/Application/KbxSettingPaths.h"

#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/TempFile.h"
#include "Models/Common/win/UniqueFd.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kbxpaths {

namespace {

bool statOf(std::u16string_view path, struct stat& st) {
    const auto native = platform::toNativePath(path);
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

} // namespace

bool isFile(std::u16string_view path) {
    struct stat st {};
    return statOf(path, st) && S_ISREG(st.st_mode);
}

bool isFolder(std::u16string_view path) {
    struct stat st {};
    return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool exists(std::u16string_view path) {
    const auto native = platform::toNativePath(path);
    struct stat st {};
    return !native.empty() && ::lstat(native.c_str(), &st) == 0;
}

std::u16string join(std::u16string_view a, std::u16string_view b) {
    std::u16string out(a);
    if (!out.empty() && out.back() != u'\\')
        out += u'\\';
    out += b;
    return out;
}

namespace {
// The folders this process made with createUniqueFolder and has not removed (user-interface thread only).
std::vector<std::u16string>& madeFolders() {
    static std::vector<std::u16string> folders;
    return folders;
}

// Each work folder has an owner note beside it ("<name>.owner": process id and start time), so that the
// folders of a program that was killed can be told from those of one still running and swept.
constexpr std::string_view kOwnerSuffix = ".owner";

std::filesystem::path ownerNoteOf(const std::filesystem::path& folder) {
    std::filesystem::path note = folder;
    note += std::string(kOwnerSuffix);
    return note;
}

// The start time of a running process in clock ticks since boot, 0 when there is no such process.
unsigned long long processStartTime(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    // The command name in parentheses may hold spaces: the fields are counted after its last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long start = 0;
    fields >> start;
    return start;
}

std::string ownerText() {
    const long pid = long(::getpid());
    return std::to_string(pid) + ' ' + std::to_string(processStartTime(pid)) + '\n';
}

bool ownerIsGone(const std::string& text) {
    std::istringstream in(text);
    long pid = 0;
    unsigned long long start = 0;
    if (!(in >> pid >> start) || pid <= 0)
        return false; // not a note this suite wrote: left alone
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    // Alive under that number: gone only when the number was given again to a later process.
    const unsigned long long now = processStartTime(pid);
    return now != 0 && start != 0 && now != start;
}

// Removes the folders of parent whose owning process has ended; once a process and parent.
void sweepAbandonedFolders(const std::filesystem::path& parent) {
    static std::vector<std::filesystem::path> swept;
    if (std::find(swept.begin(), swept.end(), parent) != swept.end())
        return;
    swept.push_back(parent);
    std::error_code ec;
    std::vector<std::filesystem::path> notes;
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > kOwnerSuffix.size() && name.ends_with(kOwnerSuffix) && it->is_regular_file(ec))
            notes.push_back(it->path());
    }
    for (const auto& note : notes) {
        std::ifstream in(note);
        std::string text;
        std::getline(in, text);
        if (!ownerIsGone(text))
            continue;
        std::filesystem::path folder = note;
        folder.replace_extension();
        std::filesystem::remove_all(folder, ec);
        if (!ec)
            std::filesystem::remove(note, ec);
    }
}
} // namespace

bool createUniqueFolder(std::u16string_view parent, std::u16string& out) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        GUID id{};
        const std::u16string candidate = join(parent, guidToString(createGuid(id)));
        const auto native = platform::toNativePath(candidate);
        if (native.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        if (attempt == 0)
            sweepAbandonedFolders(native.parent_path());
        if (::mkdir(native.c_str(), 0700) == 0) {
            // Without its note the folder is only never swept; the work goes on.
            std::ofstream(ownerNoteOf(native), std::ios::trunc) << ownerText();
            out = candidate;
            madeFolders().push_back(candidate);
            return true;
        }
        // Another program of the user may have just removed the shared parent, empty at its exit: made again.
        if (errno == ENOENT && platform::createFolders(native.parent_path(), 0700))
            continue;
        if (errno != EEXIST) {
            platform::setLastErrorFromErrno();
            return false;
        }
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
}

bool replaceFileWith(std::u16string_view source, std::u16string_view target) {
    const auto from = platform::toNativePath(source);
    const auto to = platform::toNativePath(target);
    if (from.empty() || to.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return replaceFileWith(from, to, false);
}

bool replaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to, bool keepTime) {
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in)
            SetLastError(ERROR_FILE_NOT_FOUND);
        else
            platform::setLastErrorFromErrno();
        return false;
    }
    TempFile temp;
    if (!temp.create(to))
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            platform::setLastErrorFromErrno();
            return false;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(temp.fd(), buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                platform::setLastErrorFromErrno();
                return false;
            }
            done += put;
        }
    }
    if (keepTime) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(temp.fd(), times) != 0) {
            platform::setLastErrorFromErrno();
            return false;
        }
    }
    return temp.commit(0600);
}

bool removePath(std::u16string_view path) {
    const auto native = platform::toNativePath(path);
    struct stat st {};
    if (native.empty() || ::lstat(native.c_str(), &st) != 0) {
        std::erase(madeFolders(), path);
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        if (deleteFolder(path) == 0)
            return false;
        if (std::find(madeFolders().begin(), madeFolders().end(), path) != madeFolders().end())
            ::unlink(ownerNoteOf(native).c_str());
        std::erase(madeFolders(), path);
        return true;
    }
    if (::unlink(native.c_str()) != 0) {
        platform::setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool removeFoldersMadeIn(std::u16string_view parent) {
    bool removed = true;
    const std::vector<std::u16string> folders = madeFolders();
    for (const std::u16string& folder : folders) {
        const std::u16string_view text(folder);
        if (text.size() > parent.size() && text.substr(0, parent.size()) == parent &&
            text[parent.size()] == u'\\')
            removed = removePath(folder) && removed;
    }
    return removed;
}

ScopedFolder::~ScopedFolder() {
    if (!path_.empty())
        removePath(path_);
}

} // namespace kbxpaths
