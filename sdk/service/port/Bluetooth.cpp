#include "Bluetooth.h"
#include "SerialSend.h"

#include "Globals.h"

#define KBX_LOG_SOURCE ".\\Bluetooth"
#include "sdk/service/SrvLog.h"

#include "CommLib/WideFormat.h"
#include "platform/codepage/CodePage.h"

#include <chrono>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr DWORD kMonitorCycle = 3000;
constexpr platform::CommTimeouts kTimeouts{50, 0, 100, 0, 0xFFFFFF9Bu};

} // namespace

CBluetooth::CBluetooth(std::u16string portName, DWORD mode) : CCommon(std::move(portName), mode) {
    dwMonitorInterval = 100;
    szComName = szPortName;
    if (!szComName.empty() && szComName.back() == u':')
        szComName.pop_back();
    if (szComName.empty()) {
        dwInitError = ERROR_OUTOFMEMORY;
        return;
    }
    try {
        monitorRunning_ = true;
        hMonitorThread = std::thread(&CBluetooth::MonitorKeepOpened, this);
    } catch (const std::system_error&) {
        monitorRunning_ = false;
        dwInitError = ERROR_OUTOFMEMORY;
    }
}

CBluetooth::~CBluetooth() {
    StopThreads();
    WakeMonitor();
    if (hMonitorThread.joinable())
        hMonitorThread.join();
    Close();
    KBX_PLOG(LOG_DEBUG, u"[%s] Term()", szPortName.c_str());
}

void CBluetooth::WakeMonitor() {
    {
        std::lock_guard lock(wakeLock_);
        hWakeMonitor = true;
    }
    wakeCv_.notify_all();
}

bool CBluetooth::MonitorWait(DWORD ms) {
    std::unique_lock lock(wakeLock_);
    // The base's stop has no hook here: the wait looks at it every 50 ms.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!hWakeMonitor && !TermRequested() && Clock::now() < until)
        wakeCv_.wait_for(lock, 50ms);
    hWakeMonitor = false;
    return TermRequested();
}

void CBluetooth::StateLine(RepeatLine& marker, const char* function, int line, const char16_t* text) {
    std::u16string out;
    FormatWide(out, text, szPortName.c_str());
    marker.log(LOG_DEBUG, function, KBX_LOG_SOURCE, line, out);
}

BOOL CBluetooth::IsConnectInternal() {
    std::lock_guard lock(csDevice_);
    if (hDevice.isOpen()) {
        connectLine_.clear();
        DWORD modem = 0;
        if (const DWORD e = hDevice.getModemStatus(modem); e != ERROR_SUCCESS) {
            KBX_PLOG(LOG_ERROR, u"[%s] GetCommModemStatus [err:%d]", szPortName.c_str(), int(e));
        } else if (modem & platform::MS_DSR_ON) {
            SetStatusBits(PORT_STATUS_OFFLINE, false);
            return TRUE;
        } else if (modem != dwLastModemStatus) {
            KBX_PLOG(LOG_DEBUG, u"[%s] CommModemStatus = 0x%02x", szPortName.c_str(), unsigned(modem));
            dwLastModemStatus = modem;
        }
    } else {
        StateLine(connectLine_, __func__, __LINE__, u"[%s] [handle=NULL]");
    }
    SetStatusBits(PORT_STATUS_OFFLINE, true);
    SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
    return FALSE;
}

void CBluetooth::MonitorKeepOpened() {
    struct Running {
        std::atomic<bool>& r;
        ~Running() { r = false; }
    } running{monitorRunning_};
    if (!platform::isVirtualComDevice(szComName)) {
        KBX_PLOG(LOG_DEBUG, u"[%s] [OUT]", szPortName.c_str());
        return;
    }
    while (!MonitorWait(kMonitorCycle)) {
        const BOOL connected = IsConnectInternal();
        if (!hOpenRequested) {
            StateLine(monitorLine_, __func__, __LINE__, u"[%s] Not requested to open.");
            continue;
        }
        if (!connected) {
            if (hConnected) {
                Close();
                if (MonitorWait(1000))
                    return;
            }
            TakeGates(bit(kOpenLock), INFINITE);
            StateLine(monitorLine_, __func__, __LINE__, u"[%s] Calling open function.");
            OpenInternal();
            GiveGate(kOpenLock);
        } else {
            hConnected = true;
            StateLine(monitorLine_, __func__, __LINE__, u"[%s] Port is connected.");
        }
    }
}

