/*
 * Gathers diagnostic text files in the log folder, packs that folder into a zip and then clears
 * it. collectDebugLog drives the run: it calls the writers one after another, then zipFolder, and
 * deletes files only after the archive was committed. The writers build their whole text in memory
 * and hand it to appendUtf16, which adds to whatever the file already holds, so a caller wanting a
 * fresh file must remove the old one first. Folder walks go through sortedEntries, which keeps
 * listings and archive entries in a stable order. Most file system errors are swallowed through
 * error codes, so an unreadable folder shortens the output instead of ending the run.
 */
#include "SupportArchive.h"

#include "Models/Common/win/ZipWriter.h"
#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/module/VersionSection.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <link.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Appends UTF-16LE text to a file, with the byte-order mark when the file is new or empty.
// Appends to a regular file of that name only (made when missing), never through a link or into a FIFO that
// someone put in the log folder.
bool appendUtf16(const fs::path& file, const std::u16string& text) {
    // O_NOFOLLOW makes the open fail when the last path component is a link, and O_NONBLOCK makes
    // a FIFO without a reader fail at once instead of waiting for one.
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    // The check runs on the open descriptor, not on the path, so what is tested is the very object
    // written to below. It also turns away devices and a FIFO that does have a reader.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string bytes;
    // The size decides about the mark, so a second append to the same file does not put another
    // one in the middle of the text.
    if (st.st_size == 0)
        bytes += "\xFF\xFE";
    // Splitting by hand gives low byte first whatever the byte order of the machine: U+20AC
    // becomes AC 20.
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    // write may take only part of the data, so the loop goes on from the count already written. An
    // interrupted call is repeated; another error or a zero count ends the loop with done short of
    // the size, which the return value reports.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    // close stands first so that it runs even after a short write. Its result counts too, because
    // some file systems report a failed write only at closing.
    return ::close(fd) == 0 && done == bytes.size();
}

std::u16string u16(const std::string& s) {
    return platform::utf8ToUtf16(s);
}

// Returns the first line that starts with key. rfind with position 0 can match only at the start,
// so "MemTotal:" inside a line is not taken. A file that cannot be opened gives an empty string,
// as does a missing key.
std::string firstLineWith(const char* file, const char* key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return line;
    return {};
}

// Cuts at the first separator, so later ones stay in the value, and strips blanks and quotes
// around it: PRETTY_NAME="Some Linux 1" split at '=' gives Some Linux 1. An empty line gives an
// empty value, which lets callers pass the result of firstLineWith unchecked.
std::string afterSeparator(const std::string& line, char separator) {
    const auto at = line.find(separator);
    if (at == std::string::npos)
        return {};
    std::string v = line.substr(at + 1);
    // When nothing but blanks and quotes follows, the search gives npos and the erase empties the
    // string.
    v.erase(0, v.find_first_not_of(" \t\""));
    while (!v.empty() && (v.back() == '"' || v.back() == ' '))
        v.pop_back();
    return v;
}

// Local modification time for the listing's first column. On failure blanks take its place, so the
// columns after it stay aligned. stat follows links, so a link shows the time of what it points
// to.
std::string fileTime(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0)
        return "                 ";
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d  %H:%M", &tm);
    return buffer;
}

// Reads the folder completely before returning, so callers may delete entries or recurse while
// going through the result. A folder that cannot be opened gives an empty list; an error midway
// ends the list there.
std::vector<fs::directory_entry> sortedEntries(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

// Lists one folder in full, with its own count, before going down into its subfolders. files and
// bytes are running totals over the whole recursion: each level adds its share and never resets
// them, so the first caller must start them at zero.
void listFolder(const fs::path& folder, std::string& out, std::uintmax_t& files, std::uintmax_t& bytes) {
    out += " Directory of " + folder.string() + "\r\n\r\n";
    std::uintmax_t here = 0, hereBytes = 0;
    std::vector<fs::path> subfolders;
    for (const auto& e : sortedEntries(folder)) {
        std::error_code ec;
        const std::string name = e.path().filename().string();
        // is_directory follows links, so the second test is what keeps a linked folder from being
        // entered; a link back to a parent would otherwise recurse without end. Such a link is
        // listed as a file of size 0.
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            out += fileTime(e.path()) + "    <DIR>          " + name + "\r\n";
            subfolders.push_back(e.path());
        } else {
            const std::uintmax_t size = e.is_regular_file(ec) ? e.file_size(ec) : 0;
            char sizeText[24];
            // The field is 18 wide, but the largest 64-bit size has 20 digits, which still fits
            // the 24 bytes with the terminator.
            std::snprintf(sizeText, sizeof sizeText, "%18ju", size);
            out += fileTime(e.path()) + " " + sizeText + " " + name + "\r\n";
            ++here;
            hereBytes += size;
        }
    }
    out +=
        "               " + std::to_string(here) + " File(s) " + std::to_string(hereBytes) + " bytes\r\n\r\n";
    files += here;
    bytes += hereBytes;
    for (const fs::path& sub : subfolders)
        listFolder(sub, out, files, bytes);
}

