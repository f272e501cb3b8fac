#pragma once
// Small path helpers of the label types and the settings manager, over Windows path text.

#include <filesystem>
#include <string>
#include <string_view>

namespace kbxpaths {

bool isFile(std::u16string_view path);
bool isFolder(std::u16string_view path);
bool exists(std::u16string_view path);

// a "\" b (no backslash doubled).
std::u16string join(std::u16string_view a, std::u16string_view b);

// Creates parent "\" a new identifier text, readable by the user only, trying again while the name is taken.
// False (last error set) when no folder could be made. The folder is remembered as this process's until
// removePath removes it.
bool createUniqueFolder(std::u16string_view parent, std::u16string& out);

// Replaces target by a copy of source in one step: the copy is written beside the target and renamed over it
// only when complete, with the source's modification time when keepTime is set. False (last error set) on
// any failure, the target untouched.
bool replaceFileWith(const std::filesystem::path& source, const std::filesystem::path& target, bool keepTime);
bool replaceFileWith(std::u16string_view source, std::u16string_view target);

// Removes a folder tree or a file; true when nothing of that name is left.
bool removePath(std::u16string_view path);

// Removes the folders that this process made in parent and still holds (the work folder is shared by every
// program of the user: the others' folders stay). True when all of them went.
bool removeFoldersMadeIn(std::u16string_view parent);

// A folder removed with everything in it when the owner goes.
class ScopedFolder {
public:
    ScopedFolder() = default;
    explicit ScopedFolder(std::u16string path) : path_(std::move(path)) {}
    ~ScopedFolder();
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;
    const std::u16string& path() const { return path_; }

private:
    std::u16string path_;
};

} // namespace kbxpaths
