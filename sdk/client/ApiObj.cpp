#include "ApiObj.h"

#include "RespFilter.h"
#include "ValueNames.h"

#define KBX_LOG_SOURCE ".\\ApiObj.cpp"
#include "CltLog.h"

#include "CommLib/ModelDefinition.h"
#include "CommLib/tcpPort.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr char16_t kTargetDriver[] = u"DNL KBX576VQ";
std::atomic<DWORD> libraryDefaultTimeout{0};

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i], b = prefix[i];
        if (a >= u'a' && a <= u'z')
            a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z')
            b = char16_t(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

class Turn {
public:
    static bool take(std::timed_mutex& m, DWORD timeoutMs) {
        return m.try_lock_for(std::chrono::milliseconds(timeoutMs));
    }
};

enum class TurnClass { Ctrl, Bidi, Both };

TurnClass classOf(DWORD code) {
    switch (sdk::requestCode(code)) {
    case 2:
    case 6:
    case 8:
    case 10:
    case 11:
    case 21:
    case 22:
        return TurnClass::Bidi;
    case 17:
    case 18:
        return TurnClass::Both;
    default:
        return TurnClass::Ctrl;
    }
}

void putLe32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}

} // namespace

DWORD GetTransmissionRetryTimeout() {
    DWORD result = 60000;
    platform::RegistryKey key;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                    u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", key) != 0) {
        KBX_KLOG(LOG_ERROR, u"Open timeout registry.");
    } else {
        DWORD type = 0;
        std::vector<std::uint8_t> data;
        if (key.queryValue(u"TransmissionRetryTimeout", &type, &data) != 0) {
            result = 90000;
        } else if (type == platform::REG_SZ || type == platform::REG_EXPAND_SZ) {
            std::u16string text;
            key.queryString(u"TransmissionRetryTimeout", text);
            std::uint64_t seconds = 0;
            bool ok = !text.empty();
            for (char16_t c : text) {
                if (c < u'0' || c > u'9' || seconds > 1000000) {
                    ok = false;
                    break;
                }
                seconds = seconds * 10 + (c - u'0');
            }
            result = ok ? DWORD(std::clamp<std::uint64_t>(seconds * 1000, 3000, 90000)) : 90000;
        }
    }
    libraryDefaultTimeout = result;
    return result;
}

DWORD LibraryDefaultTimeout() {
    return libraryDefaultTimeout;
}

namespace {
// The maker's port monitor names the port of serial line COMn KBXCOMn: the service serves the line itself.
std::u16string_view SerialLineOfPort(std::u16string_view port) {
    return startsWithNoCase(port, u"KBXCOM") ? port.substr(3) : port;
}
} // namespace

DWORD CApiObj::CheckPortName(std::u16string_view port) {
    port = SerialLineOfPort(port);
    if (startsWithNoCase(port, u"USB") || startsWithNoCase(port, u"COM"))
        return 0;
    const std::u16string copy(port);
    // LPR ports are served as RAW ones are: the service writes the same stream to both.
    return IsRawOrLprTcpPort(copy.c_str()) ? 0 : ERROR_UNKNOWN_PORT;
}

CApiObj::CApiObj(std::u16string serviceName, const char16_t* name, DWORD openOptions)
    : serviceName_(std::move(serviceName)) {
    KBX_KLOG(LOG_DEBUG, u"Init()");
    initError_ = Init(name, openOptions);
}

