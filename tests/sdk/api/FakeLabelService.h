#pragma once
// A label service of the test's own, in this process: the library's launcher starts it (in place of the
// program) as a server thread holding the service's single-instance token. It keeps what the last request
// carried and answers a bitmap of the size set before the print.

#include "CommLib/ReplaceObjEntry.h"
#include "CommLib/SharedMem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace apitest {

class FakeLabelService {
public:
    // Installs itself as the library's way to start the label service.
    FakeLabelService();
    // Ends its thread and drops the channel objects the library made.
    ~FakeLabelService();
    FakeLabelService(const FakeLabelService&) = delete;
    FakeLabelService& operator=(const FakeLabelService&) = delete;

    // The next reply: a bitmap of width x height dots whose bytes repeat rowByte, or the result code.
    std::uint32_t width = 16, height = 2, labelTypeId = 0;
    DWORD result = 0;
    std::vector<BYTE> rowByte{0xF0};
    // The last request.
    std::u16string path, printer;
    std::vector<ReplaceObjEntry> entries;
    std::atomic<int> requests{0};

private:
    static DWORD start(std::uintptr_t self);
    static DWORD serve(void* context, CSharedMem* shm, BYTE* area);
    std::thread thread_;
    std::unique_ptr<CSharedMem> shm_;
};

} // namespace apitest
