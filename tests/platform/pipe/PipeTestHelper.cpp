// A pipe client in its own process: connects, sends one message, prints what it saw.
//   pipe_test_helper <folder> <pipe name> <required server uid or -> <message>
// Prints "connect=<code> server=<uid> reply=<text>" and exits 0 when the exchange completed.

#include "platform/codepage/CodePage.h"
#include "platform/pipe/PipeConnection.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace platform;

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    PipeClientOptions options;
    options.folder = argv[1];
    if (std::string(argv[3]) != "-")
        options.serverUid = uid_t(std::stoul(argv[3]));
    PipeConnection pipe;
    const DWORD r = PipeConnection::connect(utf8ToUtf16(argv[2]), options, 5000, pipe);
    std::printf("connect=%u server=%d", unsigned(r), r == ERROR_SUCCESS ? int(pipe.peer().uid) : -1);
    if (r != ERROR_SUCCESS) {
        std::printf("\n");
        return 1;
    }
    const std::string text = argv[4];
    if (pipe.writeMessage({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 5000) !=
        ERROR_SUCCESS)
        return 3;
    std::vector<std::uint8_t> reply;
    if (pipe.readMessage(reply, 5000) != ERROR_SUCCESS)
        return 4;
    std::printf(" reply=%s\n", std::string(reply.begin(), reply.end()).c_str());
    return 0;
}
