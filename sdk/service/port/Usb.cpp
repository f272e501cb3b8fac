#include "Usb.h"

#include "Globals.h"

#define KBX_LOG_SOURCE ".\\Usb"
#include "sdk/service/SrvLog.h"

#include "platform/spooler/Spooler.h"
#include "platform/spooler/UsbPortMonitor.h"
#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr DWORD kShortestWait = 30;
constexpr DWORD kResetWait = 500;
constexpr DWORD kWaitAfterReset = 2700;
constexpr DWORD kWriteSlice = 100; // a bulk transfer's wait, so that cancel and stop are seen
constexpr int kMaxInterfaces = 127;
constexpr DWORD kErrRequestAborted = 1235; // a device call that failed for another reason than the device

} // namespace

CUsb::CUsb(std::u16string portName, DWORD mode) : CCommon(std::move(portName), mode) {
    dwMonitorInterval = 100;
    bOfflineRoutine = true;
    pSendBuffer.reset(new (std::nothrow) BYTE[kChunk]);
    if (!pSendBuffer || szPortName.empty()) {
        KBX_PLOG(LOG_ERROR, u"[%s] CUsb failed", szPortName.c_str());
        dwInitError = ERROR_OUTOFMEMORY;
    }
}

CUsb::~CUsb() {
    StopThreads();
    CloseBody(FALSE);
}

std::shared_ptr<platform::UsbPrinterDevice> CUsb::device() {
    std::lock_guard lock(csObject);
    return hDevice;
}

bool CUsb::deviceOpen() {
    return device() != nullptr;
}

