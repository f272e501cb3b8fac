// kbxvq: the CUPS back-end of the series' queues (see CupsBackend.h).

#include "CupsBackend.h"
#include "DeviceList.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler does nothing but set this flag, and runJob gets its address, so volatile makes each
// read fetch the current value from memory.
volatile int cancelledFlag = 0;

void onTerm(int) {
    cancelledFlag = 1;
}

constexpr const char* kUsage =
    "Usage: kbxvq                                          list the devices (CUPS discovery)\n"
    "       kbxvq job-id user title copies options [file]  send a job (DEVICE_URI names the port)\n"
    "       kbxvq --help | --version\n"
    "Device URIs: kbxvq:/COM1, kbxvq:/USB001, kbxvq://host:9100 (a network URI's port is made on first use)\n"
    "Examples:\n"
    "  DEVICE_URI=kbxvq:/USB001 PRINTER=Label kbxvq 1 me title 1 '' job.prn\n"
    "  lpadmin -p Label -v kbxvq://192.168.1.20:9100 -m kabrix/KBX576VQ.ppd -E\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "kbxvq " << KBX_PROJECT_VERSION << "\n";
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 1) {
        std::cout << backend::deviceList();
        return backend::CUPS_BACKEND_OK;
    }
    // argc counts the program name: 6 is a job without a file argument, 7 one that names its file.
    if (argc != 6 && argc != 7) {
        std::cerr << "ERROR: " << kUsage;
        return backend::CUPS_BACKEND_FAILED;
    }
    // With SIGPIPE ignored, a write to a closed pipe or socket fails with EPIPE instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The zeroed structure leaves sa_flags without SA_RESTART, so SIGTERM interrupts a blocking
    // read or write with EINTR rather than having it resumed.
    struct sigaction action {};
    action.sa_handler = &onTerm;
    sigaction(SIGTERM, &action, nullptr);

    backend::JobRequest request;
    const char* uri = std::getenv("DEVICE_URI");
    // DEVICE_URI wins; without it, argv[0] counts as the URI only if it holds a colon, since CUPS
    // may pass the URI there. A plain program path gives an empty URI.
    request.deviceUri = uri ? uri : (std::strchr(argv[0], ':') ? argv[0] : "");
    const char* queue = std::getenv("PRINTER");
    request.queue = queue ? queue : "";
    const char* type = std::getenv("CONTENT_TYPE");
    request.contentType = type ? type : "";
    const char* ppd = std::getenv("PPD");
    request.ppd = ppd ? ppd : "";
    request.user = argv[2];
    request.title = argv[3];
    request.copies = std::atoi(argv[4]);
    if (argc == 7) {
        request.inputFd = ::open(argv[6], O_RDONLY | O_CLOEXEC);
        if (request.inputFd < 0) {
            std::cerr << "ERROR: The job file \"" << argv[6] << "\" cannot be opened\n";
            return backend::CUPS_BACKEND_FAILED;
        }
        // Set only once the open has succeeded; otherwise inputFd and fromFile keep their
        // defaults.
        request.fromFile = true;
    }
    return backend::runJob(request, std::cerr, &cancelledFlag);
}
