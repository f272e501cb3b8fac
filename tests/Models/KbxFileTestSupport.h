#pragma once
// Helpers of the file manager, archive and text-encoding tests: scoped environment values, Windows path
// text for folders under the test root, tree listings and a field-by-field reader of zip central directories.

#include "platform/paths/KnownFolders.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kbxfiletest {

// Sets (or with nullptr removes) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The Windows text of a Linux path under the test root ("C:\work\a"); fails the test when it has none.
std::u16string win(const std::filesystem::path& nativePath);

// Every regular file below a folder, by its path relative to the folder ("Contents/X/a.png"), with its bytes.
std::map<std::string, std::string> treeFiles(const std::filesystem::path& folder);
// Every path (files, folders, links) below a folder, relative.
std::vector<std::string> treeEntries(const std::filesystem::path& folder);

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& bytes);

// The folder of the committed zip fixtures.
std::filesystem::path zipFixtures();

struct CentralEntry {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::string name;
    std::uint16_t extraLength = 0;
    std::uint16_t commentLength = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
    // From the local header at localHeaderOffset.
    std::uint16_t localVersionNeeded = 0;
    std::uint16_t localMethod = 0;
    std::uint16_t localDosTime = 0;
    std::uint16_t localDosDate = 0;
    std::uint16_t localExtraLength = 0;
};

struct CentralDirectory {
    std::vector<CentralEntry> entries;
    std::string comment;
};

// Reads the end record and the central directory of a small zip file; empty with an error text on damage.
std::optional<CentralDirectory> readCentralDirectory(const std::filesystem::path& archive,
                                                     std::string& error);

// Runs a shell command; its exit status, or -1 when it could not run.
int run(const std::string& command, std::string* output = nullptr);
bool haveTool(const char* name);

} // namespace kbxfiletest
