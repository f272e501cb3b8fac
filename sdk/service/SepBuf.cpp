/*
 * Files the printer's bytes in two rings and lets many readers copy them out. SaveToPollingBuf
 * picks a ring for each byte and notes whose answer it is, then reports a finished external block
 * once the lock is free. A reader brings a position made of CreateId and counter: the first tells
 * whether the ring is still the same, the second how far behind the reader is. Reading removes
 * nothing; old bytes vanish only when new ones overwrite them.
 */
#include "SepBuf.h"

#define KBX_LOG_SOURCE ".\\sSepBuf"
#include "SrvLog.h"

#include "platform/clock/Clock.h"

#include <algorithm>

using sdk::SepBufInfo;

CSepBuf::CSepBuf(std::u16string portName) : portName_(std::move(portName)) {}

CSepBuf::~CSepBuf() {
    std::lock_guard lock(csBuf_);
    hGotDataEvent_.close();
    hReadEvent_.close();
    rings_[0].reset();
    rings_[1].reset();
}

BOOL CSepBuf::CreateSepBuf(SepBufInfo* out, int ring) {
    if (ring != kPrinterRing && ring != kExternalRing)
        return FALSE;
    std::lock_guard lock(csBuf_);
    rings_[ring].reset();
    // Both events are renewed whichever ring is made, so a handle taken before this call is no
    // longer valid.
    hGotDataEvent_.close();
    hReadEvent_.close();
    for (auto* event : {&hGotDataEvent_, &hReadEvent_}) {
        const DWORD e = platform::createEvent(u"", true, false, *event);
        if (e != ERROR_SUCCESS && e != ERROR_ALREADY_EXISTS)
            KBX_SLOG(LOG_ERROR, u"[%s] CreateEvent [err:%d]", portName_.c_str(), static_cast<int>(e));
    }
    auto made = std::unique_ptr<Ring>(new (std::nothrow) Ring);
    if (!made) {
        KBX_SLOG(LOG_ERROR, u"[%s] pBuf allocate error. [size:%d]", portName_.c_str(), int(kRingSize));
        return FALSE;
    }
    made->info.CreateId = static_cast<DWORD>(platform::tickCount64());
    if (made->info.CreateId == 0)
        made->info.CreateId = 1;
    // Two rings made within one tick must still differ, or a reader of one would pass as a reader of the
    // other.
    const int other = 1 - ring;
    if (rings_[other] && rings_[other]->info.CreateId == made->info.CreateId)
        made->info.CreateId += 1;
    if (out)
        *out = made->info;
    rings_[ring] = std::move(made);
    return TRUE;
}

void CSepBuf::NoteWriter(std::uint32_t uid) {
    std::lock_guard lock(csBuf_);
    writer_ = uid;
    writerTick_ = platform::tickCount64();
}

// Call with csBuf_ held. A full ring overwrites its oldest byte. The counter wraps at 32 bits,
// while written goes on counting.
void CSepBuf::store(int ring, BYTE b, std::uint32_t owner) {
    Ring* r = rings_[ring].get();
    if (!r)
        return;
    r->owner[r->info.offset()] = owner;
    r->storage[r->info.offset()] = b;
    r->info.counter += 1;
    r->written += 1;
}

// Finds a status block by its shape and takes its bytes from the writer who was noted as owner.
// With a length of 4, a start byte and three following bytes bring the run to 4, and the last four
// owners become kNoOwner. A start byte begins a new run at any point. Bytes for the external ring
// don't come here and so don't break a run.
void CSepBuf::notePortBlock(BYTE b) {
    const PortBlockShape& s = portBlock_;
    if ((b & s.startMask) == s.startValue)
        portBlockRun_ = 1;
    else if (portBlockRun_ > 0 && (b & s.followMask) == s.followValue)
        ++portBlockRun_;
    else
        portBlockRun_ = 0;
    if (portBlockRun_ == 0 || portBlockRun_ < s.length)
        return;
    Ring* r = rings_[kPrinterRing].get();
    // The mask keeps the index right even where the counter has just wrapped.
    for (DWORD back = 1; r && back <= s.length; ++back)
        r->owner[(r->info.counter - back) & (kRingSize - 1)] = kNoOwner;
    portBlockRun_ = 0;
}

bool CSepBuf::AnalyzeAndSaveToBuf(const BYTE* data, DWORD length) {
    bool blockEnded = false;
    std::lock_guard lock(csBuf_);
    // Decided once for the whole buffer. After a write at tick 1000, bytes at 11000 are still that
    // user's and bytes at 11001 are nobody's.
    const std::uint32_t owner =
        writer_ != kNoOwner && platform::tickCount64() - writerTick_ <= kAnswerWindowMs ? writer_ : kNoOwner;
    for (DWORD i = 0; i < length; ++i) {
        const BYTE b = data[i];
        // split_ outlives the call, so a block cut by the end of a read goes on in the next one.
        if (b == 0x02 || b == 0x0E || b == 0x10) {
            if (split_ == 1)
                KBX_SLOG(LOG_VERBOSE, u"Change to printer buffer from now.[dat:0x%02d]", int(b));
            split_ = 0;
        } else if (b == 0x12) {
            if (split_ == 0)
                KBX_SLOG(LOG_VERBOSE, u"Change to ext buffer from now.[dat:0x%02d]", int(b));
            split_ = 1;
        }
        // Inside an external block, other bytes still go to the printer ring. Of 12 E1 41 00
        // (hex), 41 goes there and the rest to the external ring.
        const bool external =
            split_ == 1 && (b >= 0xE0 || b == 0x00 || b == 0x12 || (b >= 0x20 && b <= 0x2F) || b == 0x3E);
        // What a device behind the printer sends is nobody's answer.
        store(external ? kExternalRing : kPrinterRing, b, external ? kNoOwner : owner);
        if (!external)
            notePortBlock(b);
        // Comes after the store, so the closing zero still lands in the external ring.
        if (split_ == 1 && b == 0x00) {
            split_ = 0;
            KBX_SLOG(LOG_VERBOSE, u"Change to printer buffer from next.[dat:0x%02d]", int(b));
            blockEnded = true;
        }
    }
    return blockEnded;
}

