#pragma once
// CCom, the port class of a physical serial port: the line set up from the settings text the spooler keeps
// for the port (and watched while the port is open), writes that never queue more than 1024 bytes at the
// driver, online while DSR is on (always with XON/XOFF), a reset as a short break, and the synchronisation of
// the line settings with the printer.

#include "Common.h"

#include "sdk/service/RepeatLine.h"

#include "platform/registry/Registry.h"
#include "platform/serial/SerialLine.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How often the settings monitor looks at the settings text (milliseconds); tests shorten it.
void SetComConfigInterval(DWORD ms);

class CCom : public CCommon {
public:
    static constexpr DWORD kQueueRoom = 1024;
    static constexpr const char16_t* kDefaultConfig = u"115200,n,8,1,p";
    static constexpr const char16_t* kPortsKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";

    CCom(std::u16string portName, DWORD mode);
    ~CCom() override;

    BOOL Close() override { return CloseBody(FALSE, FALSE); }
    BOOL Write() override;
    BOOL Init() override { return TRUE; }
    BOOL Disconnect() override { return Close(); }
    BOOL Open() override { return OpenBody(FALSE); }
    BOOL Read(BYTE* buffer, DWORD size, DWORD* read) override;
    BOOL Reset() override;
    BOOL Cancel() override;
    DWORD SyncConfig(DWORD flag, const char16_t* configuration) override;
    BOOL IsKeepOpen() override { return TRUE; }
    BOOL IsCloseWhenLocked() override { return FALSE; }
    DWORD GetCloseDelay() override { return 1000; }
    BOOL PwrMng(BOOL sleep) override;

    // The settings text as it is applied: normalised by its last character (a missing handshake letter
    // becomes the hardware handshake, unusable text the default). xonXoff tells whether it ends in ",x".
    // refused, when given, gets each text that could not be taken as it was (a blank cut off its end, or a
    // text replaced by the default), to be logged.
    static std::u16string NormaliseConfig(std::u16string text, bool& xonXoff,
                                          std::vector<std::u16string>* refused = nullptr);
    // The flow-control bits the port uses for settings built from a text, in synchronised mode or not.
    static platform::CommState AdjustFlowControl(platform::CommState dcb, bool syncMode);

    bool deviceOpen();
    std::u16string appliedConfig();
    DWORD bSyncMode = 0;

private:
    BOOL OpenBody(BOOL fromWake);
    BOOL CloseBody(BOOL keepPath, BOOL sleeping);
    BOOL GetLegacyDevicePath();
    void DeleteLegacyDevicePath();
    BOOL ChkComConfig();
    BOOL SetComConfig();
    BOOL IsConnectInternal();
    BOOL WaitNoAccess();
    void MonAndSetComConfig();
    bool Stopping();

    std::recursive_mutex csDevice;
    platform::SerialLine hDevice;
    std::thread hConfigThread;
    std::mutex configLock_;
    bool hConfigStop = false;
    std::atomic<bool> hConnected{false};
    std::timed_mutex hComReadLock;
    std::atomic<bool> writing_{false};
    std::u16string pszPortNameRemColon;
    std::u16string szPortNameColon;
    std::string szDevicePath;
    platform::RegistryKey hPortsKey;
    std::u16string szComConfig;
    DWORD bAppliedSyncMode = 0;
    DWORD bOpenBeforeSleep = 0;
    DWORD dwLastModemStatus = 0xFFFFFFFF;
    // Lines that come back every poll while the state holds: written twice, then kept to the trace ring.
    RepeatLine onlineLine_{LOG_MODULE_SDK_PMN}; // the online test without a device
    RepeatLine readLine_{LOG_MODULE_SDK_PMN};   // a read that finds no printer
    DWORD configInterval_;
};
