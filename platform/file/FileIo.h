#pragma once
// Whole reads and writes: every byte or a failure, retried across signals and short transfers. Failures leave
// errno set.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

// Writes all of a buffer at the descriptor's position.
bool writeAll(int fd, const void* data, std::size_t size);
inline bool writeAll(int fd, std::string_view bytes) {
    return writeAll(fd, bytes.data(), bytes.size());
}

// Reads from the descriptor's position to the end into out (replacing it). EFBIG when there is more than
// limit bytes.
bool readAll(int fd, std::string& out, std::size_t limit = std::string().max_size());

// Reads a whole file; ENOENT when it is missing.
bool readFile(const std::filesystem::path& file, std::string& out,
              std::size_t limit = std::string().max_size());

} // namespace platform
#pragma GCC visibility pop