BOOL CUsb::Init() {
    auto listed = [&] {
        std::vector<platform::PortInfo> ports;
        if (platform::spoolerBackend().enumPorts(ports) == ERROR_SUCCESS)
            for (const auto& p : ports)
                if (p.portName == szPortName)
                    return true;
        return false;
    };
    if (listed())
        return TRUE;
    // No arrival events tell us of new printers: looking at the present ones gives each its port.
    std::vector<platform::UsbPrinterInfo> printers;
    if (platform::usbBackend().enumerate(printers) == ERROR_SUCCESS)
        for (const auto& p : printers)
            platform::usbPortNumber(p.identity, p.description);
    if (listed())
        return TRUE;
    SetLastPortError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

BOOL CUsb::GetUsbDevicePath() {
    szDevicePath.clear();
    std::vector<platform::UsbPrinterInfo> printers;
    if (const DWORD e = platform::usbBackend().enumerate(printers); e != ERROR_SUCCESS)
        KBX_PLOG(LOG_ERROR, u"[%s] SetupDiGetClassDevs [err:%d]", szPortName.c_str(), int(e));
    for (std::size_t i = 0; i < printers.size() && i < kMaxInterfaces; ++i) {
        const DWORD number = platform::usbPortNumber(printers[i].identity, printers[i].description);
        char16_t text[17] = {};
        char narrow[17];
        std::snprintf(narrow, sizeof narrow, "USB%03u", unsigned(number));
        for (int k = 0; narrow[k]; ++k)
            text[k] = static_cast<char16_t>(narrow[k]);
        const std::u16string_view t(text);
        if (number != 0 && szPortName.size() >= t.size() &&
            platform::equalsNoCase(szPortName.substr(0, t.size()), t)) {
            KBX_PLOG(LOG_DEBUG, u"[%s] Detected UsbDevicePath.", szPortName.c_str());
            szDevicePath = printers[i].identity;
            break;
        }
    }
    if (szDevicePath.empty()) {
        SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
        SetStatusBits(PORT_STATUS_OFFLINE, true);
        return FALSE;
    }
    SetStatusBits(PORT_STATUS_OFFLINE, false);
    return TRUE;
}

BOOL CUsb::Open() {
    TakeGates(bit(kOpenLock), INFINITE);
    auto done = [&](BOOL r) {
        GiveGate(kOpenLock);
        return r;
    };
    // A printer the system left stopped would be started here; Linux starts every device it binds.
    if ((Status() & PORT_STATUS_OFFLINE) && !GetUsbDevicePath()) {
        SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
        return done(FALSE);
    }
    if (device()) {
        KBX_PLOG(LOG_VERBOSE, u"[%s] Port is already opened.", szPortName.c_str());
        return done(TRUE);
    }
    KBX_PLOG(LOG_DEBUG, u"[%s] Call CreateFile", szPortName.c_str());
    std::shared_ptr<platform::UsbPrinterDevice> d;
    DWORD e = platform::usbBackend().open(szDevicePath, d);
    if (e != ERROR_SUCCESS) {
        KBX_PLOG(LOG_WARNING, u"[%s] CreateFile [err:%d]", szPortName.c_str(), int(e));
        // The printer may have come back under a new place on the bus: look once more.
        if (GetUsbDevicePath())
            e = platform::usbBackend().open(szDevicePath, d);
    }
    if (e != ERROR_SUCCESS) {
        if (!(Status() & PORT_STATUS_OFFLINE)) {
            KBX_PLOG(LOG_WARNING, u"[%s] USB port open [err:%d]", szPortName.c_str(), int(e));
            SetStatusBits(PORT_STATUS_OFFLINE, true);
        }
        SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
        return done(FALSE);
    }
    KBX_PLOG(LOG_VERBOSE, u"[%s] CreateFile", szPortName.c_str());
    std::lock_guard lock(csObject);
    hDevice = std::move(d);
    return done(TRUE);
}

BOOL CUsb::CloseBody(BOOL keepLock) {
    TakeGates(bit(kOpenLock), INFINITE);
    {
        std::lock_guard lock(csObject);
        if (hDevice) {
            KBX_PLOG(LOG_DEBUG, u"[%s] CloseHandle", szPortName.c_str());
            hDevice.reset(); // a transfer running on another thread keeps its own reference until it ends
        }
    }
    if (!keepLock)
        GiveGate(kOpenLock);
    return TRUE;
}

BOOL CUsb::PwrMng(BOOL sleep) {
    if (sleep)
        return CloseBody(TRUE);
    GiveGate(kOpenLock);
    return TRUE;
}

BOOL CUsb::SyncIoCtrl(int kind, BYTE* buffer, DWORD size, DWORD* count, DWORD waitMs) {
    if (count)
        *count = 0;
    if (!Open())
        return FALSE;
    const auto d = device();
    if (!d) {
        SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    std::mutex& busy = kind == 1 ? ioctlBusy_ : readBusy_;
    std::unique_lock guard(busy, std::try_to_lock);
    if (!guard.owns_lock()) {
        SetLastPortError(ERROR_BUSY);
        return FALSE;
    }
    DWORD e = ERROR_SUCCESS;
    DWORD got = 0;
    if (kind == 1) {
        KBX_PLOG(LOG_VERBOSE, u"[%s] Call DeviceIoControl.", szPortName.c_str());
        e = d->softReset(waitMs);
        KBX_PLOG(LOG_VERBOSE, u"[%s] Called DeviceIoControl.", szPortName.c_str());
    } else {
        if (waitMs == 0)
            waitMs = kShortestWait;
        if (size < 64) {
            KBX_PLOG(LOG_ERROR, u"[%s] Insufficient buffer. [size:%d]", szPortName.c_str(), int(size));
            SetLastPortError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        e = d->read(buffer, size / 64 * 64, got, waitMs);
    }
    if (e == ERROR_SUCCESS) {
        if (count)
            *count = got;
        return TRUE;
    }
    if (e == ERROR_TIMEOUT) {
        KBX_PLOG(LOG_WARNING, u"[%s] Operation time out. [timeout:%dms, size:%d, byType:%d]",
                 szPortName.c_str(), int(waitMs), int(size), kind);
        SetLastPortError(0);
        return FALSE;
    }
    // The errors of a device that went away close it; any other failure of the call aborts the request.
    const bool gone = e == ERROR_NOT_READY || e == ERROR_GEN_FAILURE || e == ERROR_OPERATION_ABORTED ||
                      e == ERROR_DEVICE_NOT_CONNECTED;
    KBX_PLOG(gone ? LOG_WARNING : LOG_ERROR, u"[%s] GetOverlappedResult [err:%d, byType:%d]",
             szPortName.c_str(), int(e), kind);
    if (gone) {
        SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
        Close();
    } else {
        SetLastPortError(kErrRequestAborted);
    }
    return FALSE;
}

BOOL CUsb::Read(BYTE* buffer, DWORD size, DWORD* read) {
    KBX_PLOG(LOG_VERBOSE, u"[%s] Read SyncIoCtrl()", szPortName.c_str());
    return SyncIoCtrl(0, buffer, size, read, dwReadTimeout);
}

BOOL CUsb::ClearInput() {
    BYTE buffer[kChunk];
    for (int i = 0; i < 16; ++i) {
        DWORD n = 0;
        if (!SyncIoCtrl(0, buffer, sizeof buffer, &n, kShortestWait) || n == 0)
            break;
    }
    return TRUE;
}

BOOL CUsb::Reset() {
    if (!IsOnline()) {
        SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    KBX_PLOG(LOG_DEBUG, u"[%s] Call SyncIoCtrl", szPortName.c_str());
    const BOOL r = SyncIoCtrl(1, nullptr, 0, nullptr, kResetWait);
    if (Status() & PORT_STATUS_USB_WAIT_AFTER_RESET)
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitAfterReset));
    return r;
}

BOOL CUsb::Cancel() {
    if (!device()) {
        KBX_PLOG(LOG_DEBUG, u"[%s] Not opened port.", szPortName.c_str());
        return TRUE;
    }
    // Transfers are cut into short waits that see the cancel themselves.
    return TRUE;
}

BOOL CUsb::Write() {
    struct Exit {
        CUsb* u;
        ~Exit() { KBX_PLOG(LOG_DEBUG, u"[%s] Write thread exit.", u->szPortName.c_str()); }
    } exitLine{this};
    const BYTE* data = nullptr;
    DWORD size = 0;
    {
        std::lock_guard lock(csObject);
        data = pWriteData;
        size = dwWriteSize;
    }
    auto setError = [&](DWORD e) {
        std::lock_guard lock(csObject);
        dwWriteError = e;
    };
    auto cancelled = [&] {
        std::lock_guard lock(csObject);
        return bCancelWrite != 0;
    };
    DWORD sent = 0;
    while (sent < size) {
        {
            std::lock_guard lock(csObject);
            if (bCancelWrite) {
                dwWriteError = ERROR_CANCELLED;
                KBX_PLOG(LOG_WARNING, u"[%s] Cancelled.", szPortName.c_str());
                return FALSE;
            }
            if (bWriteTimeout) {
                dwWriteError = ERROR_TIMEOUT;
                KBX_PLOG(LOG_WARNING, u"[%s] Time out.", szPortName.c_str());
                return FALSE;
            }
        }
        if (!Open()) {
            setError(GetLastPortError() ? GetLastPortError() : ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        const DWORD n = std::min(kChunk, size - sent);
        {
            std::lock_guard lock(csObject);
            std::copy(data + sent, data + sent + n, pSendBuffer.get());
            dwWritten += n;
        }
        DWORD done = 0;
        bool openFailedLogged = false;
        while (done < n) {
            if (cancelled())
                break;
            if (TermRequested() || CancelRequested()) {
                KBX_PLOG(LOG_WARNING, u"[%s] Cancelled.", szPortName.c_str());
                setError(ERROR_CANCELLED);
                return FALSE;
            }
            if (!Open()) {
                // The printer went away in the middle of a chunk: wait for it until the write is cancelled.
                if (!openFailedLogged)
                    KBX_PLOG(LOG_WARNING, u"[%s] Open failed.", szPortName.c_str());
                openFailedLogged = true;
                for (int i = 0; i < 100 && !cancelled() && !TermRequested() && !CancelRequested(); ++i)
                    std::this_thread::sleep_for(10ms);
                continue;
            }
            const auto d = device();
            if (!d)
                continue;
            KBX_PLOG(LOG_DEBUG, u"[%s] Call WriteFile. [size:%d(%d)]", szPortName.c_str(), int(n - done),
                     int(size - sent - n));
            DWORD written = 0;
            const DWORD e = d->write(pSendBuffer.get() + done, n - done, written, kWriteSlice);
            if (written > 0)
                KBX_PDUMP(LOG_DUMP_SEND, u"Send data", pSendBuffer.get() + done, written);
            done += written;
            if (e != ERROR_SUCCESS) {
                KBX_PLOG(LOG_WARNING, u"[%s] WriteFile [err:%d]", szPortName.c_str(), int(e));
                setError(e == ERROR_GEN_FAILURE ? ERROR_GEN_FAILURE : ERROR_DEVICE_NOT_CONNECTED);
                Close();
                return FALSE;
            }
        }
        sent += n;
    }
    return TRUE;
}
