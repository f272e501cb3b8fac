#pragma once
// Size limits for archives that come from outside (decoration packages, backup files), checked on the central
// directory before anything is unpacked, so that a small archive cannot fill the disk or the memory.

#include <cstdint>
#include <string_view>

struct ArchiveLimits {
    std::uint64_t maxArchiveBytes = 0; // the archive file itself; 0: no limit
    std::uint64_t maxEntries = 0;
    std::uint64_t maxEntryBytes = 0; // one entry, unpacked
    std::uint64_t maxTotalBytes = 0; // all entries, unpacked
};

// True when the archive is a regular file whose central directory reads to its end within the limits. The
// unpacked sizes are those the directory announces; the extraction writes no more than that for any entry.
bool archiveWithinLimits(std::u16string_view archive, const ArchiveLimits& limits);