// The version record of a module file (the ".kbx_version" section), when it has one.
bool readVersionRecord(const fs::path& file, std::uint16_t parts[4]) {
    // parts is written only when the file has a record; on false the caller's array is still unset
    // and must not be read.
    const auto record = platform::readFileVersionSection(file);
    if (!record)
        return false;
    std::copy(std::begin(record->parts), std::end(record->parts), parts);
    return true;
}

// The files below a folder with their entry names, sorted, the archive's own target left out.
void listEntries(const fs::path& source, const std::u16string& entry, const fs::path& target,
                 std::vector<std::pair<std::u16string, fs::path>>& out) {
    // Regular files only, and no link followed: a link planted in the log folder would pack whatever it
    // names (and a FIFO would stop the packing).
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link is neither a directory nor a regular
    // file here and drops out.
    const fs::file_status st = fs::symlink_status(source, ec);
    if (fs::is_directory(st)) {
        for (const auto& e : sortedEntries(source))
            listEntries(e.path(), entry + u"\\" + u16(e.path().filename().string()), target, out);
        return;
    }
    // equivalent compares the files, not the spelling of the paths, so the target is recognised by
    // another path too. A target that does not exist yet makes the call return false, and the file
    // is listed.
    if (fs::is_regular_file(st) && !fs::equivalent(source, target, ec))
        out.emplace_back(entry, source);
}

} // namespace

// logFolder is filled in only when the folder exists or could be created, with access for its
// owner alone. Left empty, it makes collectDebugLog report a failure without writing anything.
SupportFolders defaultSupportFolders() {
    SupportFolders f;
    const fs::path logs = platform::toNativePath(u"C:\\DNL\\Kabrix Didovav\\Logs");
    std::error_code ec;
    if (!logs.empty() && (fs::is_directory(logs, ec) || platform::createFolders(logs, 0700)))
        f.logFolder = logs;
    f.programFolder = platform::programFolder();
    f.settingsFolder =
        platform::knownFolderPath(platform::KnownFolder::RoamingAppData) / "DNL Kabrix Didovav";
    f.documentsFolder = platform::knownFolderPath(platform::KnownFolder::Documents) / "Kabrix Didovav";
    return f;
}