DWORD CApiObj::Init(const char16_t* name, DWORD options) {
    const std::u16string_view n(name ? name : u"");
    if (options & sdk::OPEN_OPT_CLIENT_PORT_NAME) {
        if (CheckPortName(n) != 0) {
            KBX_KLOG(LOG_ERROR, u"CheckPortName [%s]", name);
            return sdk::kErrSessionOpen;
        }
        portName_ = NormalizePortName(SerialLineOfPort(n));
    } else {
        platform::PrinterHandle printer;
        if (const DWORD e = platform::openPrinter(n, printer)) {
            KBX_KLOG(LOG_ERROR, u"OpenPrinter [pszName:%s, err:%d]", name, int(e));
            return e;
        }
        platform::PrinterInfo info;
        if (platform::getPrinterInfo(printer, info) != 0) {
            KBX_KLOG(LOG_ERROR, u"CreatePrinterInfo2 [pszName:%s, err:%d]", name, int(GetLastError()));
            return sdk::kErrSessionOpen;
        }
        // The remote print-server road is not offered: a share is printed to through the spooler alone.
        if (info.printerName.starts_with(u"\\\\") || info.portName.starts_with(u"\\\\") ||
            (info.attributes & platform::PRINTER_ATTRIBUTE_NETWORK)) {
            KBX_KLOG(LOG_ERROR,
                     u"[%s] Printers shared by another computer are reached through the spooler only.", name);
            return ERROR_NOT_SUPPORTED;
        }
        // The printer's own faults keep their codes, which callers tell apart (no driver, a port the
        // service cannot serve); a port name given directly that fails is an open failure.
        if (info.driverName.empty()) {
            KBX_KLOG(LOG_ERROR, u"[%s] No target driver detected.", name);
            return ERROR_UNKNOWN_PRINTER_DRIVER;
        }
        if (!equalsNoCase(info.driverName, kTargetDriver)) {
            KBX_KLOG(LOG_ERROR, u"[%s] Not supported printer.", info.driverName.c_str());
            return sdk::kErrSessionOpen;
        }
        KBX_KLOG(LOG_DEBUG, u"Target driver detected.[%s]", info.driverName.c_str());
        if (const DWORD e = CheckPortName(info.portName); e != 0) {
            KBX_KLOG(LOG_ERROR, u"[%s] Not supported port.", info.portName.c_str());
            return e;
        }
        KBX_KLOG(LOG_DEBUG, u"[%s] [%s]", info.portName.c_str(), info.driverName.c_str());
        portName_ = NormalizePortName(SerialLineOfPort(info.portName));
        printerInfo_ = std::make_unique<platform::PrinterInfo2Copy>(info);
    }
    openOptions_ = options;
    KBX_KLOG(LOG_TRACE, u"[%s]", name);
    return 0;
}

CApiObj::~CApiObj() {
    StopCallbacks();
}

void CApiObj::StopCallbacks() {
    cbStatus_.CtrlCBThread(nullptr, TRUE, nullptr);
    cbScanner_.CtrlCBThread(nullptr, TRUE, nullptr);
}

DWORD CApiObj::LoadSrvInfo(WORD callNo) {
    KBX_KLOG(LOG_DEBUG, u"[%04d] AccessToSrv(CTL_GET_SRV_BUF_INFO)", int(callNo));
    BYTE info[sdk::kSepBufInfoSize] = {};
    DWORD got = 0;
    const DWORD r = port->AccessToSrv(callNo, sdk::CTL_GET_SRV_BUF_INFO, nullptr, 0, nullptr, info,
                                      sizeof info, &got, nullptr, nullptr, 3000, 0);
    if (r == 0) {
        KBX_KLOG(LOG_DEBUG, u"Got a server info.");
        const sdk::SepBufInfo position = sdk::decodeSepBufInfo(info);
        std::lock_guard lock(positionLock_);
        positions_[0] = positions_[2] = position;
    }
    return r;
}

DWORD CApiObj::LockApiFunc(DWORD code, DWORD* timeoutMs) {
    DWORD timeout = timeoutMs ? *timeoutMs : kDefaultTimeout;
    if (timeoutMs && timeout == 0) {
        if (sdk::requestCode(code) == sdk::DNL_DIRECT_IO) {
            if (defaultWriteTimeout_ == 0)
                defaultWriteTimeout_ = LibraryDefaultTimeout() ? LibraryDefaultTimeout() : 60000;
            timeout = defaultWriteTimeout_;
        } else {
            timeout = kDefaultTimeout;
        }
    }
    const TurnClass c = classOf(code);
    if (c == TurnClass::Both) {
        KBX_KLOG(LOG_VERBOSE, u"BOTH [code:0x%08x]", code);
        std::lock(ctrlTurn_, bidiTurn_);
        return 0;
    }
    KBX_KLOG(LOG_VERBOSE, c == TurnClass::Bidi ? u"BIDI [code:0x%08x]" : u"CTRL [code:0x%08x]", code);
    std::timed_mutex& turn = c == TurnClass::Bidi ? bidiTurn_ : ctrlTurn_;
    const DWORD start = TickCount();
    if (!Turn::take(turn, timeout)) {
        KBX_KLOG(LOG_WARNING, u"Timeout. [timeout:%dms]", int(timeout));
        return ERROR_TIMEOUT;
    }
    const DWORD elapsed = TickCount() - start;
    if (elapsed > timeout) {
        KBX_KLOG(LOG_WARNING, u"Success, but already timeout. [%dms]", int(elapsed));
        turn.unlock();
        return ERROR_TIMEOUT;
    }
    if (timeoutMs)
        *timeoutMs = timeout - elapsed;
    return 0;
}

