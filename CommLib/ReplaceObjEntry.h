#pragma once
// The replacement table of a label-service request: 20 entries that replace the text, image file or barcode
// data of a label object by its id, each followed in the data area by its data. The printer API library packs
// the table and the data behind the label path (the client form of LabelObjReplaceData); the label service
// takes them out again into buffers of its own (the service form).

#include "platform/win32/Win32Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One entry, stored little-endian in 24 bytes: reserved (0), kind, 3 zero bytes, object id, data size, and
// the writer's own address of the data, which means nothing to the reader.
struct ReplaceObjEntry {
    DWORD dwReserved = 0;
    BYTE byKind = 0; // kReplaceFree, kReplaceText, kReplaceImageFile, kReplaceBarcodeData
    DWORD dwObjectId = 0;
    DWORD dwDataSize = 0; // bytes; 0: no data
    std::uint64_t qwDataAddress = 0;

    static constexpr std::size_t kStoredSize = 24;
    static ReplaceObjEntry read(const BYTE* stored);
    void write(BYTE* stored) const;
};
static_assert(sizeof(ReplaceObjEntry) == ReplaceObjEntry::kStoredSize);

inline constexpr BYTE kReplaceFree = 0;
inline constexpr BYTE kReplaceText = 1;
inline constexpr BYTE kReplaceImageFile = 2;
inline constexpr BYTE kReplaceBarcodeData = 3;

inline constexpr std::size_t kReplaceObjEntryCount = 20;
inline constexpr std::size_t kReplaceObjTableSize = kReplaceObjEntryCount * ReplaceObjEntry::kStoredSize;
static_assert(kReplaceObjTableSize == 480);

using ReplaceObjTable = std::array<ReplaceObjEntry, kReplaceObjEntryCount>;
// The writer's data of each entry (dwDataSize bytes each; null where the size is 0).
using ReplaceObjData = std::array<const BYTE*, kReplaceObjEntryCount>;
// The reader's own buffer of each entry's data.
using ReplaceObjBuffers = std::array<std::vector<BYTE>, kReplaceObjEntryCount>;

// Client: writes the table and then the data of every entry whose size is not 0, in entry order, into
// destination. The bytes written (480 plus the data), or 0 when a pointer is null, an entry with a size has
// no data, or the table and the data do not fit into room with at least one byte left behind the data
// ("Lack mem area. using size:%d").
DWORD LabelObjReplaceData(BYTE* destination, DWORD room, const ReplaceObjTable* table,
                          const ReplaceObjData* data);

// Service: reads the table at source into table and gives each entry with a size a new buffer holding its
// data; the buffers of the previous request are freed first, and each entry's address field names its new
// buffer. The bytes taken (480 plus the data), or 0 when a pointer is null, the table or an entry's data
// passes available bytes ("Lack mem area. using size:%d") or a buffer cannot be had; on 0 every entry is
// free and every buffer empty.
DWORD LabelObjReplaceData(const BYTE* source, DWORD available, ReplaceObjTable* table,
                          ReplaceObjBuffers* buffers);