bool writeSystemInfo(const fs::path& file) {
    std::ostringstream s;
    utsname u{};
    if (::uname(&u) == 0) {
        s << "Host Name:                 " << u.nodename << "\r\n";
        s << "OS Name:                   " << u.sysname << "\r\n";
        s << "OS Version:                " << u.release << " " << u.version << "\r\n";
        s << "System Type:               " << u.machine << "\r\n";
    }
    // The two helpers return an empty string when the file or key is missing, so the label is then
    // printed with no value after it.
    s << "Distribution:              "
      << afterSeparator(firstLineWith("/etc/os-release", "PRETTY_NAME="), '=') << "\r\n";
    s << "Processor(s):              " << ::sysconf(_SC_NPROCESSORS_ONLN) << " Processor(s) Installed.\r\n";
    s << "                           " << afterSeparator(firstLineWith("/proc/cpuinfo", "model name"), ':')
      << "\r\n";
    s << "Total Physical Memory:     " << afterSeparator(firstLineWith("/proc/meminfo", "MemTotal:"), ':')
      << "\r\n";
    s << "Available Physical Memory: " << afterSeparator(firstLineWith("/proc/meminfo", "MemAvailable:"), ':')
      << "\r\n";
    const char* lang = std::getenv("LANG");
    s << "System Locale:             " << (lang ? lang : "C") << "\r\n";
    std::error_code ec;
    // The link's target names the zone file, and that path is printed as it is. If /etc/localtime
    // is missing or no link, the text falls back to UTC.
    const fs::path zone = fs::read_symlink("/etc/localtime", ec);
    s << "Time Zone:                 " << (ec ? std::string("UTC") : zone.string()) << "\r\n";
    s << "Spooler:                   "
      << (std::getenv("KBX_SPOOLER") ? std::getenv("KBX_SPOOLER") : "built-in") << "\r\n";
    s << "Suite Version:             " << KBX_PROJECT_VERSION << "\r\n";
    s << "Disks:\r\n";
    std::ifstream mounts("/proc/mounts");
    std::string device, point, type, rest;
    // The three extractions take the first fields of a mount line, and getline consumes the
    // remaining ones, so the next round starts on a new line.
    while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
        // Keeps mounts backed by a device node and the overlay root of a container; pseudo file
        // systems such as proc are passed over.
        if (device.rfind("/dev/", 0) != 0 && type != "overlay")
            continue;
        struct statvfs v {};
        if (::statvfs(point.c_str(), &v) != 0)
            continue;
        // Blocks times fragment size gives bytes: 262144 blocks of 4096 print as 1024 MB. f_bavail
        // counts the blocks open to unprivileged users, so it can be below the number of free
        // blocks.
        s << "  " << point << " (" << type << "): " << (v.f_blocks * v.f_frsize) / (1024 * 1024) << " MB, "
          << (v.f_bavail * v.f_frsize) / (1024 * 1024) << " MB free\r\n";
    }
    return appendUtf16(file, u16(s.str()));
}

bool writeListing(const fs::path& folder, const fs::path& file, bool append) {
    std::error_code ec;
    // Removing a file that does not exist is no error, and removing a link takes away the link,
    // not its target. appendUtf16 then makes a new file with a byte-order mark.
    if (!append)
        fs::remove(file, ec);
    std::string out;
    if (!fs::is_directory(folder, ec)) {
        out = " Directory of " + folder.parent_path().string() + "\r\n\r\nFile Not Found\r\n";
    } else {
        std::uintmax_t files = 0, bytes = 0;
        listFolder(folder, out, files, bytes);
        out += "     Total Files Listed:\r\n               " + std::to_string(files) + " File(s) " +
               std::to_string(bytes) + " bytes\r\n";
    }
    return appendUtf16(file, u16(out));
}

bool appendLoadedLibraries(const fs::path& file) {
    std::vector<std::string> libraries;
    // The callback must be a plain function pointer, so it captures nothing and gets the vector
    // through data. The main program is reported with an empty name and skipped; returning 0 keeps
    // the iteration going.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &libraries);
    std::string out = "\r\n Libraries loaded\r\n\r\n";
    for (const std::string& l : libraries) {
        std::error_code ec;
        // Resolves links such as a library's short version name to the real file. A name with no
        // file behind it, like the kernel's virtual library, is shown as the loader gave it.
        const fs::path real = fs::canonical(l, ec);
        const fs::path shown = ec ? fs::path(l) : real;
        out +=
            fileTime(shown) + " " + std::to_string(fs::file_size(shown, ec)) + " " + shown.string() + "\r\n";
    }
    return appendUtf16(file, u16(out));
}

std::vector<fs::path> collectModuleFiles(const fs::path& folder) {
    std::vector<fs::path> modules;
    std::error_code ec;
    // By default this iterator does not enter linked directories. An error while advancing ends
    // the walk, and the modules found until then are still returned.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::uint16_t parts[4];
        if (it->is_regular_file(ec) && readVersionRecord(it->path(), parts))
            modules.push_back(it->path());
    }
    std::sort(modules.begin(), modules.end());
    return modules;
}

