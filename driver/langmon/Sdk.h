#pragma once
// The SDK route of one job: the SDK client library loaded from the driver folder and bound by ordinal, and
// the connection to the printer through the SDK service, opened and locked for the job. Writes and control
// requests take separate locks, so that a cancel from the job's watch thread can end a write that is still
// waiting for the service; opening and closing take both.

#include "sdk/client/KbxVqSdk.h"

#include "platform/module/Module.h"
#include "platform/win32/Win32Types.h"

#include <condition_variable>
#include <mutex>

class CSdk {
public:
    // The locks SetSync and ClrSync take and give back.
    enum SyncKind : int { kSyncBoth = 0, kSyncSend = 1, kSyncControl = 2 };

    CSdk() = default;
    ~CSdk();
    CSdk(const CSdk&) = delete;
    CSdk& operator=(const CSdk&) = delete;

    BOOL LoadDll();
    void UnloadDll();
    BOOL OpenAndLock(const char16_t* printerName);
    BOOL Send(const BYTE* data, DWORD length, DWORD* written);
    BOOL Cancel();
    BOOL Reset();
    BOOL UnlockAndClose();

    void SetSync(int kind);
    void ClrSync(int kind);

    DWORD session() const { return session_; }
    bool loaded() const { return module_.isLoaded(); }

private:
    BOOL control(const char16_t* valueName, DWORD timeoutMs, const char16_t* failure);

    DWORD session_ = 0;
    platform::Module module_;
    KbxVqSdkOpenFn Open_ = nullptr;
    KbxVqSdkCloseFn Close_ = nullptr;
    KbxVqSdkDevIoCtrlFn DevIoCtrl_ = nullptr;

    std::mutex syncLock_;
    std::condition_variable syncChanged_;
    bool sendHeld_ = false;
    bool controlHeld_ = false;
};