void CApiObj::UnlockApiFunc(DWORD code) {
    switch (classOf(code)) {
    case TurnClass::Both:
        ctrlTurn_.unlock();
        bidiTurn_.unlock();
        break;
    case TurnClass::Bidi:
        bidiTurn_.unlock();
        break;
    case TurnClass::Ctrl:
        ctrlTurn_.unlock();
        break;
    }
}

DWORD CApiObj::controlDirectIo(WORD callNo, DWORD code, const BYTE* in, DWORD inLen, DWORD& written,
                               BYTE* out, DWORD outLen, DWORD& returned, const sdk::CmdRespSelector* selector,
                               DWORD timeoutMs, DWORD sendTimeoutMs) {
    if ((inLen > 0 && !in) || (outLen > 0 && !out)) {
        // The pointers as the log has always shown them: their low 32 bits.
        KBX_KLOG(
            LOG_ERROR,
            u"[%04d] DIRECT_IO Invalid parameter. [pInBuf:0x%08x, cbInBuf:%d, pOutBuf:0x%08x, cbOutBuf:%d]",
            int(callNo), DWORD(reinterpret_cast<std::uintptr_t>(in)), int(inLen),
            DWORD(reinterpret_cast<std::uintptr_t>(out)), int(outLen));
        return ERROR_INVALID_PARAMETER;
    }
    if (sendTimeoutMs > kMaxSendTimeout) {
        KBX_KLOG(LOG_ERROR, u"[%04d] DIRECT_IO [dwSendTimeout:%dms]", int(callNo), int(sendTimeoutMs));
        return ERROR_INVALID_PARAMETER;
    }
    cancel_ = 0;
    if (timeoutMs < 1000)
        timeoutMs = 1000;
    const int index = (code & sdk::kCtrlDirectIo) ? 1 : 0;
    sdk::SepBufInfo position;
    {
        std::lock_guard lock(positionLock_);
        if (index == 1 && inLen > 0)
            positions_[1].CreateId = 0; // the response starts at the service's current position
        position = positions_[index];
    }
    std::uint64_t param = selector ? selector->toParam() : 0;
    KBX_KLOG(LOG_TRACE, u"[%04d] AccessToSrv(DNL_DIRECT_IO)", int(callNo));
    DWORD r = 0;
    if (inLen > sdk::kSdkMaxDataLen && outLen == 0) {
        // The service takes at most one ring's worth of data per request: a long write goes in pieces
        // within the one time-out.
        const DWORD start = TickCount();
        while (r == 0 && written < inLen) {
            const DWORD spent = TickCount() - start;
            if (spent >= timeoutMs) {
                r = ERROR_TIMEOUT;
                break;
            }
            const DWORD piece = std::min<DWORD>(inLen - written, sdk::kSdkMaxDataLen);
            DWORD done = 0;
            r = port->AccessToSrv(callNo, code, in + written, piece, &done, nullptr, 0, nullptr, &position,
                                  selector ? &param : nullptr, timeoutMs - spent, 0);
            written += std::min(done, piece);
            if (r == 0 && done < piece)
                r = ERROR_TIMEOUT;
        }
    } else {
        r = port->AccessToSrv(callNo, code, in, inLen, &written, out, outLen, &returned, &position,
                              selector ? &param : nullptr, timeoutMs, sendTimeoutMs);
    }
    {
        std::lock_guard lock(positionLock_);
        positions_[index] = position;
    }
    if (r == 0) {
        KBX_KLOG(LOG_DEBUG, u"[%04d] DIRECT_IO [written:%d, returned:%d]", int(callNo), int(written),
                 int(returned));
        if (written > inLen) {
            KBX_KLOG(LOG_ERROR, u"Overrun error for data output.[%d/%d]", int(written), int(inLen));
            written = inLen;
            return sdk::kErrTooMuchData;
        }
        if (cancel_) {
            KBX_KLOG(LOG_WARNING, u"Cancel request.");
            return ERROR_CANCELLED;
        }
        return 0;
    }
    KBX_KLOG(LOG_ERROR, u"[%04d] DIRECT_IO [err:%d, written:%d, returned:%d]", int(callNo), int(r),
             int(written), int(returned));
    return r;
}

