/*
 * Gives file tests their surroundings: environment variables changed for one scope, trees of files
 * written and read back, and shell commands run with their output captured. treeFiles and
 * readCentralDirectory both load files through readText, as raw bytes. readCentralDirectory parses
 * an archive from those bytes without a zip library, going from the end record to the central
 * entries and from each entry to its local header. It stops with an error text at the first
 * damaged part it finds.
 */
#include "KbxFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace kbxfiletest {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate the pointer from
    // getenv. A variable that was not set leaves previous_ empty, which the destructor tells apart
    // from an empty text.
    if (const char* v = std::getenv(name))
        previous_ = v;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        setenv(name_.c_str(), previous_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::u16string win(const fs::path& nativePath) {
    const std::u16string text = platform::toWindowsPath(nativePath);
    // Records a failure but does not stop the test, so the caller goes on with the empty text.
    EXPECT_FALSE(text.empty()) << nativePath << " has no Windows text";
    return text;
}

std::map<std::string, std::string> treeFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // With the error code a missing folder gives an empty map instead of an exception, and an
    // error during the walk ends it with what was found so far.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // is_regular_file follows links, so links need their own test to be left out.
        if (it->is_regular_file() && !it->is_symlink())
            files[fs::relative(it->path(), folder).string()] = readText(it->path());
    }
    return files;
}

std::vector<std::string> treeEntries(const fs::path& folder) {
    std::vector<std::string> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(fs::relative(it->path(), folder).string());
    // Directory order is unspecified, so sorting makes the lists comparable. Folders and links are
    // included here, unlike in treeFiles.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string readText(const fs::path& file) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

fs::path zipFixtures() {
    // From the build's own definition: __FILE__ is relative when ccache rewrites paths below its base folder.
    return fs::path(KBX_TEST_DATA_DIR) / "zip";
}

namespace {

std::uint16_t u16(const std::string& b, std::size_t at) {
    // char may be signed, so without the casts a byte such as 0xff would spread its sign over the
    // upper byte. Callers must make sure that both bytes exist.
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}
std::uint32_t u32(const std::string& b, std::size_t at) {
    return std::uint32_t(u16(b, at)) | (std::uint32_t(u16(b, at + 2)) << 16);
}

} // namespace

std::optional<CentralDirectory> readCentralDirectory(const fs::path& archive, std::string& error) {
    const std::string b = readText(archive);
    constexpr std::size_t kEndSize = 22;
    if (b.size() < kEndSize) {
        error = "shorter than an end record";
        return std::nullopt;
    }
    std::size_t end = std::string::npos;
    // Searches backwards because an archive comment may follow the record. With 100 bytes the
    // first position tried is 78, the last one that leaves room for all 22.
    for (std::size_t at = b.size() - kEndSize + 1; at-- > 0;) {
        if (u32(b, at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        error = "no end record";
        return std::nullopt;
    }
    CentralDirectory dir;
    const std::uint16_t count = u16(b, end + 10);
    const std::uint32_t size = u32(b, end + 12);
    std::size_t at = u32(b, end + 16);
    const std::uint16_t commentLength = u16(b, end + 20);
    // The comment must end within the file and the directory before the end record.
    if (end + kEndSize + commentLength > b.size() || at + size > end) {
        error = "end record out of bounds";
        return std::nullopt;
    }
    dir.comment = b.substr(end + kEndSize, commentLength);
    for (std::uint16_t i = 0; i < count; ++i) {
        // The length test comes first so that the 46 fixed bytes can be read.
        if (at + 46 > end || u32(b, at) != 0x02014b50) {
            error = "central header " + std::to_string(i) + " damaged";
            return std::nullopt;
        }
        CentralEntry e;
        e.versionMadeBy = u16(b, at + 4);
        e.versionNeeded = u16(b, at + 6);
        e.flags = u16(b, at + 8);
        e.method = u16(b, at + 10);
        e.dosTime = u16(b, at + 12);
        e.dosDate = u16(b, at + 14);
        e.crc = u32(b, at + 16);
        e.compressedSize = u32(b, at + 20);
        e.uncompressedSize = u32(b, at + 24);
        const std::uint16_t nameLength = u16(b, at + 28);
        e.extraLength = u16(b, at + 30);
        e.commentLength = u16(b, at + 32);
        e.internalAttributes = u16(b, at + 36);
        e.externalAttributes = u32(b, at + 38);
        e.localHeaderOffset = u32(b, at + 42);
        if (at + 46 + nameLength > end) {
            error = "central name " + std::to_string(i) + " out of bounds";
            return std::nullopt;
        }
        e.name = b.substr(at + 46, nameLength);
        const std::size_t local = e.localHeaderOffset;
        if (local + 30 > b.size() || u32(b, local) != 0x04034b50) {
            error = "local header " + std::to_string(i) + " damaged";
            return std::nullopt;
        }
        // The local copies are kept apart from the central ones so that tests can compare the two.
        e.localVersionNeeded = u16(b, local + 4);
        e.localMethod = u16(b, local + 8);
        e.localDosTime = u16(b, local + 10);
        e.localDosDate = u16(b, local + 12);
        e.localExtraLength = u16(b, local + 28);
        // The variable parts follow the fixed 46 bytes: a name of 5 and no extra or comment move
        // on by 51.
        at += 46 + nameLength + e.extraLength + e.commentLength;
        dir.entries.push_back(e);
    }
    return dir;
}

int run(const std::string& command, std::string* output) {
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    std::string text;
    // Longer lines arrive in pieces of up to 511 characters. Reading to the end before pclose
    // keeps the command from blocking on a full pipe.
    while (std::fgets(buf, sizeof buf, p))
        text += buf;
    const int status = ::pclose(p);
    if (output)
        *output = text;
    // A command ended by a signal gives -1, like one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveTool(const char* name) {
    return run(std::string("command -v ") + name + " >/dev/null") == 0;
}

} // namespace kbxfiletest
