#pragma once
// The private clipboard block of label objects: a 32-bit count, then per object its record size, the record
// as a label file stores one object (0: no object) and the overhang word. Blocks may come from any program,
// so the reader checks every count and size against the bytes present before it reads or allocates.

#include "Models/Common/CRefObject.h"

#include <QString>

#include <cstdint>
#include <vector>

class LabelObject;

namespace objectclipboard {

// The MIME type that carries the block.
inline const QString kMimeType = QStringLiteral("application/x-kbx-label-objects");

// The block for these objects; false when an object could not be written.
bool write(const std::vector<LabelObject*>& objects, std::vector<std::uint8_t>& block);

struct Item {
    RefPtr<LabelObject> object; // null for a size-0 entry
    std::uint32_t overhang = 0;
};
// The objects of a block, each with a new identifier; false when the block is damaged (items is then empty).
bool read(const std::uint8_t* data, std::size_t size, bool countObjects, std::vector<Item>& items);

} // namespace objectclipboard
