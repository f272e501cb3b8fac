// The other processes of the shared support library tests: log writers, and the roles of the label-service
// channel.

#include "CommLib/Log.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

int channelMain(int argc, char** argv);

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string cmd = argv[1];
    if (cmd == "log-lines" && argc == 4) {
        const int count = std::atoi(argv[2]);
        const int writer = std::atoi(argv[3]);
        const std::u16string padding(300, char16_t(u'a' + writer));
        for (int i = 0; i < count; ++i)
            OutputLogEx(LOG_INFO, LOG_MODULE_SDK_SRV, "Writer::Run", ".\\Helper", i, DWORD(::getpid()),
                        DWORD(::gettid()), u"writer %d line %05d %s", writer, i, padding.c_str());
        return 0;
    }
    return channelMain(argc, argv);
}
