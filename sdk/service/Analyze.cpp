#include "Analyze.h"

#define KBX_LOG_SOURCE ".\\sAnalyze"
#include "SrvLog.h"

#include <algorithm>

namespace {

std::uint64_t valueOf(const std::array<BYTE, CAnalyze::kMaxBlock>& bytes, std::size_t length) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < length && i < bytes.size(); ++i)
        v |= std::uint64_t(bytes[i]) << (8 * i);
    return v;
}

constexpr BYTE kFakeOffline0[] = {0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};
constexpr BYTE kFakeOffline1[] = {0x12, 0x20, 0x00};

} // namespace

DWORD AsbToPortStatus(std::uint64_t asb) {
    struct Row {
        std::uint64_t mask;
        DWORD status;
    };
    static constexpr Row rows[] = {
        {0x800, 7},      // door open
        {0x400, 2},      // paper jam
        {0x100, 3},      // paper out
        {0x0100000F, 1}, // byte 0 bits 0 to 3, byte 3 bit 0: offline
    };
    for (const Row& r : rows)
        if (asb & r.mask)
            return r.status;
    return 0;
}

const std::array<CAnalyze::StatusCommand, CAnalyze::kTypes>& CAnalyze::StatusCommands() {
    static const std::array<StatusCommand, kTypes> table = {{
        {{0x1D, 0x61, 0xFF}, 3, 8, 0xF0, 0xC0, 0xF0, 0xD0, 0},
        {{0x12, 0x53, 0x01}, 3, 3, 0xFF, 0x12, 0xF0, 0x20, 0x2012},
    }};
    return table;
}

std::span<const BYTE> CAnalyze::FakeOfflineBlock(int type) {
    if (type == 0)
        return kFakeOffline0;
    return kFakeOffline1;
}

CAnalyze::CAnalyze(std::u16string portName) : CSepBuf(std::move(portName)) {
    const StatusCommand& first = StatusCommands()[0];
    SetPortBlockShape(
        {first.startMask, first.startValue, first.followMask, first.followValue, first.blockLength});
    for (int k = 0; k < kTypes; ++k) {
        TypeState& t = types_[std::size_t(k)];
        t.length = StatusCommands()[std::size_t(k)].blockLength;
        t.block.fill(0xFF);
        t.current = kNoBlock;
        t.lastReal = StatusCommands()[std::size_t(k)].offline;
        if (t.length)
            KBX_SLOG(LOG_DEBUG, u"[%s] Set ASB length [%d byte]", portName_.c_str(), int(t.length));
        else
            KBX_SLOG(LOG_WARNING, u"[%s] No device data", portName_.c_str());
    }
}

void CAnalyze::setBlock(TypeState& t, std::uint64_t value) {
    for (std::size_t i = 0; i < kMaxBlock; ++i)
        t.block[i] = static_cast<BYTE>(value >> (8 * i));
}

BOOL CAnalyze::AnalyzeRecData(const BYTE* data, DWORD length, DWORD* portStatus) {
    bool changed = false;
    bool found[kTypes] = {false, false};
    std::uint64_t foundValue0 = 0;
    {
        std::lock_guard lock(csBuf_);
        for (DWORD i = 0; data && i < length; ++i) {
            const BYTE b = data[i];
            for (int k = 0; k < kTypes; ++k) {
                TypeState& t = types_[std::size_t(k)];
                const StatusCommand& c = StatusCommands()[std::size_t(k)];
                bool append = false;
                if (passes(b, c.startMask, c.startValue)) {
                    t.count = 0;
                    t.inside = 1;
                    append = true;
                } else if (!t.inside || !passes(b, c.followMask, c.followValue)) {
                    // The closing 00 of a second-type block counts only right behind its two bytes; after a
                    // foreign or a third follow byte the block is gone.
                    const bool closes = k == 1 && t.inside && t.count == 2 && b == 0x00;
                    t.inside = closes ? 1 : 0;
                    append = closes;
                } else if (k == 1 && t.count >= 2) {
                    t.inside = 0;
                } else {
                    append = true;
                }
                if (!append)
                    continue;
                if (t.count < t.length) {
                    t.collect[t.count++] = b;
                } else {
                    KBX_SLOG(LOG_ERROR, u"[%s] [OVERRUN:asb %d<%dbyte]", portName_.c_str(), int(t.length),
                             int(t.count) + 1);
                }
                if (t.length && t.count == t.length) {
                    t.inside = 0;
                    const std::uint64_t v = valueOf(t.collect, t.length);
                    if (k == 0 && v != t.current)
                        changed = true;
                    t.current = t.lastReal = v;
                    t.block.fill(0);
                    std::copy_n(t.collect.begin(), t.length, t.block.begin());
                    found[k] = true;
                    t.heard = true;
                    if (k == 0)
                        foundValue0 = v;
                }
            }
        }
    }
    if (portStatus)
        *portStatus = found[0] ? AsbToPortStatus(foundValue0) : 0;
    if (changed)
        RefreshPortEvent(kEventAsb);
    KBX_SLOG(LOG_TRACE, u"[%s] [OUT] AnalyzeRecData() [%s,%s]", portName_.c_str(),
             found[0] ? u"TRUE" : u"FALSE", found[1] ? u"TRUE" : u"FALSE");
    return found[0] ? TRUE : FALSE;
}

