/*
 * Answers label print requests from a thread of the test process, over the shared memory channel
 * the library's launcher expects. The constructor registers start(), which launches a thread that
 * creates the channel and then loops in it, and the channel calls serve() with the shared area.
 * serve() copies the request into the public fields and overwrites the area with a reply built
 * from the settings, so a test sets those before it prints and reads the request afterwards.
 */
#include "FakeLabelService.h"

#include "LabelFileClient.h"

#include "CommLib/ByteFields.h"
#include "CommLib/ProcessCtrl.h"

#include <array>
#include <cstring>

namespace apitest {

FakeLabelService::FakeLabelService() {
    SetLabelServiceStartForTesting(&FakeLabelService::start, std::uintptr_t(this));
}

FakeLabelService::~FakeLabelService() {
    // Cancel must come before the join, because the thread ends only when ThreadProc returns.
    if (shm_)
        shm_->Cancel();
    if (thread_.joinable())
        thread_.join();
    SetLabelServiceStartForTesting(nullptr, 0);
    ResetLabelChannelForTesting();
}

DWORD FakeLabelService::start(std::uintptr_t self) {
    auto* f = reinterpret_cast<FakeLabelService*>(self);
    f->thread_ = std::thread([f] {
        std::unique_ptr<CProcessCtrl> ctrl;
        if (CProcessCtrl::CreateInstance(kLabelServiceBaseName, ctrl) != 0 || ctrl->LauncheeBeforeInit() != 0)
            return;
        if (CSharedMem::CreateInstance(kLabelServiceBaseName, kShmDataSize, &FakeLabelService::serve, f,
                                       f->shm_) != 0)
            return;
        ctrl->LauncheeAfterInit();
        f->shm_->ThreadProc();
    });
    return 0;
}

DWORD FakeLabelService::serve(void* context, CSharedMem*, BYTE* area) {
    auto* f = static_cast<FakeLabelService*>(context);
    ++f->requests;
    // The head's bytes as written, read here by hand; the service's own reading takes it.
    std::array<BYTE, kLabelRequestHeaderSize> head{};
    std::memcpy(head.data(), area, head.size());
    LabelRequestHeader taken;
    if (!CheckWrittenHeader(area, &taken))
        return 0;
    f->path.clear();
    for (std::size_t i = 0; area[544 + 2 * i] || area[545 + 2 * i]; ++i)
        f->path.push_back(char16_t(area[544 + 2 * i] | area[545 + 2 * i] << 8));
    f->printer.clear();
    for (std::size_t i = 0; head[16 + 2 * i] || head[17 + 2 * i]; ++i)
        f->printer.push_back(char16_t(head[16 + 2 * i] | head[17 + 2 * i] << 8));
    f->entries.clear();
    // The table follows the path and its two-byte terminator: a path of 17 characters puts it at
    // 544 + 2 * 18 = 580.
    const BYTE* table = area + 544 + 2 * (f->path.size() + 1);
    for (std::size_t i = 0; i < kReplaceObjEntryCount; ++i)
        f->entries.push_back(ReplaceObjEntry::read(table + i * ReplaceObjEntry::kStoredSize));
    const std::uint32_t bytesPerRow = (f->width + 7) / 8;
    std::span<BYTE> h(head);
    commlib::putU32(h, 0, 1);
    commlib::putU32(h, 4, f->result);
    commlib::putU32(h, 12, f->labelTypeId);
    std::memcpy(area, head.data(), head.size());
    std::span<BYTE> info(area + 544, 32);
    commlib::putU32(info, 4, f->width);
    commlib::putU32(info, 8, f->height);
    commlib::putU32(info, 12, bytesPerRow);
    commlib::putU16(info, 16, 1);
    commlib::putU16(info, 20, 1);
    const std::uint64_t size = std::uint64_t(bytesPerRow) * f->height;
    // A bitmap larger than the area is announced at its full size but filled only up to the area's
    // end.
    for (std::uint64_t i = 0; i < size && 576 + i < kShmDataSize; ++i)
        area[576 + i] = f->rowByte[i % f->rowByte.size()];
    return 0;
}

} // namespace apitest
