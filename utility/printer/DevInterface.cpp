#define KBX_LOG_SOURCE ".\\utility\\printer\\DevInterface.cpp"
#include "DevInterface.h"

#include "MyProfile.h"
#include "UtlLog.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/System/SysInfo.h"

#include "platform/spooler/JobRecords.h"

#include <array>
#include <chrono>
#include <thread>
#include <utility>

namespace {

constexpr char16_t kSdkModule[] = u"KbxVqSdk.dll";
constexpr char16_t kAsbRead[] = u"SDK_GET_ASB_NO_CLR_CBS";

// The process's bound device interfaces; a status callback finds its object by the slot its entry point
// stands for, since the SDK passes only the status.
std::array<std::atomic<CDevInterface*>, CDevInterface::kSlots> slotTable{};
std::mutex slotLock;

template <std::size_t... N> constexpr auto makeCallbacks(std::index_sequence<N...>) {
    return std::array<KbxVqSdkStatusCallback, sizeof...(N)>{
        [](std::uint32_t status) { CDevInterface::GetStatus_Callback(N, status); }...};
}
const auto slotCallbacks = makeCallbacks(std::make_index_sequence<CDevInterface::kSlots>{});

int percentOfProgressByte(std::uint8_t b) {
    // 0x90 is done; 0x9F .. 0x91 count up from 0 in sixteenths.
    if (b == 0x90)
        return 100;
    if (b < 0x91 || b > 0x9F)
        return -1;
    return static_cast<int>((0x9F - b) * 6.25);
}

} // namespace

CDevInterface::~CDevInterface() {
    releaseSlot();
}

void CDevInterface::SetNotifyWindow(void* window, NotifyFn notify) {
    std::lock_guard guard(notifyLock_);
    notifyWindow_ = window;
    notify_ = notify;
}

void CDevInterface::releaseSlot() {
    std::lock_guard guard(slotLock);
    if (slot_ >= 0 && slot_ < kSlots && slotTable[slot_] == this)
        slotTable[slot_] = nullptr;
    slot_ = -1;
}

int CDevInterface::LoadSdkModule(const std::u16string& printerName) {
    UTL_LOG_IN();
    {
        std::lock_guard guard(slotLock);
        slot_ = -1;
        for (int i = 0; i < kSlots; ++i)
            if (!slotTable[i]) {
                slotTable[i] = this;
                slot_ = i;
                break;
            }
    }
    if (slot_ < 0) {
        UTL_LOG(LOG_ERROR, u"[%s] SDK usage limit.[%d]", LogPrefix(), kSlots);
        return 152;
    }
    auto fail = [this](int code) {
        fnOpen = nullptr;
        fnClose = nullptr;
        fnDevIoCtrl = nullptr;
        fnGetCmdRespEx = nullptr;
        io_ = callbackSession_ = 0;
        sdk_.unload();
        releaseSlot();
        return code;
    };
    sdk_ = LoadDriverModule(kSdkModule);
    if (!sdk_) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load module.[mod:%s]", LogPrefix(), kSdkModule);
        return fail(108);
    }
    fnOpen = sdk_.function<KbxVqSdkOpenFn>(KBXVQSDK_ORDINAL_OPEN);
    fnClose = sdk_.function<KbxVqSdkCloseFn>(KBXVQSDK_ORDINAL_CLOSE);
    fnDevIoCtrl = sdk_.function<KbxVqSdkDevIoCtrlFn>(KBXVQSDK_ORDINAL_DEVIOCTRL);
    fnGetCmdRespEx = sdk_.function<KbxVqSdkGetCmdRespExFn>(KBXVQSDK_ORDINAL_GETCMDRESPEX);
    if (!fnOpen || !fnClose || !fnDevIoCtrl || !fnGetCmdRespEx) {
        UTL_ASSERT(ERROR_PROC_NOT_FOUND);
        const void* fns[] = {reinterpret_cast<const void*>(fnOpen), reinterpret_cast<const void*>(fnClose),
                             reinterpret_cast<const void*>(fnDevIoCtrl),
                             reinterpret_cast<const void*>(fnGetCmdRespEx)};
        for (int i = 0; i < 4; ++i)
            if (!fns[i])
                UTL_LOG(LOG_ERROR, u"[%s] Failed to load function.[mod:%s, function:#%d]", LogPrefix(),
                        kSdkModule, i + 1);
        return fail(108);
    }
    std::uint32_t handle = 0;
    DWORD r = fnOpen(printerName.c_str(), &handle);
    if (r != 0) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed SDK1.[api:fnOpen(name:%s), ret:%d]", LogPrefix(),
                printerName.c_str(), r);
        return fail(static_cast<int>(ConvertWin32ErrorToMyError(r)));
    }
    io_ = handle;
    handle = 0;
    r = fnOpen(printerName.c_str(), &handle);
    if (r != 0) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed SDK2.[api:fnOpen(name:%s), ret:%d]", LogPrefix(),
                printerName.c_str(), r);
        fnClose(io_);
        return fail(static_cast<int>(ConvertWin32ErrorToMyError(r)));
    }
    callbackSession_ = handle;
    return 0;
}

