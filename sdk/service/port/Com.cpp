#include "Com.h"
#include "SerialSend.h"

#include "ComPort.h"
#include "Globals.h"

#define KBX_LOG_SOURCE ".\\Com"
#include "sdk/service/SrvLog.h"

#include "CommLib/WideFormat.h"
#include "platform/codepage/CodePage.h"

#include <chrono>

using namespace std::chrono_literals;
using platform::CommState;

namespace {

std::atomic<DWORD> configInterval{10000};

constexpr platform::CommTimeouts kTimeouts{30, 0, 100, 0, 0xFFFFFFFFu};

} // namespace

void SetComConfigInterval(DWORD ms) {
    configInterval = ms;
}

CCom::CCom(std::u16string portName, DWORD mode)
    : CCommon(std::move(portName), mode), configInterval_(configInterval.load()) {
    dwMonitorInterval = 100;
    pszPortNameRemColon = szPortName;
    if (!pszPortNameRemColon.empty() && pszPortNameRemColon.back() == u':')
        pszPortNameRemColon.pop_back();
    szPortNameColon = pszPortNameRemColon + u':';
    if (pszPortNameRemColon.empty()) {
        dwInitError = ERROR_OUTOFMEMORY;
        return;
    }
    const DWORD e = platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kPortsKey, hPortsKey);
    dwInitError = PMConvertErrorCode(e);
    if (e != ERROR_SUCCESS)
        KBX_PLOG(LOG_ERROR, u"[%s] RegOpenKeyEx(STR_REG_COM_CONFIG_STATE) [err:%d]", szPortName.c_str(),
                 int(e));
}

CCom::~CCom() {
    StopThreads();
    CloseBody(FALSE, FALSE);
}

bool CCom::Stopping() {
    return TermRequested();
}

bool CCom::deviceOpen() {
    std::lock_guard lock(csDevice);
    return hDevice.isOpen();
}

std::u16string CCom::appliedConfig() {
    std::lock_guard lock(configLock_);
    return szComConfig;
}

// --- device path -----------------------------------------------------------------------------------------

