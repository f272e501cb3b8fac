#include "SerialSend.h"

#include "Globals.h"

#define KBX_LOG_SOURCE ".\\SerialSend"
#include "sdk/service/SrvLog.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

BOOL SerialSendJob(const SerialSendLink& link, const SerialSendTexts& texts) {
    CCommon& port = link.port;
    const char16_t* name = port.szPortName.c_str();
    const BYTE* data = nullptr;
    DWORD size = 0;
    {
        std::lock_guard lock(port.csObject);
        data = port.pWriteData;
        size = port.dwWriteSize;
    }
    auto setError = [&](DWORD e) {
        std::lock_guard lock(port.csObject);
        port.dwWriteError = e;
    };
    auto fail = [&] {
        KBX_PLOG(LOG_WARNING, texts.failCancel, name);
        link.cancel();
        return FALSE;
    };
    std::vector<BYTE> chunk(link.queueRoom);
    DWORD sent = 0;
    while (sent < size) {
        {
            std::lock_guard lock(port.csObject);
            if (port.bCancelWrite) {
                port.dwWriteError = ERROR_CANCELLED;
                KBX_PLOG(texts.cancelLevel, texts.cancelled, name);
                return TRUE;
            }
            if (port.bWriteTimeout) {
                port.dwWriteError = ERROR_TIMEOUT;
                KBX_PLOG(LOG_WARNING, texts.timedOut, name);
                return TRUE;
            }
        }
        DWORD queued = 0;
        bool hold = false;
        {
            std::lock_guard lock(link.deviceLock);
            if (!link.linkUp()) {
                setError(ERROR_DEVICE_NOT_CONNECTED);
                return fail();
            }
            DWORD errors = 0;
            if (const DWORD e = link.line.clearCommError(errors, queued, hold); e != ERROR_SUCCESS) {
                setError(PMConvertErrorCode(e));
                KBX_PLOG(LOG_ERROR, u"[%s] ClearCommError [err:%d]", name, int(e));
                return fail();
            }
        }
        if (hold || queued == link.queueRoom) {
            if (const char16_t* text = hold ? texts.ctsHold : texts.queueFull)
                KBX_PLOG(LOG_DEBUG, text, name);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (queued > link.queueRoom) {
            KBX_PLOG(LOG_ERROR, texts.overrun, name, int(link.queueRoom), int(queued));
            return TRUE;
        }
        const DWORD n = std::min(DWORD(link.queueRoom) - queued, size - sent);
        {
            std::lock_guard lock(port.csObject);
            if (port.bCancelWrite || port.bWriteTimeout) {
                KBX_PLOG(LOG_WARNING, texts.cancelOrTimeout, name);
                return TRUE;
            }
            std::copy(data + sent, data + sent + n, chunk.begin());
            port.dwWritten += n;
        }
        KBX_PLOG(LOG_DEBUG, texts.writeFile, name, int(n));
        DWORD written = 0;
        // The device lock is not held across the transfer, so that reads and the link test go on meanwhile.
        const DWORD e = link.line.write(chunk.data(), n, written, link.stopping);
        if (written > 0)
            KBX_PDUMP(LOG_DUMP_SEND, u"Send data", chunk.data(), written);
        if (e == ERROR_OPERATION_ABORTED) {
            KBX_PLOG(LOG_WARNING, u"[%s] Cancelled.", name);
            setError(ERROR_CANCELLED);
            return fail();
        }
        if (e != ERROR_SUCCESS) {
            const bool lost = (port.Status() & PORT_STATUS_OFFLINE) || e == ERROR_DEVICE_NOT_CONNECTED ||
                              (texts.invalidHandleIsLost && e == ERROR_INVALID_HANDLE);
            setError(lost ? ERROR_DEVICE_NOT_CONNECTED : ERROR_WRITE_FAULT);
            KBX_PLOG(LOG_ERROR, u"[%s] WriteFile [err:%d]", name, int(e));
            return fail();
        }
        sent += n;
    }
    return TRUE;
}
