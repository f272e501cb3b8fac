#pragma once
// A small UTF-8 file of "[section]" headers and "key=value" lines, read whole and written whole (temporary
// file beside it, then rename) under a lock file, so several processes can change it at once. Section and
// key names compare without case, as Windows compares names. A value with blanks at either end, or one that
// starts with a double quote, is written between double quotes so that it reads back as it was.
//
// Readers that do not change a file take the process's parsed copy of it (loadShared): the file is read again
// only when its device, inode, modification time or size differ from those of the copy, which costs one
// stat a call. A copy of a file changed in the last moments is not trusted (a file system's clock may not
// tell two changes that close apart), so another process's change is always seen.

#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

struct FileSection {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> values;

    // The value of a key, or empty.
    std::u16string value(std::u16string_view key) const;
    void set(std::u16string_view key, std::u16string_view value);
};

class SectionFile {
public:
    std::vector<FileSection> sections;

    // A missing file reads as empty. Lines that are neither headers nor key=value lines are skipped.
    static DWORD load(const std::filesystem::path& file, SectionFile& out);
    // The file as load reads it, shared with the other readers of the process (see above).
    static DWORD loadShared(const std::filesystem::path& file, std::shared_ptr<const SectionFile>& out);
    std::string text() const;

    FileSection* find(std::u16string_view name);
    const FileSection* find(std::u16string_view name) const;
    // The section of that name, added empty at the end when missing.
    FileSection& findOrAdd(std::u16string_view name);
    bool remove(std::u16string_view name);

    // Reads the file under its lock, lets change edit it (returning the result code; ERROR_SUCCESS writes the
    // file back), and replaces the file whole; flushed to disk unless the file only mirrors passing state.
    // The lock file ("<file>.lock") is open only to the writer (mode 0600), so no reader can hold it; a
    // writer waits for it a few seconds at most (ERROR_LOCK_VIOLATION).
    enum class Durability { Flushed, Passing };
    static DWORD update(const std::filesystem::path& file, const std::function<DWORD(SectionFile&)>& change,
                        Durability durability = Durability::Flushed);
};

} // namespace platform
#pragma GCC visibility pop
