#pragma once
// The log collection of the technical-support program: system information, folder listings and the suite's
// module versions written into the design application's log folder, the whole folder packed into a zip
// archive, and the folder emptied of its files only once the archive is complete and in place.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct SupportFolders {
    std::filesystem::path logFolder;       // empty: not available
    std::filesystem::path programFolder;   // the suite's programs
    std::filesystem::path settingsFolder;  // roaming application data + "DNL Kabrix Didovav"
    std::filesystem::path documentsFolder; // documents + "Kabrix Didovav"
};

// The folders of the running program and user.
SupportFolders defaultSupportFolders();

// The files the collection writes into the log folder (UTF-16LE, with a byte-order mark when new).
bool writeSystemInfo(const std::filesystem::path& file);
// A recursive listing in the shape of "dir /s", appended when append is set. A missing folder gives the
// interpreter's "File Not Found" line.
bool writeListing(const std::filesystem::path& folder, const std::filesystem::path& file, bool append);
// The shared libraries the process loaded, as the loader resolved them.
bool appendLoadedLibraries(const std::filesystem::path& file);
// Every file below the folder that carries the suite's version record, sorted by path.
std::vector<std::filesystem::path> collectModuleFiles(const std::filesystem::path& folder);
bool writeVersionFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>& modules);

// Packs every regular file below the folder as "<folder name>\<path with backslashes>"; links, FIFOs and
// devices are left out, and no link is followed. The archive replaces target only when complete; false (and
// target untouched) otherwise.
bool zipFolder(const std::filesystem::path& folder, const std::filesystem::path& target);

// Deletes the files directly in the folder, except keep; subfolders stay.
void deleteFolderFiles(const std::filesystem::path& folder, const std::filesystem::path& keep);

// The whole collection after the archive was chosen; status lines go to report. True when the archive was
// written (the log folder is then empty of files).
bool collectDebugLog(const SupportFolders& folders, const std::filesystem::path& archive,
                     const std::function<void(const std::u16string&)>& report);

// The address the success lines name: HKLM "SOFTWARE\DNL\KXC" SupportMailAddress, a setting of the
// deployment.
std::u16string supportMailAddress();
