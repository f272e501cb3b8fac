#pragma once
// The wire between the SDK client library and the SDK service: the 96-byte SdkIpcHeader in front of every
// request and reply, the records carried in it (SepBufInfo, CmdRespSelector, OpenOptions), the control codes,
// the session status bits, and the pipe and event names. Records are read and written field by field,
// little-endian; nothing here casts outside bytes onto a structure.

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sdk {

inline constexpr DWORD kSdkSignature = 0x5F535053; // "SPS_"
inline constexpr DWORD kSdkVersion = 20;
inline constexpr std::size_t kSdkIpcHeaderSize = 96;
inline constexpr std::size_t kSepBufInfoSize = 24;

// The most request data and reply room the service takes from one request: a receive ring's size, and the
// largest block any request carries.
inline constexpr DWORD kSdkMaxDataLen = 65536;
inline constexpr DWORD kSdkMaxRespBufSize = 65536;

// Request codes (low 16 bits of dwCtrlCode).
inline constexpr DWORD CTL_GET_SRV_BUF_INFO = 1;
inline constexpr DWORD DNL_DIRECT_IO = 2;
inline constexpr DWORD CTL_GET_CUR_ASB = 3;
inline constexpr DWORD CTL_GET_RAW_DATA = 4;
inline constexpr DWORD CTL_NOT_USED_SDK = 5;
inline constexpr DWORD DNL_SET_LOCK = 6;
inline constexpr DWORD DNL_CLR_LOCK = 7;
inline constexpr DWORD DNL_DEV_IO_RESET = 8;
inline constexpr DWORD DNL_DEV_IO_SYNC_COM = 10;
inline constexpr DWORD DNL_GET_ASB_WITH_CMD = 11;
inline constexpr DWORD CTL_GET_SRV_STATUS = 13;
inline constexpr DWORD CTL_DEV_IO_CANCEL_EX = 14;
inline constexpr DWORD CTL_OPEN_SDK_OBJ = 15;
inline constexpr DWORD DNL_DEV_IO_SYNC_COM_REQ = 16;

// Flags of dwCtrlCode.
inline constexpr DWORD kCtrlCodeMask = 0x0000FFFF;
inline constexpr DWORD kCtrlClientBits = 0x000F0000; // the client's own, cleared before sending
inline constexpr DWORD kCtrlRemoveAsb = 0x00100000;
inline constexpr DWORD kCtrlCollectUntilFull = 0x00200000;
inline constexpr DWORD kCtrlCmdResponse = 0x00400000;
inline constexpr DWORD kCtrlDirectIo = 0x00800000;
inline constexpr DWORD kCtrlKeepConnected = 0x02000000;
inline constexpr DWORD kCtrlOnlyAsb = 0x10000000;
inline constexpr DWORD kCtrlExternalRing = 0x40000000; // when the high 12 bits are exactly 0x400

// Result codes of the wire whose Win32 names the platform layer does not carry.
inline constexpr DWORD kErrNoFreePipe = 4;     // no free dynamic pipe number
inline constexpr DWORD kErrBadVersion = 10;    // wrong dwVersion
inline constexpr DWORD kErrBadSignature = 12;  // wrong dwSignature
inline constexpr DWORD kErrNotLocked = 158;    // unlock of an unlocked session
inline constexpr DWORD kErrLockedOther = 212;  // locked under another lock id
inline constexpr DWORD kErrNoSecondAsb = 1170; // no block of the second status type
inline constexpr DWORD kErrRequestAborted = 1235;
inline constexpr DWORD kErrTooMuchData = 1282; // more bytes came than were asked for
inline constexpr DWORD kErrWaitFailed = 1606;
inline constexpr DWORD kErrSessionOpen = 3012; // opening the port session failed

// SdkControlCode, the 32-bit dwCtrlCode: a request code (or a client library's own code) in the low 16 bits
// and the flags above. It converts to and from its number, which is what crosses the wire.
struct SdkControlCode {
    DWORD value = 0;

    constexpr SdkControlCode() = default;
    constexpr SdkControlCode(DWORD code) : value(code) {}
    constexpr operator DWORD() const { return value; }

    constexpr DWORD request() const { return value & kCtrlCodeMask; }
    constexpr bool has(DWORD flag) const { return (value & flag) != 0; }
    // Requests 3, 4 and 11 read the external ring when the high 12 bits are exactly 0x400.
    constexpr bool externalRing() const { return (value >> 20) == 0x400; }
    constexpr SdkControlCode& operator|=(DWORD flags) {
        value |= flags;
        return *this;
    }
};
static_assert(sizeof(SdkControlCode) == 4);

constexpr DWORD requestCode(SdkControlCode ctrlCode) {
    return ctrlCode.request();
}
constexpr bool usesExternalRing(SdkControlCode ctrlCode) {
    return ctrlCode.externalRing();
}

// sdkStatus, the session status word (request 13).
inline constexpr DWORD SSDK_OFFLINE = 0x00000001;
inline constexpr DWORD SSDK_LOCKED = 0x00000008;
inline constexpr DWORD SSDK_CANCELLED = 0x00000040;
inline constexpr DWORD SSDK_TERM_TRD_REQ = 0x00000080;
inline constexpr DWORD SSDK_ASB_CMD_SENT = 0x00000100;
inline constexpr DWORD SSDK_ASB_RECEIVED = 0x00000200;
inline constexpr DWORD SSDK_ASB_ENABLED = 0x00000400;
inline constexpr DWORD SSDK_ASB_CMD_FAILED = 0x00000800;
inline constexpr DWORD SSDK_CANCEL_REQ = 0x00001000;
inline constexpr DWORD SSDK_WAIT_RESP = 0x10000000;

// OpenOptions (low 32 bits of qwParam in request 15).
inline constexpr DWORD OPEN_OPT_NO_ASB = 0x00000001;
inline constexpr DWORD OPT_NOT_SUPPORT_REAL_RESET_CMD = 0x00000080;
inline constexpr DWORD OPT_LAN_READ26100_WITH9100 = 0x00000200;
inline constexpr DWORD PP_USB_WAIT_AFT_RESET = 0x00010000;
inline constexpr DWORD OPEN_OPT_CLIENT_PORT_NAME = 0x80000000;

// The position of one reader in one receive ring.
struct SepBufInfo {
    DWORD CreateId = 0;
    DWORD counter = 0;          // high 16 bits: index (laps), low 16 bits: offset
    std::uint64_t private_ = 0; // the service's, returned by clients as they got it

    std::uint16_t index() const { return static_cast<std::uint16_t>(counter >> 16); }
    std::uint16_t offset() const { return static_cast<std::uint16_t>(counter); }
    friend bool operator==(const SepBufInfo&, const SepBufInfo&) = default;
};

// qwParam of a direct-I/O request.
struct CmdRespSelector {
    DWORD size = 0;
    BYTE mask = 0;
    BYTE dat = 0;

    static CmdRespSelector fromParam(std::uint64_t qwParam);
    std::uint64_t toParam() const;
    friend bool operator==(const CmdRespSelector&, const CmdRespSelector&) = default;
};

struct SdkIpcHeader {
    DWORD dwSignature = kSdkSignature;
    DWORD dwVersion = kSdkVersion;
    DWORD dwTotalSize = kSdkIpcHeaderSize;
    DWORD dwLockId = 0;
    DWORD dwChkCode = 0;
    SdkControlCode dwCtrlCode;
    DWORD dwTimeout = 0;
    DWORD dwDataLen = 0;
    DWORD dwRespBufSize = 0;
    DWORD dwError = 0;
    DWORD dwWritten = 0;
    DWORD cbReturned = 0;
    DWORD dwSendTimeout = 0;
    DWORD dwSessionId = 0;
    std::uint64_t reserved = 0;
    std::uint64_t qwParam = 0;
    SepBufInfo BufInfo;
    friend bool operator==(const SdkIpcHeader&, const SdkIpcHeader&) = default;
};

using SdkIpcBytes = std::array<std::uint8_t, kSdkIpcHeaderSize>;

// Byte offsets of the header's fields.
namespace ipc_offset {
inline constexpr std::size_t dwSignature = 0, dwVersion = 4, dwTotalSize = 8, dwLockId = 12, dwChkCode = 16,
                             dwCtrlCode = 20, dwTimeout = 24, dwDataLen = 28, dwRespBufSize = 32,
                             dwError = 36, dwWritten = 40, cbReturned = 44, dwSendTimeout = 48,
                             dwSessionId = 52, reserved = 56, qwParam = 64, BufInfo = 72;
}
static_assert(ipc_offset::BufInfo + kSepBufInfoSize == kSdkIpcHeaderSize);

SdkIpcBytes encodeHeader(const SdkIpcHeader& header);
// The first 96 bytes of bytes (missing bytes read as 0: callers check the length they got).
SdkIpcHeader decodeHeader(std::span<const std::uint8_t> bytes);

void encodeSepBufInfo(const SepBufInfo& info, std::span<std::uint8_t> out24);
SepBufInfo decodeSepBufInfo(std::span<const std::uint8_t> bytes24);

// The header checks of the service, in their order: 0 when accepted, else 12 (signature), 13 (total size
// below 96) or 10 (version).
DWORD checkHeader(const SdkIpcHeader& header);

// Pipe names. portPart is the port name less one trailing ':'. number -1 is the root pipe ("sdk_root"), 0 the
// print pipe, 1 to 127 a dynamic pipe. Pipe names are lower case; event names keep the port's case.
inline constexpr int kRootPipe = -1;
inline constexpr int kPrintPipe = 0;
inline constexpr int kFirstDynamicPipe = 2;
inline constexpr int kLastDynamicPipe = 127;
inline constexpr std::u16string_view kRootPipePort = u"sdk_root";

std::u16string sdkPortPart(std::u16string_view portName);
std::u16string sdkPipeName(std::u16string_view portName, int number);
// "Global\dnl2s_<port>_NNN_<suffix>" with suffix "ASB" or "SCN"; only for dynamic pipes.
std::u16string sdkEventName(std::u16string_view portName, int number, std::u16string_view suffix);

// The folder of the service's sockets: /run/kbxvq, or $KBX_ROOT/Run/kbxvq under a test root.
inline constexpr std::string_view kSdkSocketFolderName = "kbxvq";

} // namespace sdk