void CDevInterface::UnLoadSdkModule() {
    UTL_LOG_IN();
    if (!sdk_)
        return;
    for (std::uint32_t* session : {&io_, &callbackSession_})
        if (*session) {
            UTL_LOG(LOG_INFO, u"[%s] Call SDK.[api:fnClose(id:%d)]", LogPrefix(), *session);
            fnClose(*session);
            *session = 0;
        }
    {
        std::lock_guard guard(lock_);
        releaseSlot();
    }
    fnOpen = nullptr;
    fnClose = nullptr;
    fnDevIoCtrl = nullptr;
    fnGetCmdRespEx = nullptr;
    sdk_.unload();
}

int CDevInterface::SetCallBackStatusFunction() {
    UTL_LOG_IN();
    std::lock_guard guard(lock_);
    if (slot_ < 0 || slot_ >= kSlots || !fnDevIoCtrl) {
        UTL_LOG(LOG_ERROR, u"[%s] SDK usage limit.[index:%d]", LogPrefix(), slot_);
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 152;
    }
    std::uint32_t written = 0, read = 0;
    const DWORD r =
        fnDevIoCtrl(callbackSession_, u"SDK_SET_CBS", reinterpret_cast<const void*>(slotCallbacks[slot_]), 8,
                    &written, nullptr, 0, &read, 0);
    if (r != 0) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed SDK.[api:fnDevIoCtrl(id:%d, cmd:SDK_SET_CBS, index:%d), err:%d]",
                LogPrefix(), callbackSession_, slot_, r);
        return 150;
    }
    return 0;
}

int CDevInterface::ClrCallBackStatusFunction() {
    UTL_LOG_IN();
    std::lock_guard guard(lock_);
    if (slot_ < 0 || slot_ >= kSlots) {
        UTL_LOG(LOG_ERROR, u"[%s] SDK usage limit.[index:%d]", LogPrefix(), slot_);
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 152;
    }
    // From here on, callbacks that still arrive are dropped.
    {
        std::lock_guard slots(slotLock);
        if (slotTable[slot_] == this)
            slotTable[slot_] = nullptr;
    }
    if (!fnDevIoCtrl)
        return 150;
    std::uint32_t written = 0, read = 0;
    const DWORD r = fnDevIoCtrl(callbackSession_, u"SDK_SET_CBS", nullptr, 0, &written, nullptr, 0, &read, 0);
    if (r != 0) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed SDK.[api:fnDevIoCtrl(id:%d, cmd:SDK_SET_CBS), err:%d]", LogPrefix(),
                callbackSession_, r);
        return 150;
    }
    return 0;
}

