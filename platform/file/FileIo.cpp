#include "FileIo.h"

#include "UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, std::string& out, std::size_t limit) {
    out.clear();
    // A regular file's size is a good first guess; the loop still reads to the end, as files can grow.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto hint = static_cast<std::size_t>(st.st_size);
        out.reserve(hint < limit ? hint + 1 : limit);
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (static_cast<std::size_t>(n) > limit - out.size()) {
            errno = EFBIG;
            return false;
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

bool readFile(const std::filesystem::path& file, std::string& out, std::size_t limit) {
    out.clear();
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return false;
    return readAll(fd.get(), out, limit);
}

} // namespace platform