void CAnalyze::SetOfflineAsb(DWORD requestId, DWORD selection) {
    std::lock_guard lock(csBuf_);
    for (int k = 0; k < kTypes; ++k) {
        if (!(selection & (1u << k)))
            continue;
        TypeState& t = types_[std::size_t(k)];
        t.heard = false;
        const std::uint64_t offline = StatusCommands()[std::size_t(k)].offline;
        if (t.current == offline)
            continue;
        const auto fake = FakeOfflineBlock(k);
        SaveToPollingBuf(fake.data(), static_cast<DWORD>(std::min<std::size_t>(fake.size(), t.length)));
        setBlock(t, offline);
        t.current = offline;
        KBX_SLOG(LOG_DEBUG, u"[%s] [srv_cmd:%04d] SetOfflineAsb [%d]", portName_.c_str(), int(requestId), k);
    }
}

void CAnalyze::SetOnlineAsb(DWORD requestId) {
    std::lock_guard lock(csBuf_);
    for (int k = 0; k < kTypes; ++k) {
        TypeState& t = types_[std::size_t(k)];
        const std::uint64_t offline = StatusCommands()[std::size_t(k)].offline;
        if (t.current != offline)
            continue;
        setBlock(t, t.lastReal);
        if (t.lastReal != offline && t.lastReal != kNoBlock) {
            SaveToPollingBuf(t.block.data(), t.length);
            t.current = t.lastReal;
            KBX_SLOG(LOG_DEBUG, u"[%s] [srv_cmd:%04d] SetOnlineAsb [%d]", portName_.c_str(), int(requestId),
                     k);
        }
    }
}

bool CAnalyze::HeardFromPrinter(int type) {
    if (type < 0 || type >= kTypes)
        return false;
    std::lock_guard lock(csBuf_);
    return types_[std::size_t(type)].heard;
}

DWORD CAnalyze::GetCurAsb(DWORD requestId, BYTE* block, sdk::SepBufInfo* position, int type) {
    if (type < 0 || type >= kTypes) {
        KBX_CASSERT("GetCurAsb", ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(csBuf_);
    TypeState& t = types_[std::size_t(type)];
    const bool never = std::all_of(t.block.begin(), t.block.end(), [](BYTE b) { return b == 0xFF; });
    if (never) {
        KBX_SLOG(LOG_WARNING, u"[%s] [srv_cmd:%04d] GetCurAsb [Before receiving ASB,type:%d]",
                 portName_.c_str(), int(requestId), type);
        if (position)
            GetCurBufInfo(position, type);
        const std::uint64_t offline = StatusCommands()[std::size_t(type)].offline;
        setBlock(t, offline);
        t.current = offline;
        return 0;
    }
    if (t.length == 0) {
        if (position)
            GetCurBufInfo(position, type);
        KBX_SLOG(type == 0 ? LOG_WARNING : LOG_DEBUG, u"[%s] [srv_cmd:%04d] GetCurAsb [NO ASB,type:%d]",
                 portName_.c_str(), int(requestId), type);
        return 0;
    }
    KBX_SLOG(LOG_DEBUG, u"[%s] [srv_cmd:%04d] GetCurAsb [AsbDat:0x%08llx,AsbLen:%d,type:%d]",
             portName_.c_str(), int(requestId), static_cast<unsigned long long>(valueOf(t.block, t.length)),
             int(t.length), type);
    if (position)
        GetCurBufInfo(position, type);
    if (block)
        std::copy_n(t.block.begin(), t.length, block);
    return t.length;
}

void CAnalyze::RemoveAsbDataFromBuf(DWORD requestId, BYTE* data, DWORD* length) {
    if (!data || !length)
        return;
    const StatusCommand& c = StatusCommands()[0];
    DWORD kept = 0;
    for (DWORD i = 0; i < *length; ++i)
        if (!passes(data[i], c.startMask, c.startValue) && !passes(data[i], c.followMask, c.followValue))
            data[kept++] = data[i];
    KBX_SLOG(LOG_TRACE, u"[%s] [srv:----:%04d] [%d/%d byte]", portName_.c_str(), int(requestId), int(kept),
             int(*length));
    *length = kept;
}

void CAnalyze::RemoveNotAsbDataFromBuf(DWORD requestId, BYTE* data, DWORD* length) {
    if (!data || !length)
        return;
    const StatusCommand& c = StatusCommands()[0];
    DWORD kept = 0;
    DWORD remaining = 0;
    for (DWORD i = 0; i < *length; ++i) {
        const BYTE b = data[i];
        if (passes(b, c.startMask, c.startValue)) {
            data[kept++] = b;
            remaining = c.blockLength - 1u;
        } else if (remaining > 0 && passes(b, c.followMask, c.followValue)) {
            data[kept++] = b;
            --remaining;
        } else {
            remaining = 0;
        }
    }
    KBX_SLOG(LOG_TRACE, u"[%s] [srv:----:%04d] RemoveNotAsbDataFromBuf[%d/%d byte]", portName_.c_str(),
             int(requestId), int(kept), int(*length));
    *length = kept;
}

std::uint64_t CAnalyze::CurrentValue(int type) {
    std::lock_guard lock(csBuf_);
    return type >= 0 && type < kTypes ? types_[std::size_t(type)].current : kNoBlock;
}
