// Clients of the SDK pipes in processes of their own.
//   sdk_service_test_helper PORT
//     connects to the print pipe of PORT, writes the first half of a request header, says "ready" on standard
//     output and waits to be killed.
//   sdk_service_test_helper other-user PORT LOCKID
//     opens PORT through the root pipe, then on its own dynamic pipe tries to take over, clear and cancel the
//     lock LOCKID, to reset the port and to change its serial settings; prints each request's error on one
//     line, and gives the port up.
//   sdk_service_test_helper flood COUNT
//     starts COUNT processes that connect to the root pipe and close the connection at once, over and over,
//     says "flooding" and waits to be killed (which ends them too).
//   sdk_service_test_helper opens PORT COUNT
//     opens PORT through the root pipe COUNT times, one after the other, each with the client's time-out,
//     and prints how many succeeded ("opened N of COUNT").
//   sdk_service_test_helper ring PORT
//     opens PORT, takes the printer ring's position, says "reading", and reads the ring from there until a
//     status block with the cover open has come or 10 s have passed; prints every byte it read in hex.
//   sdk_service_test_helper hold-lock PORT FILE
//     opens PORT, takes the port's lock on the print pipe, says "locked" and sends nothing until FILE exists
//     (at most 120 s); then a write and an unlock under that lock, printing their errors ("write=N
//     unlock=N").

#include "WireClient.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::u16string widen(const char* s) {
    std::u16string w;
    for (; *s; ++s)
        w += char16_t(*s);
    return w;
}

int otherUser(const std::u16string& port, DWORD lockId) {
    DWORD n = 0;
    const DWORD open = wire::openPort(port, n);
    std::printf("open=%u", unsigned(open));
    if (open != 0) {
        std::printf("\n");
        return 0;
    }
    platform::PipeConnection dyn;
    if (wire::connect(port, int(n), dyn) != 0) {
        std::printf(" connect=failed\n");
        return 0;
    }
    const auto code = [&](DWORD request, DWORD respBufSize) {
        sdk::SdkIpcHeader h = wire::request(request, respBufSize);
        h.dwLockId = lockId;
        const wire::Reply r = wire::exchange(dyn, h);
        return r.result != 0 ? r.result + 100000 : r.header.dwError;
    };
    std::printf(" lock=%u", unsigned(code(sdk::DNL_SET_LOCK, 4)));
    std::printf(" unlock=%u", unsigned(code(sdk::DNL_CLR_LOCK, 0)));
    std::printf(" cancel=%u", unsigned(code(sdk::CTL_DEV_IO_CANCEL_EX, 0)));
    std::printf(" reset=%u", unsigned(code(sdk::DNL_DEV_IO_RESET, 0)));
    std::printf(" serial=%u\n", unsigned(code(sdk::DNL_DEV_IO_SYNC_COM, 0)));
    code(sdk::CTL_NOT_USED_SDK, 0);
    return 0;
}

[[noreturn]] void connectAndCloseForEver(const sockaddr_un& address) {
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            ::close(fd);
        }
    }
}

int flood(int count) {
    std::string file;
    platform::pipeSocketName(sdk::sdkPipeName(sdk::kRootPipePort, sdk::kRootPipe), file);
    const std::string path = (wire::socketFolder() / file).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return 1;
    std::copy(path.begin(), path.end(), address.sun_path);
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // the flood ends with this process
            connectAndCloseForEver(address);
        }
        if (child < 0)
            return 1;
    }
    std::printf("flooding\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int opens(const std::u16string& port, int count) {
    int opened = 0;
    for (int i = 0; i < count; ++i) {
        DWORD n = 0;
        if (wire::openPort(port, n) != 0)
            continue;
        ++opened;
        platform::PipeConnection dyn;
        if (wire::connect(port, int(n), dyn) == 0)
            wire::exchange(dyn, wire::request(sdk::CTL_NOT_USED_SDK));
    }
    std::printf("opened %d of %d\n", opened, count);
    return 0;
}

int ring(const std::u16string& port) {
    DWORD n = 0;
    platform::PipeConnection dyn;
    if (wire::openPort(port, n) != 0 || wire::connect(port, int(n), dyn) != 0)
        return 1;
    const wire::Reply info =
        wire::exchange(dyn, wire::request(sdk::CTL_GET_SRV_BUF_INFO, sdk::kSepBufInfoSize));
    if (info.header.dwError != 0 || info.data.size() != sdk::kSepBufInfoSize)
        return 1;
    sdk::SepBufInfo position = sdk::decodeSepBufInfo(info.data);
    std::printf("reading\n");
    std::fflush(stdout);
    const std::vector<BYTE> coverOpen = {0xC0, 0xD8};
    std::vector<BYTE> all;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::search(all.begin(), all.end(), coverOpen.begin(), coverOpen.end()) == all.end() &&
           std::chrono::steady_clock::now() < end) {
        sdk::SdkIpcHeader h = wire::request(sdk::CTL_GET_RAW_DATA, 4096);
        h.BufInfo = position;
        const wire::Reply r = wire::exchange(dyn, h);
        if (r.result != 0)
            return 1;
        position = r.header.BufInfo;
        all.insert(all.end(), r.data.begin(), r.data.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (BYTE b : all)
        std::printf("%02X ", unsigned(b));
    std::printf("\n");
    wire::exchange(dyn, wire::request(sdk::CTL_NOT_USED_SDK));
    return 0;
}

int holdLock(const std::u16string& port, const char* file) {
    DWORD n = 0;
    platform::PipeConnection dyn, print;
    if (wire::openPort(port, n) != 0 || wire::connect(port, int(n), dyn) != 0 ||
        wire::connect(port, sdk::kPrintPipe, print) != 0)
        return 1;
    const wire::Reply locked = wire::exchange(print, wire::request(sdk::DNL_SET_LOCK, 4));
    if (locked.result != 0 || locked.header.dwError != 0)
        return 1;
    const DWORD lockId = wire::u32(locked.data);
    std::printf("locked\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::access(file, F_OK) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The print pipe may have been taken back meanwhile: the write goes on a connection of its own.
    sdk::SdkIpcHeader write = wire::request(sdk::DNL_DIRECT_IO | sdk::kCtrlDirectIo, 0, 3000);
    write.dwLockId = lockId;
    const std::vector<BYTE> lost = {'L', 'O', 'S', 'T'};
    const auto code = [](const wire::Reply& r) {
        return unsigned(r.result != 0 ? r.result + 100000 : r.header.dwError);
    };
    platform::PipeConnection again;
    const DWORD connected = wire::connect(port, sdk::kPrintPipe, again);
    const unsigned written =
        connected != 0 ? unsigned(connected) + 100000 : code(wire::exchange(again, write, lost));
    sdk::SdkIpcHeader unlock = wire::request(sdk::DNL_CLR_LOCK);
    unlock.dwLockId = lockId;
    std::printf("write=%u unlock=%u\n", written, code(wire::exchange(dyn, unlock)));
    wire::exchange(dyn, wire::request(sdk::CTL_NOT_USED_SDK));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "flood")
        return flood(std::atoi(argv[2]));
    if (argc == 4 && std::string(argv[1]) == "opens")
        return opens(widen(argv[2]), std::atoi(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "hold-lock")
        return holdLock(widen(argv[2]), argv[3]);
    if (argc == 3 && std::string(argv[1]) == "ring")
        return ring(widen(argv[2]));
    if (argc == 4 && std::string(argv[1]) == "other-user")
        return otherUser(widen(argv[2]), DWORD(std::strtoul(argv[3], nullptr, 10)));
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
