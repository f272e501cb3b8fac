#include "ComPort.h"

#include "Com.h"

#define KBX_LOG_SOURCE ".\\ComPort"
#include "sdk/service/SrvLog.h"

#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using platform::CommState;
using platform::CommTimeouts;
using platform::SerialLine;

namespace {

std::atomic<DWORD> cueReadTimeout{50};

constexpr BYTE kNull[] = {0x00};
constexpr BYTE kStatusRequest[] = {0x12, 0x71, 0x00};
constexpr BYTE kClosing[] = {0x00, 0x00, 0x00, 0x00, 0x1B, 0x40};
constexpr BYTE kFlowRequest[] = {0x00, 0x00, 0x00, 0x00, 0x1B, 0x40, 0x16, 0x1B, 0x49,
                                 0x46, 0x53, 0x43, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
constexpr BYTE kValidEnd = 0x80;

void logSystemError(const char16_t* call, DWORD e) {
    if (e >= 0x10000)
        KBX_SLOG(LOG_ERROR, u"%s (system error:0x%08x)", call, unsigned(e));
    else
        KBX_SLOG(LOG_ERROR, u"%s (system error:%d)", call, int(e));
}

// The flow byte of a flow-state reply, read backwards: 00, then a byte F?, then E? (bit 0: hardware
// handshake), then 0E. found tells whether the E? byte came; complete whether the 0E before it did too.
struct FlowScan {
    bool found = false;
    bool hardware = false;
    bool complete = false;
};

FlowScan scanFlowReply(const std::vector<BYTE>& reply) {
    FlowScan r;
    int step = 0;
    for (std::size_t i = reply.size(); i-- > 0;) {
        const BYTE b = reply[i];
        if (step == 0 && b == 0x00)
            step = 1;
        else if (step == 1 && (b & 0xF0) == 0xF0)
            step = 2;
        else if (step == 2 && (b & 0xF0) == 0xE0) {
            r.found = true;
            r.hardware = (b & 1) != 0;
            step = 3;
        } else if (step == 3 && b == 0x0E) {
            r.complete = true;
            break;
        }
    }
    return r;
}

DWORD readAll(SerialLine& d, std::vector<BYTE>& out) {
    out.assign(256, 0);
    DWORD got = 0;
    const DWORD e = d.read(out.data(), 256, got);
    out.resize(got);
    return e;
}

DWORD writeAll(SerialLine& d, const BYTE* data, DWORD size, DWORD& written) {
    return d.write(data, size, written);
}

bool setProbeTimeouts(SerialLine& d, DWORD readConstant) {
    return d.setTimeouts(CommTimeouts{5, 0, readConstant, 0, 10000}) == ERROR_SUCCESS;
}

} // namespace

void SetCueReadTimeout(DWORD ms) {
    cueReadTimeout = ms;
}

std::optional<CommState> SetCueDcb(SerialLine& device, const std::u16string& list, bool parity, bool xonXoff,
                                   DWORD& lastError) {
    KBX_SLOG(LOG_DEBUG, u"[hDevice:0x%08x, pBaudrateList:%s, bParity:%d, bXonXoff:%d]", unsigned(device.fd()),
             list.c_str(), int(parity), int(xonXoff));
    lastError = 0;
    auto fail = [&](DWORD e) -> std::optional<CommState> {
        if (e)
            lastError = e;
        return std::nullopt;
    };
    if (!xonXoff) {
        DWORD modem = 0;
        if (const DWORD e = device.getModemStatus(modem); e != ERROR_SUCCESS) {
            logSystemError(u"GetCommModemStatus", e);
            return fail(e);
        }
        if (!(modem & platform::MS_DSR_ON))
            return fail(ERROR_DEVICE_NOT_CONNECTED);
    }
    DWORD readConstant = cueReadTimeout;
    setProbeTimeouts(device, readConstant);
    CommState dcb;
    if (const DWORD e = device.getState(dcb); e != ERROR_SUCCESS) {
        logSystemError(u"GetCommState", e);
        return fail(e);
    }
    DWORD errors = 0, queued = 0;
    bool hold = false;
    device.clearCommError(errors, queued, hold);
    std::vector<BYTE> reply;
    for (;;) {
        if (const DWORD e = readAll(device, reply); e != ERROR_SUCCESS) {
            logSystemError(u"ReadFile", e);
            return fail(e);
        }
        if (reply.empty())
            break;
    }
    device.clearCommError(errors, queued, hold);
    if (list.empty())
        return fail(0);

    static const char16_t* const kParity[] = {u",n,8,1", u",o,8,1", u",e,8,1"};
    int invalidRun = 0;
    std::size_t from = 0;
    while (from < list.size()) {
        const std::size_t comma = std::min(list.find(u',', from), list.size());
        const std::u16string rate = list.substr(from, comma - from);
        from = comma + 1;
        if (rate.empty())
            continue;
        int step = 0;
        int invalidRate = 0;
        bool replied = false;
        for (;;) {
            std::u16string candidate = rate + kParity[step];
            if (candidate.size() > 32)
                return fail(ERROR_INVALID_PARAMETER);
            KBX_SLOG(LOG_DEBUG, u"Check next com config. [%s]", candidate.c_str());
            const auto built = platform::BuildCommState(candidate, dcb);
            if (!built) {
                logSystemError(u"BuildCommDCB", ERROR_INVALID_PARAMETER);
                return fail(ERROR_INVALID_PARAMETER);
            }
            if (const DWORD e = device.setState(*built); e != ERROR_SUCCESS) {
                logSystemError(u"SetCommState", e);
                return fail(e);
            }
            DWORD written = 0;
            if (writeAll(device, kNull, 1, written) != ERROR_SUCCESS || device.waitOutputEmpty(3000) != 0) {
                KBX_SLOG(LOG_ERROR, u"WriteFile BUSY [%d/%dbyte]", int(written), 3);
                return fail(ERROR_BUSY);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (writeAll(device, kStatusRequest, 3, written) != ERROR_SUCCESS || written < 3) {
                KBX_SLOG(LOG_ERROR, u"WriteFile BUSY [%d/%dbyte]", int(written), 3);
                return fail(ERROR_BUSY);
            }
            if (const DWORD e = readAll(device, reply); e != ERROR_SUCCESS) {
                logSystemError(u"ReadFile", e);
                return fail(e);
            }
            if (const DWORD ce = device.clearCommError(errors, queued, hold); ce != ERROR_SUCCESS) {
                logSystemError(u"ClearCommError", ce);
                device.clearCommError(errors, queued, hold);
            }
            if (!reply.empty()) {
                replied = true;
                KBX_PDUMP(LOG_DUMP_READ, u"Synchronous response", reply.data(), reply.size());
            }
            bool invalid = false;
            if (parity && (errors & platform::CE_RXPARITY)) {
                if (step < 2) {
                    ++step;
                    KBX_SLOG(LOG_DEBUG, step == 1 ? u"Detected parity error. Next odd parity"
                                                  : u"Detected parity error. Next even parity");
                    continue;
                }
                KBX_SLOG(LOG_DEBUG, u"Detected parity error.");
                invalid = true;
            } else if (reply.empty()) {
                if (parity && step < 2) {
                    ++step;
                    KBX_SLOG(LOG_DEBUG, step == 1 ? u"No response, Next retry with odd parity."
                                                  : u"No response, Next retry with even parity.");
                    continue;
                }
                KBX_SLOG(LOG_DEBUG, u"Non response. Next retry with next baudrate.");
                break;
            }
            if (invalid || reply.back() != kValidEnd) {
                readConstant *= 2;
                setProbeTimeouts(device, readConstant);
                if (invalidRate >= 3) {
                    KBX_SLOG(LOG_WARNING, u"Invalid response on non parity");
                    return fail(ERROR_INVALID_DATA);
                }
                ++invalidRate;
                ++invalidRun;
                if (parity)
                    step = 0;
                KBX_SLOG(LOG_DEBUG, u"Invalid response. Retry current baudrate.");
                continue;
            }
            // A reply ending in 80: the printer speaks these settings.
            KBX_SLOG(LOG_INFO, u"[[[ Synchronization success. ]]] [pComConf:%s]", candidate.c_str());
            setProbeTimeouts(device, 100);
            if (!xonXoff) {
                if (const DWORD e = writeAll(device, kClosing, sizeof kClosing, written); e != ERROR_SUCCESS)
                    return fail(e);
                if (const DWORD e = readAll(device, reply); e != ERROR_SUCCESS)
                    return fail(e);
                return built;
            }
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (const DWORD e = writeAll(device, kFlowRequest, sizeof kFlowRequest, written); e != 0)
                    return fail(e == ERROR_TIMEOUT ? ERROR_BUSY : e);
                if (written < sizeof kFlowRequest) {
                    KBX_SLOG(LOG_ERROR, u"WriteFile BUSY [%dbyte]", int(written));
                    return fail(ERROR_BUSY);
                }
                if (const DWORD e = readAll(device, reply); e != ERROR_SUCCESS)
                    return fail(e);
                KBX_SLOG(LOG_DEBUG, u"Flow state resp command");
                KBX_PDUMP(LOG_DUMP_READ, u"Flow state resp", reply.data(), reply.size());
                const FlowScan scan = scanFlowReply(reply);
                if (scan.found) {
                    candidate += scan.hardware ? u",p" : u",x";
                    KBX_SLOG(LOG_DEBUG,
                             scan.hardware ? u"Set flow control:HARDWARE [%s]"
                                           : u"Set flow control:XON/XOFF [%s]",
                             candidate.c_str());
                }
                if (scan.complete) {
                    KBX_SLOG(LOG_INFO, u"Set flow success.");
                    auto withFlow = platform::BuildCommState(candidate, dcb);
                    if (!withFlow)
                        logSystemError(u"BuildCommDCB", ERROR_INVALID_PARAMETER);
                    lastError = 0;
                    return withFlow ? withFlow : built;
                }
            }
            KBX_SLOG(LOG_ERROR, u"Non flow state resp");
            lastError = ERROR_NOT_SUPPORTED;
            if (auto rebuilt = platform::BuildCommState(candidate, dcb))
                return rebuilt;
            return std::nullopt;
        }
        if (invalidRun > 2 && replied)
            return fail(0);
    }
    return fail(0);
}

DWORD SyncComConfig(const std::u16string& portName, const std::string& devicePath, std::u16string list) {
    KBX_SLOG(LOG_DEBUG, u"[pszPortNameRemColon:%s, pBaudrateList:%s]",
             platform::utf8ToUtf16(devicePath).c_str(), list.c_str());
    SerialLine device;
    DWORD syncResult = 0;
    // The port's own settings text is its default configuration here; the probe only writes it.
    bool stored = false;
    DWORD lastError = 0;
    if (const DWORD e = device.open(devicePath); e != ERROR_SUCCESS) {
        logSystemError(u"CreateFile", e);
        return e;
    }
    const CommTimeouts remembered = device.timeouts();
    // ",P" and ",X" may come anywhere after the rates; the list ends at the first of them.
    auto marker = [&](const char16_t* upper, const char16_t* lower) {
        const std::size_t at = list.find(upper);
        return at != std::u16string::npos ? at : list.find(lower);
    };
    const std::size_t parityAt = marker(u",P", u",p");
    const std::size_t flowAt = marker(u",X", u",x");
    const bool parity = parityAt != std::u16string::npos;
    const bool flow = flowAt != std::u16string::npos;
    list.resize(std::min({list.size(), parityAt, flowAt}));
    if (list.find_first_not_of(u"0123456789,") != std::u16string::npos) {
        KBX_SLOG(LOG_ERROR, u"Invalid param pBaudrateList:%s", list.c_str());
        return ERROR_INVALID_PARAMETER;
    }
    const auto dcb = SetCueDcb(device, list, parity, flow, lastError);
    syncResult = lastError;
    if (dcb) {
        platform::RegistryKey ports;
        DWORD e = platform::RegistryKey::create(platform::RegistryHive::LocalMachine, CCom::kPortsKey, ports);
        if (e == ERROR_SUCCESS)
            e = ports.setString(portName + u':', platform::CommStateText(*dcb));
        if (e == ERROR_SUCCESS) {
            stored = true;
            KBX_SLOG(LOG_DEBUG, u"SetDefaultCommConfig success.");
        } else {
            logSystemError(u"SetDefaultCommConfig", e);
            lastError = e;
        }
    }
    device.setTimeouts(remembered);
    if (syncResult != 0)
        return syncResult;
    if (stored)
        return ERROR_SUCCESS;
    return lastError ? lastError : ERROR_DEVICE_NOT_CONNECTED;
}