int CDevInterface::GetStatus_Callback(std::uint32_t slot, std::uint32_t status) {
    if (slot >= static_cast<std::uint32_t>(kSlots))
        return 0;
    CDevInterface* self = slotTable[slot];
    if (!self)
        return 0;
    {
        std::lock_guard guard(self->lock_);
        if (status != 0) {
            self->connection_ = 1;
            if (status & kFlashRewriting)
                self->flash_ = 1;
            else
                self->flash_ = self->flash_ == 1 ? 2 : 0;
        } else {
            self->connection_ = 0;
            self->flash_ = 0;
        }
    }
    std::lock_guard guard(self->notifyLock_);
    if (self->notifyWindow_ && self->notify_)
        self->notify_(self->notifyWindow_, status);
    else
        UTL_ASSERT(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

int CDevInterface::runBeforeOutput() {
    if (!beforeOutput || beforeOutputRunning_)
        return 0;
    beforeOutputRunning_ = 1;
    const int r = beforeOutput(beforeOutputUser);
    beforeOutputRunning_ = 0;
    return r;
}

int CDevInterface::preamble(bool queueCheck, bool queueWarning) {
    if (queueCheck && IsExistJobs()) {
        if (queueWarning)
            UTL_LOG(LOG_WARNING, u"[%s] Outputting print job.", LogPrefix());
        return 117;
    }
    return runBeforeOutput();
}

int CDevInterface::LockPrinter() {
    UTL_LOG_IN();
    if (!fnDevIoCtrl)
        return 110;
    std::uint32_t written = 0, read = 0;
    return static_cast<int>(ConvertWin32ErrorToMyError(
        fnDevIoCtrl(io_, u"SDK_SET_LOCK", nullptr, 0, &written, nullptr, 0, &read, kLockTimeout)));
}

int CDevInterface::UnlockPrinter() {
    UTL_LOG_IN();
    if (!fnDevIoCtrl)
        return 110;
    std::uint32_t written = 0, read = 0;
    return static_cast<int>(ConvertWin32ErrorToMyError(
        fnDevIoCtrl(io_, u"SDK_CLR_LOCK", nullptr, 0, &written, nullptr, 0, &read, 0)));
}

void CDevInterface::cancelAndReset(unsigned resetTimeout) {
    std::uint32_t written = 0, read = 0;
    fnDevIoCtrl(io_, u"SDK_CANCEL_IO_EX", nullptr, 0, &written, nullptr, 0, &read, 0);
    fnDevIoCtrl(io_, u"SDK_SET_RESET", nullptr, 0, &written, nullptr, 0, &read, resetTimeout);
}

int CDevInterface::ReadCmd(const char16_t* valueName, void* buffer, int size, std::uint32_t& read) {
    UTL_LOG_IN();
    read = 0;
    if (!fnDevIoCtrl) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid printer handle.", LogPrefix());
        return 110;
    }
    const bool asb = valueName && std::u16string_view(valueName) == kAsbRead;
    bool locked = false;
    if (!asb) {
        if (const int r = preamble(true, true))
            return r;
        if (const int r = LockPrinter()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed SDK.[api:LockPrinter(), err:%d]", LogPrefix(), r);
            return r;
        }
        locked = true;
    }
    UTL_LOG(LOG_INFO, u"[%s] Call SDK.[api:fnDevIoCtrl(id:%d, cmd:%s, read size:%d, time:%lu)]", LogPrefix(),
            io_, valueName ? valueName : u"NULL", size, kReadTimeout);
    std::uint32_t written = 0;
    const DWORD e = fnDevIoCtrl(io_, valueName, nullptr, 0, &written, buffer,
                                static_cast<std::uint32_t>(size), &read, kReadTimeout);
    if (locked)
        UnlockPrinter();
    if (e != 0)
        UTL_LOG(LOG_ERROR,
                u"[%s] Failed SDK.[api:fnDevIoCtrl(id:%d, cmd:%s, read size:%lu/%d, time:%lu), err:%lu]",
                LogPrefix(), io_, valueName ? valueName : u"NULL", read, size, kReadTimeout, e);
    else
        UTL_LOG(LOG_DEBUG, u"[%s] Successful reading.[cmd:%s, size:%lu]", LogPrefix(),
                valueName ? valueName : u"NULL", read);
    return static_cast<int>(ConvertWin32ErrorToMyError(e));
}

int CDevInterface::ReadRespCmd(KbxVqSdkSelector selector, const void* command,
                               std::uint32_t /*commandLength*/, void* buffer, std::uint32_t /*size*/,
                               std::uint32_t& read) {
    UTL_LOG_IN();
    read = 0;
    if (!fnGetCmdRespEx)
        return 110;
    if (const int r = preamble(true, true))
        return r;
    if (const int r = LockPrinter()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed SDK.[api:LockPrinter(), err:%d]", LogPrefix(), r);
        return r;
    }
    // The callers always send five command bytes into a 4096-byte buffer.
    constexpr std::uint32_t kCommand = 5, kBuffer = 4096;
    DWORD e = fnGetCmdRespEx(io_, &selector, command, kCommand, buffer, kBuffer, &read, kReadTimeout);
    if (e != 0) {
        UTL_LOG(LOG_WARNING,
                u"[%s] Failed SDK.[api:fnGetCmdRespEx(id:%d, mask:0x%02x, bit:0x%02x, cmd size:%d, read "
                u"size:%d/%d, "
                u"time:3000), err:%d]",
                LogPrefix(), io_, selector.dat, selector.mask, kCommand, read, kBuffer, e);
        cancelAndReset(kReadTimeout);
        read = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        e = fnGetCmdRespEx(io_, &selector, command, kCommand, buffer, kBuffer, &read, kReadTimeout);
        if (e != 0)
            UTL_LOG(LOG_ERROR, u"[%s] Failed SDK.[api:fnGetCmdRespEx(id:%d), err:%d]", LogPrefix(), io_, e);
    }
    UnlockPrinter();
    return static_cast<int>(ConvertWin32ErrorToMyError(e));
}

int CDevInterface::readMemory(const char16_t* valueName, std::int32_t& value) {
    value = 0;
    if (const int r = preamble(true, true))
        return r;
    std::uint8_t bytes[4] = {};
    std::uint32_t read = 0;
    const int r = ReadCmd(valueName, bytes, 4, read);
    for (std::uint32_t i = 0; r == 0 && i < read && i < 4; ++i)
        value |= static_cast<std::int32_t>(std::uint32_t{bytes[i]} << (8 * i));
    return r;
}

int CDevInterface::Get_RemainUserMem(std::int32_t& value) {
    UTL_LOG_IN();
    return readMemory(u"REMAIN_USER_MEMORY_CAP", value);
}

int CDevInterface::Get_RemainUserMem_Def(std::int32_t& value) {
    UTL_LOG_IN();
    const int r = readMemory(u"REMAIN_USER_MEMORY_CAP_DEFRAG", value);
    UTL_LOG(LOG_DEBUG, u"[%s] Get users memory size after defrag.[memory:%lu]", LogPrefix(),
            static_cast<std::uint32_t>(value));
    return r;
}

int CDevInterface::GetPrinterAutoStatus(std::uint32_t& status) {
    UTL_LOG_IN();
    if (statusLength_ == 0)
        statusLength_ = 4;
    std::uint8_t bytes[4] = {};
    std::uint32_t read = 0;
    const int r = ReadCmd(kAsbRead, bytes, statusLength_, read);
    if (r == 0)
        for (std::uint32_t i = 0; i < read && i < 4; ++i)
            status |= std::uint32_t{bytes[i]} << (8 * i);
    if (profile)
        profile->Update_StatusInfo(r == 0 ? status : 0);
    return r;
}

int CDevInterface::Get_RawDataProgress(std::int32_t& percent) {
    UTL_LOG_IN();
    if (const int r = preamble(true, false))
        return r;
    std::uint8_t b = 0;
    std::uint32_t read = 0;
    const int r = ReadCmd(u"GET_RAW_DATA_RESP", &b, 1, read);
    if (r != 0 || read == 0)
        return r;
    percent = percentOfProgressByte(b);
    return 0;
}

int CDevInterface::IsExistJobs() {
    if (!printer || !printer->isOpen())
        return 0;
    std::vector<platform::JobInfo> jobs;
    return platform::enumJobs(*printer, jobs) == ERROR_SUCCESS && !jobs.empty() ? 1 : 0;
}

int CDevInterface::Is_DeviceConnect() {
    UTL_LOG_IN();
    if (mode == 1)
        return 1;
    if (const int r = runBeforeOutput())
        return r;
    if (sdk_) {
        std::uint32_t status = 0;
        if (GetPrinterAutoStatus(status) == 0 && status != 0) {
            if (connection_.exchange(1) != 1)
                UTL_LOG(LOG_DEBUG, u"[%s] Detected online.", LogPrefix());
            return 1;
        }
    } else {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid printer handle.", LogPrefix());
        UTL_ASSERT(ERROR_INVALID_HANDLE);
    }
    if (connection_.exchange(0) != 0)
        UTL_LOG(LOG_WARNING, u"[%s] Detected offline.", LogPrefix());
    return 0;
}

int CDevInterface::IsEnablePrintState() {
    UTL_LOG_IN();
    if (mode == 1)
        return 0;
    if (IsExistJobs()) {
        UTL_LOG(LOG_WARNING, u"[%s] Outputting print job.", LogPrefix());
        return 117;
    }
    if (!sdk_) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid printer handle.", LogPrefix());
        UTL_ASSERT(ERROR_INVALID_HANDLE);
        return 110;
    }
    std::uint32_t status = 0;
    if (const int r = GetPrinterAutoStatus(status)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed to get printer status.[err:%d]", LogPrefix(), r);
        return r;
    }
    if (status == 0) {
        UTL_LOG(LOG_WARNING, u"[%s] Detected offline.", LogPrefix());
        return 111;
    }
    if (errorMask_ == 0) {
        if (!profile || profile->groups().empty()) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
            UTL_ASSERT(ERROR_INVALID_DATA);
            return 101;
        }
        for (const ProfileItem& item : profile->groups().front().items)
            if (item.blocksPrinting)
                errorMask_ |= item.mask;
    }
    if ((status & errorMask_) == 0)
        return 0;
    for (const ProfileItem& item : profile->groups().front().items)
        if (item.blocksPrinting && (status & item.mask))
            UTL_LOG(LOG_WARNING, u"[%s] Invalid status. [%s: %s]", LogPrefix(), item.labelEn.c_str(),
                    item.textSet.c_str());
    return 111;
}