DWORD CApiObj::controlRawData(WORD callNo, DWORD code, BYTE* out, DWORD outLen, DWORD& returned) {
    const DWORD index = (code >> 16) & 0xF;
    if (index == 1 || index >= 3) {
        KBX_KLOG(LOG_ERROR, u"GET_RAW_DATA Invalid ControlCode [%08x]", code);
        KBX_KASSERT(code);
        return sdk::kErrRequestAborted;
    }
    const DWORD sent = code & ~sdk::kCtrlClientBits;
    sdk::SepBufInfo position;
    {
        std::lock_guard lock(positionLock_);
        position = positions_[index];
    }
    std::vector<BYTE> internal;
    BYTE* buffer = out;
    DWORD size = outLen;
    if (!out || !outLen) {
        internal.resize(65536);
        buffer = internal.data();
        size = DWORD(internal.size());
    }
    sdk::CmdRespSelector selector{1, 0xF0, 0x80};
    std::uint64_t param = selector.toParam();
    const DWORD before = position.CreateId;
    KBX_KLOG(LOG_DEBUG, u"[%04d] AccessToSrv(CTL_GET_RAW_DATA)", int(callNo));
    sdk::SepBufInfo copy = position;
    const DWORD r = port->AccessToSrv(callNo, sent, nullptr, 0, nullptr, buffer, size, &returned, &copy,
                                      index == 2 ? &param : nullptr, 0, 0);
    if (r != 0) {
        KBX_KLOG(LOG_ERROR, u"GET_RAW_DATA. [err:%d]", int(r));
        return r;
    }
    if (!internal.empty() && returned > 0)
        return ERROR_INSUFFICIENT_BUFFER; // the count tells what waits; the position stays
    if (internal.empty() || returned == 0) {
        std::lock_guard lock(positionLock_);
        positions_[index] = copy;
    }
    if (before != 0 && copy.CreateId != before)
        LoadSrvInfo(callNo);
    return 0;
}

// A code the service answers as it stands: no data, the reply buffer and the selector.
DWORD CApiObj::controlGeneric(WORD callNo, DWORD code, BYTE* out, DWORD outLen, DWORD& returned,
                              const sdk::CmdRespSelector* selector, DWORD timeoutMs) {
    KBX_KLOG(LOG_TRACE, u"[%04d] AccessToSrv(ControlCode:0x%08x)", int(callNo), code);
    std::uint64_t param = selector ? selector->toParam() : 0;
    const DWORD r = port->AccessToSrv(callNo, code, nullptr, 0, nullptr, out, outLen, &returned, nullptr,
                                      selector ? &param : nullptr, timeoutMs, 0);
    KBX_KLOG(
        LOG_DEBUG,
        u"[%04d] AccessToSrv(ControlCode:0x%08x) [err:%d, returned:%d, size:%d, mask:0x%02x, data:0x%02x]",
        int(callNo), code, int(r), int(returned), int(selector ? selector->size : 0),
        selector ? selector->mask : 0, selector ? selector->dat : 0);
    return r;
}

DWORD CApiObj::controlAsb(WORD callNo, int method, BYTE* out, DWORD outLen, DWORD& returned) {
    returned = 4;
    if (outLen < 4 || !out)
        return ERROR_INSUFFICIENT_BUFFER;
    BYTE block[8] = {};
    DWORD length = 0;
    const DWORD r = port->GetCurAsbData(callNo, block, &length, method, nullptr, kStatusKind);
    if (r != 0) {
        KBX_KLOG(LOG_WARNING,
                 method == 2 ? u"[%04d] GET_ASB_WITH_CMD error. [err:%d]" : u"[%04d] GET_ASB error. [err:%d]",
                 int(callNo), int(r));
        return r;
    }
    DWORD value = 0;
    DWORD size = 4;
    if (length == 8)
        ConvertRawAsbToAsbValue(&value, &size, block, 8);
    putLe32(out, value);
    return 0;
}

