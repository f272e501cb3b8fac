// The main of the BlueZ tests: a private D-Bus daemon of this run, set as the process's system bus before
// anything connects, and the application object QtDBus works under.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!daemon) {
        std::fprintf(stderr, "cannot start dbus-daemon\n");
        return 1;
    }
    char address[512] = {}, pid[32] = {};
    const bool read = std::fgets(address, sizeof address, daemon) && std::fgets(pid, sizeof pid, daemon);
    ::pclose(daemon);
    if (!read) {
        std::fprintf(stderr, "dbus-daemon gave no address\n");
        return 1;
    }
    std::string bus = address;
    while (!bus.empty() && (bus.back() == '\n' || bus.back() == '\r'))
        bus.pop_back();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
    ::setenv("KBX_TEST_BUS", bus.c_str(), 1);
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    ::kill(std::atoi(pid), SIGTERM);
    return result;
}
