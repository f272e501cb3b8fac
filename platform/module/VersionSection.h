#pragma once
// Reading the version record a file of the suite carries (FileVersionRecord.h) from the file, as the
// Utility page, the utility's title and the support archive show it.

#include "FileVersionRecord.h"

#include <filesystem>
#include <optional>

#pragma GCC visibility push(default)
namespace platform {

// The ".kbx_version" section of a 64-bit little-endian ELF file, every offset and size checked against the
// file; none for any other file.
std::optional<KbxFileVersionRecord> readFileVersionSection(const std::filesystem::path& file);

} // namespace platform
#pragma GCC visibility pop
