#pragma once
// A file saved whole: written as a hidden temporary file beside its target and renamed over it only when
// complete, so that whoever reads the target sees the old file or the whole new one, never a part. The
// temporary file is removed unless it was put in place.
//
// The saved file keeps the mode of the file it replaces; a new file gets the mode the umask gives (as a
// plain open would), unless the caller names a mode. While it is written the temporary file is private.
// Failures leave errno and the thread's last error set, and the target untouched. A save killed before it
// finished leaves its temporary file: the next save of the same target removes those of its user that no
// writer holds and nobody wrote for a minute.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the empty temporary file in the target's folder, after sweeping stale ones of the target
    // (left out by writers of many new files into one fresh folder, where there are none).
    bool create(const std::filesystem::path& target, bool sweepStaleFirst = true);

    // Temporary files of target that earlier saves, killed, left behind (sweepStale's rule above).
    static constexpr long kStaleAfterSeconds = 60;
    static void sweepStale(const std::filesystem::path& target);

    int fd() const { return fd_; }
    // Hands the descriptor over (to a FILE* for example); the file itself stays owned.
    int releaseFd();
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& target() const { return target_; }

    // Flushes to disk, closes, sets the mode and renames over the target.
    bool commit(std::optional<unsigned> mode = std::nullopt) { return finish(mode, true); }
    // As commit, without the flush: for working copies whose lasting original is elsewhere and records of
    // passing state (a crash then leaves at worst a short file). An existing regular target is swapped with
    // the new file and the old one removed, since replacing a file by rename makes the file system write the
    // new one out first, which costs milliseconds.
    bool commitUnflushed(std::optional<unsigned> mode = std::nullopt) { return finish(mode, false); }
    // Sets the mode and renames, for a file whose writer has already flushed and closed the descriptor.
    bool commitClosed(std::optional<unsigned> mode = std::nullopt);

    void discard();

    // A mkstemp/mkdtemp template for a hidden sibling of target ("dir/.name.<tag>-XXXXXX"), shortened for
    // names so long that the decorated name would not fit.
    static std::string siblingTemplate(const std::filesystem::path& target, const char* tag);

private:
    bool finish(std::optional<unsigned> mode, bool flush);
    unsigned modeFor(std::optional<unsigned> mode) const;
    bool fail();

    int fd_ = -1;
    std::filesystem::path path_;
    std::filesystem::path target_;
};

// Saves data as the whole content of target, as AtomicFile does: flushed to disk, or (flush false) only put
// in place, for records of passing state that need not outlive a power cut.
bool saveWholeFile(const std::filesystem::path& target, std::string_view data,
                   std::optional<unsigned> mode = std::nullopt, bool flush = true);

// The process's umask, read without changing it.
unsigned currentUmask();

} // namespace platform
#pragma GCC visibility pop
