// The utility's tests run under a widget application on the offscreen platform. Started with
// "--hold-lock PRINTER FLAG", the program is instead a second process that takes the printer's SDK lock,
// creates FLAG and keeps the lock until it is stopped. With "--queue-job PRINTER FLAG" it is a process in the
// middle of a print job for the printer (its job record added) until it is stopped.

#include "CommLib/System/SysInfo.h"

#include "sdk/client/KbxVqSdk.h"

#include "platform/spooler/JobRecords.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

int holdLock(const char* printer, const char* flag) {
    const platform::Module sdk = LoadDriverModule(u"KbxVqSdk.dll");
    const auto open = sdk.function<KbxVqSdkOpenFn>(KBXVQSDK_ORDINAL_OPEN);
    const auto io = sdk.function<KbxVqSdkDevIoCtrlFn>(KBXVQSDK_ORDINAL_DEVIOCTRL);
    if (!open || !io)
        return 2;
    const std::string name8 = printer;
    const std::u16string name(name8.begin(), name8.end());
    std::uint32_t session = 0, written = 0, read = 0;
    if (open(name.c_str(), &session) != 0)
        return 3;
    if (io(session, u"SDK_SET_LOCK", nullptr, 0, &written, nullptr, 0, &read, 5000) != 0)
        return 4;
    std::ofstream(flag) << "locked\n";
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

int queueJob(const char* printer, const char* flag) {
    platform::JobInfo job;
    const std::string name8 = printer;
    job.printerName.assign(name8.begin(), name8.end());
    job.document = u"Queued";
    job.status = platform::JOB_STATUS_PRINTING;
    if (platform::addJobRecord(job) != 0)
        return 2;
    std::ofstream(flag) << job.jobId << "\n";
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--hold-lock") == 0)
        return holdLock(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--queue-job") == 0)
        return queueJob(argv[2], argv[3]);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
