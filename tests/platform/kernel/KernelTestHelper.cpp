// The other process of the kernel object tests: holds objects until it is killed, opens them, or plays a
// hostile user (the tests start it as another user through setpriv).

#include "platform/codepage/CodePage.h"
#include "platform/kernel/KernelObjects.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

std::u16string arg(const char* a) {
    return utf8ToUtf16(a);
}

int signalReady(const char* name) {
    KernelHandle ready;
    if (openEvent(arg(name), ready) != ERROR_SUCCESS)
        return 3;
    setEvent(ready);
    return 0;
}

int exitCode(DWORD r) {
    return r <= 254 ? int(r) : 255;
}

[[noreturn]] void waitToBeKilled() {
    for (;;)
        pause();
}

bool writeAll(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size) == ssize_t(size);
}

// Fills the first pages of an object's file with words that look like a held lock of this process, takes
// every lock byte it can and keeps writing, as a hostile user who may open the file would.
int scribble(const std::vector<int>& fds, const char* ready) {
    std::vector<std::uint32_t> junk(2048, std::uint32_t(::gettid()));
    for (int fd : fds) {
        for (off_t b = 0; b < 64; ++b) {
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = b;
            fl.l_len = 1;
            ::fcntl(fd, F_OFD_SETLK, &fl);
        }
    }
    if (int rc = signalReady(ready))
        return rc;
    for (unsigned round = 0;; ++round) {
        for (int fd : fds) {
            for (std::size_t i = 0; i < junk.size(); i += 7)
                junk[i] = round * 2654435761u;
            [[maybe_unused]] ssize_t n = ::pwrite(fd, junk.data(), junk.size() * 4, 0);
        }
        ::usleep(1000);
    }
}

int plant(const std::string& how, const std::string& path, const char* source) {
    if (how == "garbage" || how == "copy") {
        std::vector<unsigned char> bytes(8192, 0x5A);
        if (how == "copy") {
            const int in = ::open(source, O_RDONLY);
            if (in < 0 || ::read(in, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
                return 20;
            ::close(in);
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 || ::fchmod(fd, 0666) != 0 || !writeAll(fd, bytes.data(), bytes.size()))
            return 21;
        ::close(fd);
        return 0;
    }
    if (how == "fifo")
        return ::mkfifo(path.c_str(), 0666) == 0 ? 0 : 22;
    if (how == "symlink")
        return ::symlink("/etc/passwd", path.c_str()) == 0 ? 0 : 23;
    if (how == "hardlink") {
        // A link to a file of this user, so that the name has two links.
        const std::string target = path + ".t";
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::ftruncate(fd, 8192) != 0)
            return 24;
        ::close(fd);
        return ::link(target.c_str(), path.c_str()) == 0 ? 0 : 25;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string cmd = argv[1];
    if (cmd == "hold-mutex" && argc == 4) {
        KernelHandle m;
        DWORD r = createMutex(arg(argv[2]), false, m, kObjectEveryone);
        if (r != ERROR_SUCCESS && r != ERROR_ALREADY_EXISTS)
            return 10;
        if (waitForSingleObject(m, INFINITE) != WAIT_OBJECT_0)
            return 11;
        if (int rc = signalReady(argv[3]))
            return rc;
        waitToBeKilled();
    }
    if (cmd == "hold-mapping" && argc == 4) {
        KernelHandle m;
        if (createFileMapping(arg(argv[2]), 4096, m) != ERROR_SUCCESS)
            return 10;
        MappedView v;
        if (mapViewOfFile(m, 0, v) != ERROR_SUCCESS)
            return 11;
        std::memcpy(v.data(), "alive", 6);
        if (int rc = signalReady(argv[3]))
            return rc;
        waitToBeKilled();
    }
    if (cmd == "open" && argc == 4) {
        KernelHandle h;
        const std::string kind = argv[2];
        return exitCode(kind == "mutex" ? openMutex(arg(argv[3]), h) : openEvent(arg(argv[3]), h));
    }
    if (cmd == "create-private" && argc == 3) {
        // Creates a private mutex: the result.
        KernelHandle m;
        return exitCode(createMutex(arg(argv[2]), false, m, kObjectOwnerOnly));
    }
    if (cmd == "create-take" && argc == 3) {
        // Creates a shared mutex and takes it: 0 when both work.
        KernelHandle m;
        DWORD r = createMutex(arg(argv[2]), false, m, kObjectEveryone);
        if (r != ERROR_SUCCESS && r != ERROR_ALREADY_EXISTS)
            return exitCode(r);
        return waitForSingleObject(m, 1000) == WAIT_OBJECT_0 ? 0 : 12;
    }
    if (cmd == "squat" && argc == 5) {
        // Makes an object under a name first and holds it.
        KernelHandle h;
        const unsigned mode = std::string(argv[4]) == "private" ? kObjectOwnerOnly : kObjectEveryone;
        if (createEvent(arg(argv[2]), true, false, h, mode) != ERROR_SUCCESS)
            return 10;
        if (int rc = signalReady(argv[3]))
            return rc;
        waitToBeKilled();
    }
    if (cmd == "scribble" && argc >= 4) {
        std::vector<int> fds;
        for (int i = 3; i < argc; ++i) {
            const int fd = ::open(argv[i], O_RDWR);
            if (fd < 0)
                return 10;
            fds.push_back(fd);
        }
        return scribble(fds, argv[2]);
    }
    if (cmd == "plant" && (argc == 4 || argc == 5))
        return plant(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (cmd == "attach" && argc == 6) {
        // One of many holders: opens the mutex, marks its byte of the mapping (1 opened, 2 failed) and
        // stays until the go event is set.
        KernelHandle m, map, go;
        MappedView v;
        if (openFileMapping(arg(argv[3]), map) != ERROR_SUCCESS ||
            mapViewOfFile(map, 0, v) != ERROR_SUCCESS || openEvent(arg(argv[5]), go) != ERROR_SUCCESS)
            return 10;
        const std::size_t index = std::size_t(std::atoi(argv[4]));
        if (index >= v.size())
            return 11;
        const DWORD r = openMutex(arg(argv[2]), m);
        v.data()[index] = r == ERROR_SUCCESS ? 1 : 2;
        return waitForSingleObject(go, 60000) == WAIT_OBJECT_0 ? exitCode(r) : 12;
    }
    if (cmd == "echo" && argc == 5) {
        // Answers each request event with a reply event, count times.
        KernelHandle in, out;
        if (openEvent(arg(argv[2]), in) != ERROR_SUCCESS || openEvent(arg(argv[3]), out) != ERROR_SUCCESS)
            return 10;
        for (int i = std::atoi(argv[4]); i > 0; --i) {
            if (waitForSingleObject(in, 10000) != WAIT_OBJECT_0)
                return 11;
            setEvent(out);
        }
        return 0;
    }
    return 2;
}