BOOL CCom::GetLegacyDevicePath() {
    // No spooler claims the device here: the port's device is opened directly.
    if (!szDevicePath.empty())
        return TRUE;
    szDevicePath = platform::comDevicePath(pszPortNameRemColon);
    if (szDevicePath.empty()) {
        KBX_PLOG(LOG_ERROR, u"[%s] Unable to find device name 4. [name:%s]", szPortName.c_str(),
                 pszPortNameRemColon.c_str());
        SetLastPortError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

void CCom::DeleteLegacyDevicePath() {
    if (szDevicePath.empty())
        return;
    KBX_PLOG(LOG_VERBOSE, u"[%s] Free device name. [%s]", szPortName.c_str(),
             platform::utf8ToUtf16(szDevicePath).c_str());
    szDevicePath.clear();
}

// --- open and close --------------------------------------------------------------------------------------

BOOL CCom::OpenBody(BOOL fromWake) {
    if (!fromWake) {
        TakeGates(bit(kOpenLock), INFINITE);
    } else if (!bOpenBeforeSleep) {
        GiveGate(kOpenLock);
        return FALSE;
    }
    auto giveBack = [&](BOOL r) {
        GiveGate(kOpenLock);
        return r;
    };
    {
        std::lock_guard lock(csDevice);
        if (hDevice.isOpen()) {
            IsConnectInternal();
            return giveBack(TRUE);
        }
    }
    if (!GetLegacyDevicePath())
        return giveBack(FALSE);
    KBX_PLOG(LOG_DEBUG, u"[%s] Call CreateFile.", szPortName.c_str());
    {
        std::lock_guard lock(csDevice);
        if (const DWORD e = hDevice.open(szDevicePath); e != ERROR_SUCCESS) {
            if (!(Status() & PORT_STATUS_OFFLINE))
                KBX_PLOG(LOG_ERROR, u"[%s] CreateFile [path:%s] [err:%d]", szPortName.c_str(),
                         platform::utf8ToUtf16(szDevicePath).c_str(), int(e));
            SetStatusBits(PORT_STATUS_OFFLINE, true);
            SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
            DeleteLegacyDevicePath();
            return giveBack(FALSE);
        }
        if (const DWORD e = hDevice.setTimeouts(kTimeouts); e != ERROR_SUCCESS) {
            KBX_PLOG(LOG_ERROR, u"[%s] SetCommTimeouts [hFile:0x%08x, timeout:%d]", szPortName.c_str(),
                     unsigned(hDevice.fd()), int(kTimeouts.ReadTotalTimeoutConstant));
            hDevice.close();
            SetLastPortError(e);
            DeleteLegacyDevicePath();
            return giveBack(FALSE);
        }
    }
    ChkComConfig();
    SetComConfig();
    IsConnectInternal();
    if (!hConfigThread.joinable()) {
        try {
            {
                std::lock_guard lock(configLock_);
                hConfigStop = false;
            }
            hConfigThread = std::thread(&CCom::MonAndSetComConfig, this);
        } catch (const std::system_error&) {
            KBX_PLOG(LOG_ERROR, u"[%s] CreateThread ThreadSetComConfig [err:%d]", szPortName.c_str(),
                     int(ERROR_OUTOFMEMORY));
            SetLastPortError(ERROR_OUTOFMEMORY);
            std::lock_guard lock(csDevice);
            hDevice.close();
            DeleteLegacyDevicePath();
            return giveBack(FALSE);
        }
    }
    hConnected = true;
    return giveBack(TRUE);
}

BOOL CCom::CloseBody(BOOL keepPath, BOOL sleeping) {
    const DWORD remembered = GetLastPortError();
    TakeGates(bit(kOpenLock), INFINITE);
    bool wasOpen = false;
    {
        // A write thread still running (its caller ran out of time) ends before the line goes.
        if (writing_) {
            {
                std::lock_guard lock(csObject);
                bCancelWrite = 1;
            }
            while (writing_)
                std::this_thread::sleep_for(1ms);
        }
        // A read runs on the line without csDevice: the line goes only between reads.
        std::lock_guard readLock(hComReadLock);
        std::lock_guard lock(csDevice);
        wasOpen = hDevice.isOpen();
        if (sleeping)
            bOpenBeforeSleep = wasOpen ? 1 : 0;
        if (wasOpen) {
            hConnected = false;
            hDevice.close();
            KBX_PLOG(LOG_DEBUG, u"[%s] Close CloseHandle()", szPortName.c_str());
        }
    }
    if (wasOpen) {
        {
            std::lock_guard lock(configLock_);
            hConfigStop = true;
            szComConfig.clear();
        }
    }
    // The monitor may have ended on its own (it could not get the device); it is joined in any case.
    if (hConfigThread.joinable() && std::this_thread::get_id() != hConfigThread.get_id())
        hConfigThread.join();
    {
        std::lock_guard lock(configLock_);
        hConfigStop = false;
    }
    if (!keepPath)
        DeleteLegacyDevicePath();
    if (!sleeping)
        GiveGate(kOpenLock);
    SetLastPortError(remembered);
    return TRUE;
}

BOOL CCom::PwrMng(BOOL sleep) {
    return sleep ? CloseBody(FALSE, TRUE) : OpenBody(TRUE);
}

// --- settings --------------------------------------------------------------------------------------------

BOOL CCom::ChkComConfig() {
    std::u16string text;
    DWORD e = hPortsKey.isOpen() ? hPortsKey.queryString(szPortNameColon, text) : ERROR_FILE_NOT_FOUND;
    if (e != ERROR_SUCCESS && hPortsKey.isOpen()) {
        const DWORD second = hPortsKey.queryString(pszPortNameRemColon, text);
        if (second != ERROR_SUCCESS) {
            if (e != ERROR_FILE_NOT_FOUND) {
                SetLastPortError(e);
                KBX_PLOG(LOG_ERROR, u"[%s] RegQueryValueEx", szPortName.c_str());
            }
            return FALSE;
        }
    } else if (e != ERROR_SUCCESS) {
        return FALSE;
    }
    if (text.size() > 31)
        text.resize(31);
    std::lock_guard lock(configLock_);
    if (text == szComConfig && bAppliedSyncMode == bSyncMode)
        return FALSE;
    szComConfig = text;
    bAppliedSyncMode = bSyncMode;
    return TRUE;
}

std::u16string CCom::NormaliseConfig(std::u16string text, bool& xonXoff,
                                     std::vector<std::u16string>* refused) {
    auto refuse = [&] {
        if (refused)
            refused->push_back(text);
    };
    for (;;) {
        xonXoff = false;
        if (text.empty()) {
            refuse();
            return kDefaultConfig;
        }
        const char16_t last = text.back();
        if (last == u'p')
            return text;
        if (last == u'x') {
            xonXoff = true;
            return text;
        }
        if (last == u',')
            return text + u"p";
        if (last == u'1' || last == u'2' || last == u'5')
            return text + u",p";
        if (last == u' ') {
            if (text.size() >= 2 && text[text.size() - 2] == u',') {
                text.back() = u'p';
                return text;
            }
            refuse();
            text.pop_back();
            continue;
        }
        refuse();
        return kDefaultConfig;
    }
}

CommState CCom::AdjustFlowControl(CommState d, bool syncMode) {
    const bool xonMode = d.fOutX && !d.fOutxCtsFlow;
    if (syncMode) {
        d.fOutxCtsFlow = d.fOutxDsrFlow = d.fOutX = d.fInX = false;
        d.fDtrControl = platform::DTR_CONTROL_ENABLE;
        d.fRtsControl = platform::RTS_CONTROL_HANDSHAKE;
        if (xonMode)
            d.fOutX = true;
        return d;
    }
    d.fOutxDsrFlow = false;
    d.fDtrControl = platform::DTR_CONTROL_ENABLE;
    if (xonMode) {
        d.fOutxCtsFlow = false;
        d.fOutX = true;
        if (!d.fInX || d.fRtsControl != platform::RTS_CONTROL_ENABLE) {
            d.fInX = false;
            d.fRtsControl = platform::RTS_CONTROL_ENABLE;
        }
        return d;
    }
    d.fOutxCtsFlow = true;
    d.fOutX = d.fInX = false;
    d.fRtsControl = platform::RTS_CONTROL_HANDSHAKE;
    return d;
}

BOOL CCom::SetComConfig() {
    std::u16string working = appliedConfig();
    if (working.size() > 31)
        working.resize(31);
    bool xon = false;
    std::vector<std::u16string> refused;
    const std::u16string normalised = NormaliseConfig(working, xon, &refused);
    for (const std::u16string& text : refused)
        KBX_PLOG(LOG_ERROR, u"[%s] [dcb:%s]", szPortName.c_str(), text.c_str());
    SetStatusBits(PORT_STATUS_XON_XOFF, xon);
    std::lock_guard lock(csDevice);
    CommState current;
    if (hDevice.getState(current) != ERROR_SUCCESS)
        return FALSE;
    auto built = platform::BuildCommState(normalised, current);
    if (!built)
        return FALSE;
    const CommState dcb = AdjustFlowControl(*built, bSyncMode != 0);
    if (const DWORD e = hDevice.setState(dcb); e != ERROR_SUCCESS) {
        KBX_PLOG(LOG_ERROR, u"[%s] SetCommState [err:%d, dcb:%s]", szPortName.c_str(), int(e),
                 normalised.c_str());
        return FALSE;
    }
    KBX_PLOG(LOG_DEBUG, u"[%s] SetCommState [dcb:%s]", szPortName.c_str(), normalised.c_str());
    return TRUE;
}

BOOL CCom::WaitNoAccess() {
    for (;;) {
        {
            std::lock_guard lock(configLock_);
            if (hConfigStop || Stopping())
                return FALSE;
        }
        if (TakeGates(bit(kOpLock), 500) != ERROR_SUCCESS)
            continue;
        if (!writing_ && hComReadLock.try_lock_for(500ms)) {
            if (!writing_)
                return TRUE;
            hComReadLock.unlock();
        }
        GiveGate(kOpLock);
        std::this_thread::sleep_for(10ms);
    }
}

void CCom::MonAndSetComConfig() {
    auto stopped = [&] {
        std::lock_guard lock(configLock_);
        return hConfigStop || Stopping();
    };
    while (!stopped()) {
        if (hConnected && ChkComConfig()) {
            if (!WaitNoAccess())
                return;
            SetComConfig();
            GiveGate(kOpLock);
            hComReadLock.unlock();
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(configInterval_);
        while (!stopped() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
    }
}

// --- line state ------------------------------------------------------------------------------------------

BOOL CCom::IsConnectInternal() {
    std::lock_guard lock(csDevice);
    if (!hDevice.isOpen()) {
        std::u16string line;
        FormatWide(line, u"[%s] hDevice is NULL.", szPortName.c_str());
        onlineLine_.log(LOG_DEBUG, __func__, KBX_LOG_SOURCE, __LINE__, line);
    } else {
        onlineLine_.clear();
        if (Status() & PORT_STATUS_XON_XOFF) {
            if (Status() & PORT_STATUS_OFFLINE)
                KBX_PLOG(LOG_DEBUG, u"[%s] [ONLINE(Soft Flow)]", szPortName.c_str());
            SetStatusBits(PORT_STATUS_OFFLINE, false);
            return TRUE;
        }
        DWORD modem = 0;
        if (const DWORD e = hDevice.getModemStatus(modem); e != ERROR_SUCCESS) {
            KBX_PLOG(LOG_ERROR, u"[%s] GetCommModemStatus [err:%d]", szPortName.c_str(), int(e));
        } else if (modem & platform::MS_DSR_ON) {
            dwLastModemStatus = modem;
            SetStatusBits(PORT_STATUS_OFFLINE, false);
            return TRUE;
        } else if (modem != dwLastModemStatus) {
            KBX_PLOG(LOG_DEBUG, u"[%s] CommModemStatus = 0x%02x", szPortName.c_str(), unsigned(modem));
            dwLastModemStatus = modem;
        }
    }
    SetStatusBits(PORT_STATUS_OFFLINE, true);
    SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
    return FALSE;
}

// --- write, read, reset ----------------------------------------------------------------------------------

BOOL CCom::Write() {
    writing_ = true;
    struct Done {
        CCom* c;
        ~Done() {
            c->writing_ = false;
            KBX_PLOG(LOG_DEBUG, u"[%s] Write thread exit.", c->szPortName.c_str());
        }
    } done{this};
    static const SerialSendTexts texts{LOG_WARNING,
                                       u"[%s] Cancelled.",
                                       u"[%s] Time out.",
                                       u"[%s] Buffer overrun [size:%d<%d]",
                                       u"[%s] Cancel or time out.",
                                       u"[%s] Call WriteFile [size:%d]",
                                       u"[%s] Cancel",
                                       u"[%s] CTS pin is mark state.",
                                       u"[%s] Buffer full.",
                                       true};
    const SerialSendLink link{*this,
                              csDevice,
                              hDevice,
                              kQueueRoom,
                              [this] {
                                  if (!hDevice.isOpen()) {
                                      // Nothing was sent: the caller hears that the printer is not there.
                                      KBX_PLOG(LOG_WARNING, u"[%s] hDevice is null.", szPortName.c_str());
                                      return false;
                                  }
                                  if (IsConnectInternal())
                                      return true;
                                  KBX_PLOG(LOG_WARNING, u"[%s] Offline.", szPortName.c_str());
                                  return false;
                              },
                              [this] {
                                  std::lock_guard lock(csObject);
                                  return bCancelWrite != 0 || Stopping() || CancelRequested();
                              },
                              [this] { Cancel(); }};
    return SerialSendJob(link, texts);
}

BOOL CCom::Read(BYTE* buffer, DWORD size, DWORD* read) {
    if (read)
        *read = 0;
    while (!hComReadLock.try_lock_for(50ms)) {
        if (Stopping()) {
            SetLastPortError(ERROR_CANCELLED);
            KBX_PLOG(LOG_WARNING, u"[%s] Cancelled.", szPortName.c_str());
            return FALSE;
        }
    }
    struct Unlock {
        std::timed_mutex& m;
        ~Unlock() { m.unlock(); }
    } unlock{hComReadLock};
    BOOL ok = FALSE;
    DWORD got = 0;
    if (IsConnectInternal()) {
        const DWORD e = hDevice.read(buffer, size, got, [&] { return Stopping(); });
        if (e == ERROR_SUCCESS) {
            ok = TRUE;
            if (read) {
                DWORD errors = 0, queued = 0;
                bool hold = false;
                std::lock_guard lock(csDevice);
                if (const DWORD ce = hDevice.clearCommError(errors, queued, hold); ce != ERROR_SUCCESS) {
                    SetLastPortError(PMConvertErrorCode(ce));
                } else if (errors & (platform::CE_OVERRUN | platform::CE_RXPARITY | platform::CE_FRAME |
                                     platform::CE_BREAK)) {
                    KBX_PLOG(LOG_WARNING, u"[%s] ClearCommError [err:%d]", szPortName.c_str(), int(errors));
                    got = 0;
                }
                *read = got;
            }
            readLine_.clear();
        } else {
            SetLastPortError(e == ERROR_OPERATION_ABORTED ? ERROR_CANCELLED : PMConvertErrorCode(e));
            KBX_PLOG(LOG_WARNING, u"[%s] ReadFile [err:%d]", szPortName.c_str(), int(e));
        }
    }
    if (!ok) {
        const DWORD e = GetLastPortError();
        if (e == ERROR_DEVICE_NOT_CONNECTED) {
            std::u16string line;
            FormatWide(line, u"[%s] Not connected.", szPortName.c_str());
            readLine_.log(LOG_DEBUG, __func__, KBX_LOG_SOURCE, __LINE__, line);
        } else if (e == ERROR_TIMEOUT) {
            KBX_PLOG(LOG_DEBUG, u"[%s] Time out.", szPortName.c_str());
        } else {
            KBX_PLOG(LOG_WARNING, u"[%s] Read failed [%d]", szPortName.c_str(), int(e));
            readLine_.clear();
        }
    }
    return ok;
}

BOOL CCom::Reset() {
    std::lock_guard lock(csDevice);
    hDevice.purge(true, false);
    if (!IsConnectInternal())
        return FALSE;
    if (const DWORD e = hDevice.purge(true, false); e != ERROR_SUCCESS) {
        SetLastPortError(PMConvertErrorCode(e));
        KBX_PLOG(LOG_WARNING, u"[%s] DevIo(IOCTL_SERIAL_PURGE)", szPortName.c_str());
        return FALSE;
    }
    if (const DWORD e = hDevice.setBreak(true); e != ERROR_SUCCESS) {
        SetLastPortError(PMConvertErrorCode(e));
        KBX_PLOG(LOG_WARNING, u"[%s] DevIo(IOCTL_SERIAL_SET_BREAK_ON)", szPortName.c_str());
        return FALSE;
    }
    std::this_thread::sleep_for(30ms);
    if (const DWORD e = hDevice.setBreak(false); e != ERROR_SUCCESS) {
        SetLastPortError(PMConvertErrorCode(e));
        KBX_PLOG(LOG_WARNING, u"[%s] DevIo(IOCTL_SERIAL_SET_BREAK_OFF)", szPortName.c_str());
        return FALSE;
    }
    hDevice.setXon();
    KBX_PLOG(LOG_DEBUG, u"[%s] DevIo(IOCTL_SERIAL_SET_BREAK_OFF)", szPortName.c_str());
    return TRUE;
}

BOOL CCom::Cancel() {
    std::lock_guard lock(csDevice);
    if (!hDevice.isOpen())
        return TRUE;
    // Pending transfers test the cancel flags themselves; what is queued for output goes.
    if (const DWORD e = hDevice.purge(true, false); e != ERROR_SUCCESS) {
        SetLastPortError(PMConvertErrorCode(e));
        return FALSE;
    }
    return TRUE;
}

DWORD CCom::SyncConfig(DWORD flag, const char16_t* configuration) {
    if (flag == 0) {
        bSyncMode = 0;
        return ERROR_SUCCESS;
    }
    CloseBody(TRUE, FALSE);
    GetLegacyDevicePath();
    const DWORD r = SyncComConfig(pszPortNameRemColon, szDevicePath, configuration ? configuration : u"");
    bSyncMode = 1;
    Open();
    return r;
}
