#pragma once
// The label model's file helpers: folder trees, the design application's folders, zip archives, the product
// version, the language index and 16-byte identifiers. Paths are Windows path text (backslashes), converted
// to Linux paths at the file call. Failures are results (false, 0, -1 or an empty text) with the thread's
// last error; nothing keeps state.

#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ZipWriter;

// Deletes the folder's files and sub-folders, then the folder. Stops at the first entry that cannot be
// deleted (what was deleted stays deleted). A symbolic link is removed itself, never followed.
BOOL deleteFolder(std::u16string_view folder);

// The size of a file in bytes; 0 when it cannot be opened (or is a folder); -1 when its size cannot be read.
std::int64_t getFileSize(std::u16string_view file);

// Copies the tree below source into destination (created when missing; its parent must exist), creating
// folders and replacing files; each file is written beside its target and renamed over it when complete, with
// the source's modification time. Stops at the first failure.
bool copyFolder(std::u16string_view source, std::u16string_view destination);

// Replaces destination by source (file or folder) unless the destination is at least as new (modification
// times in seconds; a missing path counts as time 0). False when source is empty or is the very same text as
// destination. The copy is made beside the destination and put in place only when complete.
bool copyIfNewer(std::u16string_view source, std::u16string_view destination);

// The names of the folder's entries (files and folders, without "." and ".."), in the order of an ordinal
// comparison without case, as the system lists them. Empty for an empty, missing or unreadable folder.
std::vector<std::u16string> findFiles(std::u16string_view folder);

// The temporary work folder "<temp>\Kabrix Didovav" (or the name a program chose, below), created (private to
// the user) when missing. False when
// the temporary folder cannot be resolved or the path exists as something other than a folder.
bool getTempWorkFolder(std::u16string& out);
// The settings folder "<roaming application data>\DNL Kabrix Didovav" (not created). False, with out left
// unchanged, when the roaming folder cannot be resolved.
bool getAppDataFolder(std::u16string& out);
// The settings folder's name below the roaming folder ("DNL Kabrix Didovav"). A program with a data folder of
// its own (the label rendering service) names it once at start, before any other thread runs.
void setAppDataFolderName(std::u16string_view name);
// The work folder's name below the temporary folder ("Kabrix Didovav"), chosen in the same way.
void setTempWorkFolderName(std::u16string_view name);
// The documents folder "<documents>\Kabrix Didovav" (not created); false when it cannot be resolved.
bool getDocumentsFolder(std::u16string& out);
// The common data folder: the settings folder's drive + "\ProgramData\DNL\Kabrix Didovav\Kabrix Didovav", the
// delivered contents of the settings folder (not created).
bool getCommonDataFolder(std::u16string& out);
// The common documents folder: the same drive + "\ProgramData\DNL\Kabrix Didovav\Documents\Kabrix Didovav".
bool getCommonDocumentsFolder(std::u16string& out);

// The text after the last backslash (empty pieces skipped); the whole path when there is no piece.
std::u16string getLastPathComponent(std::u16string_view path);

// Packs the folder into a zip archive whose entries start with the folder's own name ("Contents\Label.bin"),
// with the 8-bit comment (up to its first zero byte). The archive replaces an existing file only when it is
// complete; a file that cannot be read fails the pack.
bool packFolder(std::u16string_view folder, std::u16string_view archive, std::string_view comment);

// Adds the file, or the folder tree, to an open archive under the entry name ("" at the top: children are
// named by their names alone). An empty folder adds nothing and succeeds.
bool compressFolder(std::u16string_view source, std::u16string_view entryName, ZipWriter& archive);

// Writes every entry below the destination folder; entries ending in "/" or "\" only make folders. An entry
// whose name is absolute, has a drive or leaves the destination is refused and logged, the others are still
// written, and the result is false. Every file is written beside its target and renamed when its CRC-32
// checks; files are not flushed to disk (destinations are temporary working folders).
// Before anything is written the archive is refused (false, nothing written) when entries overlap, when an
// entry announces more than its data can hold, or when all entries together unpack into more than 1 GiB.
bool extractArchive(std::u16string_view archive, std::u16string_view destination);
// As extractArchive, writing only the entries whose name (the safe path below the destination, backslash
// separated, without a trailing separator) wanted accepts; wanted sees every entry with a safe name.
bool extractArchiveEntries(std::u16string_view archive, std::u16string_view destination,
                           const std::function<bool(std::u16string_view name)>& wanted);
// As extractArchive, into memory: every entry extractArchive would write goes to entry in archive order, with
// its safe name (backslash separated), whether it is a folder entry, and its data when keep accepts the name;
// the data of the others is read and checked all the same. The same refusals and result as extractArchive.
using ArchiveEntrySink =
    std::function<void(std::u16string_view name, bool folder, std::vector<std::uint8_t>&& data)>;
bool readArchiveEntries(std::u16string_view archive,
                        const std::function<bool(std::u16string_view name)>& keep,
                        const ArchiveEntrySink& entry);

// Copies min(comment length, size) bytes of the archive comment into buffer, with a zero after it when it is
// shorter than size. False when buffer is null or the archive cannot be opened.
bool readArchiveComment(std::u16string_view archive, char* buffer, std::uint32_t size);

// The product version text of the running program (at most 299 characters), empty when missing.
std::u16string getProductVersion();
// The ProductVersion text of a version block for a translation word (language in the low 16 bits, code page
// in the high 16 bits), else for the first hit of the fixed code-page and language lists. 1 when found, else
// 0 with out empty.
int GetProductVersionString(std::u16string& out, std::span<const std::uint8_t> versionBlock,
                            DWORD translation);

// The application's language index (0 to 11) of the system default language.
std::int32_t getSystemLanguageIndex();
// The system default language id (a Windows LANGID) as the language settings give it (KBX_LANG, LC_ALL,
// LC_CTYPE, LANG).
std::uint16_t getSystemDefaultLanguageId();

// A new 16-byte identifier, also stored in out.
GUID& createGuid(GUID& out);
// The identifier's 16 stored bytes as lower-case hex pairs grouped 4-2-2-2-6 ("00010203-0405-...").
std::u16string guidToString(const GUID& id);