BOOL CBluetooth::OpenInternal() {
    if (!platform::isVirtualComDevice(szComName)) {
        KBX_PLOG(LOG_DEBUG, u"[%s] No such port found.", szPortName.c_str());
        return FALSE;
    }
    {
        std::lock_guard lock(csDevice_);
        if (hDevice.isOpen()) {
            if (IsConnectInternal()) {
                hConnected = true;
                return TRUE;
            }
            return FALSE;
        }
    }
    szRawDevicePath = platform::comDevicePath(szComName);
    platform::SerialLine line;
    DWORD backoff = 10;
    bool opened = false;
    if (!szRawDevicePath.empty())
        StateLine(openLine_, __func__, __LINE__, u"[%s] Trying to open port.");
    while (!szRawDevicePath.empty() && hOpenRequested && !TermRequested()) {
        if (line.open(szRawDevicePath) == ERROR_SUCCESS) {
            opened = true;
            StateLine(openLine_, __func__, __LINE__, u"[%s] CreateFile");
            break;
        }
        if (WaitForStop(backoff))
            break;
        if (backoff < 1000)
            backoff *= 2;
        if (!hOpenRequested)
            StateLine(openLine_, __func__, __LINE__, u"[%s] Canceled to open port.");
    }
    if (!opened) {
        if (!(Status() & PORT_STATUS_OFFLINE))
            KBX_PLOG(LOG_ERROR, u"[%s] CreateFile(%s)", szPortName.c_str(),
                     platform::utf8ToUtf16(szRawDevicePath).c_str());
        return FALSE;
    }
    if (const DWORD e = line.setTimeouts(kTimeouts); e != ERROR_SUCCESS) {
        KBX_PLOG(LOG_ERROR, u"[%s] SetCommTimeouts [handle:0x%08x, timeout:%d]", szPortName.c_str(),
                 unsigned(line.fd()), int(kTimeouts.ReadTotalTimeoutConstant));
        SetLastPortError(e);
        return FALSE;
    }
    KBX_PLOG(LOG_TRACE, u"[%s] CreateFile(%s)", szPortName.c_str(),
             platform::utf8ToUtf16(szRawDevicePath).c_str());
    // The link is up once DSR comes (at most 30 looks).
    for (int pass = 0; pass < 30 && !TermRequested(); ++pass) {
        DWORD modem = 0;
        if (line.getModemStatus(modem) != ERROR_SUCCESS)
            return FALSE;
        if (modem & platform::MS_DSR_ON)
            break;
        std::this_thread::sleep_for(100ms);
    }
    {
        std::lock_guard lock(csDevice_);
        hDevice = std::move(line);
    }
    if (IsConnectInternal()) {
        hConnected = true;
        return TRUE;
    }
    KBX_PLOG(LOG_WARNING, u"[%s] CloseHandle for OFFLINE", szPortName.c_str());
    CloseInternal();
    return FALSE;
}

void CBluetooth::CloseInternal() {
    // A running write ends on its stop test before the line goes.
    if (writing_) {
        {
            std::lock_guard lock(csObject);
            bCancelWrite = 1;
        }
        while (writing_)
            std::this_thread::sleep_for(1ms);
    }
    // A read runs on the line without csDevice_: the line goes only between reads.
    std::lock_guard readLock(readLock_);
    std::lock_guard lock(csDevice_);
    if (!hDevice.isOpen())
        return;
    hConnected = false;
    hDevice.close();
    KBX_PLOG(LOG_DEBUG, u"[%s] CloseHandle", szPortName.c_str());
    szRawDevicePath.clear();
}

BOOL CBluetooth::Open() {
    const auto start = Clock::now();
    WakeMonitor();
    while (!hConnected && monitorRunning_ &&
           Clock::now() - start < std::chrono::milliseconds(kMonitorCycle) && !TermRequested())
        std::this_thread::sleep_for(10ms);
    IsConnectInternal();
    return TRUE;
}

BOOL CBluetooth::Close() {
    TakeGates(bit(kOpenLock), INFINITE);
    CloseInternal();
    GiveGate(kOpenLock);
    return TRUE;
}

BOOL CBluetooth::PwrMng(BOOL sleep) {
    if (sleep) {
        TakeGates(bit(kOpenLock), INFINITE);
        CloseInternal();
        return TRUE;
    }
    GiveGate(kOpenLock);
    return Open();
}

