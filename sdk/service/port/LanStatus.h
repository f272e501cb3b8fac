#pragma once
// The network status protocol's frames: the 13-byte LanOptionRequest, the 13-byte head of a
// LanOptionReply, and the power-on filter over recorded data. Pure functions; CLan does the socket work.

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <span>

namespace lanstatus {

inline constexpr std::size_t kRequestSize = 13;
inline constexpr std::size_t kReplyHeadSize = 13;
inline constexpr std::size_t kMaxRecordRead = 4096;

inline constexpr BYTE OPT_RESET = 0x40;
inline constexpr BYTE OPT_GET_ASB = 0x00;
inline constexpr BYTE OPT_REC_RAW = 0x80;

// The command byte of a command index (0 reset, 1 status, 2 recorded data).
BYTE CommandOfMode(int mode);

std::array<BYTE, kRequestSize> EncodeLanOptionRequest(BYTE command, std::uint16_t value,
                                                      std::uint16_t length);

struct ReplyHead {
    BYTE command = 0;
    std::uint16_t counter = 0;
    std::uint16_t length = 0;
};

enum class HeadCheck { Ok, BadSize, BadMagic, BadCommand };
// Checks a reply head against the request's command.
HeadCheck DecodeReplyHead(std::span<const BYTE> head, BYTE requestCommand, ReplyHead& out);

// The power-on filter: after the printer may have been switched off and on, leading zero bytes of its
// recorded data (at most 4096 minus its counter) are dropped; the first non-zero byte ends the dropping.
struct PowerOnFilter {
    DWORD bCheckPwrOnGbg = 1;
    DWORD m_nZeroRsp = 0;
};
// data holds count bytes; dropped bytes are taken from count and from expected (when above 0). Returns the
// number dropped. With a port name the filter's arming, its end and each drop are logged under it.
DWORD FilterPwrOnGbg(PowerOnFilter& filter, BYTE* data, std::uint16_t counter, DWORD& count, DWORD& expected,
                     const char16_t* portName = nullptr);

} // namespace lanstatus