DWORD CApiObj::Control(WORD callNo, DWORD code, const BYTE* in, DWORD inLen, DWORD* writtenOut, BYTE* out,
                       DWORD outLen, DWORD* returnedOut, const sdk::CmdRespSelector* selector,
                       DWORD timeoutMs, DWORD sendTimeoutMs) {
    DWORD written = 0;
    DWORD returned = 0;
    DWORD r = 0;
    const DWORD send = std::min(sendTimeoutMs, timeoutMs);
    switch (sdk::requestCode(code)) {
    case 1:
        LoadSrvInfo(callNo);
        break;
    case 2:
        r = controlDirectIo(callNo, code, in, inLen, written, out, outLen, returned, selector, timeoutMs,
                            send);
        break;
    case 3:
        (inLen == 1 ? cbScanner_ : cbStatus_).CtrlCBThread(nullptr, FALSE, nullptr);
        r = controlAsb(callNo, 0, out, outLen, returned);
        break;
    case 4:
        r = controlRawData(callNo, code, out, outLen, returned);
        break;
    case 6:
        if (lockCount >= 99) {
            KBX_KLOG(LOG_ERROR, u"Exceeds the max of lock request. [%d]", lockCount);
            r = sdk::kErrNoFreePipe;
        } else if (lockCount > 0) {
            ++lockCount;
            KBX_KLOG(LOG_DEBUG, u"Additional lock request");
        } else {
            KBX_KLOG(LOG_DEBUG, u"[%04d] AccessToSrv(DNL_SET_LOCK)", int(callNo));
            r = port->AccessToSrv(callNo, sdk::DNL_SET_LOCK, nullptr, 0, nullptr, nullptr, 0, nullptr,
                                  nullptr, nullptr, timeoutMs, 0);
            if (r == 0) {
                lockCount = 1;
                KBX_KLOG(LOG_DEBUG, u"Locked.");
            } else {
                KBX_KLOG(LOG_ERROR, u"I/O Lock request [err:%d]", int(r));
            }
        }
        break;
    case 7:
        if (lockCount == 0) {
            KBX_KLOG(LOG_DEBUG, u"Unlock request into unlocked.");
            r = sdk::kErrNotLocked;
            break;
        }
        if (lockCount >= 2) {
            --lockCount;
            KBX_KLOG(LOG_DEBUG, u"Additional unlock request");
            break;
        }
        [[fallthrough]];
    case SDK_CODE_RELEASE_LOCKS:
        KBX_KLOG(LOG_DEBUG, u"[%04d] Control AccessToSrv(DNL_CLR_LOCK)", int(callNo));
        r = port->AccessToSrv(callNo, sdk::DNL_CLR_LOCK, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                              nullptr, timeoutMs, 0);
        if (r == 0) {
            lockCount = 0;
            KBX_KLOG(LOG_DEBUG, u"Unlocked");
        } else if (r == sdk::kErrLockedOther || r == sdk::kErrNotLocked) {
            // The port holds no lock of this session's (it ended for a waiting user): unlocked here too.
            lockCount = 0;
            KBX_KLOG(LOG_WARNING, u"Unlocked: the lock had ended. [err:%d]", int(r));
        }
        break;
    case 10:
        KBX_KLOG(LOG_TRACE, u"[%04d] AccessToSrv(DNL_DEV_IO_SYNC_COM_REQ)", int(callNo));
        r = port->AccessToSrv(callNo, sdk::DNL_DEV_IO_SYNC_COM_REQ, in, inLen, nullptr, nullptr, 0, nullptr,
                              nullptr, nullptr, timeoutMs, 0);
        KBX_KLOG(LOG_DEBUG, u"[%04d] DNL_DEV_IO_SYNC_COM_REQ [err:%d]", int(callNo), int(r));
        if (r == 0) {
            r = port->AccessToSrv(callNo, sdk::DNL_DEV_IO_SYNC_COM, in, inLen, &written, nullptr, 0, nullptr,
                                  nullptr, nullptr, timeoutMs, 0);
            KBX_KLOG(LOG_DEBUG, u"[%04d] DNL_DEV_IO_SYNC_COM [err:%d]", int(callNo), int(r));
        }
        written = r == 0 ? inLen : written;
        break;
    case 11:
        r = controlAsb(callNo, 2, out, outLen, returned);
        break;
    case 12:
        r = controlAsb(callNo, 0, out, outLen, returned);
        break;
    case 14:
        KBX_KLOG(LOG_DEBUG, u"DEVICE_IO_CANCEL");
        cancel_ = 1;
        r = controlGeneric(callNo, code, out, outLen, returned, selector, timeoutMs);
        break;
    case SDK_CODE_SET_TIMEOUT: {
        if (!in || inLen < 4) {
            r = ERROR_INVALID_PARAMETER;
            break;
        }
        DWORD v = DWORD(in[0]) | DWORD(in[1]) << 8 | DWORD(in[2]) << 16 | DWORD(in[3]) << 24;
        if (v > 90000) {
            KBX_KLOG(LOG_WARNING, u"[%04d] DLL_SET_TIMEOUT bigger timeout value [%d]", int(callNo), int(v));
            v = 90000;
        } else if (v < 1000) {
            KBX_KLOG(LOG_WARNING, u"[%04d] DLL_SET_TIMEOUT smaller timeout value [%d]", int(callNo), int(v));
            v = 1000;
        }
        defaultWriteTimeout_ = v;
        written = inLen;
        break;
    }
    case SDK_CODE_SET_CBS: {
        const int kind = int(inLen & 1);
        const BOOL forced = (inLen & 0x100) ? TRUE : FALSE;
        void* fn = const_cast<BYTE*>(in);
        if (fn)
            port->SetNotified(kind);
        r = (kind == 0 ? cbStatus_ : cbScanner_).CtrlCBThread(this, forced, fn);
        if (r)
            KBX_KLOG(LOG_ERROR, u"[%04d] SET_CB_FUNC [err:%d]", int(callNo), int(r));
        written = inLen;
        break;
    }
    case SDK_CODE_NV_IMAGE_KEYCODE:
        r = NvImgKeyCode(callNo, out, outLen, &returned);
        break;
    case SDK_CODE_CMD_FILE_REGIST: {
        cmdDatabase_.reset();
        auto db = std::make_unique<CCmdDatabase>();
        std::u16string path;
        for (DWORD i = 0; in && i + 1 < inLen; i += 2) {
            const char16_t c = char16_t(in[i] | in[i + 1] << 8);
            if (c == 0)
                break;
            path += c;
        }
        r = db->SetupDatabase(path.c_str());
        if (r) {
            KBX_KLOG(LOG_ERROR, u"CMD_FILE_REGIST Setup database [err:%d]", int(r));
        } else {
            cmdDatabase_ = std::move(db);
        }
        written = inLen;
        break;
    }
    case SDK_CODE_CMD_FILE_LOAD: {
        if (!cmdDatabase_) {
            KBX_KLOG(LOG_ERROR, u"No command table detected.");
            r = 1065;
            break;
        }
        if (!in || inLen == 0 || in[0] == 0) {
            KBX_KLOG(LOG_ERROR, u"null command name.");
            r = ERROR_INVALID_PARAMETER;
            break;
        }
        std::string name;
        for (DWORD i = 0; i < inLen && in[i]; ++i)
            name += char(in[i]);
        const CCmdDatabase::Entry* e = cmdDatabase_->find(name);
        if (!e) {
            const std::u16string wide = platform::toUtf16(platform::CP_ACP, name).value_or(u"");
            KBX_KLOG(LOG_ERROR, u"No command detected. [%s]", wide.c_str());
            r = 22;
            break;
        }
        returned = DWORD(e->bytes.size());
        if (outLen < returned) {
            KBX_KLOG(LOG_ERROR, u"Exceeds defined size. [%d < %d]", int(outLen), int(returned));
            r = ERROR_INSUFFICIENT_BUFFER;
            break;
        }
        std::memcpy(out, e->bytes.data(), returned);
        written = inLen;
        break;
    }
    case SDK_CODE_GET_FORM_INFO: {
        const std::uint8_t* list = nullptr;
        returned = sizeof list;
        if (!out || outLen < sizeof list) {
            KBX_KLOG(LOG_ERROR, u"The data area is too small. [%d < %d]", int(out ? outLen : 0),
                     int(sizeof list));
            r = ERROR_INSUFFICIENT_BUFFER;
        } else if (formList_.empty() && (r = LoadFormList()) != 0) {
            KBX_KLOG(LOG_ERROR, u"No form data.");
        } else {
            list = formList_.data();
            std::memcpy(out, &list, sizeof list);
        }
        break;
    }
    case SDK_CODE_GET_PRINTER_INFO2:
        returned = sizeof(platform::PRINTER_INFO_2W);
        if (!out || outLen < returned) {
            KBX_KLOG(LOG_ERROR, u"The data area is too small.");
            r = ERROR_INSUFFICIENT_BUFFER;
        } else if (!printerInfo_) {
            KBX_KLOG(LOG_ERROR, u"No printer info data.");
            r = 50;
        } else {
            std::memcpy(out, &printerInfo_->record(), returned);
        }
        break;
    default:
        r = controlGeneric(callNo, code, out, outLen, returned, selector, timeoutMs);
        break;
    }
    if (writtenOut)
        *writtenOut = written;
    else if (r == 0 && written != inLen && sdk::requestCode(code) == sdk::DNL_DIRECT_IO) {
        KBX_KLOG(LOG_ERROR, u"Control Timeout. [%d/%d]", int(written), int(inLen));
        r = ERROR_TIMEOUT;
    }
    if (returnedOut)
        *returnedOut = returned;
    if (r == kErrPipeBroken) {
        if (const DWORD e = LoadSrvInfo(callNo))
            r = e;
    }
    return r;
}