bool writeVersionFile(const fs::path& file, const std::vector<fs::path>& modules) {
    std::u16string text;
    for (const fs::path& m : modules) {
        std::uint16_t p[4];
        // The record is read a second time here, so a module that has lost it or become unreadable
        // since the collection is left out. An empty list still produces a file holding just the
        // byte-order mark.
        if (!readVersionRecord(m, p))
            continue;
        const std::string version = std::to_string(p[0]) + "." + std::to_string(p[1]) + "." +
                                    std::to_string(p[2]) + "." + std::to_string(p[3]);
        const std::string name = m.filename().string();
        const std::pair<const char*, std::string> values[] = {{"CompanyName", "DNL"},
                                                              {"FileDescription", name},
                                                              {"FileVersion", version},
                                                              {"InternalName", name},
                                                              {"LegalCopyright", ""},
                                                              {"OriginalFilename", name},
                                                              {"ProductName", "Kabrix Didovav"},
                                                              {"ProductVersion", KBX_PROJECT_VERSION}};
        text += u16("\r\n" + m.string() + "\r\n");
        for (const auto& [key, value] : values)
            text += u16(std::string(key) + ":\t" + value + "\r\n");
    }
    return appendUtf16(file, text);
}

bool zipFolder(const fs::path& folder, const fs::path& target) {
    const std::string name = folder.filename().string();
    // filename() is empty for a path ending in a slash, and then there would be no top-level name
    // for the entries; such a folder is refused.
    if (name.empty() || target.empty())
        return false;
    // Listed before the archive is begun: its temporary file may lie in the folder itself.
    std::vector<std::pair<std::u16string, fs::path>> entries;
    listEntries(folder, u16(name), target, entries);
    ZipWriter zip;
    if (!zip.create(target))
        return false;
    // The first file that cannot be added ends the run before commit, the step that completes the
    // archive.
    for (const auto& [entry, path] : entries)
        if (!zip.addFile(entry, path, true))
            return false;
    return zip.commit("");
}

void deleteFolderFiles(const fs::path& folder, const fs::path& keep) {
    std::error_code ec;
    for (const auto& e : sortedEntries(folder)) {
        if (e.is_directory(ec) && !e.is_symlink(ec))
            continue;
        // Lets the archive survive when the user saved it into the log folder itself. An empty
        // keep protects nothing.
        if (!keep.empty() && fs::equivalent(e.path(), keep, ec))
            continue;
        fs::remove(e.path(), ec);
    }
}

// The address stays empty when the key cannot be opened, and the closing message then ends after
// its colon.
std::u16string supportMailAddress() {
    platform::RegistryKey key;
    std::u16string address;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key) ==
        ERROR_SUCCESS)
        key.queryString(u"SupportMailAddress", address);
    return address;
}

// Only the log folder's presence and the result of zipFolder decide about success. The writers'
// results are ignored, so one failed report does not stop the others from being packed.
bool collectDebugLog(const SupportFolders& folders, const fs::path& archive,
                     const std::function<void(const std::u16string&)>& report) {
    report(u"Compressing log files...");
    bool ok = !folders.logFolder.empty();
    if (ok) {
        const fs::path& logs = folders.logFolder;
        writeSystemInfo(logs / "SystemInfo.txt");
        report(u"processing...");
        writeListing(folders.settingsFolder, logs / "AppSettingFiles.txt", false);
        report(u"processing...");
        writeListing(folders.documentsFolder, logs / "LabelDirectoryFiles.txt", false);
        report(u"processing...");
        if (!folders.programFolder.empty()) {
            writeListing(folders.programFolder, logs / "ProgramFiles.txt", false);
            // Must follow the listing, which starts the file afresh; the libraries are appended to
            // the same file.
            appendLoadedLibraries(logs / "ProgramFiles.txt");
            std::error_code ec;
            // writeVersionFile only appends, so the file of an earlier run has to go first.
            fs::remove(logs / "Version.txt", ec);
            writeVersionFile(logs / "Version.txt", collectModuleFiles(folders.programFolder));
            report(u"processing...");
        }
        report(u"processing...");
        ok = zipFolder(logs, archive);
    }
    if (!ok) {
        report(u"Compressing log files is failed.");
        return false;
    }
    report(u"The `" + u16(archive.filename().string()) + u"`file has been saved in the following folder:");
    report(u"");
    report(u16(archive.string()));
    report(u"");
    report(u"Please e-mail the file to: " + supportMailAddress());
    // Comes last and only on the success path: after a failed packing the logs are still there for
    // another try.
    deleteFolderFiles(folders.logFolder, archive);
    return true;
}
