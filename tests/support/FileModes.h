#pragma once
// Files' and folders' modes in tests of what a writer leaves whatever its umask.

#include <filesystem>

#include <sys/stat.h>

namespace kbxtest {

// Sets the process's umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

// The permission bits of a path itself (not a link's target); 07777 when it cannot be read.
inline mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

} // namespace kbxtest
