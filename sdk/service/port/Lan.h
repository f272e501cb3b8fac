#pragma once
// CLan, the port class of a network printer (a RAW or LPR standard TCP/IP port): print data on a TCP
// connection to the port's number (9100 to 9103, else 9100), everything the printer says through the
// network status protocol on port 26100 of the same address (another when the port record names one),
// reachability by ICMP echo. Only numeric IPv4 addresses serve.

#include "Common.h"
#include "IcmpEcho.h"
#include "LanStatus.h"

#include <array>
#include <mutex>
#include <netinet/in.h>
#include <vector>

// The time limits of the class (milliseconds); tests shorten them.
struct LanTimings {
    DWORD connectTimeout = 5000;
    DWORD reconnectGap = 100;
    DWORD pingInterval = 500;
    DWORD pingTimeout = 2000;
    DWORD replyWait = 5000;
    DWORD rawCompleteWait = 1000;
    DWORD keepAfterSend = 1000;
    DWORD readPoll = 100;
    DWORD writeDuringReadInterval = 1000;
    DWORD resetCloseWait = 100;
    DWORD resetSettle = 1000;
    DWORD resetStatusWindow = 2000;
    DWORD resetRetry = 200;
    DWORD closeDelay = 1000;
};
void SetLanTimings(const LanTimings& timings);
LanTimings GetLanTimings();

class CLan : public CCommon {
public:
    static constexpr std::uint16_t kStatusPort = 26100;
    static constexpr std::uint16_t kDefaultPrintPort = 9100;
    static constexpr DWORD kChunk = 1460;

    CLan(std::u16string portName, DWORD mode);
    ~CLan() override;

    BOOL Close() override { return CloseBody(FALSE); }
    BOOL Write() override;
    BOOL Init() override;
    BOOL Disconnect() override { return TRUE; }
    BOOL Open() override;
    BOOL Read(BYTE* buffer, DWORD size, DWORD* read) override;
    BOOL Reset() override;
    BOOL Cancel() override;
    DWORD SyncConfig(DWORD, const char16_t*) override { return ERROR_NOT_SUPPORTED; }
    BOOL ClearInput() override;
    BOOL IsKeepOpen() override { return FALSE; }
    BOOL IsCloseWhenLocked() override { return FALSE; }
    DWORD GetCloseDelay() override { return timings_.closeDelay; }
    BOOL PwrMng(BOOL sleep) override;

    // One exchange of the status protocol: bytes delivered, 0, or negative when the status connection failed
    // before a request was sent. mode: 0 reset, 1 status (8 bytes), 2 recorded data.
    int GetOptPortData(int mode, BYTE* buffer, DWORD size);

    std::uint16_t printPort() const { return wPrintPort; }
    bool printConnected();

private:
    enum Conn { kStatus = 0, kPrint = 1 };

    BOOL CloseBody(BOOL sleeping);
    BOOL SetSockAddr();
    bool OpenSocket(Conn c);
    // The connection steps without the print gate (the caller holds it, or needs none).
    bool ConnectLocked(Conn c);
    void CloseSocket(Conn c, bool force);
    bool IsConnectInternal();
    void SetSockOpt(Conn c);
    void Drain(int fd, std::size_t limit);
    int Pending(int fd);
    // Whether the printer has closed (or reset) the connection.
    static bool closedByPeer(int fd);

    LanTimings timings_;
    int sock_[2] = {-1, -1};
    bool closePending_ = false;
    // The status service answered an exchange, and since then its connection failed: the printer stopped
    // answering, whatever the host's echo says.
    bool statusAnswered_ = false;
    bool statusLost_ = false; // the print socket was shut down during a write; the write closes it
    std::chrono::steady_clock::time_point closeTick_[2];
    DWORD bWriting = 0;
    CIcmpEcho icmp_;
    sockaddr_in addr_[2]{};
    bool addrValid_ = false;
    std::uint16_t wPrintPort = kDefaultPrintPort;
    std::uint16_t wRecBufCounter = 0;
    DWORD bFirstReadDone = 0;
    std::vector<BYTE> firstStatus_; // the status the clearing read at the first open took, for the next read
    // A later open's clearing read found the printer's record empty at that time (its connection's close).
    bool clearedEmpty_ = false;
    std::chrono::steady_clock::time_point clearedAt_{};
    std::chrono::steady_clock::time_point dwIntervalTick_{};
    std::chrono::steady_clock::time_point dwPingTick_;
    lanstatus::PowerOnFilter filter_;
    std::mutex hSyncOpt_;
    std::mutex hPrintGate_;
    std::chrono::steady_clock::time_point dwLastSendTick_{};
    std::chrono::steady_clock::time_point printOpenTick_{};
    std::u16string portDataHost_;
};
