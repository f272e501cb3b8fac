#include "Sdk.h"

#define KBX_LOG_SOURCE ".\\Sdk.cpp"
#include "CommLib/LogCall.h"
#include "CommLib/System/SysInfo.h"

#include <cstdint>

namespace {

constexpr char16_t kSdkModule[] = u"KbxVqSdk.dll";

constexpr DWORD kLockTimeoutMs = 3000;
constexpr DWORD kWriteTimeoutMs = 600000;
constexpr DWORD kResetTimeoutMs = 5000;

unsigned low32(const void* p) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu);
}

// Holds a kind of lock for one scope.
class Sync {
public:
    Sync(CSdk& sdk, int kind) : sdk_(sdk), kind_(kind) { sdk_.SetSync(kind_); }
    ~Sync() { sdk_.ClrSync(kind_); }
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;

private:
    CSdk& sdk_;
    int kind_;
};

} // namespace

CSdk::~CSdk() {
    // A connection still open when the job entry goes must not outlive the library that holds it.
    if (session_ && Close_)
        Close_(session_);
    session_ = 0;
}

void CSdk::SetSync(int kind) {
    std::unique_lock lock(syncLock_);
    const bool send = kind == kSyncBoth || kind == kSyncSend;
    const bool control = kind == kSyncBoth || kind == kSyncControl;
    syncChanged_.wait(lock, [&] { return (!send || !sendHeld_) && (!control || !controlHeld_); });
    sendHeld_ = sendHeld_ || send;
    controlHeld_ = controlHeld_ || control;
}

void CSdk::ClrSync(int kind) {
    {
        std::lock_guard lock(syncLock_);
        if (kind == kSyncBoth || kind == kSyncSend)
            sendHeld_ = false;
        if (kind == kSyncBoth || kind == kSyncControl)
            controlHeld_ = false;
    }
    syncChanged_.notify_all();
}

BOOL CSdk::LoadDll() {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    Sync both(*this, kSyncBoth);
    if (module_.isLoaded()) {
        KBX_CLOG(LOG_WARNING, u"Multiple dll calls");
        return FALSE;
    }
    const DriverModuleFile file = FindDriverModule(kSdkModule);
    if (!file.folderKnown) {
        KBX_CLOG(LOG_ERROR, u"pDrvPath = null");
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!file.exists) {
        KBX_CLOG(LOG_ERROR, u"sdk.dll is not exist [%s]", file.path.c_str());
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    platform::Module module = LoadDriverModule(kSdkModule);
    if (!module.isLoaded()) {
        KBX_CLOG(LOG_ERROR, u"LoadLibrary [dllname:%s]", kSdkModule);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    const auto open = module.function<KbxVqSdkOpenFn>(KBXVQSDK_ORDINAL_OPEN);
    const auto close = module.function<KbxVqSdkCloseFn>(KBXVQSDK_ORDINAL_CLOSE);
    const auto devIoCtrl = module.function<KbxVqSdkDevIoCtrlFn>(KBXVQSDK_ORDINAL_DEVIOCTRL);
    if (!open || !close || !devIoCtrl) {
        KBX_CLOG(LOG_ERROR, u"Invalid function [pOpenW:0x%08x, pClose:0x%08x, pDevIoCtrl:0x%08x]",
                 low32(reinterpret_cast<const void*>(open)), low32(reinterpret_cast<const void*>(close)),
                 low32(reinterpret_cast<const void*>(devIoCtrl)));
        module.unload();
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    module_ = std::move(module);
    Open_ = open;
    Close_ = close;
    DevIoCtrl_ = devIoCtrl;
    return TRUE;
}

void CSdk::UnloadDll() {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    Sync both(*this, kSyncBoth);
    if (session_ && Close_) {
        // Left open by a failed lock or unlock: the library must not go with the connection still in it.
        Close_(session_);
        session_ = 0;
    }
    Open_ = nullptr;
    Close_ = nullptr;
    DevIoCtrl_ = nullptr;
    module_.unload();
}

BOOL CSdk::OpenAndLock(const char16_t* printerName) {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    Sync both(*this, kSyncBoth);
    if (!Open_ || !DevIoCtrl_ || !printerName) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (session_) {
        KBX_CLOG(LOG_WARNING, u"dwSessionId!=0 [%d]", static_cast<int>(session_));
        Close_(session_);
        session_ = 0;
    }
    std::uint32_t handle = 0;
    if (const DWORD e = Open_(printerName, &handle); e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"SDK OPEN [e:%d]", static_cast<int>(e));
        SetLastError(e);
        return FALSE;
    }
    session_ = handle;
    if (const DWORD e =
            DevIoCtrl_(session_, u"SDK_SET_LOCK", nullptr, 0, nullptr, nullptr, 0, nullptr, kLockTimeoutMs);
        e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"SDK_SET_LOCK [e:%d]", static_cast<int>(e));
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    return TRUE;
}

BOOL CSdk::Send(const BYTE* data, DWORD length, DWORD* written) {
    KBX_CLOG(LOG_TRACE, u"cbBuf:%d", static_cast<int>(length));
    Sync send(*this, kSyncSend);
    if (written)
        *written = 0;
    if (!DevIoCtrl_ || !session_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::uint32_t sent = 0;
    if (const DWORD e =
            DevIoCtrl_(session_, nullptr, data, length, &sent, nullptr, 0, nullptr, kWriteTimeoutMs);
        e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"SDK DIRECTIO [e:%d]", static_cast<int>(e));
        SetLastError(e);
        return FALSE;
    }
    if (written)
        *written = sent;
    KBX_CLOG(LOG_INFO, u"*pdwWritten:%d", static_cast<int>(sent));
    return TRUE;
}

BOOL CSdk::control(const char16_t* valueName, DWORD timeoutMs, const char16_t* failure) {
    if (!DevIoCtrl_ || !session_) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (const DWORD e = DevIoCtrl_(session_, valueName, nullptr, 0, nullptr, nullptr, 0, nullptr, timeoutMs);
        e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, failure, static_cast<int>(e));
        SetLastError(e);
        return FALSE;
    }
    return TRUE;
}

BOOL CSdk::Cancel() {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    Sync control(*this, kSyncControl);
    return this->control(u"SDK_CANCEL_IO_EX", 0, u"SDK_CANCEL_IO_EX [e:%d]");
}

BOOL CSdk::Reset() {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    Sync control(*this, kSyncControl);
    return this->control(u"SDK_SET_RESET", kResetTimeoutMs, u"SDK_SET_RESET [e:%d]");
}

BOOL CSdk::UnlockAndClose() {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    Sync both(*this, kSyncBoth);
    if (!session_) {
        KBX_CLOG(LOG_WARNING, u"dwSessionId=0");
        return TRUE;
    }
    if (!control(u"SDK_CLR_LOCK", 0, u"SDK_CLR_LOCK [e:%d]"))
        return FALSE;
    if (const DWORD e = Close_(session_); e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"SDK CLOSE [e:%d]", static_cast<int>(e));
        SetLastError(e);
        return FALSE;
    }
    session_ = 0;
    return TRUE;
}
