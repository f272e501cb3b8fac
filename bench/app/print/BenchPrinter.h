#pragma once
// What the print benchmarks share: a built-in printer whose port is a loopback listener, and the peak memory.

#include "LoopbackListener.h"
#include "platform/spooler/Spooler.h"

#include <cstdio>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace bench {

// A built-in printer named "Bench" on a loopback listener that reads every job whole.
inline void addLoopbackPrinter(const kbxtest::LoopbackListener& listener) {
    platform::setSpoolerBackend(nullptr);
    platform::PortInfo port;
    port.portName = u"IP_127.0.0.1";
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.hostAddress = u"127.0.0.1";
    port.portNumber = DWORD(listener.port());
    platform::spoolerBackend().setPort(port);
    platform::PrinterInfo printer;
    printer.printerName = u"Bench";
    printer.driverName = u"DNL KBX576VQ";
    printer.portName = port.portName;
    platform::spoolerBackend().setPrinter(printer);
}

// The resident memory now, from /proc/self/statm (0 when it cannot be read).
inline long currentRssKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

inline long peakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The process's processor time (on a shared machine the wall time also counts the waits for a processor).
inline double cpuMicroseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

} // namespace bench
