/*
 * Packs a replacement table and its data into one flat area and unpacks it again. The area starts
 * with 20 fixed 24-byte entries; the data blocks follow without gaps or stored offsets, so both
 * directions find a block only by adding up the sizes of the entries before it. The two
 * LabelObjReplaceData forms must therefore walk the entries in the same order and skip size 0
 * alike. The writing form checks everything before its first write; the reading form hands over
 * its table only after the last block is copied.
 */
#include "ReplaceObjEntry.h"

#define KBX_LOG_SOURCE ".\\SharedMem"
#include "LogCall.h"

#include "ByteFields.h"

#include <cstring>
#include <new>

using namespace commlib;

namespace {

constexpr std::size_t kOffReserved = 0;
constexpr std::size_t kOffKind = 4;
constexpr std::size_t kOffObjectId = 8;
constexpr std::size_t kOffDataSize = 12;
constexpr std::size_t kOffDataAddress = 16;

std::span<const std::uint8_t> storedEntry(const BYTE* stored) {
    return {stored, ReplaceObjEntry::kStoredSize};
}

void lackOfRoom(DWORD room) {
    KBX_CLOG(LOG_ERROR, u"Lack mem area. using size:%d", static_cast<int>(room));
}

} // namespace

ReplaceObjEntry ReplaceObjEntry::read(const BYTE* stored) {
    const auto b = storedEntry(stored);
    ReplaceObjEntry e;
    e.dwReserved = getU32(b, kOffReserved);
    e.byKind = getU8(b, kOffKind);
    e.dwObjectId = getU32(b, kOffObjectId);
    e.dwDataSize = getU32(b, kOffDataSize);
    e.qwDataAddress =
        std::uint64_t{getU32(b, kOffDataAddress)} | (std::uint64_t{getU32(b, kOffDataAddress + 4)} << 32);
    return e;
}

void ReplaceObjEntry::write(BYTE* stored) const {
    const std::span<std::uint8_t> b(stored, kStoredSize);
    // Bytes 5 to 7 belong to no field; clearing the whole entry first keeps leftovers of the area
    // out of them.
    std::memset(stored, 0, kStoredSize);
    putU32(b, kOffReserved, dwReserved);
    putU8(b, kOffKind, byKind);
    putU32(b, kOffObjectId, dwObjectId);
    putU32(b, kOffDataSize, dwDataSize);
    putU32(b, kOffDataAddress, static_cast<std::uint32_t>(qwDataAddress));
    putU32(b, kOffDataAddress + 4, static_cast<std::uint32_t>(qwDataAddress >> 32));
}

DWORD LabelObjReplaceData(BYTE* destination, DWORD room, const ReplaceObjTable* table,
                          const ReplaceObjData* data) {
    if (!destination || !table || !data) {
        KBX_CASSERT("LabelObjReplaceData", ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Summed in 64 bits because twenty 32-bit sizes can pass 4 GB, and a wrapped sum would pass
    // the room check. One entry of 20 bytes gives 480 + 20 = 500: room 500 is refused, 501 is
    // enough. A table without data fits exactly 480.
    std::uint64_t used = kReplaceObjTableSize;
    for (std::size_t i = 0; i < kReplaceObjEntryCount; ++i) {
        if ((*table)[i].dwDataSize != 0 && !(*data)[i]) {
            KBX_CASSERT("LabelObjReplaceData", ERROR_INVALID_PARAMETER);
            return 0;
        }
        used += (*table)[i].dwDataSize;
    }
    // Nothing is written unless all of it fits, with a byte to spare behind the data: the area was zeroed,
    // and that zero ends the last entry's text for a reader that stops at a terminator.
    if (used > room || (used == room && used > kReplaceObjTableSize)) {
        lackOfRoom(room);
        return 0;
    }
    BYTE* out = destination;
    for (const ReplaceObjEntry& e : *table) {
        e.write(out);
        out += ReplaceObjEntry::kStoredSize;
    }
    for (std::size_t i = 0; i < kReplaceObjEntryCount; ++i) {
        const DWORD size = (*table)[i].dwDataSize;
        if (size != 0) {
            std::memcpy(out, (*data)[i], size);
            out += size;
        }
    }
    return static_cast<DWORD>(used);
}

DWORD LabelObjReplaceData(const BYTE* source, DWORD available, ReplaceObjTable* table,
                          ReplaceObjBuffers* buffers) {
    if (!source || !table || !buffers) {
        KBX_CASSERT("LabelObjReplaceData", ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The previous request's entries and buffers go first; a refused request leaves none behind either.
    auto freeBuffers = [buffers] {
        // Swapping with a temporary gives the memory back; clear() would keep the capacity.
        for (std::vector<BYTE>& b : *buffers)
            std::vector<BYTE>().swap(b);
    };
    freeBuffers();
    table->fill(ReplaceObjEntry{});
    auto refuse = [&] {
        freeBuffers();
        return DWORD{0};
    };
    if (available < kReplaceObjTableSize) {
        lackOfRoom(available);
        return refuse();
    }
    // Filled apart from *table, which stays all free if a later entry is refused.
    ReplaceObjTable read;
    for (std::size_t i = 0; i < kReplaceObjEntryCount; ++i)
        read[i] = ReplaceObjEntry::read(source + i * ReplaceObjEntry::kStoredSize);
    std::uint64_t taken = kReplaceObjTableSize;
    try {
        for (std::size_t i = 0; i < kReplaceObjEntryCount; ++i) {
            const DWORD size = read[i].dwDataSize;
            if (size == 0)
                continue;
            // Unlike the writing form, this accepts data that ends exactly at available.
            if (taken + size > available) {
                lackOfRoom(available);
                return refuse();
            }
            (*buffers)[i].assign(source + taken, source + taken + size);
            // The stored address belongs to the writer's process, so it is replaced by that of the
            // copy.
            read[i].qwDataAddress = reinterpret_cast<std::uintptr_t>((*buffers)[i].data());
            taken += size;
        }
    } catch (const std::bad_alloc&) {
        KBX_CASSERT("LabelObjReplaceData", ERROR_NOT_ENOUGH_MEMORY);
        return refuse();
    }
    *table = read;
    return static_cast<DWORD>(taken);
}
