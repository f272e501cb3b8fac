#include "LanStatus.h"

#define KBX_LOG_SOURCE ".\\Lan"
#include "sdk/service/SrvLog.h"

#include <algorithm>
#include <cstring>

namespace lanstatus {

namespace {
constexpr BYTE kMagic[4] = {'D', 'N', 'L', 0};
}

BYTE CommandOfMode(int mode) {
    return mode == 0 ? OPT_RESET : mode == 1 ? OPT_GET_ASB : OPT_REC_RAW;
}

std::array<BYTE, kRequestSize> EncodeLanOptionRequest(BYTE command, std::uint16_t value,
                                                      std::uint16_t length) {
    std::array<BYTE, kRequestSize> r{};
    std::copy(std::begin(kMagic), std::end(kMagic), r.begin());
    r[4] = 0x00;
    r[5] = 0xC0;
    r[6] = command;
    r[9] = static_cast<BYTE>(value);
    r[10] = static_cast<BYTE>(value >> 8);
    r[11] = static_cast<BYTE>(length);
    r[12] = static_cast<BYTE>(length >> 8);
    return r;
}

HeadCheck DecodeReplyHead(std::span<const BYTE> head, BYTE requestCommand, ReplyHead& out) {
    out = ReplyHead{};
    if (head.size() != kReplyHeadSize)
        return HeadCheck::BadSize;
    if (!std::equal(std::begin(kMagic), std::end(kMagic), head.begin()))
        return HeadCheck::BadMagic;
    out.command = head[6];
    out.counter = static_cast<std::uint16_t>(head[9] | (head[10] << 8));
    out.length = static_cast<std::uint16_t>(head[11] | (head[12] << 8));
    if (out.command != requestCommand)
        return HeadCheck::BadCommand;
    return HeadCheck::Ok;
}

DWORD FilterPwrOnGbg(PowerOnFilter& f, BYTE* data, std::uint16_t counter, DWORD& count, DWORD& expected,
                     const char16_t* portName) {
    if (f.bCheckPwrOnGbg && count > 0 && counter < kMaxRecordRead) {
        f.bCheckPwrOnGbg = 0;
        f.m_nZeroRsp = static_cast<DWORD>(kMaxRecordRead - counter);
        if (portName)
            KBX_PLOG(LOG_DEBUG, u"[%s] [m_nZeroRsp:%d,%d]", portName, int(f.m_nZeroRsp), int(counter));
    }
    if (f.m_nZeroRsp == 0) {
        if (count > 0)
            f.bCheckPwrOnGbg = 0;
        return 0;
    }
    const DWORD k = std::min(count, f.m_nZeroRsp);
    if (std::any_of(data, data + k, [](BYTE b) { return b != 0; })) {
        if (portName)
            KBX_PLOG(LOG_WARNING, u"[%s] Non zero data found.[%d]", portName, int(f.m_nZeroRsp));
        f.m_nZeroRsp = 0;
        if (count > 0)
            f.bCheckPwrOnGbg = 0;
        return 0;
    }
    std::memmove(data, data + k, count - k);
    count -= k;
    expected -= std::min(expected, k);
    f.m_nZeroRsp -= k;
    if (portName)
        KBX_PLOG(LOG_WARNING, u"[%s] [OPT_REC_RAW (ignore null)] (%dbyte)", portName, int(k));
    if (count > 0)
        f.bCheckPwrOnGbg = 0;
    return k;
}

} // namespace lanstatus
