// A client of the SDK pipes that the tests kill: connects to the print pipe of the port named by its
// argument, writes the first half of a request header, says "ready" on standard output and waits to be
// killed.

#include "platform/pipe/PipeConnection.h"
#include "platform/pipe/PipeName.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::u16string pipe = u"\\\\.\\pipe\\dnl2s_";
    for (const char* p = argv[1]; *p; ++p)
        pipe += char16_t(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
    pipe += u"_000";
    platform::PipeClientOptions o;
    o.folder = platform::machineSocketFolder("kbxvq");
    platform::PipeConnection c;
    if (platform::PipeConnection::connect(pipe, o, 5000, c) != 0)
        return 1;
    std::vector<std::uint8_t> half = {0x53, 0x50, 0x53, 0x5F, 0x14, 0, 0, 0, 0x60, 0, 0, 0};
    half.resize(48, 0);
    if (c.write(half, 1000) != 0)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
}
