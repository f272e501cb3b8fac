#pragma once
// The utility's one road to the printer: the SDK client library bound by ordinal, an I/O session and a
// session for the status callback, named reads, command responses, the printer lock, the automatic status
// read through the model's status items, writes, the spool buffer and the wait for a flash write to end.
// Results are the utility's codes (0 success).

#include "platform/module/Module.h"
#include "platform/spooler/Spooler.h"

#include "sdk/client/KbxVqSdk.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CMyProfile;

class CDevInterface {
public:
    static constexpr int kSlots = 16;
    static constexpr std::uint32_t kFlashRewriting = 0x10000;
    static constexpr unsigned kReadTimeout = 3000, kWriteTimeout = 5000, kLockTimeout = 5000;

    using BeforeOutputFn = int (*)(void* user);
    // Where a status notification goes: the main window (its thread waits until it is handled).
    using NotifyFn = void (*)(void* window, std::uint32_t status);

    CDevInterface() = default;
    ~CDevInterface();
    CDevInterface(const CDevInterface&) = delete;
    CDevInterface& operator=(const CDevInterface&) = delete;

    // Set by the application core before LoadSdkModule.
    platform::PrinterHandle* printer = nullptr;
    CMyProfile* profile = nullptr;
    int mode = 0;
    BeforeOutputFn beforeOutput = nullptr;
    void* beforeOutputUser = nullptr;
    void SetNotifyWindow(void* window, NotifyFn notify);

    int LoadSdkModule(const std::u16string& printerName);
    void UnLoadSdkModule();
    int SetCallBackStatusFunction();
    int ClrCallBackStatusFunction();
    static int GetStatus_Callback(std::uint32_t slot, std::uint32_t status);

    int LockPrinter();
    int UnlockPrinter();
    int ReadCmd(const char16_t* valueName, void* buffer, int size, std::uint32_t& read);
    int ReadRespCmd(KbxVqSdkSelector selector, const void* command, std::uint32_t commandLength, void* buffer,
                    std::uint32_t size, std::uint32_t& read);
    int Get_RemainUserMem(std::int32_t& value);
    int Get_RemainUserMem_Def(std::int32_t& value);
    int GetPrinterAutoStatus(std::uint32_t& status);
    int Get_RawDataProgress(std::int32_t& percent);
    int IsExistJobs();
    int Is_DeviceConnect();
    int IsEnablePrintState();

    int WriteCmd(const void* data, std::uint32_t length);
    void StartSpool();
    int EndSpool(int code);
    int SpoolCmd(const void* data, std::uint32_t length);
    int SpoolPrintText(const char16_t* text);
    int SpoolRasterImg(std::uint16_t widthBytes, std::uint16_t heightDots, const void* data,
                       std::int32_t size);
    int SpoolFeed(std::int32_t amount);
    int SpoolLineFeed(std::int32_t count);
    int Wait_WritingEnd();
    int thread_WaitFunc();

    int slot() const { return slot_; }
    int connectionState() const { return connection_; }
    int flashWriteState() const { return flash_; }
    bool sdkLoaded() const { return sdk_.isLoaded(); }
    std::uint32_t ioSession() const { return io_; }
    std::uint32_t spoolCapacity() const { return static_cast<std::uint32_t>(spool_.capacity()); }
    std::uint32_t spoolLength() const { return spoolLength_; }
    const std::uint8_t* spoolData() const { return spool_.data(); }

private:
    int preamble(bool queueCheck, bool queueWarning);
    // Up to four bytes of a named value, little-endian.
    int readMemory(const char16_t* valueName, std::int32_t& value);
    int runBeforeOutput();
    void cancelAndReset(unsigned resetTimeout);
    void releaseSlot();

    std::mutex notifyLock_; // held while a status is handed on, so that a window can leave in peace
    void* notifyWindow_ = nullptr;
    NotifyFn notify_ = nullptr;
    int slot_ = -1;
    std::atomic<int> flash_{0};
    std::atomic<int> connection_{255};
    std::recursive_mutex lock_;
    platform::Module sdk_;
    std::uint32_t io_ = 0;
    std::uint32_t callbackSession_ = 0;
    KbxVqSdkOpenFn fnOpen = nullptr;
    KbxVqSdkCloseFn fnClose = nullptr;
    KbxVqSdkDevIoCtrlFn fnDevIoCtrl = nullptr;
    KbxVqSdkGetCmdRespExFn fnGetCmdRespEx = nullptr;
    int spoolMode_ = 0;
    std::vector<std::uint8_t> spool_; // capacity() is the spool capacity
    std::uint32_t spoolLength_ = 0;
    std::uint8_t statusLength_ = 0;
    std::uint32_t errorMask_ = 0;
    int beforeOutputRunning_ = 0;
};