BOOL CBluetooth::Cancel() {
    std::lock_guard lock(csDevice_);
    if (!hDevice.isOpen())
        return TRUE;
    if (const DWORD e = hDevice.purge(true, false); e != ERROR_SUCCESS) {
        SetLastPortError(PMConvertErrorCode(e));
        return FALSE;
    }
    return TRUE;
}

BOOL CBluetooth::Read(BYTE* buffer, DWORD size, DWORD* read) {
    if (read)
        *read = 0;
    WakeMonitor();
    std::lock_guard readLock(readLock_);
    if (!IsConnectInternal())
        return FALSE;
    DWORD got = 0;
    const DWORD e = hDevice.read(buffer, size, got, [&] { return TermRequested(); });
    if (e != ERROR_SUCCESS) {
        SetLastPortError(e == ERROR_OPERATION_ABORTED ? ERROR_CANCELLED : PMConvertErrorCode(e));
        KBX_PLOG(LOG_ERROR, u"[%s] ReadFile [err:%d]", szPortName.c_str(), int(e));
        return FALSE;
    }
    DWORD errors = 0, queued = 0;
    bool hold = false;
    std::lock_guard lock(csDevice_);
    if (const DWORD ce = hDevice.clearCommError(errors, queued, hold); ce != ERROR_SUCCESS) {
        SetLastPortError(PMConvertErrorCode(ce));
        return FALSE;
    }
    if (errors & (platform::CE_OVERRUN | platform::CE_RXPARITY | platform::CE_FRAME | platform::CE_BREAK)) {
        KBX_PLOG(LOG_WARNING, u"[%s] ClearCommError [err:%d]", szPortName.c_str(), int(errors));
        got = 0;
    }
    if (read)
        *read = got;
    return TRUE;
}

BOOL CBluetooth::Reset() {
    {
        std::lock_guard lock(csDevice_);
        hDevice.purge(true, false);
    }
    if (!IsConnectInternal())
        return FALSE;
    if (!(Status() & PORT_STATUS_NO_REAL_RESET)) {
        KBX_PLOG(LOG_DEBUG, u"[%s] Reset Write(REAL_RESET_CMD)", szPortName.c_str());
        const auto deadline = Clock::now() + 10s;
        DWORD written = 0;
        const DWORD e = hDevice.write(REAL_RESET_CMD, sizeof REAL_RESET_CMD, written,
                                      [&] { return TermRequested() || Clock::now() > deadline; });
        if (e == ERROR_OPERATION_ABORTED || written < sizeof REAL_RESET_CMD) {
            KBX_PLOG(LOG_ERROR, u"[%s] Write (REAL_RESET_CMD) timeout.", szPortName.c_str());
            SetLastPortError(ERROR_TIMEOUT);
            return FALSE;
        }
        if (e != ERROR_SUCCESS) {
            KBX_PLOG(LOG_ERROR, u"[%s] Write (REAL_RESET_CMD) [err:%d]", szPortName.c_str(), int(e));
            SetLastPortError(PMConvertErrorCode(e));
            return FALSE;
        }
    }
    // The printer drops the link while it resets.
    for (int i = 0; i < 60 && IsConnectInternal(); ++i)
        std::this_thread::sleep_for(50ms);
    return TRUE;
}

BOOL CBluetooth::Write() {
    writing_ = true;
    struct Exit {
        CBluetooth* b;
        ~Exit() { b->writing_ = false; }
    } exitMark{this};
    static const SerialSendTexts texts{LOG_DEBUG,
                                       u"[%s] ThreadSendBluetooth() [CANCEL]",
                                       u"[%s] ThreadSendBluetooth() [TIMEOUT]",
                                       u"[%s] Overrun. [%d<%dbyte]",
                                       u"[%s] Cancel or Timeout.",
                                       u"[%s] WriteFile [%dbyte]",
                                       u"[%s] Cancel()",
                                       nullptr,
                                       nullptr,
                                       false};
    const SerialSendLink link{*this,
                              csDevice_,
                              hDevice,
                              kQueueRoom,
                              [this] {
                                  if (IsConnectInternal())
                                      return true;
                                  KBX_PLOG(LOG_WARNING, u"[%s] [OFFLINE]", szPortName.c_str());
                                  return false;
                              },
                              [this] {
                                  std::lock_guard lock(csObject);
                                  return bCancelWrite != 0 || TermRequested() || CancelRequested();
                              },
                              [this] { Cancel(); }};
    return SerialSendJob(link, texts);
}