void CSepBuf::SaveToPollingBuf(const BYTE* data, DWORD length) {
    if (!data || length == 0)
        return;
    const bool blockEnded = AnalyzeAndSaveToBuf(data, length);
    KBX_SLOG(LOG_VERBOSE, u"[%s] Save to gen buf. [counter:%d]", portName_.c_str(),
             rings_[0] ? int(rings_[0]->info.counter) : 0);
    // Called after the buffer lock is released, because the session's override takes a lock of its
    // own.
    if (blockEnded)
        RefreshPortEvent(kEventScn);
}

void CSepBuf::GetCurBufInfo(SepBufInfo* out, int ring) {
    if (!out || (ring != kPrinterRing && ring != kExternalRing))
        return;
    std::lock_guard lock(csBuf_);
    if (rings_[ring])
        *out = rings_[ring]->info;
    KBX_SLOG(LOG_VERBOSE, u"[%s] Get gen buf info%s. [counter:%d]", portName_.c_str(),
             ring == kExternalRing ? u"(ExtBuf)" : u"", int(out->counter));
}

DWORD CSepBuf::ReadFromPollingBuf(BYTE* out, DWORD size, SepBufInfo* position, int ring, const Filter* filter,
                                  std::uint32_t reader) {
    if (!position || (ring != kPrinterRing && ring != kExternalRing))
        return 0;
    std::lock_guard lock(csBuf_);
    Ring* r = rings_[ring].get();
    if (!r)
        return 0;
    if (position->CreateId != r->info.CreateId) {
        KBX_SLOG(LOG_WARNING, u"[%s] Init buf-id [clt:0x%08x, srv:0x%08x]", portName_.c_str(),
                 position->CreateId, r->info.CreateId);
        *position = r->info;
        return 0;
    }
    // Unsigned subtraction stays right across the wrap: counter 5 and position 0xFFFFFFFE are 7
    // apart. A position ahead of the ring gives a huge number and is caught by the next test.
    DWORD behind = r->info.counter - position->counter;
    if (behind > kRingSize) {
        KBX_SLOG(LOG_WARNING, u"[%s] Invalid buf index [clt:%d,srv:%d]", portName_.c_str(),
                 int(position->counter), int(r->info.counter));
        // The oldest byte still held; a ring that has not yet gone round holds everything from its start.
        behind = static_cast<DWORD>(std::min<std::uint64_t>(r->written, kRingSize));
        position->counter = r->info.counter - behind;
    }
    DWORD copied = 0;
    const bool filtered = filter && filter->mask != 0;
    while (behind > 0 && copied < size && out) {
        const BYTE b = r->storage[position->offset()];
        const std::uint32_t owner = r->owner[position->offset()];
        // The position also moves past bytes that are then left out, so they aren't looked at
        // again; only copied bytes count towards size.
        position->counter += 1;
        --behind;
        if (reader != kEveryReader && owner != kNoOwner && owner != reader)
            continue;
        if (!filtered || (b & filter->mask) == filter->value)
            out[copied++] = b;
    }
    KBX_SLOG(LOG_DEBUG, u"[%s] [size:%dbyte]", portName_.c_str(), int(copied));
    return copied;
}

DWORD CSepBuf::ReadFromBuf(sdk::SdkIpcHeader& header, std::span<BYTE> reply, std::uint32_t reader) {
    const int ring = sdk::usesExternalRing(header.dwCtrlCode) ? kExternalRing : kPrinterRing;
    const DWORD size = static_cast<DWORD>(std::min<std::uint64_t>(header.dwRespBufSize, reply.size()));
    if (size == 0) {
        KBX_SLOG(LOG_ERROR, u"[%s] Invalid param buffer info. [size:%dbyte]", portName_.c_str(),
                 int(header.dwRespBufSize));
        return 0;
    }
    std::lock_guard lock(csBuf_);
    Ring* r = rings_[ring].get();
    if (r && header.BufInfo.CreateId == r->info.CreateId) {
        // The mask is bits 32 to 39 and the value bits 40 to 47. 0x10F000000000 gives mask 0xF0
        // and value 0x10, which passes the bytes 0x10 to 0x1F.
        const Filter filter{static_cast<BYTE>(header.qwParam >> 32), static_cast<BYTE>(header.qwParam >> 40)};
        // Takes csBuf_ a second time, which works because the mutex is recursive.
        return ReadFromPollingBuf(reply.data(), size, &header.BufInfo, ring, &filter, reader);
    }
    KBX_SLOG(LOG_VERBOSE, u"[%s] Unmatch CreateId. [0x%08x<->0x%08x]", portName_.c_str(),
             header.BufInfo.CreateId, r ? r->info.CreateId : 0u);
    // The reader gets the present position and no data; its next request reads what comes from now
    // on.
    if (r)
        header.BufInfo = r->info;
    return 0;
}