// The driver's papers of the session's printer, as the device capabilities of the printer name them.
DWORD CApiObj::LoadFormList() {
    if (!printerInfo_)
        return ERROR_NO_DATA;
    platform::PrinterHandle printer;
    if (const DWORD e = platform::openPrinter(printerInfo_->info().printerName, printer)) {
        KBX_KLOG(LOG_ERROR, u"OpenPrinter [pszName:%s, err:%d]", printerInfo_->info().printerName.c_str(),
                 int(e));
        return ERROR_NO_DATA;
    }
    const ModelDefinition* model = GetDevData(&printer);
    std::vector<platform::FormRecord> forms;
    if (model && model->paper)
        for (const PaperEntry& p : model->paper->papers)
            if (p.paperId > 0 && p.name)
                forms.push_back({p.name, std::uint16_t(p.paperId)});
    if (forms.empty())
        return ERROR_NO_DATA;
    formList_ = platform::encodeFormList(forms);
    return 0;
}

DWORD CApiObj::ControlDirect(WORD callNo, const BYTE* cmd, DWORD length, BYTE* out, DWORD size, DWORD* needed,
                             const sdk::CmdRespSelector* selector, DWORD timeoutMs) {
    if (!selector || length > 4096)
        return ERROR_INVALID_PARAMETER;
    if (selector->size > 0 && selector->size > size) {
        if (needed)
            *needed = selector->size;
        KBX_KLOG(size == 0 ? LOG_DEBUG : LOG_WARNING,
                 u"The specified size of the buffer is small. [req:%d, need:%d]", int(size),
                 int(selector->size));
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (timeoutMs < 3000)
        timeoutMs = 3000;
    std::vector<BYTE> receive(65535);
    DWORD written = 0;
    DWORD got = 0;
    DWORD r = Control(callNo, SDK_CODE_CMD_RESPONSE, cmd, length, &written, receive.data(),
                      DWORD(receive.size()), &got, selector, timeoutMs, 0);
    if (r == 0) {
        KBX_KLOG(LOG_DEBUG, u"[%04d] FilterRespData(mask:0x%02x, data:0x%02x, size:%d)", int(callNo),
                 selector->mask, selector->dat, int(got));
        DWORD n = 0;
        r = FilterRespData(*selector, receive.data(), got, out, size, &n, nullptr);
        if (needed)
            *needed = n;
    } else if (r == ERROR_TIMEOUT && written == length && got == 0) {
        KBX_KLOG(LOG_ERROR, u"Read no data for command response.");
        r = ERROR_READ_FAULT;
    } else if (r == ERROR_TIMEOUT) {
        KBX_KLOG(LOG_ERROR, u"Write the resp cmd [%d/%d]", int(written), int(length));
    }
    return r;
}

DWORD CollectNvKeyCodeBlocks(WORD callNo, std::vector<BYTE>& reply, DWORD& got,
                             const std::function<DWORD(BYTE byte, bool read)>& exchange, BYTE* out,
                             DWORD size, DWORD* needed) {
    constexpr BYTE kCancel = 0x18, kAcknowledge = 0x06;
    constexpr DWORD kCollection = 0x5000;
    const sdk::CmdRespSelector selector{0, 0xFF, 0x02};
    std::vector<BYTE> collection(kCollection);
    DWORD place = 0;
    DWORD room = kCollection;
    for (;;) {
        DWORD n = 0;
        const DWORD f =
            FilterRespData(selector, reply.data(), got, collection.data() + place, room, &n, nullptr);
        if (f != 0) {
            KBX_KLOG(LOG_WARNING, u"[%04d] FilterRespData [CANCEL, err:%d]", int(callNo), int(f));
            exchange(kCancel, false);
            return f;
        }
        if (n == 0) {
            KBX_KLOG(LOG_WARNING, u"[%04d] FilterRespData [CANCEL, cbNeeded=0]", int(callNo));
            exchange(kCancel, false);
            return ERROR_READ_FAULT;
        }
        const BYTE kind = collection[place];
        if (kind == 0x41) {
            if (room <= n) {
                KBX_KLOG(LOG_WARNING, u"[%04d] FilterRespData [SMALLBUF:%d<%d]", int(callNo), int(room),
                         int(n));
                exchange(kCancel, false);
                return ERROR_INSUFFICIENT_BUFFER;
            }
            place += n;
            room -= n;
            KBX_KLOG(LOG_DEBUG, u"[%04d] FilterRespData [CMD:0x%02x]", int(callNo), kind);
            if (const DWORD e = exchange(kAcknowledge, true))
                return e;
            continue;
        }
        if (kind == 0x40) {
            exchange(kAcknowledge, false);
            const DWORD collected = place + n;
            if (needed)
                *needed = collected;
            if (collected > size) {
                if (size != 0)
                    KBX_KLOG(LOG_WARNING, u"[%04d] Control() [SMALLBUF:%d>%d]", int(callNo), int(collected),
                             int(size));
                return ERROR_INSUFFICIENT_BUFFER;
            }
            std::memcpy(out, collection.data(), collected);
            return 0;
        }
        KBX_KLOG(LOG_ERROR, u"[%04d] FilterRespData Unknown [0x%02x]", int(callNo), kind);
        return ERROR_INVALID_DATA;
    }
}

DWORD CApiObj::NvImgKeyCode(WORD callNo, BYTE* out, DWORD size, DWORD* needed) {
    static const BYTE request[] = {0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x40, 0x4B, 0x43};
    const sdk::CmdRespSelector selector{0, 0xFF, 0x02};
    if (const DWORD e =
            Control(callNo, sdk::DNL_SET_LOCK, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 3000, 0))
        return e;
    std::vector<BYTE> receive(65535);
    DWORD written = 0;
    DWORD got = 0;
    DWORD r = Control(callNo, SDK_CODE_CMD_RESPONSE, request, sizeof request, &written, receive.data(),
                      DWORD(receive.size()), &got, &selector, 3000, 0);
    auto exchange = [&](BYTE byte, bool read) {
        DWORD w = 0;
        got = 0;
        return Control(callNo, SDK_CODE_CMD_RESPONSE, &byte, 1, &w, read ? receive.data() : nullptr,
                       read ? DWORD(receive.size()) : 0, &got, &selector, 3000, 0);
    };
    if (r == 0 && written != sizeof request) {
        KBX_KLOG(LOG_ERROR, u"[%04d] Control [size:%d<>%d]", int(callNo), int(written), int(sizeof request));
        r = 29;
    } else if (r == 0 && got == 0) {
        KBX_KLOG(LOG_ERROR, u"[%04d] Control [cbReturned:0]", int(callNo));
        exchange(0x18, false);
        r = ERROR_READ_FAULT;
    } else if (r == 0) {
        r = CollectNvKeyCodeBlocks(callNo, receive, got, exchange, out, size, needed);
    }
    Control(callNo, sdk::DNL_CLR_LOCK, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 3000, 0);
    return r;
}
