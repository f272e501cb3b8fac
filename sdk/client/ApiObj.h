#pragma once
// One SDK session: the port (named directly or through a printer of the spooler) with its checks, the
// session's positions in the service's rings, its lock count, callbacks, command database and the two turns
// that serialise the calls of its handle; Control carries out one control code.

#include "CallBackF.h"
#include "CmdDatabase.h"
#include "PortObj.h"

#include "sdk/common/SdkIpc.h"

#include "platform/spooler/PrinterRecords.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The key-code blocks of the printer's logos, from the first reply on: each block is taken from the reply
// into a 0x5000-byte collection with the room left; a 0x41 block (more follow) is acknowledged with 06 and
// the next reply read, the 0x40 block (the last) is acknowledged without reading. `exchange` sends one byte
// and, when asked, reads the next reply into `reply` and `got`. The collected bytes go to `out`; `needed`
// tells their count.
DWORD CollectNvKeyCodeBlocks(WORD callNo, std::vector<BYTE>& reply, DWORD& got,
                             const std::function<DWORD(BYTE byte, bool read)>& exchange, BYTE* out,
                             DWORD size, DWORD* needed);

class CApiObj {
public:
    static constexpr DWORD kDefaultTimeout = 10000;

    CApiObj(std::u16string serviceName, const char16_t* name, DWORD openOptions);
    ~CApiObj();
    CApiObj(const CApiObj&) = delete;
    CApiObj& operator=(const CApiObj&) = delete;

    DWORD initError() const { return initError_; }
    const std::u16string& portName() const { return portName_; }
    DWORD openOptions() const { return openOptions_; }

    DWORD LoadSrvInfo(WORD callNo);
    DWORD LockApiFunc(DWORD code, DWORD* timeoutMs);
    void UnlockApiFunc(DWORD code);
    bool inCallbackThread() const { return cbStatus_.isCallbackThread() || cbScanner_.isCallbackThread(); }
    // Ends both callback threads (forced), before the port object they read from goes.
    void StopCallbacks();

    DWORD Control(WORD callNo, DWORD code, const BYTE* in, DWORD inLen, DWORD* written, BYTE* out,
                  DWORD outLen, DWORD* returned, const sdk::CmdRespSelector* selector, DWORD timeoutMs,
                  DWORD sendTimeoutMs);
    DWORD ControlDirect(WORD callNo, const BYTE* cmd, DWORD length, BYTE* out, DWORD size, DWORD* needed,
                        const sdk::CmdRespSelector* selector, DWORD timeoutMs);
    DWORD NvImgKeyCode(WORD callNo, BYTE* out, DWORD size, DWORD* needed);

    CPortObj* port = nullptr; // shared, owned by the library's port table
    DWORD handle = 0;
    int lockCount = 0;

    // The port check: USB and COM ports, and standard TCP/IP ports in RAW or LPR mode.
    static DWORD CheckPortName(std::u16string_view port);

private:
    DWORD Init(const char16_t* name, DWORD options);
    DWORD controlDirectIo(WORD callNo, DWORD code, const BYTE* in, DWORD inLen, DWORD& written, BYTE* out,
                          DWORD outLen, DWORD& returned, const sdk::CmdRespSelector* selector,
                          DWORD timeoutMs, DWORD sendTimeoutMs);
    DWORD controlRawData(WORD callNo, DWORD code, BYTE* out, DWORD outLen, DWORD& returned);
    DWORD controlGeneric(WORD callNo, DWORD code, BYTE* out, DWORD outLen, DWORD& returned,
                         const sdk::CmdRespSelector* selector, DWORD timeoutMs);
    DWORD controlAsb(WORD callNo, int method, BYTE* out, DWORD outLen, DWORD& returned);
    DWORD LoadFormList();

    CCallBackF cbStatus_{0};
    CCallBackF cbScanner_{1};
    DWORD initError_ = kErrInitFailed;
    std::u16string serviceName_;
    std::u16string portName_;
    DWORD openOptions_ = 0;
    std::unique_ptr<CCmdDatabase> cmdDatabase_;
    // The session's printer (none for a session opened on a port) and its paper list, built when first
    // asked; both are handed out by address and live as long as the session.
    std::unique_ptr<platform::PrinterInfo2Copy> printerInfo_;
    std::vector<std::uint8_t> formList_;
    std::atomic<int> cancel_{0};
    DWORD defaultWriteTimeout_ = 0;
    std::timed_mutex ctrlTurn_;
    std::timed_mutex bidiTurn_;
    std::mutex positionLock_;
    sdk::SepBufInfo positions_[3];
};

// The library's default request time-out (TransmissionRetryTimeout), read by the first Open.
DWORD GetTransmissionRetryTimeout();
DWORD LibraryDefaultTimeout();
