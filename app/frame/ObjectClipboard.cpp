/*
 * Packs label objects into one byte block and unpacks them again. Reading takes two passes: the
 * first walks the sizes and notes where each record lies, the second creates the objects from
 * those spans. write and read must agree on the word order and on the short form of a null entry.
 */
#include "app/frame/ObjectClipboard.h"

#include "Models/Common/KbxSerializer.h"
#include "Models/core/Label/LabelObject/KbxLabelObject.h"

#include <cstring>

namespace objectclipboard {
namespace {

// Lowest byte first on every machine, as get32 expects: 0x0102 is stored as 02 01 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool get32(const std::uint8_t* data, std::size_t size, std::size_t& at, std::uint32_t& value) {
    // Testing at > size first keeps size - at from wrapping. On failure, at and value are
    // unchanged.
    if (at > size || size - at < 4)
        return false;
    value = std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16 |
            std::uint32_t(data[at + 3]) << 24;
    at += 4;
    return true;
}

} // namespace

bool write(const std::vector<LabelObject*>& objects, std::vector<std::uint8_t>& block) {
    block.clear();
    put32(block, static_cast<std::uint32_t>(objects.size()));
    for (LabelObject* object : objects) {
        // A null object is a lone zero size with no overhang word after it; read skips none for
        // such an entry.
        if (!object) {
            put32(block, 0);
            continue;
        }
        std::uint32_t size = 0;
        // The call without a buffer asks for the size, the second one fills a record of that size.
        // After a failure the block may hold earlier records and must not be used.
        if (object->serializeToBuffer(nullptr, &size) != kbx::kResultOk || size == 0 || size == 0x1001)
            return false;
        std::vector<std::uint8_t> record(size);
        std::uint32_t room = size;
        if (object->serializeToBuffer(record.data(), &room) != kbx::kResultOk)
            return false;
        put32(block, size);
        block.insert(block.end(), record.begin(), record.end());
        put32(block, 0);
    }
    return true;
}

bool read(const std::uint8_t* data, std::size_t size, bool countObjects, std::vector<Item>& items) {
    items.clear();
    if (!data)
        return false;
    // The whole layout first: nothing is allocated for a block that does not hold what it announces.
    std::size_t at = 0;
    std::uint32_t count = 0;
    // Each entry takes at least its 4-byte size word, so a 12-byte block can announce at most (12
    // - 4) / 4 = 2 entries.
    if (!get32(data, size, at, count) || count > (size - at) / 4)
        return false;
    struct Span {
        std::size_t offset;
        std::uint32_t size;
        std::uint32_t overhang;
    };
    std::vector<Span> spans;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!get32(data, size, at, length))
            return false;
        if (length == 0) {
            spans.push_back({at, 0, 0});
            continue;
        }
        if (length > size - at)
            return false;
        const std::size_t offset = at;
        at += length;
        std::uint32_t overhang = 0;
        if (!get32(data, size, at, overhang))
            return false;
        spans.push_back({offset, length, overhang});
    }
    for (const Span& span : spans) {
        Item item;
        if (span.size != 0) {
            Serializer reader = Serializer::memoryReader(data + span.offset, span.size);
            item.object = LabelObject::deserialize(reader, nullptr, countObjects);
            // One unreadable record discards the objects already made, so a caller never gets part
            // of a block.
            if (!item.object) {
                items.clear();
                return false;
            }
            item.overhang = span.overhang;
        }
        items.push_back(std::move(item));
    }
    return true;
}

} // namespace objectclipboard
