#pragma once
// A new file written beside its target and renamed over it only when complete: whoever reads the target sees
// either the old file or the whole new one. The temporary file is removed unless it was put in place.

#include <filesystem>
#include <string>

class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates an empty file in the target's folder (mode 0600 until committed); false with the last error
    // set when the folder does not exist or is not writable.
    bool create(const std::filesystem::path& target);

    int fd() const { return fd_; }
    // Hands the descriptor over (to a FILE* for example); the file itself stays owned.
    int releaseFd();
    const std::filesystem::path& path() const { return path_; }

    // Flushes to disk, closes, applies the mode and renames over the target. False (last error set, target
    // untouched) on any failure.
    bool commit(unsigned mode = 0644) { return finish(mode, true); }
    // As commit, without the flush: for working copies whose lasting original is elsewhere (a crash then
    // leaves at worst a short file in a temporary folder).
    bool commitUnflushed(unsigned mode = 0644) { return finish(mode, false); }
    // Renames without flushing or closing (for a file already closed by its writer).
    bool commitClosed(unsigned mode = 0644);

    void discard();

    // A mkstemp/mkdtemp template for a hidden sibling of target ("dir/.name.<tag>-XXXXXX"), shortened for
    // names so long that the decorated name would not fit.
    static std::string siblingTemplate(const std::filesystem::path& target, const char* tag);

private:
    bool finish(unsigned mode, bool flush);

    int fd_ = -1;
    std::filesystem::path path_;
    std::filesystem::path target_;
};
