// The other process of the kernel object tests: holds objects until it is killed, or opens them as another
// user.

#include "platform/codepage/CodePage.h"
#include "platform/kernel/KernelObjects.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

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
        for (;;)
            pause();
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
        for (;;)
            pause();
    }
    if (cmd == "open-as" && argc == 5) {
        if (setgid(65534) != 0 || setuid(uid_t(std::atoi(argv[2]))) != 0)
            return 100;
        KernelHandle h;
        const std::string kind = argv[3];
        DWORD r = kind == "mutex" ? openMutex(arg(argv[4]), h) : openEvent(arg(argv[4]), h);
        return int(r & 0x7F);
    }
    if (cmd == "squat-as" && argc == 5) {
        // Another user makes an object under a name first and holds it.
        if (setgid(65534) != 0 || setuid(uid_t(std::atoi(argv[2]))) != 0)
            return 100;
        KernelHandle h;
        if (createEvent(arg(argv[3]), true, false, h, kObjectEveryone) != ERROR_SUCCESS)
            return 10;
        if (int rc = signalReady(argv[4]))
            return rc;
        for (;;)
            pause();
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
